// The main road in the real window: a folder loaded at start, its first page, stepping
// with the keys, the four layouts and the columns.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/output/TForm3.h"
#include "gui/output/TForm5.h"
#include "gui/pictures/TFileDialogForm.h"

#include "support/ModalHelper.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives the real main window with key clicks and menu actions, then checks the page elements, the
// settings file and the files a run writes. Each test works in its own temporary folder, where the
// constructor writes a lumora.ini that the window and the test's own IniFile objects share. A test
// writes the settings it needs, opens the window with Start and reads the state back through Text
// and Visible. Where a box is expected, WhenModalShows has to be armed before the call that opens
// it, since that call comes back only after the box is closed.
class CollectionWindow : public ::testing::Test {
protected:
    // The language is fixed because one test compares a message with its literal English text. The
    // IniFile is a temporary that is gone at the end of the statement, before a window opens the
    // same file.
    CollectionWindow() {
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
    }

    // The folder is loaded by the time this returns, so tests use Albums and Page straight away. A
    // message about the folder also shows in here: a handler for it must be armed before the call.
    // The caller owns the window.
    std::unique_ptr<TForm1> Start(const std::string& folder) {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE, CommandLine{{folder}}, 0,
                             [](int) {}};
        auto form = std::make_unique<TForm1>(std::move(options));
        form->show();
        return form;
    }

    // Reads the page's element, not pixels, so a hidden element still gives its text; whether it
    // shows is a separate question for Visible.
    static QString Text(const TForm1& form, const QString& name) {
        return form.Page.Element(name).text;
    }

    static bool Visible(const TForm1& form, const QString& name) {
        return form.Page.Element(name).visible;
    }

    // The key goes to the form itself, whichever child has the focus. The cast is needed because
    // QTest::keyClick is overloaded for characters and Qt::Key, and a plain int fits neither
    // exactly.
    void Key(TForm1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&form, static_cast<Qt::Key>(key), modifiers);
    }

    // As a member it outlives the window a test body holds, so the settings file's folder is still
    // there while the window is destroyed.
    TempDir dir;
};

TEST_F(CollectionWindow, TheSampleOpensOnItsFirstPageAndTheKeysStepThroughIt) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    // The numbers below follow from the sample: its albums start at 001, 003, 006 and 008, as the
    // first three hold two, three and two titles. Numbering runs on across albums and does not
    // restart.
    ASSERT_EQ(form->Albums.AlbumCount(), 4);
    EXPECT_TRUE(form->Item("Standard1")->isChecked());
    EXPECT_TRUE(form->Item("SaveBitmap1")->isEnabled());
    EXPECT_FALSE(form->Form3->isVisible());
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("001"));
    EXPECT_EQ(Text(*form, QStringLiteral("Title1")), QStringLiteral("Morgenrot"));
    // An untagged file shows its name without the track number, never a placeholder.
    EXPECT_EQ(Text(*form, QStringLiteral("Title2")), QStringLiteral("Mittagsglut"));
    EXPECT_EQ(Text(*form, QStringLiteral("Time1")), QStringLiteral("( 00:04 )"));
    // The first album has two titles, so the third row has to be empty.
    EXPECT_TRUE(Text(*form, QStringLiteral("Number3")).isEmpty());
    EXPECT_EQ(Text(*form, QStringLiteral("Artist")), QStringLiteral("Jürgen Müller"));
    EXPECT_EQ(Text(*form, QStringLiteral("MP3InfoV1")), QStringLiteral("1.0 Layer III"));
    EXPECT_TRUE(Visible(*form, QStringLiteral("Shape1")));

    Key(*form, Qt::Key_Down);
    // Rows count from 1 and albums from 0: one step down from the first title gives row 2, while
    // the first album is CurrentAlbum 0.
    EXPECT_EQ(form->Content.SelectedRow, 2);
    // The header names the album's artist, whichever of its titles is selected: the untagged
    // title names none of its own.
    EXPECT_EQ(Text(*form, QStringLiteral("Artist")), QStringLiteral("Jürgen Müller"));
    // The selection bar has to move with the selection: its top edge now lines up with the second
    // row.
    EXPECT_EQ(form->Page.Element(QStringLiteral("Shape1")).geometry.top(),
              form->Page.Element(QStringLiteral("Number2")).geometry.top());

    Key(*form, Qt::Key_Down); // past the album's last title: the next album
    EXPECT_EQ(form->Albums.CurrentAlbum, 1);
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("003"));
    EXPECT_EQ(Text(*form, QStringLiteral("Album")), QStringLiteral("Abendlieder"));

    Key(*form, Qt::Key_Down); // "02 Abendstern" has a background picture of its own
    EXPECT_TRUE(Visible(*form, QStringLiteral("Image3")));
    // The picture belongs to the title, not to the album: the next title of the same album hides
    // it again.
    Key(*form, Qt::Key_Down);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Image3")));

    Key(*form, Qt::Key_PageDown); // "Café Sonnenschein", with a cover
    EXPECT_EQ(form->Albums.CurrentAlbum, 2);
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    // Three steps back from album 2 go to 1, then 0, then round to 3.
    Key(*form, Qt::Key_PageUp);
    Key(*form, Qt::Key_PageUp);
    Key(*form, Qt::Key_PageUp); // wraps around to the last album
    EXPECT_EQ(form->Albums.CurrentAlbum, 3);
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("008"));
    Key(*form, Qt::Key_Up); // back across the album boundary to the previous album's last title
    EXPECT_EQ(form->Albums.CurrentAlbum, 2);
    EXPECT_EQ(Text(*form, QStringLiteral("Title2")), QStringLiteral("Kuchenzeit"));
    EXPECT_EQ(form->Content.SelectedRow, 2);
}

