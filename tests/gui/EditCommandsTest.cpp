// Correcting the collection in the real window: titles, artist and album with their tags,
// the start number, removing titles, and where the titles come from.

#include "core/config/IniFile.h"
#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"

#include "TwoAlbumWindow.h"
#include "support/ModalSteps.h"
#include "support/Mp3Builder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class EditCommandsTest : public TwoAlbumWindow {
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

    TMPEGAudio Tag(const std::string& name) const {
        TMPEGAudio audio;
        audio.SetFileName(dir.File("music/" + name));
        return audio;
    }

    QString Text(const QString& element) const { return form->Page.Element(element).text; }
};

TEST_F(EditCommandsTest, ATitleIsFoundThroughTheNumberOnItsRow) {
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_Right); // the second page: titles 20 ... 25
    Answer({Type(QStringLiteral("Zweiundzwanzig")), Key(Qt::Key_Escape)}); // tags stay
    DoubleClick(QStringLiteral("Title3"));
    EXPECT_EQ(Text(QStringLiteral("Title3")), QStringLiteral("Zweiundzwanzig"));
    EXPECT_EQ(Track(0, 21).Title, "Zweiundzwanzig");
    EXPECT_EQ(Tag("A/22.mp3").Title(), "Song 22");

    // Titles from the file names: the name changes in the record, the tag on yes, the file
    // keeps its name.
    form->Item("SongtitelDateiname1")->trigger();
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadInteger("Config", "SongTitle", 0), 2);
    EXPECT_EQ(Text(QStringLiteral("Title1")), QStringLiteral("01"));
    Answer({Type(QStringLiteral("Erster")), Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(Track(0, 0).BaseName, "Erster");
    EXPECT_EQ(Track(0, 0).Title, "Song 01");
    EXPECT_EQ(Tag("A/01.mp3").Title(), "Erster");
    EXPECT_TRUE(fs::exists(dir.File("music/A/01.mp3")));

    // A row below the album's last title, and a cancelled box, change nothing.
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    DoubleClick(QStringLiteral("Title2"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Answer({Key(Qt::Key_Escape)});
    DoubleClick(QStringLiteral("Title1"));
    EXPECT_EQ(Track(1, 0).BaseName, "only");
}

TEST_F(EditCommandsTest, TheArtistOfTheWholeAlbumWithItsTagsAndAFileThatIsGone) {
    Start(dir.File("music"));
    fs::remove(dir.File("music/A/05.mp3"));
    QString failures;
    Answer({Type(QStringLiteral("Neue Band")), Key(Qt::Key_Return), Key(Qt::Key_Return),
            Read(failures)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);

    EXPECT_EQ(Text(QStringLiteral("Artist")), QStringLiteral("Neue Band"));
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Track(0, i).Artist, "Neue Band") << i;
    }
    EXPECT_EQ(Tag("A/04.mp3").Artist(), "Neue Band");
    EXPECT_EQ(Tag("A/25.mp3").Artist(), "Neue Band");
    // One line under the heading for each file, with its reason.
    EXPECT_EQ(
        failures.split(QLatin1Char('\n')),
        QStringList({form->GetLang("E601"), QString::fromStdString(dir.File("music/A/05.mp3") +
                                                                   ": " + i18n::Text("E602"))}));

    // The album of the selected title only, records only.
    QTest::keyClick(form.get(), Qt::Key_Down);
    Answer({Type(QStringLiteral("Single")), Key(Qt::Key_Escape), Key(Qt::Key_Escape)});
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Track(0, 1).Album, "Single");
    EXPECT_EQ(Track(0, 0).Album, "Album");
    EXPECT_EQ(Tag("A/02.mp3").Album(), "Album");
    EXPECT_EQ(Text(QStringLiteral("Album")), QStringLiteral("Single"));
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
    Start(dir.File("music"));
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; });
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    QTest::keyClick(form.get(), Qt::Key_PageDown); // album C
    ASSERT_EQ(form->Albums.CurrentAlbum, 2);

    Answer({Type(QStringLiteral("Neue Band")), Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no failure to report";
    EXPECT_EQ(ReadFileBytes(path), zeros + Id3v1Block("Bad Title", "Neue Band", "Bad Album", "1987",
                                                      "A comment", 9, 42));
}

// With today's rules an edit reaches every tag a file has, and the files whose ID3v1 tag could
// hold it only shortened are named once, in the details of one box. The classic rules write
// ID3v1 alone, as they always did, and never say so.
TEST_F(EditCommandsTest, TheFilesWhoseId3v1TagHadToShortenTheTextAreNamedOnce) {
    Start(dir.File("music"));
    form->Item("RegelnHeute1")->trigger();
    QString notice;
    // Longer than the 30 characters of ID3v1 (typed keys give no characters beyond ASCII).
    const QString band = QStringLiteral("The Band With A Name Of Forty Characters");
    Answer({Type(band), Key(Qt::Key_Return), Key(Qt::Key_Return), Read(notice)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    QStringList expected{form->GetLang("E2151")};
    for (int n = 1; n <= 25; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        expected << QString::fromStdString(dir.File("music/A/" + number + ".mp3"));
    }
    EXPECT_EQ(notice.split(QLatin1Char('\n')), expected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "one box only";
    EXPECT_EQ(Tag("A/07.mp3").Artist(), "The Band With A Name Of Forty"); // blank dropped
    EXPECT_EQ(Tag("A/07.mp3").Album(), "Album");

    // A file without a tag gets an ID3v2.3 and an ID3v1 tag with the edited text alone.
    QTest::keyClick(form.get(), Qt::Key_PageDown); // album B
    Answer({Type(QStringLiteral("Chor")), Key(Qt::Key_Escape), Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing was shortened";
    const std::string bytes = ReadFileBytes(dir.File("music/B/only.mp3"));
    EXPECT_EQ(bytes.substr(0, 4), std::string("ID3\x03"));
    EXPECT_EQ(bytes.substr(bytes.size() - 128), Id3v1Block("", "Chor", "", "", "", 0, 255));

    form->Item("RegelnKlassisch1")->trigger();
    QTest::keyClick(form.get(), Qt::Key_PageDown); // album A
    Answer({Type(QStringLiteral("Another Band With A Name Of Forty")), Key(Qt::Key_Escape),
            Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the classic write says nothing";
    EXPECT_EQ(Tag("A/01.mp3").Artist(), "Another Band With A Name Of Fo");
    EXPECT_NE(ReadFileBytes(dir.File("music/A/01.mp3")).substr(0, 3), "ID3");
}

TEST_F(EditCommandsTest, StartNumberAndTheNumbersItRefuses) {
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    Answer({Type(QStringLiteral("101"))});
    DoubleClick(QStringLiteral("Number1"));
    EXPECT_EQ(Track(0, 0).RunningNumber, 101);
    EXPECT_EQ(Track(0, 24).RunningNumber, 125);
    EXPECT_EQ(Track(1, 0).RunningNumber, 126);
    EXPECT_EQ(Text(QStringLiteral("Number1")), QStringLiteral("126"));

    // The box offers row 1's number: taken back by Esc or by OK, it changes nothing, also
    // where that number is not the album's first (page 2 of album A shows 120).
    struct Unchanged {
        const char* where;
        bool secondPageOfA;
        Qt::Key key;
    };
    for (const Unchanged& c : {Unchanged{"album B, Esc", false, Qt::Key_Escape},
                               Unchanged{"album B, OK", false, Qt::Key_Return},
                               Unchanged{"page 2 of album A, Esc", true, Qt::Key_Escape},
                               Unchanged{"page 2 of album A, OK", true, Qt::Key_Return}}) {
        SCOPED_TRACE(c.where);
        if (c.secondPageOfA) {
            QTest::keyClick(form.get(), Qt::Key_PageDown); // around to album A
            QTest::keyClick(form.get(), Qt::Key_Right);
            ASSERT_EQ(Text(QStringLiteral("Number1")), QStringLiteral("120"));
        }
        Answer({Key(c.key)});
        QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no notice";
        EXPECT_EQ(Track(0, 0).RunningNumber, 101);
        EXPECT_EQ(Track(1, 0).RunningNumber, 126);
        if (c.secondPageOfA) {
            EXPECT_EQ(Text(QStringLiteral("Number1")), QStringLiteral("120"));
            QTest::keyClick(form.get(), Qt::Key_PageDown); // back to album B
        }
    }

    // 26 titles: from 2147483622 on the last one is 2147483647, the largest number there is.
    for (const char* refused : {"-1", "abc", "1 0", "2147483623"}) {
        SCOPED_TRACE(refused);
        QString notice;
        Answer({Type(QString::fromLatin1(refused)), Read(notice)});
        QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(notice, form->GetLang("D11"));
        EXPECT_EQ(Track(0, 0).RunningNumber, 101);
    }
    Answer({Type(QStringLiteral("2147483622"))});
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Track(0, 0).RunningNumber, 2147483622);
    EXPECT_EQ(Track(1, 0).RunningNumber, 2147483647);
}

TEST_F(EditCommandsTest, TheTitlePromptNamesTheRowsNumber) {
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_Right); // the second page: titles 20 ... 25
    struct Case {
        const char* row;
        const char* number;
    };
    for (const Case& c : {Case{"Title1", "20"}, Case{"Title3", "22"}}) {
        SCOPED_TRACE(c.row);
        QString prompt;
        Answer({Read(prompt)}); // OK on the unchanged text
        DoubleClick(QString::fromLatin1(c.row));
        EXPECT_EQ(prompt.toStdString(),
                  (form->GetLang("R18") + QLatin1Char(' ') + QLatin1String(c.number) +
                   QLatin1Char(' ') + form->GetLang("R19"))
                      .toStdString());
    }
}

TEST_F(EditCommandsTest, DeletingTitlesUpToTheEmptyCollection) {
    const ScopedEnv silent("LUMORA_AUDIO_OUTPUT", "null");
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_Right);
    QTest::keyClick(form.get(), Qt::Key_Down); // title 21 on the second page
    QString question;
    Answer({Read(question)});
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_EQ(question, QStringLiteral("Song 21 ") + form->GetLang("D191"));
    ASSERT_EQ(form->Albums.TrackCount(0), 24);
    EXPECT_EQ(Track(0, 20).Title, "Song 22");
    EXPECT_EQ(Track(0, 20).TrackNo, 21);
    EXPECT_EQ(form->Content.SelectedRow, 1);
    EXPECT_EQ(Text(QStringLiteral("Number1")), QStringLiteral("001")) << "the album's first page";
    EXPECT_TRUE(fs::exists(dir.File("music/A/21.mp3")));

    // The only title of the last album, while it plays: playback stops, album A is shown.
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_TRUE(form->Item("MP3abspielen1")->isChecked());
    Answer({Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_Delete);
    EXPECT_FALSE(form->Item("MP3abspielen1")->isChecked());
    ASSERT_EQ(form->Albums.AlbumCount(), 1);
    EXPECT_EQ(form->Albums.CurrentAlbum, 0);
    EXPECT_EQ(Text(QStringLiteral("Title1")), QStringLiteral("Song 01"));

    // The last title of all: the empty page of the start.
    for (int left = 24; left > 0; --left) {
        Answer({Key(Qt::Key_Return)});
        form->Item("Titellschen1")->trigger();
    }
    EXPECT_TRUE(form->Albums.IsEmpty());
    EXPECT_FALSE(form->Item("Titellschen1")->isEnabled());
    EXPECT_FALSE(form->Item("SaveBitmap1")->isEnabled());
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Shape1")).visible);
    EXPECT_TRUE(Text(QStringLiteral("Title1")).isEmpty());
}

TEST_F(EditCommandsTest, LabelsWithoutACollectionDoNothing) {
    Start("");
    for (const char* label : {"Title1", "Number1", "Artist", "Album"}) {
        SCOPED_TRACE(label);
        form->Page.Element(QString::fromLatin1(label)).text = QStringLiteral("x");
        DoubleClick(QString::fromLatin1(label));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    form->Item("SongtitelDateiname1")->trigger();
    EXPECT_TRUE(form->Item("SongtitelDateiname1")->isChecked());
    EXPECT_FALSE(form->Item("SongtitelMP3Tag1")->isChecked());
}

} // namespace
