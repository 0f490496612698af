// Covers and backgrounds: from a file, for the album or one title, from a scripted scanner
// with the save step, and deleting them, with the commands against scripted answers. After
// each, a fresh load of the folder shows what the user chose. In the real window: the picture
// dialog on a double-click, the save dialog's proposal, SANE's test scanner, and a close
// during a scan.

#include "gui/pictures/PictureCommands.h"
#include "core/album/CollectionLoader.h"
#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/editing/EditCommands.h"
#include "gui/output/TForm3.h"
#include "gui/pictures/ScannerLibrary.h"
#include "gui/pictures/ScannerSelectDialog.h"
#include "gui/pictures/TFileDialogForm.h"
#include "page/JpegFile.h"
#include "page/PictureFiles.h"

#include "FakeCommandHost.h"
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
using album::PictureKind;
using Purpose = session::FileQuestion::Purpose;

// One flat colour over the whole image, so that a single pixel, read by Colour, stands for the
// picture, and a JPEG of it keeps that colour almost unchanged.
QImage Filled(const QColor& colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Answers the scanner calls as told, and remembers them.
class ScriptedScanner : public ScannerLibrary {
public:
    int TWAIN_LoadSourceManager() override { return Call("load", load); }
    int TWAIN_SelectImageSource(QWidget*) override { return Call("select", select); }
    // The result is taken before whileScanning runs, so the hook acts in the middle of a scan and
    // may call back into the commands. A CancelScan made there still counts: with acquire = 1 the
    // calls read "acquire", "cancel" and the result becomes 0.
    int TWAIN_AcquireToClipboard(QWidget*, int) override {
        const int result = Call("acquire", acquire);
        if (whileScanning) {
            whileScanning();
        }
        return cancelled ? 0 : result;
    }
    void TWAIN_UnloadSourceManager() override { calls.push_back("unload"); }
    // A picture exists only after a result of at least 1 that was not cancelled; otherwise the
    // image is null.
    QImage Picture() const override { return acquire >= 1 && !cancelled ? picture : QImage(); }
    QString LastError() const override { return error; }
    // Nothing in this class sets the flag back, so one cancel spoils each later scan of the same
    // object. The cases get a new scanner with each Start.
    void CancelScan() override {
        calls.push_back("cancel");
        cancelled = true;
    }

    // What the three steps answer: 1 lets the scan go on, 0 ends it at that step. A case changes
    // them before it calls the commands.
    int load = 1;
    int select = 1;
    int acquire = 1;
    QImage picture = Filled(Qt::blue);
    QString error;
    std::vector<std::string> calls;
    // What the user does in the window while the scan runs.
    std::function<void()> whileScanning;
    bool cancelled = false;

private:
    // Records the name first, then hands back the scripted result, so a step that fails still
    // shows in the order of calls.
    int Call(const char* name, int result) {
        calls.push_back(name);
        return result;
    }
};

// An album of two titles, a.mp3 and b.mp3, with picture files beside the collection. Its
// members are open to the cases that tables of them run.
class PictureCommandsTest : public ::testing::Test {
public:
    // Lays out the folder and the settings that Start reads, so a case that needs other settings
    // writes them between this and Start. The upper-case extension of cover.JPG is deliberate: the
    // cases check what becomes of it in the copy's name.
    PictureCommandsTest() {
        fs::create_directories(dir.File("music"));
        fs::copy_file(fs::path(LUMORA_SAMPLE_DIR) / "Zugabe" / "01 Noch einmal.mp3",
                      dir.File("music/a.mp3"));
        fs::copy_file(fs::path(LUMORA_SAMPLE_DIR) / "Zugabe" / "02 Kehraus.mp3",
                      dir.File("music/b.mp3"));
        fs::create_directories(dir.File("pictures"));
        std::string error;
        page::WriteJpeg(Filled(Qt::red), dir.File("pictures/cover.JPG"), 90, error);
        Filled(Qt::green).save(QString::fromStdString(dir.File("pictures/x.bmp")), "BMP");
        // Has a picture's name but holds text, so it can only be refused once its content is read.
        dir.Write("pictures/broken.jpg", "not a picture");
        settings.WriteString("Config", "Language", "English");
        settings.WriteString("Path", "PixPath", dir.File("pictures") + "/");
        settings.WriteString("Path", "HPixPath", dir.File("pictures") + "/");
    }

    // The picture commands over a host without a window, with a scripted scanner.
    void Start() {
        // Builds a new host and a new scanner on each call, so a case may start again after
        // changing files or settings. The collection is loaded before the commands are made, and
        // the files in music/ have to be in place by then.
        host = std::make_unique<FakeCommandHost>(dir.File("lumora.ini"));
        auto scripted = std::make_unique<ScriptedScanner>();
        // The host takes ownership on the next line; this plain pointer stays behind so that a
        // case can script the scanner and read its calls. It is good only as long as the host
        // keeps that scanner.
        scanner = scripted.get();
        host->Scanner = std::move(scripted);
        ASSERT_TRUE(host->Load(dir.File("music")));
        ASSERT_EQ(host->Albums.TrackCount(0), 2);
        pictures = std::make_unique<PictureCommands>(*host);
    }

    ScriptedQuestions& Ask() { return host->Questions; }
    QString Lang(const char* key) const { return host->GetLang(key); }
    QString File(const std::string& name) const { return QString::fromStdString(dir.File(name)); }

    // Looks into the host's first album by position, not by file: once a.mp3 is deleted, index 0
    // is b.mp3.
    const TrackRecord& Title(int index) const {
        return host->Albums.Tracks[0][static_cast<std::size_t>(index)];
    }
    // Asks the page, not the title's record, so it follows the selected title and is current only
    // after the page was refreshed.
    bool ShowsPicture(const char* element) const {
        return !host->Page.Element(QString::fromLatin1(element)).image.isNull();
    }

    // Equal but for what JPEG compression changes.
    static bool Near(const QColor& a, const QColor& b) {
        // Each channel may differ by at most 7: a red of 248 still matches 255, while 247 is off
        // by 8 and does not.
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
               std::abs(a.blue() - b.blue()) < 8;
    }

    // A title without a picture, or with one that is no ImagePicture, gives an invalid colour,
    // which equals none of the colours the cases expect. The pixel at (5, 5) lies well inside the
    // 40 x 30 images.
    static QColor Colour(const PictureRef& picture) {
        const auto* image = dynamic_cast<const page::ImagePicture*>(picture.get());
        return image == nullptr ? QColor() : image->image.pixelColor(5, 5);
    }

    // The path and colour of the first title's picture of the kind at a fresh load.
    std::pair<std::string, QColor> Reloaded(PictureKind kind) const {
        // Reads the folder again with a loader of its own, past everything the host holds in
        // memory, so it shows what is really on disk and which file a load picks. The folder must
        // load and hold at least one title, as the result is used unchecked. The pair keeps its
        // own copy of the path, since the loaded albums end with this method.
        page::FilePictureLoader loader;
        const std::optional<AlbumList> albums =
            album::LoadCollection(dir.File("music"), loader, album::LoadCallbacks{});
        const TrackRecord& first = albums->Tracks[0][0];
        return {album::PicturePathOf(first, kind), Colour(album::PictureOf(first, kind))};
    }

    // Declared first because the trash setting and the settings file take their paths from it.
    // Members are destroyed in reverse order, so the commands go before their host, and the folder
    // goes last.
    TempDir dir;
    // The desktop's trash lies under XDG_DATA_HOME. Pointing it into the test's own folder keeps
    // the user's trash untouched and lets the cases look for replaced files in share/Trash/files.
    ScopedEnv trash_{"XDG_DATA_HOME", dir.File("share")};
    ini::IniFile settings{dir.File("lumora.ini")};
    std::unique_ptr<FakeCommandHost> host;
    std::unique_ptr<PictureCommands> pictures;
    // Not owned; it is set by Start, or by StartWindow when that installs a scripted scanner, and
    // is null until then.
    ScriptedScanner* scanner = nullptr;
};

TEST_F(PictureCommandsTest, ACoverForTheWholeAlbumIsCopiedOnceAndSharedByEveryTitle) {
    Start();
    // Answers are lined up before the command runs and used in the order of its questions: first
    // the file, then whether it is for the whole album. The record of questions below has the same
    // order, the file at 0 and the album question at 1.
    Ask().ChooseFile(File("pictures/cover.JPG")).Yes(); // yes: the whole album
    pictures->LoadPicture(PictureKind::Cover);
    const session::FileQuestion asked = Ask().AskedSoFar().at(0).file;
    EXPECT_EQ(asked.purpose, Purpose::OpenPicture);
    EXPECT_EQ(asked.filter, QStringLiteral("JPEG|*.jpg;*.jpeg|Bitmap|*.bmp|PNG|*.png"));
    EXPECT_EQ(asked.startFolder, File("pictures/")) << "a folder of their own is offered again";
    EXPECT_EQ(Ask().Texts().at(1), Lang("D71"));

    // For a whole album the copy is named album and keeps the extension as it was written, so
    // cover.JPG becomes album.JPG. Equal bytes show that the file was copied and not compressed a
    // second time.
    const std::string copy = dir.File("music/album.JPG");
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(dir.File("pictures/cover.JPG")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Title(i).CoverPath, copy);
    }
    EXPECT_EQ(Title(0).Cover, Title(1).Cover) << "one decoded picture for the album";
    EXPECT_GT(Colour(Title(0).Cover).red(), 200);
    EXPECT_TRUE(ShowsPicture("Image1"));
    // Moves on to b.mp3 and refreshes, so the second check sees the other title's cover and not
    // what was left on the page from the first.
    host->View.NextTitle();
    host->RefreshPage();
    EXPECT_TRUE(ShowsPicture("Image1"));
    EXPECT_EQ(settings.ReadString("Path", "PixPath", ""), dir.File("pictures") + "/");
}

