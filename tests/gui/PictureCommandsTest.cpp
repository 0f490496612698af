// Covers and backgrounds in the real window: from a file through the file dialog, for the
// album or one title, from a scripted scanner with the save step, and deleting them. After
// each, a fresh load of the folder shows what the user chose.

#include "core/album/CollectionLoader.h"
#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/output/TForm3.h"
#include "gui/pictures/ScannerLibrary.h"
#include "gui/pictures/ScannerSelectDialog.h"
#include "gui/pictures/TFileDialogForm.h"
#include "page/JpegFile.h"
#include "page/PictureFiles.h"

#include "support/ModalSteps.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

namespace fs = std::filesystem;
// A flat colour, so that one pixel speaks for the whole picture when a test asks which file or
// scan a title holds.
QImage Filled(const QColor& colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Answers the scanner calls as told, and remembers them.
class ScriptedScanner : public ScannerLibrary {
public:
    // Each step's result is a field the test sets beforehand; Call logs the name first, so a step
    // that is told to fail still appears in the list.
    int TWAIN_LoadSourceManager() override { return Call("load", load); }
    int TWAIN_SelectImageSource(QWidget*) override { return Call("select", select); }
    // "acquire" is logged before the hook runs, and cancelled is read after it. A CancelScan made
    // from inside the hook therefore turns a scripted 1 into 0, as a scan broken off halfway
    // would.
    int TWAIN_AcquireToClipboard(QWidget*, int) override {
        const int result = Call("acquire", acquire);
        if (whileScanning) {
            whileScanning();
        }
        return cancelled ? 0 : result;
    }
    void TWAIN_UnloadSourceManager() override { calls.push_back("unload"); }
    // There is a picture only after a scan that counts as done: with acquire at 0, or after a
    // cancel, the caller gets a null image.
    QImage Picture() const override { return acquire >= 1 && !cancelled ? picture : QImage(); }
    QString LastError() const override { return error; }
    void CancelScan() override {
        calls.push_back("cancel");
        cancelled = true;
    }

    // One means the step succeeds. Setting a step to 0 ends the sequence there: select = 0 is
    // expected to give "load", "select", "unload" without an "acquire".
    int load = 1;
    int select = 1;
    int acquire = 1;
    // Blue is used by no picture file in these tests, so a blue title can only have got its
    // picture from the scanner.
    QImage picture = Filled(Qt::blue);
    QString error;
    // Grows over the scanner's whole life. Tests compare the complete list, so an extra, missing
    // or misplaced call fails; a test that scans more than once must clear it in between.
    std::vector<std::string> calls;
    // What the user does in the window while the scan runs.
    std::function<void()> whileScanning;
    // Set by CancelScan and not reset: once cancelled, this scanner delivers nothing more.
    bool cancelled = false;

private:
    int Call(const char* name, int result) {
        calls.push_back(name);
        return result;
    }
};

// An album of two titles, a.mp3 and b.mp3, with picture files beside the collection.
class PictureCommandsTest : public ::testing::Test {
protected:
    // Puts everything on disk before Start builds the window. A test that needs other settings or
    // files at start-up writes them between this constructor and its call of Start.
    PictureCommandsTest() {
        fs::create_directories(dir.File("music"));
        fs::copy_file(fs::path(LUMORA_SAMPLE_DIR) / "Zugabe" / "01 Noch einmal.mp3",
                      dir.File("music/a.mp3"));
        fs::copy_file(fs::path(LUMORA_SAMPLE_DIR) / "Zugabe" / "02 Kehraus.mp3",
                      dir.File("music/b.mp3"));
        fs::create_directories(dir.File("pictures"));
        std::string error;
        // The capital extension matters: the tests check that a copy keeps it, as in album.JPG,
        // and that names are matched without regard to case.
        page::WriteJpeg(Filled(Qt::red), dir.File("pictures/cover.JPG"), 90, error);
        Filled(Qt::green).save(QString::fromStdString(dir.File("pictures/x.bmp")), "BMP");
        // Named like a JPEG but holding plain text, so only reading its content can show that it
        // is no picture.
        dir.Write("pictures/broken.jpg", "not a picture");
        ini::IniFile settings(dir.File("lumora.ini"));
        settings.WriteString("Config", "Language", "English");
        settings.WriteString("Path", "PixPath", dir.File("pictures") + "/");
        settings.WriteString("Path", "HPixPath", dir.File("pictures") + "/");
    }

    // With the window's own scanner (SANE's test device), or a scripted one.
    void Start(bool saneScanner = false) {
        // The music folder is given on the command line, so the window opens with the collection
        // and no test has to load it through a dialog.
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{dir.File("music")}}, 0, [](int) {}};
        // On a second Start in the same test, the new window is built before the assignment
        // destroys the old one. A test that must have the old window gone first calls form.reset()
        // itself.
        form = std::make_unique<TForm1>(std::move(options));
        if (!saneScanner) {
            // The window owns the scanner; the test keeps a plain pointer to script it and read
            // its calls. That pointer is good only as long as this window lives, and each Start
            // with a scripted scanner sets it anew.
            auto scripted = std::make_unique<ScriptedScanner>();
            scanner = scripted.get();
            form->Scanner = std::move(scripted);
        }
        form->show();
        // A failed assertion here leaves only Start, not the test that called it. The tests rely
        // on both titles being there when they use Title(0) and Title(1).
        ASSERT_EQ(form->Albums.TrackCount(0), 2);
    }

    // Looks the record up afresh in the first album on each call, so a check after a command sees
    // the present state. The index is a position, not a file: once a.mp3 is deleted, Title(0) is
    // b.mp3.
    const TrackRecord& Title(int index) const {
        return form->Albums.Tracks[0][static_cast<std::size_t>(index)];
    }

    // Equal but for what JPEG compression changes.
    static bool Near(const QColor& a, const QColor& b) {
        // Each channel may differ by at most 7: a red of 254 still passes for 255, while yellow
        // against red fails on green.
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
               std::abs(a.blue() - b.blue()) < 8;
    }

    // No picture, or one that is not an ImagePicture, gives an invalid QColor. That equals no real
    // colour, so a missing picture fails a comparison instead of crashing the test.
    static QColor Colour(const PictureRef& picture) {
        const auto* image = dynamic_cast<const page::ImagePicture*>(picture.get());
        return image == nullptr ? QColor() : image->image.pixelColor(5, 5);
    }

    // The path and colour of the first title's picture of the kind at a fresh load.
    std::pair<std::string, QColor> Reloaded(album::PictureKind kind) const {
        // Reads the folder again with a loader of its own, past everything the window holds in
        // memory. This shows whether the files on disk alone lead to the picture the user chose.
        page::FilePictureLoader loader;
        const std::optional<AlbumList> albums =
            album::LoadCollection(dir.File("music"), loader, album::LoadCallbacks{});
        const TrackRecord& first = albums->Tracks[0][0];
        return {album::PicturePathOf(first, kind), Colour(album::PictureOf(first, kind))};
    }

    // Must stay the first member: trash_ takes its path from it, and since members are destroyed
    // in reverse order, the window is gone before the folder is removed.
    TempDir dir;
    // The desktop's trash lies below XDG_DATA_HOME, so this keeps replaced files out of the user's
    // own trash and lets tests look for them in share/Trash/files.
    ScopedEnv trash_{"XDG_DATA_HOME", dir.File("share")};
    std::unique_ptr<TForm1> form;
    // Not owned, and null when the window runs with its own scanner.
    ScriptedScanner* scanner = nullptr;
};