TEST_F(CollectionWindow, LayoutsAndColumns) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    // Moves to the second album and its second title first, so that the layout change below can be
    // seen to keep the album but to put the selection back on row 1.
    Key(*form, Qt::Key_PageDown);
    Key(*form, Qt::Key_Down);

    Key(*form, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(form->Item("Layout21")->isChecked());
    EXPECT_FALSE(form->Item("Standard1")->isChecked());
    // With eleven titles a page the twelfth row has no place, which is why Number12 is hidden
    // below and back again in the next layout.
    EXPECT_EQ(form->Content.TitlesPerPage, 11);
    EXPECT_EQ(form->Albums.CurrentAlbum, 1); // the same album, from its first page
    EXPECT_EQ(form->Content.SelectedRow, 1);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Number12")));
    // Read from the file while the window is still open, so the choice must be stored at once and
    // not on closing. The default 0 makes a missing entry fail.
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadInteger("Config", "Layout", 0), 3);

    // This layout has neither cover nor MP3 details, so the menu item for the details is disabled
    // with it. The next step shows that the user's choice outlasts it: the item is still checked
    // and the details return.
    Key(*form, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Image1")));
    EXPECT_FALSE(Visible(*form, QStringLiteral("MP3InfoF1")));
    EXPECT_FALSE(form->Item("MP3Infosanzeigen1")->isEnabled());
    EXPECT_TRUE(Visible(*form, QStringLiteral("Number12")));

    Key(*form, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(form->Item("MP3Infosanzeigen1")->isChecked());
    EXPECT_TRUE(Visible(*form, QStringLiteral("MP3InfoF1")));

    form->Item("Nummernanzeigen1")->trigger();
    EXPECT_FALSE(form->Item("Nummernanzeigen1")->isChecked());
    EXPECT_FALSE(Visible(*form, QStringLiteral("Number1")));
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("003")); // still read back
    // With the numbers hidden the titles move left into the freed space.
    EXPECT_EQ(form->Page.Element(QStringLiteral("Title1")).geometry.left(), 40);

    form->Item("Zeitanzeigen1")->trigger();
    EXPECT_FALSE(Visible(*form, QStringLiteral("Time1")));
    form->Item("MP3Infosanzeigen1")->trigger();
    EXPECT_FALSE(Visible(*form, QStringLiteral("MP3InfoV1")));
    // The defaults given are the opposite of the expected values, so an entry that was never
    // written fails the test.
    ini::IniFile settings(dir.File("lumora.ini"));
    EXPECT_FALSE(settings.ReadBool("Config", "ShowNumber", true));
    EXPECT_FALSE(settings.ReadBool("Config", "ShowTime", true));
    EXPECT_FALSE(settings.ReadBool("Config", "MP3Info", true));
}