TEST_F(PictureCommandsTest, ABackgroundForOneTitleAndTheFolderItCameFrom) {
    fs::create_directories(dir.File("other"));
    Filled(Qt::green).save(File("other/y.bmp"), "BMP");
    settings.WriteString("Path", "HPixPath", dir.File("other") + "/");
    Start();
    Ask().ChooseFile(File("other/y.bmp")).No(); // no: this title only
    pictures->LoadPicture(PictureKind::Background);
    EXPECT_EQ(Ask().AskedSoFar().at(0).file.startFolder, File("other/"));

    // A background for one title is named after its MP3 with an exclamation mark in front: y.bmp
    // chosen for a.mp3 is stored as !a.bmp. BMP loses nothing, so the colour can be compared
    // exactly.
    EXPECT_TRUE(fs::exists(dir.File("music/!a.bmp")));
    EXPECT_EQ(Title(0).BackgroundPath, dir.File("music/!a.bmp"));
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::green));
    EXPECT_EQ(Title(1).Background, nullptr);
    EXPECT_TRUE(host->Page.Element(QStringLiteral("Image3")).visible);
    EXPECT_EQ(settings.ReadString("Path", "HPixPath", ""), dir.File("other") + "/");
    EXPECT_EQ(settings.ReadString("Path", "PixPath", ""), dir.File("pictures") + "/")
        << "the cover's folder is its own";

    // An album's folder is not offered again: the folder of the title on screen is. Picked
    // again, the copy is the file the title already has: nothing to copy.
    settings.WriteString("Path", "HPixPath", dir.File("music") + "/");
    // Clears the record, so that index 0 below is the question of the second call and not of the
    // first.
    Ask().Forget();
    Ask().ChooseFile(File("music/!a.bmp")).No();
    pictures->LoadPicture(PictureKind::Background);
    EXPECT_EQ(Ask().AskedSoFar().at(0).file.startFolder, QString::fromStdString(Title(0).AlbumDir));
    EXPECT_EQ(Title(0).BackgroundPath, dir.File("music/!a.bmp"));
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::green));
}