TEST_F(PictureCommandsTest, ACoverForTheWholeAlbumIsCopiedOnceAndSharedByEveryTitle) {
    Start();
    // Answers are queued before the key is sent, because the dialogs are modal and the command
    // returns only when they are done. The first step serves the file dialog, the second the
    // question about the whole album.
    Answer({Type(QStringLiteral("cover.JPG")), Key(Qt::Key_Return)}); // yes: the whole album
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);

    // The name is made of "album" and the source's own extension, capitals included: cover.JPG
    // becomes album.JPG.
    const std::string copy = dir.File("music/album.JPG");
    // Equal bytes show that the file was copied, not decoded and compressed again.
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(dir.File("pictures/cover.JPG")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Title(i).CoverPath, copy);
    }
    EXPECT_EQ(Title(0).Cover, Title(1).Cover) << "one decoded picture for the album";
    // Only roughly red, because JPEG compression may shift the value.
    EXPECT_GT(Colour(Title(0).Cover).red(), 200);
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    QTest::keyClick(form.get(), Qt::Key_Down);
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
}

TEST_F(PictureCommandsTest, ABackgroundForOneTitleAndTheFolderItCameFrom) {
    fs::create_directories(dir.File("other"));
    Filled(Qt::green).save(QString::fromStdString(dir.File("other/y.bmp")), "BMP");
    // y.bmp lies only in this folder, so the bare name typed below is found only if the background
    // dialog starts from HPixPath and not from PixPath.
    ini::IniFile(dir.File("lumora.ini")).WriteString("Path", "HPixPath", dir.File("other") + "/");
    Start();
    Answer({Type(QStringLiteral("y.bmp")), Key(Qt::Key_Escape)}); // no: this title only
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);

    // A background for one title is called "!" plus the title's file name without its extension:
    // a.mp3 gives !a.bmp. A cover has no "!", as in a.jpg.
    EXPECT_TRUE(fs::exists(dir.File("music/!a.bmp")));
    EXPECT_EQ(Title(0).BackgroundPath, dir.File("music/!a.bmp"));
    // BMP keeps colours exactly, so plain equality will do here.
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::green));
    EXPECT_EQ(Title(1).Background, nullptr);
    EXPECT_TRUE(form->Page.Element(QStringLiteral("Image3")).visible);
    ini::IniFile settings(dir.File("lumora.ini"));
    EXPECT_EQ(settings.ReadString("Path", "HPixPath", ""), dir.File("other") + "/");
    EXPECT_EQ(settings.ReadString("Path", "PixPath", ""), dir.File("pictures") + "/")
        << "the cover's folder is its own";

    // Picked again, the copy is the file the title already has: nothing to copy.
    Answer({Type(QStringLiteral("!a.bmp")), Key(Qt::Key_Escape)});
    // Points the dialog at the music folder, so that "!a.bmp" names the stored copy itself and
    // source and target are one file. Path and picture must come through unharmed.
    settings.WriteString("Path", "HPixPath", dir.File("music") + "/");
    form->Item("Hintergrundbildladen1")->trigger();
    EXPECT_EQ(Title(0).BackgroundPath, dir.File("music/!a.bmp"));
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::green));
}