TEST_F(CollectionWindow, NumberWidthComesFromTheInputBox) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    // The keys go to the widget that has the focus when the box shows, so this also relies on the
    // input field taking the focus by itself.
    WhenModalShows([](QWidget* box) {
        QTest::keyClicks(box->focusWidget(), QStringLiteral("1"));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
    });
    form->Item("Nummernbreite1")->trigger();
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("1"));
    // The menu item carries the current width in brackets after its text.
    EXPECT_EQ(form->Item("Nummernbreite1")->text(), form->GetLang("M610") + QStringLiteral(" (1)"));
    // The hyphens and titles follow the width of the new number, not of the old one.
    const page::PageElement& number = form->Page.Number(1);
    // The row is laid out from the measured text: with a number at x that is w pixels wide, the
    // hyphen starts at x + w + 2 and the title at x + w + 12.
    EXPECT_EQ(number.Width(), page::TextWidth(number.Font(), QStringLiteral("1")));
    EXPECT_EQ(form->Page.Hyphen(1).Left(), number.Left() + number.Width() + 2);
    EXPECT_EQ(form->Page.Title(1).Left(), form->Page.Hyphen(1).Left() + 10);

    QString notice;
    // A width of 4 is refused with a message, and the old width stays. The inner handler is armed
    // only after the input box has taken Return, so that it meets the message and not the input
    // box again.
    WhenModalShows([&notice](QWidget* box) {
        QTest::keyClicks(box->focusWidget(), QStringLiteral("4"));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        WhenModalShows([&notice](QWidget* message) {
            notice = message->findChild<QLabel*>()->text();
            message->close();
        });
    });
    form->Item("Nummernbreite1")->trigger();
    EXPECT_EQ(notice, form->GetLang("D11"));
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("1"));
}

// The message names the folder, and the audio of other kinds it holds at any depth, which
// the collection does not read; hidden folders and files of other kinds are not counted.
TEST_F(CollectionWindow, AFolderWithoutAlbumsIsNamedWithTheAudioItHolds) {
    // In the last case the two WMA files differ in the case of their extension and count as one
    // kind, and the APE file lies two folders down. Counting the one in .hidden would give WMA: 3.
    const struct {
        const char* what;
        std::vector<const char*> files;
        QString found; // what the message names beside the folder; empty for nothing
    } cases[] = {
        {"an empty folder", {}, QString()},
        {"pictures and texts only", {"cover.jpg", "notes.txt"}, QString()},
        {"WMA and APE below it",
         {"A/01.wma", "A/02.WMA", "B/CD1/x.ape", ".hidden/y.wma", "cover.jpg"},
         QStringLiteral("WMA: 2, APE: 1")},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary folder lasts for all cases, so each gets a collection folder of its own:
        // collection0, collection1 and so on.
        const std::string folder = dir.File("collection" + std::to_string(index++));
        fs::create_directory(folder);
        for (const char* file : c.files) {
            // For a file directly in the collection the parent exists already, which
            // create_directories accepts. The content is a single "x", so the kind can only be
            // told from the name.
            fs::create_directories(fs::path(folder + "/" + file).parent_path());
            std::ofstream(folder + "/" + file) << "x";
        }
        QString notice;
        // Armed before Start, because the message comes up while the folder is being loaded.
        WhenModalShows([&notice](QWidget* message) {
            notice = message->findChild<QLabel*>()->text();
            message->close();
        });
        auto form = Start(folder);
        const QStringList lines = notice.split(u'\n');
        // Guards the two indexed reads below.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], form->GetLang("D111"));
        EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(folder))) << lines[1].toStdString();
        if (c.found.isEmpty()) {
            EXPECT_EQ(lines.size(), 2);
        } else {
            // Today's rules name the kinds they read, not MP3 files alone.
            EXPECT_TRUE(notice.contains(form->GetLang("E2754").arg(c.found)))
                << notice.toStdString();
        }
        EXPECT_TRUE(form->Albums.IsEmpty());
        EXPECT_FALSE(form->Item("SaveBitmap1")->isEnabled());
        EXPECT_FALSE(Visible(*form, QStringLiteral("Shape1")));
    }
}