TEST_F(PictureCommandsTest, AFileThatIsNoPictureIsNamedAndChangesNothing) {
    Start();
    // Only the file is answered: the picture has to be refused before the question about the whole
    // album, which is why exactly two entries are expected.
    Ask().ChooseFile(File("pictures/broken.jpg"));
    pictures->LoadPicture(PictureKind::Cover);
    ASSERT_EQ(Ask().AskedSoFar().size(), 2U) << "the file, then the notice";
    EXPECT_TRUE(Ask().Notices().front().contains(File("pictures/broken.jpg")))
        << Ask().Notices().front().toStdString();
    // Neither the album's name nor the title's may appear in the folder, or the next load would
    // meet a broken picture.
    EXPECT_FALSE(fs::exists(dir.File("music/album.jpg")));
    EXPECT_FALSE(fs::exists(dir.File("music/a.jpg")));
    EXPECT_EQ(Title(0).Cover, nullptr);
    EXPECT_FALSE(ShowsPicture("Image1"));
    EXPECT_EQ(settings.ReadString("Path", "PixPath", ""), dir.File("pictures") + "/");
}

TEST_F(PictureCommandsTest, DeletingTakesThePictureFromTheSelectedTitleOnly) {
    Start();
    Ask().ChooseFile(File("pictures/cover.JPG")).Yes();
    pictures->LoadPicture(PictureKind::Cover);

    Ask().Forget();
    Ask().No(); // nothing happens
    // Answered with no, the command leaves the title as it was; the same call is made again below
    // with yes.
    pictures->DeletePicture(PictureKind::Cover);
    EXPECT_EQ(Ask().Texts(), QStringList{Lang("D121")});
    EXPECT_NE(Title(0).Cover, nullptr);

    Ask().Yes();
    pictures->DeletePicture(PictureKind::Cover);
    EXPECT_EQ(Title(0).Cover, nullptr);
    EXPECT_TRUE(Title(0).CoverPath.empty());
    EXPECT_FALSE(ShowsPicture("Image1"));
    // Both titles share album.JPG, so taking the cover from the first must leave the file in place
    // for the second, whose record still names it.
    EXPECT_NE(Title(1).Cover, nullptr);
    EXPECT_TRUE(fs::exists(dir.File("music/album.JPG")));

    Ask().Forget();
    Ask().Yes();
    // The first title has no background here; the command asks its question all the same.
    pictures->DeletePicture(PictureKind::Background);
    EXPECT_EQ(Ask().Texts(), QStringList{Lang("D131")});
}