TEST_F(PictureCommandsTest, AFileThatIsNoPictureIsNamedAndChangesNothing) {
    Start();
    QString notice;
    // The notice takes the place of the whole-album question: the file is found unreadable before
    // the user is asked where it should go.
    Answer({Type(QStringLiteral("broken.jpg")), Read(notice)});
    form->Item("Coverladen1")->trigger();
    EXPECT_TRUE(notice.contains(QString::fromStdString(dir.File("pictures/broken.jpg"))))
        << notice.toStdString();
    // Neither the album's name nor the title's may be left behind by the refused file.
    EXPECT_FALSE(fs::exists(dir.File("music/album.jpg")));
    EXPECT_FALSE(fs::exists(dir.File("music/a.jpg")));
    EXPECT_EQ(Title(0).Cover, nullptr);
    EXPECT_TRUE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
}

TEST_F(PictureCommandsTest, DeletingTakesThePictureFromTheSelectedTitleOnly) {
    Start();
    // The cover goes to the whole album first, so that the deletion has a second title it must
    // leave alone.
    Answer({Type(QStringLiteral("cover.JPG")), Key(Qt::Key_Return)});
    form->Item("Coverladen1")->trigger();

    Answer({Key(Qt::Key_Escape)}); // no: nothing happens
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(Title(0).Cover, nullptr);

    Answer({Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Title(0).Cover, nullptr);
    EXPECT_TRUE(Title(0).CoverPath.empty());
    EXPECT_TRUE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    EXPECT_NE(Title(1).Cover, nullptr);
    // Only the title's link to the picture goes; the file stays, as the other title still uses it.
    EXPECT_TRUE(fs::exists(dir.File("music/album.JPG")));
}

TEST_F(PictureCommandsTest, ADoubleClickOnTheCoverOpensThePictureDialog) {
    Start();
    QWidget* page = form->centralWidget();
    // The position is used without scaling, which fits only while the page is shown at its own
    // size.
    const QPoint cover = form->Page.Element(QStringLiteral("Image1")).geometry.center();
    Answer({Key(Qt::Key_Escape)}); // the file dialog opens and is cancelled
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, cover);
    EXPECT_FALSE(form->FileDialogForm->isVisible());
    // The dialog is closed by now but keeps its title, which tells that it was the one opened for
    // this command.
    EXPECT_EQ(form->FileDialogForm->windowTitle(), form->GetLang("R29"));
    EXPECT_EQ(Title(0).Cover, nullptr);
}