// The picture dialog starts beside the album on screen, unless the folder used last is one
// of its own (not an album's).
TEST_F(CollectionWindow, ThePictureDialogStartsBesideTheAlbumOnScreen) {
    fs::create_directory(dir.File("covers"));
    // The path is compared as text with AlbumDirs, so a trailing slash or ".." in the configured
    // path has to go first.
    const std::string sample = QDir::cleanPath(QStringLiteral(LUMORA_SAMPLE_DIR)).toStdString();
    // The sample's root is itself the folder of the first album, so storing it counts as an
    // album's folder and the album on screen wins. The covers folder holds no album and is
    // therefore kept.
    const struct {
        const char* what;
        std::string stored;
        std::string expected; // without a trailing "/"
    } cases[] = {
        {"the last album's folder", sample + "/", sample + "/Abendlieder"},
        {"nothing stored yet", "", sample + "/Abendlieder"},
        {"a folder of its own", dir.File("covers") + "/", dir.File("covers")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the window opens, and again for each case, so no case depends on what the
        // one before left in the file.
        ini::IniFile(dir.File("lumora.ini")).WriteString("Path", "PixPath", c.stored);
        auto form = Start(LUMORA_SAMPLE_DIR);
        ASSERT_GE(form->Albums.AlbumCount(), 2);
        Key(*form, Qt::Key_PageDown); // the second album
        ASSERT_EQ(form->Albums.CurrentAlbum, 1);
        ASSERT_EQ(form->Albums.AlbumDirs[1], sample + "/Abendlieder/");
        QString shown;
        // The folder has to be read while the dialog is open; clicking Button2 then closes it and
        // lets the trigger below return.
        WhenModalShows([&form, &shown](QWidget*) {
            shown = form->FileDialogForm->CurrentDir();
            form->FileDialogForm->Button2->click();
        });
        form->Item("Coverladen1")->trigger();
        EXPECT_EQ(shown.toStdString(), c.expected);
    }
}

TEST_F(CollectionWindow, AMissingFolderIsNamedWithTheReason) {
    QString notice;
    WhenModalShows([&notice](QWidget* message) {
        notice = message->findChild<QLabel*>()->text();
        message->close();
    });
    auto form = Start(dir.File("missing"));
    // The folder is named with a "/" at its end although it was given without one.
    EXPECT_EQ(notice.toStdString(),
              "Cannot open the folder " + dir.File("missing") + "/: No such file or directory");
    EXPECT_TRUE(form->Albums.IsEmpty());
    EXPECT_FALSE(form->Item("SaveBitmap1")->isEnabled());
}

TEST_F(CollectionWindow, TheRenderedPageShowsTheSelectionBarAndTheFrame) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    const QImage page = form->RenderPage();
    ASSERT_EQ(page.size(), QSize(704, 576));
    // QRect::bottom() is the last row inside the rectangle, so the pixel checked below lies one
    // row above the bar's lower edge and one column in from its left.
    const QRect bar = form->Page.Element(QStringLiteral("Shape1")).geometry;
    // The bar is blue (0xFF0000 as BBGGRR), the frame black, outside the frame the overscan.
    EXPECT_EQ(page.pixelColor(bar.left() + 1, bar.bottom() - 1), QColor(0, 0, 255));
    // The first title has no cover: the silver cover frame shows through the cover area.
    const QRect cover = form->Page.Element(QStringLiteral("Shape3")).geometry;
    // Both the corner and the centre are silver, so nothing is drawn over the cover area.
    EXPECT_EQ(page.pixelColor(cover.left(), cover.top()), QColor(192, 192, 192));
    EXPECT_EQ(page.pixelColor(cover.center()), QColor(192, 192, 192));
}

