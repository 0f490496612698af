// Correcting the collection: titles, artist and album with their tags, the start number,
// removing titles, and where the titles come from. The commands run against scripted
// answers; two tests in the real window show that its dialogs ask and answer them.

#include "gui/editing/EditCommands.h"
#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"

#include "FakeCommandHost.h"
#include "TwoAlbumWindow.h"
#include "core/config/IniFile.h"
#include "support/ModalSteps.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Album "A" of 25 tagged titles and album "B" of one untagged title (the window's fixture),
// here for the commands over a host without a window.
class EditCommandsTest : public TwoAlbumWindow {
protected:
    // With the collection of "music" loaded, or none.
    void StartHost(bool withCollection = true) {
        host = std::make_unique<FakeCommandHost>(dir.File("lumora.ini"));
        if (withCollection) {
            ASSERT_TRUE(host->Load(dir.File("music")));
        }
        edit = std::make_unique<EditCommands>(*host);
    }

    // A navigation command of the window: the view moves and the page follows.
    void Step(void (PageView::*step)()) {
        (host->View.*step)();
        host->RefreshPage();
    }

    ScriptedQuestions& Ask() { return host->Questions; }

    const TrackRecord& Track(int album, int index) const {
        return host->Albums
            .Tracks[static_cast<std::size_t>(album)][static_cast<std::size_t>(index)];
    }

    TMPEGAudio Tag(const std::string& name) const {
        TMPEGAudio audio;
        audio.SetFileName(dir.File("music/" + name));
        return audio;
    }

    QString Lang(const char* key) const { return host->GetLang(key); }

    QString TitlePrompt(int number) const {
        return Lang("R18") + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ') +
               Lang("R19");
    }

    std::unique_ptr<FakeCommandHost> host;
    std::unique_ptr<EditCommands> edit;
};

TEST_F(EditCommandsTest, ATitleIsFoundThroughTheNumberOnItsRow) {
    StartHost();
    Step(&PageView::NextPage);                         // the second page: titles 20 ... 25
    Ask().Type(QStringLiteral("Zweiundzwanzig")).No(); // the tags stay
    edit->EditTitle(3);
    EXPECT_EQ(host->Text(QStringLiteral("Title3")), QStringLiteral("Zweiundzwanzig"));
    EXPECT_EQ(Track(0, 21).Title, "Zweiundzwanzig");
    EXPECT_EQ(Tag("A/22.mp3").Title(), "Song 22");
    ASSERT_EQ(Ask().AskedSoFar().size(), 2U);
    const ScriptedQuestions::Asked box = Ask().AskedSoFar()[0];
    EXPECT_EQ(box.caption, Lang("R17"));
    EXPECT_EQ(box.text, TitlePrompt(22)) << "the prompt names the row's number";
    EXPECT_EQ(box.start, QStringLiteral("Song 22"));
    EXPECT_EQ(Ask().AskedSoFar()[1].text, Lang("D201"));

    // Titles from the file names: the name changes in the record, the tag on yes, the file
    // keeps its name.
    edit->ChooseTitleSource(false);
    EXPECT_EQ(host->Settings.ReadInteger(Setting::SongTitle), 2);
    EXPECT_EQ(host->Text(QStringLiteral("Title1")), QStringLiteral("01"));
    Ask().Type(QStringLiteral("Erster")).Yes();
    edit->EditTitle(host->Content.SelectedRow);
    EXPECT_EQ(Track(0, 0).BaseName, "Erster");
    EXPECT_EQ(Track(0, 0).Title, "Song 01");
    EXPECT_EQ(Tag("A/01.mp3").Title(), "Erster");
    EXPECT_TRUE(fs::exists(dir.File("music/A/01.mp3")));

    // A row below the album's last title asks nothing; a cancelled box and one taken back
    // unchanged change nothing and ask about no tag.
    Step(&PageView::NextAlbum);
    Ask().Forget();
    edit->EditTitle(2);
    EXPECT_TRUE(Ask().AskedSoFar().empty());
    Ask().Cancel().KeepText();
    edit->EditTitle(1);
    edit->EditTitle(1);
    EXPECT_EQ(Ask().AskedSoFar().size(), 2U);
    EXPECT_EQ(Track(1, 0).BaseName, "only");
}