TEST_F(PictureCommandsTest, AScanLandsOnTheTitleAndSavedAsAlbumServesEveryTitle) {
    ini::IniFile(dir.File("lumora.ini")).WriteBool("Config", "WantJPG", false);
    Start();
    form->Item("Bildscannen1")->trigger();
    // The choice is written to the settings at once, not when the window closes; the two input
    // commands exclude each other.
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadInteger("Config", "PixInput", 0), 1);
    EXPECT_FALSE(form->Item("Bildladen1")->isChecked());

    QString proposal;
    int preselected = -1;
    Answer({Key(Qt::Key_Return), // save the scan
            [&](QWidget* dialog) {
                // The text is read from whatever has the focus, which also proves that the user
                // can type over the proposed name straight away.
                proposal = dialog->focusWidget()->property("text").toString();
                preselected = form->FileDialogForm->FilterComboBox1->currentIndex();
                // Typed without an extension: the chosen filter supplies it, giving ALBUM.bmp. The
                // name counts as the album's in any case, so every title gets the picture without
                // a further question.
                Type(QStringLiteral("ALBUM"))(dialog);
            }});
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);

    // The source manager is unloaded at the end of a successful scan too, not only after a
    // failure.
    EXPECT_EQ(scanner->calls, (std::vector<std::string>{"load", "select", "acquire", "unload"}));
    EXPECT_TRUE(form->Ready);
    EXPECT_EQ(proposal, QStringLiteral("a"));
    EXPECT_EQ(preselected, 1) << "Bitmap first when JPEG output is off";
    const std::string saved = dir.File("music/ALBUM.bmp");
    ASSERT_TRUE(fs::exists(saved));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Title(i).CoverPath, saved);
        EXPECT_EQ(Colour(Title(i).Cover), QColor(Qt::blue));
    }
}

TEST_F(PictureCommandsTest, AScanFromTheScannerBecomesTheAlbumPicture) {
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "PixInput", 1);
    // From here on scanner is null, so this test can judge only by the window and the files.
    Start(true);
    Answer({[](QWidget* dialog) {
                auto* select = qobject_cast<ScannerSelectDialog*>(dialog);
                ASSERT_NE(select, nullptr);
                // The button is not enabled at once, so the step waits for it; a Return sent too
                // early would choose nothing.
                ASSERT_TRUE(QTest::qWaitFor([select] { return select->OkButton->isEnabled(); }));
                QTest::keyClick(select, Qt::Key_Return);
            },
            Key(Qt::Key_Return), // save the scan
            Type(QStringLiteral("album"))});
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);

    const std::string saved = dir.File("music/album.jpg"); // JPEG output is on
    ASSERT_TRUE(fs::exists(saved));
    std::string error;
    EXPECT_EQ(page::ReadJpeg(saved, error).size(), QSize(78, 59));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Title(i).CoverPath, saved);
        EXPECT_EQ(Colour(Title(i).Cover), QColor(Qt::black)) << "the test device scans black";
    }
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    EXPECT_TRUE(form->Ready);
    EXPECT_FALSE(form->Form3->isVisible());
}