TEST_F(CollectionWindow, TheStoredFrameIsThePagesFromTheStart) {
    ini::IniFile settings(dir.File("lumora.ini"));
    // Covers x from 20 to 683 and y from 10 to 565. Of the pixels checked below, (25, 560) is thus
    // inside and (15, 560) is left of it.
    const QRect stored(20, 10, 664, 556);
    settings.WriteInteger("Config", "OverScanLeft", stored.left());
    settings.WriteInteger("Config", "OverScanTop", stored.top());
    settings.WriteInteger("Config", "OverScanWidth", stored.width());
    settings.WriteInteger("Config", "OverScanHeight", stored.height());
    // Colours are stored as BBGGRR, so the low byte is the red one.
    settings.WriteInteger("ColorCfg", "OverScan", 0x0000FF); // red around the frame
    auto form = Start(LUMORA_SAMPLE_DIR);
    EXPECT_EQ(form->Page.Shape2().geometry, stored);
    EXPECT_EQ(form->Page.Image3().geometry, stored);
    const QImage page = form->RenderPage();
    EXPECT_EQ(page.pixelColor(25, 560), QColor(Qt::black)) << "inside the stored frame";
    EXPECT_EQ(page.pixelColor(15, 560), QColor(Qt::red)) << "outside it";

    // Opening the frame dialog and pressing OK keeps the frame the user stored.
    WhenModalShows([](QWidget* dialog) { qobject_cast<TForm5*>(dialog)->Button1->click(); });
    form->Item("OsREinstellen1")->trigger();
    // None of the stored values is 0, so the default cannot pass for a kept entry.
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanLeft", 0), stored.left());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanTop", 0), stored.top());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanWidth", 0), stored.width());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanHeight", 0), stored.height());
}