TEST_F(EditCommandsTest, TheArtistOfTheWholeAlbumWithItsTagsAndAFileThatIsGone) {
    StartHost();
    fs::remove(dir.File("music/A/05.mp3"));
    Ask().Type(QStringLiteral("Neue Band")).Yes().Yes(); // the whole album, with its tags
    edit->EditArtist();

    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Neue Band"));
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Track(0, i).Artist, "Neue Band") << i;
    }
    EXPECT_EQ(Tag("A/04.mp3").Artist(), "Neue Band");
    EXPECT_EQ(Tag("A/25.mp3").Artist(), "Neue Band");
    EXPECT_EQ(Ask().Texts().mid(0, 3), QStringList({Lang("R20"), Lang("D171"), Lang("D201")}));
    // One line under the heading for each file, with its reason.
    EXPECT_EQ(Ask().Notices(), QStringList{Lang("E601") + QLatin1Char('\n') +
                                           QString::fromStdString(dir.File("music/A/05.mp3") +
                                                                  ": " + i18n::Text("E602"))});

    // The album of the selected title only, records only.
    Step(&PageView::NextTitle);
    Ask().Forget();
    Ask().Type(QStringLiteral("Single")).No().No();
    edit->EditAlbum();
    EXPECT_EQ(Ask().Texts(), QStringList({Lang("R21"), Lang("D181"), Lang("D201")}));
    EXPECT_EQ(Track(0, 1).Album, "Single");
    EXPECT_EQ(Track(0, 0).Album, "Album");
    EXPECT_EQ(Tag("A/02.mp3").Album(), "Album");
    EXPECT_EQ(host->Text(QStringLiteral("Album")), QStringLiteral("Single"));
}

// A title whose frames were not accepted (Ignore in the open-error box) keeps its tag's
// other fields when its artist is written.
TEST_F(EditCommandsTest, TheArtistOfATitleWhoseFramesWereNotAcceptedKeepsTheRestOfItsTag) {
    const std::string zeros(5000, '\0');
    fs::create_directories(dir.File("music/C"));
    const std::string path =
        dir.Write("music/C/bad.mp3",
                  zeros + Id3v1Block("Bad Title", "", "Bad Album", "1987", "A comment", 9, 42));
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kIgnore; });
    StartHost();
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; });
    Step(&PageView::NextAlbum);
    Step(&PageView::NextAlbum); // album C
    ASSERT_EQ(host->Albums.CurrentAlbum, 2);

    Ask().Type(QStringLiteral("Neue Band")).Yes().Yes();
    edit->EditArtist();
    EXPECT_TRUE(Ask().Notices().isEmpty()) << "no failure to report";
    EXPECT_EQ(ReadFileBytes(path), zeros + Id3v1Block("Bad Title", "Neue Band", "Bad Album", "1987",
                                                      "A comment", 9, 42));
}

// With today's rules an edit reaches every tag a file has, and the files whose ID3v1 tag could
// hold it only shortened are named once, in the list of one notice. The classic rules write
// ID3v1 alone, as they always did, and never say so.
TEST_F(EditCommandsTest, TheFilesWhoseId3v1TagHadToShortenTheTextAreNamedOnce) {
    StartHost();
    host->Settings.WriteInteger(Setting::CollectionRules,
                                static_cast<int>(album::CollectionRules::Today));
    // Longer than the 30 characters of ID3v1.
    const QString band = QStringLiteral("The Band With A Name Of Forty Characters");
    Ask().Type(band).Yes().Yes();
    edit->EditArtist();
    QStringList expected{Lang("E2151")};
    for (int n = 1; n <= 25; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        expected << QString::fromStdString(dir.File("music/A/" + number + ".mp3"));
    }
    EXPECT_EQ(Ask().Notices(), QStringList{expected.join(QLatin1Char('\n'))}) << "one notice";
    EXPECT_EQ(Tag("A/07.mp3").Artist(), "The Band With A Name Of Forty"); // blank dropped
    EXPECT_EQ(Tag("A/07.mp3").Album(), "Album");

    // A file without a tag gets an ID3v2.3 and an ID3v1 tag with the edited text alone.
    Step(&PageView::NextAlbum); // album B
    Ask().Forget();
    Ask().Type(QStringLiteral("Chor")).No().Yes();
    edit->EditArtist();
    EXPECT_TRUE(Ask().Notices().isEmpty()) << "nothing was shortened";
    const std::string bytes = ReadFileBytes(dir.File("music/B/only.mp3"));
    EXPECT_EQ(bytes.substr(0, 4), std::string("ID3\x03"));
    EXPECT_EQ(bytes.substr(bytes.size() - 128), Id3v1Block("", "Chor", "", "", "", 0, 255));

    host->Settings.WriteInteger(Setting::CollectionRules,
                                static_cast<int>(album::CollectionRules::Classic));
    Step(&PageView::NextAlbum); // album A
    Ask().Type(QStringLiteral("Another Band With A Name Of Forty")).No().Yes();
    edit->EditArtist();
    EXPECT_TRUE(Ask().Notices().isEmpty()) << "the classic write says nothing";
    EXPECT_EQ(Tag("A/01.mp3").Artist(), "Another Band With A Name Of Fo");
    EXPECT_NE(ReadFileBytes(dir.File("music/A/01.mp3")).substr(0, 3), "ID3");
}