TEST_F(PictureCommandsTest, AScanKeptWithoutSavingAndScansThatEndEarly) {
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "PixInput", 1);
    Start();
    EXPECT_TRUE(form->Item("Bildscannen1")->isChecked());
    // A single answer is queued: a scan that is not saved brings no question about the whole album
    // and belongs to the selected title alone.
    Answer({Key(Qt::Key_Escape)}); // not saved: the title holds the scan, its file is unchanged
    QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::blue));
    // The empty path marks a picture that exists only in memory.
    EXPECT_TRUE(Title(0).BackgroundPath.empty());
    EXPECT_EQ(Title(1).Background, nullptr);
    EXPECT_TRUE(form->Page.Element(QStringLiteral("Image3")).visible);

    // The three scripted results and the calls they should lead to. Each row ends in "unload",
    // even when loading failed.
    struct Case {
        const char* what;
        int load, select, acquire;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no scanner system", 0, 1, 1, {"load", "unload"}},
        {"no scanner picked", 1, 0, 1, {"load", "select", "unload"}},
        {"scan failed or cancelled", 1, 1, 0, {"load", "select", "acquire", "unload"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list still holds the calls of the scan before.
        scanner->calls.clear();
        scanner->load = c.load;
        scanner->select = c.select;
        scanner->acquire = c.acquire;
        // Nothing is queued to answer, as a scan that ends without an error text is expected to
        // end silently. The earlier scan went to the background, so the cover is still empty here.
        form->Item("Coverladen1")->trigger();
        EXPECT_EQ(scanner->calls, c.calls);
        EXPECT_TRUE(form->Ready);
        EXPECT_EQ(Title(0).Cover, nullptr);
    }

    // A scanner that failed says why; nothing else changes.
    scanner->error = QStringLiteral("The scanner is jammed.");
    // acquire is still 0 from the last case, so this scan fails as well; the error text is the
    // only difference, and it brings up the notice.
    QString notice;
    Answer({Read(notice)});
    form->Item("Coverladen1")->trigger();
    EXPECT_EQ(notice, scanner->error);
    EXPECT_EQ(Title(0).Cover, nullptr);
}

TEST_F(PictureCommandsTest, ACopyReplacesThePictureThereWhateverItsCaseOrFormat) {
    using album::PictureKind;
    std::string error;
    page::WriteJpeg(Filled(Qt::yellow), dir.File("pictures/photo.jpeg"), 90, error);
    Filled(Qt::green).save(QString::fromStdString(dir.File("pictures/x.png")), "PNG");
    // The existing files are yellow and, where there are any, the chosen picture is not, so the
    // colour tells whether new content really took the place of the old.
    struct Case {
        const char* what;
        std::vector<const char*> before; // in music/, yellow JPEGs or BMPs by their names
        const char* chosen;
        bool wholeAlbum;
        PictureKind kind;
        const char* stored; // in music/
        QColor colour;
        std::vector<const char*> trashed;
    };
    // In the first case ALBUM.JPG already fills the album's place, so cover.JPG is written under
    // that name and nothing is trashed. In the last, three files fill a.mp3's background place:
    // !a.JPG takes the new content, and !A.bmp and !A.jpg go to the trash so that the next load
    // cannot pick them.
    const Case cases[] = {
        {"another case",
         {"ALBUM.JPG"},
         "cover.JPG",
         true,
         PictureKind::Cover,
         "ALBUM.JPG",
         Qt::red,
         {}},
        {"a .jpeg file", {}, "photo.jpeg", false, PictureKind::Cover, "a.jpg", Qt::yellow, {}},
        {"a BMP over a JPEG",
         {"album.JPG"},
         "x.bmp",
         true,
         PictureKind::Cover,
         "album.bmp",
         Qt::green,
         {"album.JPG"}},
        {"a PNG becomes the slot's BMP",
         {"album.JPG"},
         "x.png",
         true,
         PictureKind::Cover,
         "album.bmp",
         Qt::green,
         {"album.JPG"}},
        {"a JPEG over a BMP and a twin",
         {"!A.bmp", "!a.JPG", "!A.jpg"},
         "cover.JPG",
         false,
         PictureKind::Background,
         "!a.JPG",
         Qt::red,
         {"!A.bmp", "!A.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty trash. Two cases trash an album.JPG, and the file left by
        // the first would make the second pass without doing anything.
        fs::remove_all(dir.File("share"));
        // Written before Start, so that the window loads them as the pictures already in use.
        for (const char* name : c.before) {
            const std::string path = dir.File(std::string("music/") + name);
            if (album::IsJpegName(path)) {
                page::WriteJpeg(Filled(Qt::yellow), path, 90, error);
            } else {
                Filled(Qt::yellow).save(QString::fromStdString(path), "BMP");
            }
        }
        Start();
        Answer({Type(QString::fromLatin1(c.chosen)),
                Key(c.wholeAlbum ? Qt::Key_Return : Qt::Key_Escape)});
        form->Item(c.kind == PictureKind::Cover ? "Coverladen1" : "Hintergrundbildladen1")
            ->trigger();

        const std::string stored = dir.File(std::string("music/") + c.stored);
        // Checked in the window first and then by a fresh load: the two must agree, or the user
        // would see another picture after the next start.
        EXPECT_EQ(album::PicturePathOf(Title(0), c.kind), stored);
        const auto [reloaded, colour] = Reloaded(c.kind);
        EXPECT_EQ(reloaded, stored) << "what the next load shows";
        EXPECT_TRUE(Near(colour, c.colour)) << colour.name().toStdString();
        for (const char* name : c.trashed) {
            // Missing from the music folder and present in the trash: the old file was moved, not
            // destroyed.
            EXPECT_FALSE(fs::exists(dir.File(std::string("music/") + name))) << name;
            EXPECT_TRUE(fs::exists(dir.File(std::string("share/Trash/files/") + name))) << name;
        }
        // The window goes before its files do, and only the titles are kept, so the next case
        // finds just the pictures it lists.
        form.reset();
        for (const auto& entry : fs::directory_iterator(dir.File("music"))) {
            if (entry.path().extension() != ".mp3") {
                fs::remove(entry.path());
            }
        }
    }
}

TEST_F(PictureCommandsTest, AScanSavedUnderThePicturesNameReplacesItInAnyCase) {
    std::string error;
    page::WriteJpeg(Filled(Qt::yellow), dir.File("music/ALBUM.JPG"), 90, error);
    Filled(Qt::yellow).save(QString::fromStdString(dir.File("music/Album.bmp")), "BMP");
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "PixInput", 1);
    Start();
    // The typed name leads to album.jpg, but ALBUM.JPG already holds that place. The scan is
    // written into the existing file instead of beside it, and Album.bmp, the same picture in
    // another format, is trashed.
    Answer({Key(Qt::Key_Return), Type(QStringLiteral("album"))}); // JPEG output is on
    form->Item("Coverladen1")->trigger();

    const std::string saved = dir.File("music/ALBUM.JPG");
    // The second title is asked, though the first was selected: the name alone makes this the
    // album's picture.
    EXPECT_EQ(Title(1).CoverPath, saved);
    EXPECT_FALSE(fs::exists(dir.File("music/album.jpg")));
    EXPECT_TRUE(fs::exists(dir.File("share/Trash/files/Album.bmp")));
    const auto [reloaded, colour] = Reloaded(album::PictureKind::Cover);
    EXPECT_EQ(reloaded, saved);
    EXPECT_TRUE(Near(colour, Qt::blue)) << "the scan, as JPEG";
}

// While the scanner works, the window may still see keys (a progress window that lets them
// through): the scan belongs to the title it began for, and never starts twice.
TEST_F(PictureCommandsTest, AScanBelongsToTheTitleItBeganFor) {
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "PixInput", 1);
    // What happens during the scan, the answers in the order the dialogs appear, and the check
    // afterwards.
    struct Case {
        const char* what;
        std::function<void(TForm1&)> meanwhile;
        std::deque<ModalStep> answers;
        std::function<void(const QString& notice)> check;
    };
    // Stands outside the table because Read fills it later, when the notice appears; the loop then
    // hands it to the case's check.
    QString notice;
    const Case cases[] = {
        {"the next title selected",
         [](TForm1& window) { QTest::keyClick(&window, Qt::Key_Down); },
         {Key(Qt::Key_Escape)}, // not saved
         [this](const QString&) {
             EXPECT_EQ(Colour(Title(0).Cover), QColor(Qt::blue));
             EXPECT_EQ(Title(1).Cover, nullptr);
             // The scan went to the first title while the second is selected, so the page must not
             // show it.
             EXPECT_TRUE(form->Page.Element(QStringLiteral("Image1")).image.isNull())
                 << "the page shows the selected title";
         }},
        {"the scan asked for again",
         [](TForm1& window) { QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier); },
         {Key(Qt::Key_Escape)},
         [this](const QString&) {
             // One sequence only: the request made during the scan had no effect and was not kept
             // for later.
             EXPECT_EQ(scanner->calls,
                       (std::vector<std::string>{"load", "select", "acquire", "unload"}));
             EXPECT_EQ(Colour(Title(0).Cover), QColor(Qt::blue));
         }},
        {"the title deleted",
         [](TForm1& window) { QTest::keyClick(&window, Qt::Key_Delete); },
         {Key(Qt::Key_Return), Read(notice)}, // yes, delete; the scan is dropped, said
         [this](const QString& said) {
             // The first answer confirms the deletion while the scan is still running; the notice
             // follows when the scan finds its title gone. b.mp3 has moved up to index 0 and must
             // not inherit the picture.
             ASSERT_EQ(form->Albums.TrackCount(0), 1);
             EXPECT_EQ(Title(0).FileName, "b.mp3");
             EXPECT_EQ(Title(0).Cover, nullptr);
             EXPECT_TRUE(said.contains(QString::fromStdString(dir.File("music/a.mp3"))))
                 << said.toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notice.clear();
        Start();
        // Acts on the first call only: exchange returns true once and false from then on. Without
        // this, a second scan wrongly started by the key would run the hook again and nest without
        // end, instead of failing the check on the calls.
        scanner->whileScanning = [&, once = true]() mutable {
            if (std::exchange(once, false)) {
                c.meanwhile(*form);
            }
        };
        Answer(c.answers);
        form->Item("Coverladen1")->trigger();
        c.check(notice);
        EXPECT_TRUE(form->Ready);
    }
}

TEST_F(PictureCommandsTest, ClosingTheWindowCancelsTheScan) {
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "PixInput", 1);
    Start();
    // Closes the window from inside the acquire call, so the scan is still under way when the
    // window has to stop it.
    scanner->whileScanning = [this] { form->close(); };
    form->Item("Coverladen1")->trigger(); // nothing more is asked

    // "cancel" stands between "acquire" and "unload": the running call is told to stop, returns 0,
    // and the source manager is still unloaded afterwards.
    EXPECT_EQ(scanner->calls,
              (std::vector<std::string>{"load", "select", "acquire", "cancel", "unload"}));
    EXPECT_EQ(Title(0).Cover, nullptr);
    // Closing only hides the window; the fixture still owns it, so its titles can be read here.
    EXPECT_FALSE(form->isVisible());
}

} // namespace