TEST_F(CollectionWindow, OutputSettingsAndARunFromTheWindow) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    // Opened once and read after each action below, so the test relies on reads seeing what the
    // window has written since.
    ini::IniFile settings(dir.File("lumora.ini"));
    form->Item("BMPspeichern1")->trigger();
    EXPECT_FALSE(settings.ReadBool("Config", "WantBMP", true));
    form->Item("SpeichernNrName")->trigger();
    EXPECT_EQ(settings.ReadInteger("Config", "SaveName", 0), 2);
    EXPECT_FALSE(form->Item("SpeichernNr")->isChecked());
    // Triggered twice to see both states: with the output beside the MP3 files the choice of an
    // output folder is disabled, and the second trigger enables it again.
    form->Item("OutputMP3Dir")->trigger();
    EXPECT_FALSE(form->Item("AusgabeDir1")->isEnabled());
    form->Item("OutputMP3Dir")->trigger();
    EXPECT_TRUE(form->Item("AusgabeDir1")->isEnabled());
    EXPECT_FALSE(settings.ReadBool("Config", "OutMP3Path", true));
    // The video's form and audio answer only while the video is on.
    EXPECT_FALSE(form->Item("VideoMP4")->isChecked());
    EXPECT_FALSE(form->Item("VideoJeAlbum")->isEnabled());
    form->Item("VideoMP4")->trigger();
    EXPECT_TRUE(settings.ReadBool("Config", "WantVideo", false));
    // An assertion that stops the test, since triggering a disabled action does nothing and the
    // checks after it would mislead.
    ASSERT_TRUE(form->Item("VideoJeAlbum")->isEnabled());
    form->Item("VideoJeAlbum")->trigger();
    EXPECT_TRUE(settings.ReadBool("Config", "VideoPerAlbum", false));
    EXPECT_TRUE(form->Item("VideoJeAlbum")->isChecked());
    EXPECT_TRUE(form->Item("VideoAAC")->isEnabled());
    EXPECT_TRUE(form->Item("VideoAAC")->isChecked());
    EXPECT_TRUE(form->Item("Video1080")->isChecked());

    fs::create_directory(dir.File("out"));
    // The window is already open, so the run has to take the output folder from the file when it
    // starts.
    settings.WriteString("Path", "OutPath", dir.File("out") + "/");
    // A title of an earlier output that this run does not write goes to a trash of the test's.
    dir.Write("out/0099.bin", "old");
    // 3 * 512 * 1024 is 1,572,864 bytes, or 1.5 MB; the three bytes of the other file do not
    // change the rounded figure in the question.
    dir.Write("out/0099.mp3", std::string(3 * 512 * 1024, 'x'));
    // The desktop trash lies below XDG_DATA_HOME, so the file is looked for in share/Trash/files.
    // The variable has to stay set until the run is over.
    const ScopedEnv trash("XDG_DATA_HOME", dir.File("share"));
    QString question;
    WhenModalShows([&question](QWidget* box) {
        question = box->findChild<QLabel*>()->text();
        QTest::keyClick(box, Qt::Key_Return); // yes
    });
    form->Item("SaveBitmap1")->trigger();
    EXPECT_TRUE(question.startsWith(form->GetLang("D91")));
    // The two entries and the megabytes they hold.
    EXPECT_TRUE(question.contains(form->GetLang("D901") + QStringLiteral(" 2, ")))
        << question.toStdString();
    // The figure is formatted with QLocale because the decimal sign depends on the machine's
    // locale.
    EXPECT_TRUE(question.contains(QLocale().toString(1.5, 'f', 1) + QStringLiteral(" MB")) ||
                question.contains(QStringLiteral("E2409 ") + QLocale().toString(1.5, 'f', 1)))
        << question.toStdString();
    EXPECT_TRUE(question.contains(form->GetLang("D902")));
    EXPECT_TRUE(question.contains(form->GetLang("E2351")) &&
                question.contains(
                    form->GetLang("E2764").arg(form->GetLang("E2353"), form->GetLang("E2761"))))
        << question.toStdString();
    EXPECT_FALSE(fs::exists(dir.File("out/0099.bin")));
    // The full size shows that the file was moved with its content.
    EXPECT_EQ(fs::file_size(dir.File("share/Trash/files/0099.mp3")), 3 * 512 * 1024);
    // The folder number counts albums from 0, so the second album is 0001, while 0004 is the
    // title's number across all albums. The name after it comes from the file-name choice made
    // above.
    EXPECT_TRUE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.bin")));
    EXPECT_TRUE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.jpg")));
    EXPECT_FALSE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.bmp")));
    EXPECT_TRUE(fs::exists(dir.File("out/Video/0001 Chor Élan - Abendlieder.mp4")));
    // The progress window waits for its OK; the page is back on album 0.
    EXPECT_TRUE(form->Form3->isVisible());
    EXPECT_TRUE(form->Form3->Label1->text().startsWith(form->GetLang("R15")));
    // Its title bar names the album and title last in hand.
    const int albums = form->Albums.AlbumCount();
    // Each arg fills the lowest placeholder left: the album in hand, the number of albums, then
    // the title. After a full run the first two are equal.
    EXPECT_EQ(form->Form3->windowTitle(),
              form->GetLang("R11") + QStringLiteral(" - ") +
                  form->GetLang("E2692").arg(albums).arg(albums).arg(
                      QString::fromStdString(form->Albums.Tracks.back().back().Title)));
    EXPECT_EQ(form->Albums.CurrentAlbum, 0);
    EXPECT_TRUE(form->Ready);
    QTest::keyClick(form->Form3, Qt::Key_Return);
    EXPECT_FALSE(form->Form3->isVisible());
}