// One text frame of an ID3v2.4 tag, in UTF-8.
std::string TextFrame(const std::string& id, const std::string& text) {
    const std::string body = '\x03' + text;
    std::string frame = id;
    for (const int shift : {21, 14, 7, 0}) {
        frame += static_cast<char>((body.size() >> shift) & 0x7F);
    }
    return frame + std::string(2, '\0') + body;
}

// A frame of a file's ID3v2 tag as mutagen reads it; empty when the tag has none.
std::string FrameByMutagen(const std::string& path, const char* id) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; from mutagen.id3 import ID3; "
                                 "f = ID3(sys.argv[1]).get(sys.argv[2]); "
                                 "print(str(f) if f else '', end='')"),
                  QString::fromStdString(path), QString::fromLatin1(id)});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
}

// Album "V", a compilation of three titles by three artists without an album artist, and
// album "W" of two titles whose tags name their band as the album artist too.
class CompilationTest : public EditCommandsTest {
protected:
    CompilationTest() {
        const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 4).Bytes();
        // ID3v1 tags as well, for the classic rules.
        const auto title = [&](const std::string& name, const std::string& artist,
                               const std::string& albumArtist) {
            std::string frames =
                TextFrame("TIT2", name) + TextFrame("TPE1", artist) + TextFrame("TALB", "Hits");
            if (!albumArtist.empty()) {
                frames += TextFrame("TPE2", albumArtist);
            }
            return Mp3Builder().Id3v2(frames + std::string(200, '\0')).Bytes() + audio +
                   Id3v1Block(name, artist, "Hits", "2001", "", 0, 0);
        };
        fs::create_directories(dir.File("music/V"));
        fs::create_directories(dir.File("music/W"));
        dir.Write("music/V/1.mp3", title("One", "Anna", ""));
        dir.Write("music/V/2.mp3", title("Two", "Bert", ""));
        dir.Write("music/V/3.mp3", title("Three", "Cleo", ""));
        dir.Write("music/W/1.mp3", title("Eins", "Band", "Band"));
        dir.Write("music/W/2.mp3", title("Zwei", "Band", "Band"));
    }

    // The album after "A" and "B".
    void ShowAlbum(int album) {
        while (host->Albums.CurrentAlbum != album) {
            Step(&PageView::NextAlbum);
        }
    }

    std::string Frame(const std::string& name, const char* id) const {
        return FrameByMutagen(dir.File("music/" + name), id);
    }

    QStringList Rows() const {
        QStringList rows;
        for (int row = 1; row <= 3; ++row) {
            rows << host->Text(QStringLiteral("Title") + QString::number(row));
        }
        return rows;
    }
};