TEST_F(PictureCommandsTest, AScanLandsOnTheTitleAndSavedAsAlbumServesEveryTitle) {
    settings.WriteBool("Config", "WantJPG", false);
    Start();
    // Choosing the scanner does two things: it is kept in the settings as PixInput 1, and the
    // check mark moves from one menu item to the other.
    pictures->ChooseSource(true);
    EXPECT_EQ(settings.ReadInteger("Config", "PixInput", 0), 1);
    EXPECT_TRUE(host->IsItemChecked("Bildscannen1"));
    EXPECT_FALSE(host->IsItemChecked("Bildladen1"));

    host->Playing = true;
    std::optional<bool> readyWhileScanning;
    // Notes the window's state in the middle of the acquire call, the only moment at which the
    // busy state can be seen from here. The optional also shows whether the hook ran at all.
    scanner->whileScanning = [&] { readyWhileScanning = host->Ready; };
    // The 1 is the position in the file type list counted from 0, so Bitmap after JPEG. The name
    // matters as well: a scan saved as album, in any case, becomes the picture of every title,
    // without a further question.
    Ask().Yes().ChooseFile(File("music/ALBUM.bmp"), 1); // saved, as Bitmap
    pictures->LoadPicture(PictureKind::Cover);

    EXPECT_EQ(scanner->calls, (std::vector<std::string>{"load", "select", "acquire", "unload"}));
    EXPECT_EQ(host->PlaybackStops, 1);
    EXPECT_EQ(readyWhileScanning, false) << "the window is busy while the scanner works";
    EXPECT_TRUE(host->Ready);
    EXPECT_EQ(Ask().Texts().at(0), Lang("D81"));
    const session::FileQuestion asked = Ask().AskedSoFar().at(1).file;
    EXPECT_EQ(asked.purpose, Purpose::SavePicture);
    EXPECT_EQ(asked.startFolder, File("music/"));
    EXPECT_EQ(asked.filter, QStringLiteral("JPEG|*.jpg|Bitmap|*.bmp"));
    EXPECT_EQ(asked.proposedName, QStringLiteral("a"));
    EXPECT_EQ(asked.filterIndex, 1) << "Bitmap first when JPEG output is off";
    const std::string saved = dir.File("music/ALBUM.bmp");
    ASSERT_TRUE(fs::exists(saved));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Title(i).CoverPath, saved);
        EXPECT_EQ(Colour(Title(i).Cover), QColor(Qt::blue));
    }
}