// In place, the question says that the files are moved and renamed, with the first title's
// path now and after the run, and Enter answers no: nothing moves.
TEST_F(CollectionWindow, TheInPlaceQuestionShowsAnExampleAndDefaultsToNo) {
    // Works on a copy, since a wrong answer to the question would move and rename the sample's own
    // files.
    fs::copy(LUMORA_SAMPLE_DIR, dir.File("music"), fs::copy_options::recursive);
    auto form = Start(dir.File("music"));
    ini::IniFile settings(dir.File("lumora.ini"));
    // Triggering toggles the item, so it is done only when the item is off.
    if (!form->Item("OutputMP3Dir")->isChecked()) {
        form->Item("OutputMP3Dir")->trigger();
    }
    ASSERT_TRUE(settings.ReadBool("Config", "OutMP3Path", false));
    QString question;
    QWidget* focused = nullptr;
    // The same key starts a run into a separate output folder; here it has to decline.
    WhenModalShows([&question, &focused](QWidget* box) {
        question = box->findChild<QLabel*>()->text();
        focused = box->focusWidget();
        QTest::keyClick(box, Qt::Key_Return);
    });
    form->Item("SaveBitmap1")->trigger();
    EXPECT_TRUE(question.contains(form->GetLang("E2410"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("01 Morgenrot.mp3"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("0001.mp3"))) << question.toStdString();
    // The example shows paths relative to the collection, so the full path must not appear.
    EXPECT_FALSE(question.contains(QString::fromStdString(dir.File("music/01"))))
        << "paths below the collection: " << question.toStdString();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(focused)->text(), form->GetLang("B8"));
    EXPECT_TRUE(fs::exists(dir.File("music/01 Morgenrot.mp3"))) << "no: nothing moved";
    EXPECT_FALSE(form->Form3->isVisible());
}

// The window and the batch mode drive one session and one output engine: with the same
// settings (a layout, a colour, number-name files, the titles from the file names) they write
// the same files, byte for byte.
TEST_F(CollectionWindow, TheWindowAndTheBatchModeWriteTheSameFiles) {
    fs::copy(LUMORA_SAMPLE_DIR, dir.File("music"), fs::copy_options::recursive);
    {
        // The block ends the IniFile before the window starts. The choices go through the file,
        // not the menus, because the batch run reads the same file.
        ini::IniFile settings(dir.File("lumora.ini"));
        settings.WriteString("Path", "OutPath", dir.File("window") + "/");
        settings.WriteInteger("Config", "Layout", 3);
        settings.WriteInteger("Config", "SaveName", 2);
        settings.WriteInteger("Config", "SongTitle", 2);
        settings.WriteInteger("ColorCfg", "Title", 0x0000FF);
    }
    auto form = Start(dir.File("music"));
    WhenModalShows([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }); // yes
    form->Item("SaveBitmap1")->trigger();
    ASSERT_TRUE(form->Form3->Label1->text().startsWith(form->GetLang("R15")));
    QTest::keyClick(form->Form3, Qt::Key_Return);
    // The window is closed and destroyed first, so that it no longer uses lumora.ini when the
    // batch process reads it.
    form->close();
    form.reset();

    QProcess batch;
    batch.setProcessChannelMode(QProcess::SeparateChannels);
    // The settings file still names the window's output folder; --output has to take precedence,
    // or both runs would write to the same place.
    batch.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumora"),
                {QString::fromStdString(dir.File("music")), QStringLiteral("--output"),
                 QString::fromStdString(dir.File("batch")), QStringLiteral("--settings"),
                 QString::fromStdString(dir.File("lumora.ini"))});
    ASSERT_TRUE(batch.waitForFinished(120000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

    // Maps each file's path below the folder to its bytes. The relative path makes the two folders
    // comparable; directories themselves are left out.
    const auto contents = [this](const std::string& folder) {
        std::map<std::string, std::string> files;
        const fs::path root = dir.File(folder);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().lexically_relative(root).string()] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    };
    const std::map<std::string, std::string> window = contents("window");
    const std::map<std::string, std::string> batchFiles = contents("batch");
    // Without one file known to exist, two empty folders would compare as equal.
    EXPECT_EQ(window.count("0001-Abendlieder/0004-02 Abendstern.bin"), 1u);
    // With equal counts, finding each window file in the batch's map also proves that the batch
    // wrote no extra one.
    ASSERT_EQ(window.size(), batchFiles.size());
    for (const auto& [name, bytes] : window) {
        // The count is tested first because at() throws for a missing name.
        EXPECT_TRUE(batchFiles.count(name) == 1 && batchFiles.at(name) == bytes) << name;
    }
}

} // namespace