// A compilation's header names the album, whichever title is selected, and each row its
// title's artist. Editing the artist asks which is meant: the album's goes into every title's
// TPE2, the selected title's into its TPE1 alone; a cancel asks nothing more.
TEST_F(CompilationTest, TheArtistOfACompilationIsTheAlbumsOrTheTitles) {
    StartHost();
    ShowAlbum(2);
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), Lang("E2701"));
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("Anna - One"), QStringLiteral("Bert - Two"),
                                   QStringLiteral("Cleo - Three")}));
    Step(&PageView::NextTitle);
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), Lang("E2701")) << "the header stays";

    Ask().Yes().Type(QStringLiteral("Sampler")).Yes(); // the album's artist, into the tags
    edit->EditArtist();
    ASSERT_EQ(Ask().AskedSoFar().size(), 3U);
    const ScriptedQuestions::Asked which = Ask().AskedSoFar()[0];
    EXPECT_EQ(which.kind, ScriptedQuestions::Kind::YesNoCancel);
    EXPECT_EQ(which.text, Lang("E2702"));
    EXPECT_EQ(Ask().AskedSoFar()[1].text, Lang("E2705"));
    EXPECT_EQ(Ask().AskedSoFar()[1].start, QString()) << "no album artist in the tags yet";
    EXPECT_EQ(Ask().AskedSoFar()[2].text, Lang("D201"));
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Sampler"));
    EXPECT_EQ(host->Content.SelectedRow, 2) << "the selection stays";
    EXPECT_EQ(Rows()[1], QStringLiteral("Bert - Two"));
    for (const char* file : {"V/1.mp3", "V/2.mp3", "V/3.mp3"}) {
        EXPECT_EQ(Frame(file, "TPE2"), "Sampler") << file;
    }
    EXPECT_EQ(Frame("V/2.mp3", "TPE1"), "Bert");

    Ask().Forget();
    Ask().No().Type(QStringLiteral("Berta")).Yes(); // the selected title's own
    edit->EditArtist();
    ASSERT_EQ(Ask().AskedSoFar().size(), 3U);
    EXPECT_EQ(Ask().AskedSoFar()[1].text, Lang("R20"));
    EXPECT_EQ(Ask().AskedSoFar()[1].start, QStringLiteral("Bert"));
    EXPECT_EQ(Track(2, 1).Artist, "Berta");
    EXPECT_EQ(Track(2, 0).Artist, "Anna");
    EXPECT_EQ(Rows()[1], QStringLiteral("Berta - Two"));
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Sampler"));
    EXPECT_EQ(Frame("V/2.mp3", "TPE1"), "Berta");
    EXPECT_EQ(Frame("V/1.mp3", "TPE1"), "Anna");
    EXPECT_EQ(Frame("V/2.mp3", "TPE2"), "Sampler");

    Ask().Forget();
    Ask().Cancel();
    edit->EditArtist();
    EXPECT_EQ(Ask().AskedSoFar().size(), 1U);

    // A title's row shows the title alone in the box, and the artist before it again after.
    Ask().Forget();
    Ask().Type(QStringLiteral("Drei")).No();
    edit->EditTitle(3);
    EXPECT_EQ(Ask().AskedSoFar()[0].start, QStringLiteral("Three"));
    EXPECT_EQ(Rows()[2], QStringLiteral("Cleo - Drei"));
}