TEST_F(PictureCommandsTest, AScanKeptWithoutSavingAndScansThatEndEarly) {
    settings.WriteInteger("Config", "PixInput", 1);
    Start();
    EXPECT_TRUE(host->IsItemChecked("Bildscannen1"));
    // A picture held this way has no path: it is in the title's record and on the page, but there
    // is no file that a fresh load could find.
    Ask().No(); // not saved: the title holds the scan, its file is unchanged
    pictures->LoadPicture(PictureKind::Background);
    EXPECT_EQ(Colour(Title(0).Background), QColor(Qt::blue));
    EXPECT_TRUE(Title(0).BackgroundPath.empty());
    EXPECT_EQ(Title(1).Background, nullptr);
    EXPECT_TRUE(host->Page.Element(QStringLiteral("Image3")).visible);
    EXPECT_EQ(Ask().AskedSoFar().at(0).text, Lang("D81"));

    struct Case {
        const char* what;
        int load, select, acquire;
        std::vector<std::string> calls;
    };
    // Each row stops the scan one step later than the row before. The unload comes at the end in
    // all three, even where the load itself failed: load = 0 gives "load", "unload" and nothing
    // between.
    const Case cases[] = {
        {"no scanner system", 0, 1, 1, {"load", "unload"}},
        {"no scanner picked", 1, 0, 1, {"load", "select", "unload"}},
        {"scan failed or cancelled", 1, 1, 0, {"load", "select", "acquire", "unload"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scanner->calls.clear();
        scanner->load = c.load;
        scanner->select = c.select;
        scanner->acquire = c.acquire;
        Ask().Forget();
        pictures->LoadPicture(PictureKind::Cover);
        EXPECT_EQ(scanner->calls, c.calls);
        EXPECT_TRUE(host->Ready);
        EXPECT_EQ(Title(0).Cover, nullptr);
        // With no error text from the scanner the scan ends silently: no notice, and no question
        // about saving.
        EXPECT_TRUE(Ask().AskedSoFar().empty());
    }

    // A scanner that failed says why; nothing else changes.
    scanner->error = QStringLiteral("The scanner is jammed.");
    // The scanner still has acquire = 0 from the last row, so this scan fails too; only the error
    // text is new, and it alone brings up the notice.
    pictures->LoadPicture(PictureKind::Cover);
    EXPECT_EQ(Ask().Notices(), QStringList{scanner->error});
    EXPECT_EQ(Title(0).Cover, nullptr);
}

TEST_F(PictureCommandsTest, ACopyReplacesThePictureThereWhateverItsCaseOrFormat) {
    std::string error;
    page::WriteJpeg(Filled(Qt::yellow), dir.File("pictures/photo.jpeg"), 90, error);
    Filled(Qt::green).save(File("pictures/x.png"), "PNG");
    struct Case {
        const char* what;
        std::vector<const char*> before; // in music/, yellow JPEGs or BMPs by their names
        const char* chosen;              // in pictures/
        bool wholeAlbum;
        PictureKind kind;
        const char* stored; // in music/
        QColor colour;
        std::vector<const char*> trashed;
    };
    // The old pictures are yellow, so the colour tells a replaced file from one left alone. In the
    // first row cover.JPG is written over ALBUM.JPG under the name already there, and nothing goes
    // to the trash. In the last row the copy for a.mp3 is !a.JPG, which exists and is overwritten;
    // !A.bmp and !A.jpg would compete for the same place and are trashed. Such twins need a file
    // system that tells upper from lower case.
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
        // Two rows put an album.JPG into the trash. Without emptying it first, the later one could
        // pass on the file left by the earlier one.
        fs::remove_all(dir.File("share"));
        for (const char* name : c.before) {
            const std::string path = dir.File(std::string("music/") + name);
            // The format written follows the name, so a file set up here is a real picture of the
            // type its extension claims.
            if (album::IsJpegName(path)) {
                page::WriteJpeg(Filled(Qt::yellow), path, 90, error);
            } else {
                Filled(Qt::yellow).save(QString::fromStdString(path), "BMP");
            }
        }
        // Only now, with the old pictures in place, so that the collection is loaded with them.
        Start();
        Ask().ChooseFile(File(std::string("pictures/") + c.chosen));
        if (c.wholeAlbum) {
            Ask().Yes();
        } else {
            Ask().No();
        }
        pictures->LoadPicture(c.kind);

        const std::string stored = dir.File(std::string("music/") + c.stored);
        EXPECT_EQ(album::PicturePathOf(Title(0), c.kind), stored);
        EXPECT_TRUE(Ask().Notices().isEmpty())
            << Ask().Notices().join(QLatin1Char('\n')).toStdString();
        // The record in memory could be right while a leftover file wins at the next start;
        // loading afresh checks that the name and the content on disk agree with it.
        const auto [reloaded, colour] = Reloaded(c.kind);
        EXPECT_EQ(reloaded, stored) << "what the next load shows";
        EXPECT_TRUE(Near(colour, c.colour)) << colour.name().toStdString();
        for (const char* name : c.trashed) {
            EXPECT_FALSE(fs::exists(dir.File(std::string("music/") + name))) << name;
            EXPECT_TRUE(fs::exists(dir.File(std::string("share/Trash/files/") + name))) << name;
        }
        // The commands were built over the host and therefore go first. Then everything but the
        // MP3 files is removed, so the next row begins with two titles and no pictures.
        pictures.reset();
        host.reset();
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
    Filled(Qt::yellow).save(File("music/Album.bmp"), "BMP");
    settings.WriteInteger("Config", "PixInput", 1);
    Start();
    // The chosen name differs from ALBUM.JPG only in case. The scan has to go into the file
    // already there instead of making a second one beside it, and the bitmap of the same name has
    // to leave.
    Ask().Yes().ChooseFile(File("music/album.jpg")); // JPEG output is on
    pictures->LoadPicture(PictureKind::Cover);
    EXPECT_EQ(Ask().AskedSoFar().at(1).file.filterIndex, 0) << "JPEG first";

    const std::string saved = dir.File("music/ALBUM.JPG");
    // Looks at the second title although the scan began for the first: the name album makes it
    // everyone's cover.
    EXPECT_EQ(Title(1).CoverPath, saved);
    EXPECT_FALSE(fs::exists(dir.File("music/album.jpg")));
    EXPECT_TRUE(fs::exists(dir.File("share/Trash/files/Album.bmp")));
    const auto [reloaded, colour] = Reloaded(PictureKind::Cover);
    EXPECT_EQ(reloaded, saved);
    EXPECT_TRUE(Near(colour, Qt::blue)) << "the scan, as JPEG";
}

// While the scanner works, the window may still see keys (a progress window that lets them
// through): the scan belongs to the title it began for, and never starts twice.
TEST_F(PictureCommandsTest, AScanBelongsToTheTitleItBeganFor) {
    settings.WriteInteger("Config", "PixInput", 1);
    // Each row holds what happens during the scan, the answers to line up before it, and the
    // checks after it. The functions take the fixture as an argument, so the table captures
    // nothing.
    struct Case {
        const char* what;
        std::function<void(PictureCommandsTest&)> meanwhile;
        std::function<void(ScriptedQuestions&)> answers;
        std::function<void(PictureCommandsTest&)> check;
    };
    const Case cases[] = {
        {"the next title selected",
         [](PictureCommandsTest& t) {
             t.host->View.NextTitle();
             t.host->RefreshPage();
         },
         [](ScriptedQuestions& ask) { ask.No(); }, // not saved
         [](PictureCommandsTest& t) {
             // The scan goes to a.mp3, for which it was started, while b.mp3 is now the selected
             // title and its page stays without a cover.
             EXPECT_EQ(Colour(t.Title(0).Cover), QColor(Qt::blue));
             EXPECT_EQ(t.Title(1).Cover, nullptr);
             EXPECT_FALSE(t.ShowsPicture("Image1")) << "the page shows the selected title";
         }},
        {"the scan asked for again",
         [](PictureCommandsTest& t) { t.pictures->LoadPicture(PictureKind::Cover); },
         [](ScriptedQuestions& ask) { ask.No(); },
         [](PictureCommandsTest& t) {
             EXPECT_EQ(t.scanner->calls,
                       (std::vector<std::string>{"load", "select", "acquire", "unload"}));
             EXPECT_EQ(Colour(t.Title(0).Cover), QColor(Qt::blue));
         }},
        {"the title deleted", [](PictureCommandsTest& t) { EditCommands(*t.host).DeleteTitle(); },
         [](ScriptedQuestions& ask) { ask.Yes(); }, // delete; the scan is dropped, and said
         [](PictureCommandsTest& t) {
             // With a.mp3 gone, b.mp3 has moved up to index 0. The scan must not land on it just
             // because it now stands in that place; the single notice names the file the scan was
             // meant for.
             ASSERT_EQ(t.host->Albums.TrackCount(0), 1);
             EXPECT_EQ(t.Title(0).FileName, "b.mp3");
             EXPECT_EQ(t.Title(0).Cover, nullptr);
             ASSERT_EQ(t.Ask().Notices().size(), 1);
             EXPECT_TRUE(t.Ask().Notices().front().contains(t.File("music/a.mp3")))
                 << t.Ask().Notices().front().toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        // Acts on the first scan only. In the row that asks for the scan again, a second scan
        // would otherwise run the hook again, and so on without end; this way it would merely show
        // up as extra calls and fail the comparison. The flag lives inside the stored function,
        // hence the mutable.
        scanner->whileScanning = [&, once = true]() mutable {
            if (std::exchange(once, false)) {
                c.meanwhile(*this);
            }
        };
        // Lined up before the command starts, because every question is asked and answered before
        // LoadPicture returns.
        c.answers(Ask());
        pictures->LoadPicture(PictureKind::Cover);
        c.check(*this);
        EXPECT_TRUE(host->Ready);
    }
}

TEST_F(PictureCommandsTest, ACancelledScanIsDroppedWithoutAQuestion) {
    settings.WriteInteger("Config", "PixInput", 1);
    Start();
    // The cancel comes from within the acquire call, as it would from a user while the scanner
    // works, so it is recorded between "acquire" and "unload".
    scanner->whileScanning = [this] { pictures->CancelScan(); };
    pictures->LoadPicture(PictureKind::Cover);
    EXPECT_EQ(scanner->calls,
              (std::vector<std::string>{"load", "select", "acquire", "cancel", "unload"}));
    EXPECT_TRUE(Ask().AskedSoFar().empty());
    EXPECT_EQ(Title(0).Cover, nullptr);
    EXPECT_TRUE(host->Ready);

    // With no scan running there is nothing to cancel.
    scanner->calls.clear();
    pictures->CancelScan();
    EXPECT_TRUE(scanner->calls.empty());
}

// The real window: its dialogs and its scanner answer the picture commands.
class PictureWindowTest : public PictureCommandsTest {
protected:
    // With the window's own scanner (SANE's test device), or a scripted one.
    void StartWindow(bool saneScanner = false) {
        // The folder is given on the command line, so the window loads the collection itself. The
        // host and commands of the base class stay null here: cases use the form, and WindowTitle
        // in place of Title.
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{dir.File("music")}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        // With SANE's own scanner the scanner pointer stays null, so such a case cannot read the
        // calls. The scripted one is put in before the window is shown.
        if (!saneScanner) {
            auto scripted = std::make_unique<ScriptedScanner>();
            scanner = scripted.get();
            form->Scanner = std::move(scripted);
        }
        form->show();
        ASSERT_EQ(form->Albums.TrackCount(0), 2);
    }

    const TrackRecord& WindowTitle(int index) const {
        return form->Albums.Tracks[0][static_cast<std::size_t>(index)];
    }

    // Belongs to the derived class and is therefore destroyed before the base's folder and
    // settings.
    std::unique_ptr<TForm1> form;
};

TEST_F(PictureWindowTest, ADoubleClickOnTheCoverOpensThePictureDialog) {
    StartWindow();
    // A position on the page is used directly as one in the widget, which holds while the page is
    // shown at its own size; no zoom is set in these settings.
    const QPoint cover = form->Page.Element(QStringLiteral("Image1")).geometry.center();
    QString caption;
    // One step for each dialog, in the order they open: the picture dialog, then the question
    // about the whole album. The bare file name is enough because the dialog starts in pictures/,
    // the folder kept in PixPath.
    Answer({[&caption](QWidget* dialog) {
                caption = dialog->windowTitle();
                Type(QStringLiteral("cover.JPG"))(dialog);
            },
            Key(Qt::Key_Return)}); // yes: the whole album
    QTest::mouseDClick(form->centralWidget(), Qt::LeftButton, Qt::NoModifier, cover);
    EXPECT_EQ(caption, form->GetLang("R29"));
    EXPECT_FALSE(form->FileDialogForm->isVisible());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(WindowTitle(i).CoverPath, dir.File("music/album.JPG"));
    }
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());

    // Cancelled, nothing changes.
    Answer({Key(Qt::Key_Escape)});
    form->Item("Hintergrundbildladen1")->trigger();
    EXPECT_EQ(WindowTitle(0).Background, nullptr);
}

TEST_F(PictureWindowTest, TheSaveDialogProposesTheTitlesNameInThePictureOutputsFormat) {
    settings.WriteBool("Config", "WantJPG", false);
    StartWindow();
    form->Item("Bildscannen1")->trigger();
    EXPECT_FALSE(form->Item("Bildladen1")->isChecked());

    QString proposal;
    int preselected = -1;
    Answer({Key(Qt::Key_Return), // save the scan
            [&](QWidget* dialog) {
                // Reads the text from whichever widget has the focus, which also shows that the
                // proposal stands where the user would type.
                proposal = dialog->focusWidget()->property("text").toString();
                preselected = form->FileDialogForm->FilterComboBox1->currentIndex();
                // Typed without an extension: the preselected Bitmap type supplies it, giving
                // ALBUM.bmp.
                Type(QStringLiteral("ALBUM"))(dialog);
            }});
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(scanner->calls, (std::vector<std::string>{"load", "select", "acquire", "unload"}));
    EXPECT_TRUE(form->Ready);
    EXPECT_EQ(proposal, QStringLiteral("a"));
    EXPECT_EQ(preselected, 1) << "Bitmap first when JPEG output is off";
    const std::string saved = dir.File("music/ALBUM.bmp");
    ASSERT_TRUE(fs::exists(saved));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(WindowTitle(i).CoverPath, saved);
    }

    // A scan not saved leaves no file type behind for the next picture dialog.
    Answer({Key(Qt::Key_Escape)});
    // A second scan, declined at the save question, so the save dialog with its Bitmap choice
    // never opens. Switching back to loading from files then has to bring up a dialog with the
    // first type preselected.
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    form->Item("Bildladen1")->trigger();
    Answer({[&](QWidget* dialog) {
        preselected = form->FileDialogForm->FilterComboBox1->currentIndex();
        QTest::keyClick(dialog, Qt::Key_Escape);
    }});
    form->Item("Coverladen1")->trigger();
    EXPECT_EQ(preselected, 0);
}

TEST_F(PictureWindowTest, AScanFromTheScannerBecomesTheAlbumPicture) {
    settings.WriteInteger("Config", "PixInput", 1);
    StartWindow(true);
    Answer({[](QWidget* dialog) {
                auto* select = qobject_cast<ScannerSelectDialog*>(dialog);
                ASSERT_NE(select, nullptr);
                // The button is enabled only some time after the dialog opens, so the step waits
                // for it; Return pressed earlier would have nothing to confirm. A failed ASSERT
                // leaves only this step, not the whole test.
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
        EXPECT_EQ(WindowTitle(i).CoverPath, saved);
        EXPECT_EQ(Colour(WindowTitle(i).Cover), QColor(Qt::black)) << "the test device scans black";
    }
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    EXPECT_TRUE(form->Ready);
    EXPECT_FALSE(form->Form3->isVisible());
}

TEST_F(PictureWindowTest, ClosingTheWindowCancelsTheScan) {
    settings.WriteInteger("Config", "PixInput", 1);
    StartWindow();
    // Closes the window while its own command is still on the stack. Closing hides the form but
    // does not destroy it, as the fixture owns it, so the command can finish its calls and the
    // checks below may still read the form.
    scanner->whileScanning = [this] { form->close(); };
    form->Item("Coverladen1")->trigger(); // nothing more is asked

    EXPECT_EQ(scanner->calls,
              (std::vector<std::string>{"load", "select", "acquire", "cancel", "unload"}));
    EXPECT_EQ(WindowTitle(0).Cover, nullptr);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