// An album whose tags name its one band as the album artist too asks nothing more: the artist
// of every title is its album's, and both go into the tags.
TEST_F(CompilationTest, TheOneArtistOfAnAlbumIsItsAlbumArtistToo) {
    StartHost();
    ShowAlbum(3);
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Band"));
    EXPECT_EQ(Rows().mid(0, 2), QStringList({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
    Ask().Type(QStringLiteral("Neue Band")).Yes().Yes();
    edit->EditArtist();
    EXPECT_EQ(Ask().Texts(), QStringList({Lang("R20"), Lang("D171"), Lang("D201")}));
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Neue Band"));
    for (const char* file : {"W/1.mp3", "W/2.mp3"}) {
        EXPECT_EQ(Frame(file, "TPE1"), "Neue Band") << file;
        EXPECT_EQ(Frame(file, "TPE2"), "Neue Band") << file;
    }
}

// The classic rules show the selected title's artist, and ask as they always did.
TEST_F(CompilationTest, TheClassicRulesShowTheSelectedTitlesArtist) {
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "CollectionRules", "1");
    StartHost();
    ShowAlbum(2);
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Anna"));
    Step(&PageView::NextTitle);
    EXPECT_EQ(host->Text(QStringLiteral("Artist")), QStringLiteral("Bert"));
    Ask().Type(QStringLiteral("Berta")).No().No();
    edit->EditArtist();
    EXPECT_EQ(Ask().Texts(), QStringList({Lang("R20"), Lang("D171"), Lang("D201")}));
    EXPECT_EQ(Track(2, 1).Artist, "Berta");
}

TEST_F(EditCommandsTest, StartNumberAndTheNumbersItRefuses) {
    StartHost();
    Step(&PageView::NextAlbum);
    Ask().Type(QStringLiteral("101"));
    edit->EditStartNumber();
    EXPECT_EQ(Ask().AskedSoFar().at(0).text, Lang("R22"));
    EXPECT_EQ(Ask().AskedSoFar().at(0).start, QStringLiteral("026"));
    EXPECT_EQ(Track(0, 0).RunningNumber, 101);
    EXPECT_EQ(Track(0, 24).RunningNumber, 125);
    EXPECT_EQ(Track(1, 0).RunningNumber, 126);
    EXPECT_EQ(host->Text(QStringLiteral("Number1")), QStringLiteral("126"));

    // The box offers row 1's number: cancelled or taken back unchanged, it changes nothing,
    // also where that number is not the album's first (page 2 of album A shows 120).
    struct Unchanged {
        const char* where;
        bool secondPageOfA;
        bool cancel;
    };
    for (const Unchanged& c :
         {Unchanged{"album B, cancel", false, true}, Unchanged{"album B, OK", false, false},
          Unchanged{"page 2 of album A, cancel", true, true},
          Unchanged{"page 2 of album A, OK", true, false}}) {
        SCOPED_TRACE(c.where);
        if (c.secondPageOfA) {
            Step(&PageView::NextAlbum); // around to album A
            Step(&PageView::NextPage);
            ASSERT_EQ(host->Text(QStringLiteral("Number1")), QStringLiteral("120"));
        }
        Ask().Forget();
        if (c.cancel) {
            Ask().Cancel();
        } else {
            Ask().KeepText();
        }
        edit->EditStartNumber();
        EXPECT_EQ(Ask().AskedSoFar().size(), 1U) << "no notice";
        EXPECT_EQ(Track(0, 0).RunningNumber, 101);
        EXPECT_EQ(Track(1, 0).RunningNumber, 126);
        if (c.secondPageOfA) {
            EXPECT_EQ(host->Text(QStringLiteral("Number1")), QStringLiteral("120"));
            Step(&PageView::NextAlbum); // back to album B
        }
    }

    // 26 titles: from 2147483622 on the last one is 2147483647, the largest number there is.
    for (const char* refused : {"-1", "abc", "1 0", "2147483623"}) {
        SCOPED_TRACE(refused);
        Ask().Forget();
        Ask().Type(QString::fromLatin1(refused));
        edit->EditStartNumber();
        EXPECT_EQ(Ask().Notices(), QStringList{Lang("D11")});
        EXPECT_EQ(Track(0, 0).RunningNumber, 101);
    }
    Ask().Type(QStringLiteral("2147483622"));
    edit->EditStartNumber();
    EXPECT_EQ(Track(0, 0).RunningNumber, 2147483622);
    EXPECT_EQ(Track(1, 0).RunningNumber, 2147483647);
}

TEST_F(EditCommandsTest, DeletingTitlesUpToTheEmptyCollection) {
    StartHost();
    Step(&PageView::NextPage);
    Step(&PageView::NextTitle); // title 21 on the second page
    Ask().No();
    edit->DeleteTitle();
    EXPECT_EQ(host->Albums.TrackCount(0), 25) << "declined";
    Ask().Yes();
    edit->DeleteTitle();
    EXPECT_EQ(Ask().Texts().last(), QStringLiteral("Song 21 ") + Lang("D191"));
    ASSERT_EQ(host->Albums.TrackCount(0), 24);
    EXPECT_EQ(Track(0, 20).Title, "Song 22");
    EXPECT_EQ(Track(0, 20).TrackNo, 21);
    EXPECT_EQ(host->Content.SelectedRow, 1);
    EXPECT_EQ(host->Text(QStringLiteral("Number1")), QStringLiteral("001"))
        << "the album's first page";
    EXPECT_TRUE(fs::exists(dir.File("music/A/21.mp3")));
    EXPECT_EQ(host->PlaybackStops, 0);

    // The only title of the last album, while it plays: playback stops, album A is shown.
    Step(&PageView::NextAlbum);
    host->Playing = true;
    Ask().Yes();
    edit->DeleteTitle();
    EXPECT_EQ(host->PlaybackStops, 1);
    ASSERT_EQ(host->Albums.AlbumCount(), 1);
    EXPECT_EQ(host->Albums.CurrentAlbum, 0);
    EXPECT_EQ(host->Text(QStringLiteral("Title1")), QStringLiteral("Song 01"));

    // The last title of all: the empty page of the start.
    for (int left = 24; left > 0; --left) {
        Ask().Yes();
        edit->DeleteTitle();
    }
    EXPECT_TRUE(host->Albums.IsEmpty());
    EXPECT_FALSE(host->AlbumCommands);
    EXPECT_FALSE(host->Page.Element(QStringLiteral("Shape1")).visible);
    EXPECT_TRUE(host->Text(QStringLiteral("Title1")).isEmpty());
    EXPECT_EQ(host->Content.TitlesPerPage, 19) << "the layout's rows stay";
}

TEST_F(EditCommandsTest, WithoutACollectionNothingIsAsked) {
    StartHost(false);
    edit->EditTitle(1);
    edit->EditArtist();
    edit->EditAlbum();
    edit->EditStartNumber();
    edit->DeleteTitle();
    EXPECT_TRUE(Ask().AskedSoFar().empty());
    edit->ChooseTitleSource(false);
    EXPECT_TRUE(host->IsItemChecked("SongtitelDateiname1"));
    EXPECT_FALSE(host->IsItemChecked("SongtitelMP3Tag1"));
    EXPECT_EQ(host->Settings.ReadInteger(Setting::SongTitle), 2);
}

// The window's own boxes: the input box on a double-click, the yes/no question after it, and
// a notice with its list.
class EditWindowTest : public TwoAlbumWindow {
protected:
    void DoubleClick(const QString& element) {
        const QRect box = form->Page.Element(element).Box();
        QTest::mouseDClick(form->centralWidget(), Qt::LeftButton, Qt::NoModifier,
                           box.topLeft() + QPoint(2, 2));
    }

    const TrackRecord& Track(int album, int index) const {
        return form->Albums
            .Tracks[static_cast<std::size_t>(album)][static_cast<std::size_t>(index)];
    }
};

TEST_F(EditWindowTest, ADoubleClickOnATitleAsksInTheInputBox) {
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_Right); // the second page: titles 20 ... 25
    QString prompt;
    Answer({[&prompt](QWidget* box) {
                prompt = box->findChild<QLabel*>()->text();
                Type(QStringLiteral("Zweiundzwanzig"))(box);
            },
            Key(Qt::Key_Escape)}); // the tags stay
    DoubleClick(QStringLiteral("Title3"));
    EXPECT_EQ(prompt, form->GetLang("R18") + QStringLiteral(" 22 ") + form->GetLang("R19"));
    EXPECT_EQ(form->Page.Element(QStringLiteral("Title3")).text, QStringLiteral("Zweiundzwanzig"));
    EXPECT_EQ(Track(0, 21).Title, "Zweiundzwanzig");
    TMPEGAudio audio;
    audio.SetFileName(dir.File("music/A/22.mp3"));
    EXPECT_EQ(audio.Title(), "Song 22");

    // Esc in the input box is a cancel.
    Answer({Key(Qt::Key_Escape)});
    DoubleClick(QStringLiteral("Title1"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Track(0, 19).Title, "Song 20");
}

TEST_F(EditWindowTest, TheArtistsFailuresAreListedInOneBox) {
    Start(dir.File("music"));
    fs::remove(dir.File("music/A/05.mp3"));
    QString failures;
    Answer({Type(QStringLiteral("Neue Band")), Key(Qt::Key_Return), Key(Qt::Key_Return),
            Read(failures)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Track(0, 24).Artist, "Neue Band");
    EXPECT_EQ(
        failures.split(QLatin1Char('\n')),
        QStringList({form->GetLang("E601"), QString::fromStdString(dir.File("music/A/05.mp3") +
                                                                   ": " + i18n::Text("E602"))}));
}

} // namespace
