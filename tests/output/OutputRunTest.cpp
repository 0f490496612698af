// The output run over a small collection, with the two tools as built: the tree it writes,
// the settings it follows, cancel, and the in-place moves with the collection afterwards.

#include "output/OutputRun.h"
#include "core/album/CollectionLoader.h"
#include "core/album/PageView.h"
#include "core/album/ProjectFile.h"
#include "core/output/OutputTree.h"
#include "page/BmpFile.h"
#include "page/JpegFile.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"
#include "page/PictureFiles.h"

#include "support/Mp3Builder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"

#include <QDir>
#include <QImage>
#include <QLockFile>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <variant>

namespace {

namespace fs = std::filesystem;

// Answers without asking; cancels once a number of titles are done.
class ScriptedUi : public output::OutputQuestions, public output::OutputEvents {
public:
    std::optional<std::string> ChooseWorkFolder() override {
        ++workFolderAsked;
        return workFolder;
    }
    bool Confirm(const output::OutputPlan& plan) override {
        stale = static_cast<int>(plan.stale.entries.size());
        strangers = plan.stale.strangers;
        return confirm;
    }
    bool CancelRequested() override { return cancelAfter >= 0 && done >= cancelAfter; }
    void Report(const output::OutputEvent& event) override {
        std::visit([this](const auto& told) { On(told); }, event);
    }

    bool confirm = true;
    std::optional<std::string> workFolder; // the answer when the temporary folder cannot serve
    int workFolderAsked = 0;
    int stale = -1; // as the question said
    int cancelAfter = -1;
    int done = 0;
    std::vector<int> remainingSeen;  // as each title was done
    std::vector<std::string> titles; // as their pages showed them, in the order told done
    std::vector<std::string> events;
    std::vector<std::string> failures;  // as the run listed them
    std::vector<std::string> strangers; // as the question named them
    std::vector<std::string> trashes;   // where the earlier output went
    int cancelledWith = -1;             // titles written, as the cancel said

private:
    void On(const output::event::Refused& refused) {
        events.push_back(refused.refusal.kind == output::OutputRefusal::Kind::ToolsMissing
                             ? "tools missing"
                             : "failed: " + refused.refusal.message);
    }
    void On(const output::event::Trashed& trashed) { trashes.push_back(trashed.trashFolder); }
    void On(const output::event::Started& started) {
        events.push_back("started " + std::to_string(started.titles));
    }
    void On(const output::event::AlbumStarted&) {}
    void On(const output::event::TitleDone& title) {
        ++done;
        remainingSeen.push_back(title.Remaining());
        titles.push_back(title.title);
    }
    void On(const output::event::Cancelled& cancelled) {
        events.push_back("cancelled");
        cancelledWith = cancelled.written;
    }
    void On(const output::event::Failed& failed) { events.push_back("failed: " + failed.message); }
    void On(const output::event::Finished& finished) {
        if (!finished.failures.empty()) {
            events.push_back("copy failures " + std::to_string(finished.failures.size()));
            failures = finished.failures;
        }
        events.push_back(finished.written == finished.titles
                             ? "finished"
                             : "finished " + std::to_string(finished.written) + " of " +
                                   std::to_string(finished.titles));
    }
};

// What the temporary folder holds: the run's working files, while it runs.
std::set<std::string> WorkFolders() {
    std::set<std::string> names;
    for (const QString& name :
         QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        names.insert(name.toStdString());
    }
    return names;
}

// Where each song of the fixture's collection goes with files named by number.
const std::map<std::string, std::string> kNumberedBase = {{"r1.mp3", "0001"},
                                                          {"r2.mp3", "0002"},
                                                          {"A/Intro.mp3", "0001/0003"},
                                                          {"A/Song.mp3", "0001/0004"},
                                                          {"A/Zugabe.mp3", "0001/0005"},
                                                          {"B/x.mp3", "0002/0006"},
                                                          {"B/y.mp3", "0002/0007"}};

class OutputRunTest : public ::testing::Test {
protected:
    OutputRunTest() {
        // A root album of two titles, album A of three, album B of two.
        Song("", "r1.mp3", 'a');
        Song("", "r2.mp3", 'b');
        Song("A/", "Intro.mp3", 'c');
        Song("A/", "Song.mp3", 'd');
        Song("A/", "Zugabe.mp3", 'e');
        Song("B/", "x.mp3", 'f');
        Song("B/", "y.mp3", 'g');
        fs::create_directory(dir.Path() / "out");
        fs::create_directory(dir.Path() / "tmp");
        Load();
        options.outputRoot = dir.File("out") + "/";
        options.programDir = LUMORA_TOOL_DIR;
        // The run's messages as the English interface shows them.
        options.texts = [this](const std::string& key) { return language.Lookup("English", key); };
        workFoldersBefore = WorkFolders();
    }

    void Song(const std::string& folder, const std::string& name, char filler) {
        fs::create_directories(dir.Path() / "music" / folder);
        const std::string bytes =
            Mp3Builder().Frame(Mpeg1Layer3(), 417, filler).Frames(Mpeg1Layer3(), 2).Bytes();
        dir.Write("music/" + folder + name, bytes);
        songs[folder + name] = bytes;
    }

    // An album C of n more titles, after A and B.
    void MoreTitles(int n) {
        for (int i = 1; i <= n; ++i) {
            Song("C/", "c" + std::to_string(100 + i) + ".mp3", static_cast<char>('h' + i));
        }
    }

    void Load(const std::string& folder = "music",
              album::CollectionRules rules = album::CollectionRules::Classic) {
        page::FilePictureLoader pictures;
        albums = *album::LoadCollection(dir.File(folder) + "/", pictures, {}, rules);
        content = PageContent{};
        content.TitlesPerPage = page::ApplyLayout(model, 1, {true, true, true});
        view.ShowFirstPage();
        page::ApplyContent(model, content);
    }

    output::OutputRun::Result Run() {
        output::OutputRun run(albums, view, content, model,
                              [this] { page::ApplyContent(model, content); });
        if (failMoveOf) {
            run.Move = [this, next = run.Move](const std::string& from, const std::string& to) {
                return from.ends_with(failMoveOf) ? false : next(from, to);
            };
        }
        if (failTrashOf) {
            run.Trash = [this, next = run.Trash](const std::string& path, std::string& where) {
                return path.find(failTrashOf) == std::string::npos && next(path, where);
            };
        }
        if (freeSpace) {
            run.FreeSpace = [this](const std::string&) { return freeSpace; };
        }
        return run.Run(options, ui, ui);
    }

    bool Exists(const std::string& relative) const { return fs::exists(dir.Path() / relative); }

    // The files and folders below a folder whose names end in extension, relative to it.
    std::set<std::string> Files(const std::string& relative, const std::string& extension) const {
        std::set<std::string> found;
        const fs::path folder = dir.Path() / relative;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().string().ends_with(extension)) {
                found.insert(entry.path().lexically_relative(folder).string());
            }
        }
        return found;
    }

    // The time each file below a folder was last written.
    std::map<std::string, fs::file_time_type> FileTimes(const std::string& relative) const {
        std::map<std::string, fs::file_time_type> times;
        const fs::path folder = dir.Path() / relative;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                times[entry.path().lexically_relative(folder).string()] = entry.last_write_time();
            }
        }
        return times;
    }

    // Each file below a folder with its bytes.
    std::map<std::string, std::string> Contents(const std::string& relative) const {
        std::map<std::string, std::string> contents;
        const fs::path folder = dir.Path() / relative;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                contents[entry.path().lexically_relative(folder).string()] =
                    ReadFileBytes(entry.path().string());
            }
        }
        return contents;
    }

    // What a run into "out" says it writes, relative to "out".
    std::set<std::string> Planned() const {
        const std::string root = dir.File("out");
        std::set<std::string> relative;
        for (const std::string& path :
             output::OutputPaths(albums, options.outputRoot, options.naming, options.wantBmp,
                                 options.wantJpg, options.video, false, options.playlists)) {
            if (path != root) {
                relative.insert(path.substr(root.size() + 1));
            }
        }
        return relative;
    }

    // A first run of the whole collection into "out" with the user's own files put beside
    // it, then the collection without r2.mp3 and album A: r1 is 0001, B's titles are
    // 0001/0002 and 0001/0003.
    void RunThenShrink() {
        ASSERT_EQ(Run(), output::OutputRun::Result::Done);
        dir.Write("out/notes.txt", "mine");
        dir.Write("out/2023-report.jpg", "mine");
        fs::create_directory(dir.Path() / "out/2024-Photos");
        dir.Write("out/2024-Photos/0001.jpg", "mine");
        fs::remove(dir.Path() / "music/r2.mp3");
        fs::remove_all(dir.Path() / "music/A");
        Load();
        ui.events.clear();
    }

    // The collection replaced by albums at two levels, one of them on two discs, read by
    // today's rules: album "Artist/Album/" holds a, b (CD1) and c (CD2), "Artist/Other/" x.
    void LoadDeepCollection() {
        fs::remove_all(dir.Path() / "music");
        songs.clear();
        Song("Artist/Album/CD2/", "c.mp3", 'p');
        Song("Artist/Album/CD1/", "b.mp3", 'q');
        Song("Artist/Album/CD1/", "a.mp3", 'r');
        Song("Artist/Other/", "x.mp3", 's');
        Load("music", album::CollectionRules::Today);
    }

    TempDir dir;
    const i18n::LanguageFile language{LUMORA_LANGUAGE_FILE};
    AlbumList albums;
    PageContent content;
    page::PageModel model;
    PageView view{albums, content, {[] { return 3; }, [] { return true; }}};
    output::OutputOptions options;
    ScriptedUi ui;
    std::map<std::string, std::string> songs;
    const char* failMoveOf = nullptr;
    const char* failTrashOf = nullptr;
    std::optional<std::uint64_t> freeSpace; // the medium's, when a test sets it
    std::set<std::string> workFoldersBefore;
    // A temporary folder of this test's own, so the working files can be seen to go, and a
    // trash of its own on the same file system, in a data folder that does not exist yet.
    ScopedEnv tmp_{"TMPDIR", dir.File("tmp")};
    ScopedEnv data_{"XDG_DATA_HOME", dir.File("share")};
};

TEST_F(OutputRunTest, WritesTheNumberedTree) {
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"started 7", "finished"}));
    EXPECT_EQ(ui.stale, 0);
    EXPECT_EQ(Files("out", ""), Planned());
    for (const char* base : {"out/0001", "out/0002", "out/0001/0003", "out/0001/0005",
                             "out/0002/0006", "out/0002/0007"}) {
        for (const char* extension : {".bin", ".bmp", ".jpg", ".mp3"}) {
            EXPECT_TRUE(Exists(std::string(base) + extension)) << base << extension;
        }
    }
    EXPECT_EQ(fs::file_size(dir.Path() / "out/0001/0003.bin"), 608256u);
    EXPECT_EQ(ReadFileBytes(dir.File("out/0001/0004.mp3")), songs["A/Song.mp3"]);
    EXPECT_EQ(ReadFileBytes(dir.File("out/0002.mp3")), songs["r2.mp3"]);

    const std::string bmp = ReadFileBytes(dir.File("out/0001.bmp"));
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24); // bits per pixel
    const QImage first(QString::fromStdString(dir.File("out/0001.bmp")));
    EXPECT_EQ(first.size(), QSize(704, 576));

    // The k-th picture of a page has the selection bar on row k; afterwards album 0, page 1.
    const QImage second(QString::fromStdString(dir.File("out/0002.bmp")));
    const QColor bar(0, 0, 255);
    EXPECT_EQ(first.pixelColor(38, 72), bar); // row 1
    EXPECT_NE(first.pixelColor(38, 97), bar);
    EXPECT_EQ(second.pixelColor(38, 97), bar); // row 2
    EXPECT_NE(second.pixelColor(38, 72), bar);
    EXPECT_EQ(albums.CurrentAlbum, 0);
    EXPECT_EQ(content.SelectedRow, 1);
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

// A video beside every title, then one for every album instead: the titles' videos of the
// first run are an earlier output that the second run moves to the trash.
// The page of an HD video's picture at a time, as ffmpeg scales it to the logo's size and
// colours: 704 x 576, BT.601.
std::string HdPageAt(const std::string& path, double seconds) {
    return Shell("ffmpeg -v error -nostdin -i " + Quoted(path) +
                 " -vf fps=25,crop=1440:1080:240:0," +
                 "scale=704:576:in_color_matrix=bt709:out_color_matrix=bt601 -ss " +
                 std::to_string(seconds) + " -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
}

TEST_F(OutputRunTest, VideosForEveryTitleOrEveryAlbum) {
    const auto isMp4 = [this](const std::string& relative) {
        const std::string bytes = ReadFileBytes(dir.File(relative));
        return bytes.size() > 8 && bytes.substr(4, 4) == "ftyp";
    };
    options.video = output::VideoFiles::Titles;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"started 7", "finished"}));
    EXPECT_EQ(Files("out", ""), Planned());
    for (const auto& [song, base] : kNumberedBase) {
        EXPECT_TRUE(isMp4("out/" + base + ".mp4")) << song;
    }
    // The HD video shows the title's page, drawn anew at 1440 x 1080 and so not the same
    // pixels as the logo's, but the same page: brought back to 704 x 576 in the logo's colours
    // it is far nearer to its own logo than to another title's.
    EXPECT_EQ(Shell("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " +
                    Quoted(dir.File("out/0001/0004.mp4"))),
              ui.titles.at(3) + "\n");
    const std::string shown = HdPageAt(dir.File("out/0001/0004.mp4"), 0.04);
    const double own = Psnr(shown, ReadFileBytes(dir.File("out/0001/0004.bin")));
    EXPECT_GE(own, 25);
    EXPECT_GT(own, Psnr(shown, ReadFileBytes(dir.File("out/0001/0003.bin"))) + 3)
        << "another title's page";

    // The standard-definition video shows the title's logo: its page in the player's colours.
    options.videoSize = output::VideoSize::Sd576;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    const std::string logo = ReadFileBytes(dir.File("out/0001/0004.bin"));
    EXPECT_GE(Psnr(FrameAt(dir.File("out/0001/0004.mp4"), 0.04), logo), 40);
    EXPECT_LT(Psnr(FrameAt(dir.File("out/0001/0004.mp4"), 0.04),
                   ReadFileBytes(dir.File("out/0001/0003.bin"))),
              40)
        << "another title's page";
    options.videoSize = output::kDefaultVideoSize;

    options.video = output::VideoFiles::Albums;
    ui.events.clear();
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.stale, 7) << "the titles' videos";
    EXPECT_EQ(Files("out", ""), Planned());
    EXPECT_EQ(
        Files("out", ".mp4"),
        (std::set<std::string>{"Video/0000 music.mp4", "Video/0001 A.mp4", "Video/0002 B.mp4"}));
    for (const char* video :
         {"out/Video/0000 music.mp4", "out/Video/0001 A.mp4", "out/Video/0002 B.mp4"}) {
        EXPECT_TRUE(isMp4(video)) << video;
    }
    // Media servers list the videos by their tags: the album by its name, a title by the text
    // its page shows.
    const auto tag = [this](const std::string& relative, const std::string& key) {
        return Shell("ffprobe -v error -show_entries format_tags=" + key + " -of csv=p=0 " +
                     Quoted(dir.File(relative)));
    };
    EXPECT_EQ(tag("out/Video/0001 A.mp4", "album"), "A\n");
    EXPECT_EQ(tag("out/Video/0001 A.mp4", "title"), "A\n");
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, NamesAndNoPicturesButTheLogo) {
    options.naming = output::Naming::NumberName;
    options.wantBmp = false;
    options.wantJpg = false;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_TRUE(Exists("out/0001-A/0003-Intro.bin"));
    EXPECT_TRUE(Exists("out/0001-A/0003-Intro.mp3"));
    EXPECT_FALSE(Exists("out/0001-A/0003-Intro.bmp"));
    EXPECT_FALSE(Exists("out/0001-A/0003-Intro.jpg"));
    EXPECT_TRUE(Exists("out/0001-r1.bin"));
    EXPECT_TRUE(Exists("out/0002-B/0007-y.mp3"));
    EXPECT_EQ(Files("out", ""), Planned());
}

// Folder and file names that are not UTF-8 (made on a system with another encoding) keep
// their bytes: the album's output folder is made under the name its files are written to.
TEST_F(OutputRunTest, NamesInAnotherEncodingKeepTheirBytes) {
    const std::string album = "Gr\xFC\xDF"
                              "e/";
    const std::string title = "L\xE4nd"
                              "ler.mp3";
    Song(album, title, 'h');
    Load();
    options.naming = output::Naming::NumberName;
    options.wantJpg = false;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"started 8", "finished"}));
    EXPECT_EQ(Files("out", ""), Planned());
    const std::string albumOut = "out/0003-Gr\xFC\xDF"
                                 "e/";
    EXPECT_EQ(ReadFileBytes(dir.File(albumOut + "0008-L\xE4nd"
                                                "ler.mp3")),
              songs[album + title]);
    EXPECT_TRUE(Exists(albumOut + "0008-L\xE4nd"
                                  "ler.bin"));
    EXPECT_TRUE(Exists(albumOut + "0008-L\xE4nd"
                                  "ler.bmp"));
}

TEST_F(OutputRunTest, WithoutBothToolsNothingIsWritten) {
    options.programDir = dir.File("nowhere");
    options.searchPath = "";
    EXPECT_EQ(Run(), output::OutputRun::Result::NotStarted);
    EXPECT_EQ(ui.events, std::vector<std::string>{"tools missing"});
    EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, DecliningTheQuestionWritesNothing) {
    ui.confirm = false;
    EXPECT_EQ(Run(), output::OutputRun::Result::NotStarted);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
}

// Each base with the four extensions of a title, and the other names as they are.
std::set<std::string> TitleFiles(const std::vector<std::string>& bases,
                                 const std::vector<std::string>& others) {
    std::set<std::string> names(others.begin(), others.end());
    for (const std::string& base : bases) {
        for (const char* extension : {".bin", ".bmp", ".jpg", ".mp3"}) {
            names.insert(base + extension);
        }
    }
    return names;
}

TEST_F(OutputRunTest, TheEarlierOutputOfALargerCollectionGoesToTheTrash) {
    RunThenShrink();
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.stale, 13);
    EXPECT_EQ(ui.trashes, std::vector<std::string>{dir.File("share/Trash")});
    EXPECT_EQ(Files("out", ""), TitleFiles({"0001", "0001/0002", "0001/0003"},
                                           {"0001", "notes.txt", "2023-report.jpg", "2024-Photos",
                                            "2024-Photos/0001.jpg"}));
    EXPECT_EQ(ReadFileBytes(dir.File("out/0001/0003.mp3")), songs["B/y.mp3"]);
    EXPECT_EQ(ReadFileBytes(dir.File("out/2024-Photos/0001.jpg")), "mine");
    // The earlier root title 0002, A's last two titles and B's folder, nothing lost.
    EXPECT_EQ(Files("share/Trash/files", ""),
              TitleFiles({"0002", "0004", "0005", "0002/0006", "0002/0007"}, {"0002"}));
    EXPECT_EQ(ReadFileBytes(dir.File("share/Trash/files/0002/0007.mp3")), songs["B/y.mp3"]);
    EXPECT_EQ(ReadFileBytes(dir.File("share/Trash/files/0005.mp3")), songs["A/Zugabe.mp3"]);
}

TEST_F(OutputRunTest, DecliningOrAFailedTrashWritesNothing) {
    RunThenShrink();
    std::map<std::string, fs::file_time_type> files = FileTimes("out");

    ui.confirm = false;
    EXPECT_EQ(Run(), output::OutputRun::Result::NotStarted);
    EXPECT_EQ(ui.stale, 13);
    EXPECT_EQ(FileTimes("out"), files);
    EXPECT_FALSE(Exists("share/Trash"));

    // What comes before the failing entry is in the trash; the run goes no further.
    ui.confirm = true;
    failTrashOf = "/out/0002";
    EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_TRUE(ui.events[0].starts_with("failed: ")) << ui.events[0];
    EXPECT_NE(ui.events[0].find(dir.File("out/0002") + " "), std::string::npos) << ui.events[0];
    for (const std::string& trashed : TitleFiles({"0001/0004", "0001/0005"}, {})) {
        EXPECT_EQ(files.erase(trashed), 1u) << trashed;
    }
    EXPECT_EQ(FileTimes("out"), files);
    EXPECT_EQ(Files("share/Trash/files", "").size(), 8u);
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, TheCollectionsOwnFilesNeverGoToTheTrash) {
    // Read back from an earlier output without its title 0004, the titles after it take the
    // numbers before them: 0001/0005.mp3 is written as 0001/0004.mp3, and so on.
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    fs::remove(dir.Path() / "out/0001/0004.mp3");
    Load("out");
    ui.events.clear();
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"started 6", "finished"}));
    EXPECT_EQ(ReadFileBytes(dir.File("out/0001/0004.mp3")), songs["A/Zugabe.mp3"]);
    EXPECT_EQ(ReadFileBytes(dir.File("out/0002/0006.mp3")), songs["B/y.mp3"]);
    EXPECT_TRUE(Exists("out/0002/0007.mp3"));
    EXPECT_FALSE(Exists("out/0002/0007.bin"));
}

// Read back from its own output without a title, each title's MP3 file is written over the
// one that the title after it is read from, with several workers too: every title is read
// before the title before it replaces its file, as one after another.
TEST_F(OutputRunTest, TitlesReadFromTheOutputAreReadBeforeTheirFilesAreReplaced) {
    MoreTitles(12);
    Load();
    options.wantBmp = false;
    options.wantJpg = false;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    fs::remove(dir.Path() / "out/0003/0008.mp3"); // album C's first title
    Load("out");
    options.jobs = 4;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    for (int title = 8; title <= 18; ++title) {
        EXPECT_TRUE(ReadFileBytes(
                        dir.File("out/0003/" + std::to_string(10000 + title).substr(1) + ".mp3")) ==
                    songs["C/c" + std::to_string(94 + title) + ".mp3"])
            << "title " << title;
    }
}

TEST_F(OutputRunTest, CreatesAMissingOutputFolderOrStopsWithoutWriting) {
    options.outputRoot = dir.File("new/deeper/out") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"started 7", "finished"}));
    EXPECT_TRUE(Exists("new/deeper/out/0001.mp3"));
    EXPECT_TRUE(Exists("new/deeper/out/0002/0007.bin"));

    // Below a regular file no folder can be made.
    dir.Write("file", "text");
    options.outputRoot = dir.File("file/out") + "/";
    ui.events.clear();
    EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_TRUE(ui.events[0].starts_with("failed: ")) << ui.events[0];
    EXPECT_NE(ui.events[0].find(dir.File("file/out")), std::string::npos) << ui.events[0];
    EXPECT_EQ(ReadFileBytes(dir.File("file")), "text");
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, CancelAfterTheFifthTitleKeepsFiveCompleteTitles) {
    options.jobs = 1; // one title in hand at a time
    ui.cancelAfter = 5;
    EXPECT_EQ(Run(), output::OutputRun::Result::Cancelled);
    EXPECT_EQ(ui.events.back(), "cancelled");
    EXPECT_EQ(ui.cancelledWith, 5);
    for (const char* base :
         {"out/0001", "out/0002", "out/0001/0003", "out/0001/0004", "out/0001/0005"}) {
        for (const char* extension : {".bin", ".bmp", ".jpg", ".mp3"}) {
            EXPECT_TRUE(Exists(std::string(base) + extension)) << base << extension;
        }
    }
    EXPECT_FALSE(Exists("out/0002/0006.bin"));
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, ATitleWithAFileThatFailedKeepsNoneOfItsFiles) {
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string out = "out-" + std::to_string(jobs) + "/";
        options.jobs = jobs;
        options.outputRoot = dir.File(out);
        ui = ScriptedUi{};
        // The JPEG of title 4 and the BMP of title 6 cannot be written: folders stand in
        // their place.
        fs::create_directories(dir.Path() / (out + "0001/0004.jpg"));
        fs::create_directories(dir.Path() / (out + "0002/0006.bmp"));
        ASSERT_EQ(Run(), output::OutputRun::Result::Done);
        EXPECT_EQ(ui.events,
                  (std::vector<std::string>{"started 7", "copy failures 2", "finished 5 of 7"}));
        // Each failed file with the reason why.
        ASSERT_EQ(ui.failures.size(), 2u);
        const std::string failedFiles[] = {dir.File(out + "0001/0004.jpg"),
                                           dir.File(out + "0002/0006.bmp")};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(ui.failures[i].rfind(failedFiles[i] + ": ", 0), 0u) << ui.failures[i];
            EXPECT_GT(ui.failures[i].size(), failedFiles[i].size() + 2) << ui.failures[i];
        }
        for (const char* extension : {".bin", ".bmp", ".mp3"}) {
            EXPECT_FALSE(Exists(out + "0001/0004" + extension)) << extension;
        }
        for (const char* extension : {".bin", ".jpg", ".mp3"}) {
            EXPECT_FALSE(Exists(out + "0002/0006" + extension)) << extension;
        }
        EXPECT_TRUE(fs::is_directory(dir.Path() / (out + "0001/0004.jpg")))
            << "not the program's to take";
        for (const char* base : {"0001/0003", "0001/0005", "0002/0007"}) {
            for (const char* extension : {".bin", ".bmp", ".jpg", ".mp3"}) {
                EXPECT_TRUE(Exists(out + base + extension)) << base << extension;
            }
        }
        EXPECT_EQ(ReadFileBytes(dir.File("music/A/Song.mp3")), songs["A/Song.mp3"])
            << "the source stays";
    }
}

// The lines of a playlist, and whether each title it names is a file beside or below it.
std::vector<std::string> PlaylistLines(const fs::path& playlist) {
    std::vector<std::string> lines;
    std::ifstream in(playlist, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        if (!line.empty() && line[0] != '#') {
            EXPECT_TRUE(fs::is_regular_file(playlist.parent_path() / line)) << line;
        }
    }
    return lines;
}

// The fixture's titles with texts and times of their own: each is named by its file and plays
// 1:0N (N its number); album B is "Abend: Lieder?" by "Chor", the others are by "Band" without
// an album's name, so that their folders name them.
void GiveTitlesTexts(AlbumList& albums) {
    for (std::size_t album = 0; album < albums.Tracks.size(); ++album) {
        for (TrackRecord& record : albums.Tracks[album]) {
            record.Title = record.BaseName;
            record.Artist = album == 2 ? "Chor" : "Band";
            record.Album = album == 2 ? "Abend: Lieder?" : "";
            record.TimeText = "( 01:0" + std::to_string(record.RunningNumber) + " )";
        }
    }
}

// A playlist's lines from its entries: seconds, "Artist - Title" and path.
std::vector<std::string>
PlaylistOf(std::initializer_list<std::tuple<int, std::string, std::string>> entries) {
    std::vector<std::string> lines{"#EXTM3U"};
    for (const auto& [seconds, text, path] : entries) {
        lines.push_back("#EXTINF:" + std::to_string(seconds) + "," + text);
        lines.push_back(path);
    }
    return lines;
}

// Each album's playlist in its folder and the whole output's at the top, with the titles whose
// files were written: the fourth title's JPEG cannot be written, so it is left out.
TEST_F(OutputRunTest, PlaylistsListTheWrittenTitlesOfEachAlbumAndOfTheWholeOutput) {
    options.playlists = true;
    GiveTitlesTexts(albums);
    const std::set<std::string> planned = Planned();
    fs::create_directories(dir.Path() / "out/0001/0004.jpg");
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events,
              (std::vector<std::string>{"started 7", "copy failures 1", "finished 6 of 7"}));
    std::set<std::string> playlists;
    for (const std::string& path : planned) {
        if (path.ends_with(".m3u8")) {
            playlists.insert(path);
        }
    }
    EXPECT_EQ(playlists,
              (std::set<std::string>{"00 Band - music.m3u8", "0001/00 Band - A.m3u8",
                                     "0002/00 Chor - Abend_ Lieder_.m3u8", "Lumora.m3u8"}));
    EXPECT_EQ(Files("out", ".m3u8"), playlists);

    const fs::path out = dir.Path() / "out";
    EXPECT_EQ(PlaylistLines(out / "00 Band - music.m3u8"),
              PlaylistOf({{61, "Band - r1", "0001.mp3"}, {62, "Band - r2", "0002.mp3"}}));
    EXPECT_EQ(PlaylistLines(out / "0001/00 Band - A.m3u8"),
              PlaylistOf({{63, "Band - Intro", "0003.mp3"}, {65, "Band - Zugabe", "0005.mp3"}}));
    EXPECT_EQ(PlaylistLines(out / "0002/00 Chor - Abend_ Lieder_.m3u8"),
              PlaylistOf({{66, "Chor - x", "0006.mp3"}, {67, "Chor - y", "0007.mp3"}}));
    EXPECT_EQ(PlaylistLines(out / "Lumora.m3u8"),
              PlaylistOf({{61, "Band - r1", "0001.mp3"},
                          {62, "Band - r2", "0002.mp3"},
                          {63, "Band - Intro", "0001/0003.mp3"},
                          {65, "Band - Zugabe", "0001/0005.mp3"},
                          {66, "Chor - x", "0002/0006.mp3"},
                          {67, "Chor - y", "0002/0007.mp3"}}));
    EXPECT_EQ(ReadFileBytes(dir.File("out/Lumora.m3u8")).substr(0, 8), "#EXTM3U\n")
        << "UTF-8 without a byte-order mark";

    // The playlists are the output's own: a run without them takes them for an earlier
    // output's, and they go to the trash.
    options.playlists = false;
    ui = ScriptedUi{};
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.stale, 4);
    EXPECT_TRUE(Files("out", ".m3u8").empty());
}

// In place the playlists lie in the collection's folders, which the run renamed, and are
// named by the folders' names before the run.
TEST_F(OutputRunTest, InPlaceThePlaylistsLieInTheRenamedFolders) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    options.playlists = true;
    GiveTitlesTexts(albums);
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    const fs::path music = dir.Path() / "music";
    EXPECT_EQ(PlaylistLines(music / "0002/00 Chor - Abend_ Lieder_.m3u8"),
              PlaylistOf({{66, "Chor - x", "0006.mp3"}, {67, "Chor - y", "0007.mp3"}}));
    EXPECT_EQ(PlaylistLines(music / "00 Band - music.m3u8"),
              PlaylistOf({{61, "Band - r1", "0001.mp3"}, {62, "Band - r2", "0002.mp3"}}));
    const std::vector<std::string> whole = PlaylistLines(music / "Lumora.m3u8");
    ASSERT_EQ(whole.size(), 1u + 2 * 7);
    EXPECT_EQ(whole[8], "0001/0004.mp3");
}

// A tool that fails leaves its title without a logo; the logo of the title before, which the
// same working folder held, never passes for it.
TEST_F(OutputRunTest, AFailedToolNeverGivesATitleTheLogoOfAnother) {
    // A mklogo of another make: as built for the first title, failing for every later one.
    const fs::path tools = dir.Path() / "tools";
    fs::create_directory(tools);
    fs::create_symlink(fs::path(LUMORA_TOOL_DIR) / "c2bin", tools / "c2bin");
    dir.Write("tools/mklogo", "#!/bin/sh\n"
                              "[ \"$1\" = --version ] && { echo 'mklogo 2'; exit 0; }\n"
                              "[ -e \"$0.ran\" ] && exit 1\n"
                              ": > \"$0.ran\"\n"
                              "exec '" LUMORA_TOOL_DIR "/mklogo' \"$@\"\n");
    fs::permissions(tools / "mklogo", fs::perms::owner_all);
    options.programDir = tools.string();
    options.jobs = 1;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.events,
              (std::vector<std::string>{"started 7", "copy failures 6", "finished 1 of 7"}));
    EXPECT_TRUE(Exists("out/0001.bin"));
    EXPECT_EQ(Files("out", ".bin"), std::set<std::string>{"0001.bin"});
    EXPECT_EQ(Files("out", ".mp3"), std::set<std::string>{"0001.mp3"});
}

// Several workers write every file with the bytes that one worker writes, into a separate
// folder and in place, where each page shows the new names of the titles moved before it.
// The program's own tools convert in the workers, tools of another make run as programs; both
// write the same bytes, the logos' C sources included when they are asked for.
TEST_F(OutputRunTest, TheToolsConversionInTheWorkersAndTheProgramsWriteTheSameBytes) {
    fs::create_directory(dir.Path() / "other");
    for (const char* tool : {"mklogo", "c2bin"}) {
        const std::string script = "#!/bin/sh\n"
                                   "if [ \"$1\" = --version ]; then echo '" +
                                   std::string(tool) +
                                   " (Other) 9'; exit 0; fi\n"
                                   "touch \"" +
                                   dir.File("other/ran") + "\"\nexec \"" + LUMORA_TOOL_DIR + "/" +
                                   tool + "\" \"$@\"\n";
        dir.Write("other/" + std::string(tool), script);
        fs::permissions(dir.Path() / "other" / tool, fs::perms::owner_all);
    }
    options.keepLogoSource = true;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_FALSE(Exists("other/ran")) << "the program's own tools run in the workers";
    EXPECT_TRUE(Exists("out/0001/0003.c"));

    options.programDir = dir.File("other");
    options.outputRoot = dir.File("programs") + "/";
    fs::create_directory(dir.Path() / "programs");
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_TRUE(Exists("other/ran")) << "tools of another make run as programs";
    const std::map<std::string, std::string> inWorkers = Contents("out");
    const std::map<std::string, std::string> programs = Contents("programs");
    EXPECT_EQ(inWorkers.size(), 7u * 5);
    ASSERT_EQ(programs.size(), inWorkers.size());
    // A C source names the picture it was made from in its first line: the title's BMP, or
    // the working folder's when the program made it.
    const auto body = [](const std::string& name, const std::string& bytes) {
        return name.ends_with(".c") ? bytes.substr(bytes.find('\n')) : bytes;
    };
    for (const auto& [name, bytes] : inWorkers) {
        EXPECT_TRUE(programs.count(name) == 1 && body(name, programs.at(name)) == body(name, bytes))
            << name;
    }
    EXPECT_EQ(inWorkers.at("0001/0003.c").rfind("/* Made by mklogo from 0003.bmp: ", 0), 0u);
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

TEST_F(OutputRunTest, EveryNumberOfWorkersWritesTheSameBytes) {
    MoreTitles(12);
    std::map<std::string, std::string> reference[2];
    std::vector<int> countdown;
    for (int remaining = 18; remaining >= 0; --remaining) {
        countdown.push_back(remaining);
    }
    for (const int jobs : {1, 2, 4}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + (inPlace ? ", in place" : ""));
            const std::string out = (inPlace ? "music-" : "out-") + std::to_string(jobs);
            if (inPlace) {
                fs::copy(dir.Path() / "music", dir.Path() / out, fs::copy_options::recursive);
            }
            Load(inPlace ? out : "music");
            options.inPlace = inPlace;
            options.outputRoot = dir.File(out) + "/";
            options.jobs = jobs;
            ui = ScriptedUi{};
            ASSERT_EQ(Run(), output::OutputRun::Result::Done);
            EXPECT_EQ(ui.events, (std::vector<std::string>{"started 19", "finished"}));
            EXPECT_EQ(ui.remainingSeen, countdown);

            const std::map<std::string, std::string> files = Contents(out);
            std::map<std::string, std::string>& first = reference[inPlace ? 1 : 0];
            if (jobs == 1) {
                EXPECT_EQ(files.size(), 19u * 4);
                first = files;
                continue;
            }
            ASSERT_EQ(files.size(), first.size());
            for (const auto& [name, bytes] : files) {
                EXPECT_TRUE(first.count(name) == 1 && first.at(name) == bytes)
                    << name << " differs from the one-worker run";
            }
        }
    }
    EXPECT_EQ(WorkFolders(), workFoldersBefore);
}

// The workers draw each title's page from a snapshot of the collection: it is the page the
// window shows with that title selected, reached title by title from the first album, on
// every page of an album and in a layout with fewer titles per page.
TEST_F(OutputRunTest, EachTitlesPageIsThePageTheWindowShowsWithItSelected) {
    MoreTitles(23);
    for (const int layout : {1, 3}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Load();
        content.TitlesPerPage = page::ApplyLayout(model, layout, {true, true, true});
        view.ShowFirstPage();
        page::ApplyContent(model, content);
        const std::string out = "out-" + std::to_string(layout);
        options.outputRoot = dir.File(out) + "/";
        options.jobs = 3;
        options.wantJpg = false;

        // The pages as the window paints them, before the run.
        std::vector<std::string> shown;
        std::vector<unsigned char> buffer;
        for (int title = 0; title < 30; ++title) {
            page::ApplyContent(model, content);
            std::string error;
            const std::string expected = dir.File("shown.bmp");
            ASSERT_TRUE(page::WriteBmp(page::RenderPage(model), expected, buffer, error)) << error;
            shown.push_back(ReadFileBytes(expected));
            view.NextTitle();
        }
        albums.CurrentAlbum = 0;
        view.ShowFirstPage();
        page::ApplyContent(model, content);

        ui = ScriptedUi{};
        ASSERT_EQ(Run(), output::OutputRun::Result::Done);
        std::map<int, std::string> written; // by running number
        for (const auto& [name, bytes] : Contents(out)) {
            if (name.ends_with(".bmp")) {
                written[std::stoi(fs::path(name).stem().string())] = bytes;
            }
        }
        ASSERT_EQ(written.size(), shown.size());
        for (std::size_t title = 0; title < shown.size(); ++title) {
            EXPECT_TRUE(written[static_cast<int>(title) + 1] == shown[title])
                << "title " << title + 1;
        }
    }
}

// A temporary folder that cannot hold the working folder makes the run ask for another once;
// the working folder made there goes with the run, and without an answer nothing is written.
TEST_F(OutputRunTest, AnotherWorkingFolderIsAskedForWhenTheTemporaryOneCannotServe) {
    dir.Write("no-folder", "a file");
    const ScopedEnv unusable("TMPDIR", dir.File("no-folder"));
    EXPECT_EQ(Run(), output::OutputRun::Result::NotStarted);
    EXPECT_EQ(ui.workFolderAsked, 1);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));

    fs::create_directory(dir.Path() / "work");
    ui = ScriptedUi{};
    ui.workFolder = dir.File("work");
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.workFolderAsked, 1);
    EXPECT_EQ(Files("out", ".bin").size(), 7u);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "work")) << "the working folder went with the run";
}

// The plan knows what the output's medium must take: the logos, the BMP files and the copied
// MP3 files, less what they replace, and a bound of the JPEG files above what they take. A
// medium with less free space is refused before anything is written.
TEST_F(OutputRunTest, AnOutputThatDoesNotFitIsRefusedBeforeItsFirstByte) {
    std::uint64_t songBytes = 0;
    for (const auto& [name, bytes] : songs) {
        songBytes += bytes.size();
    }
    const std::uint64_t known = 7 * (608256 + 1216566) + songBytes; // .bin, .bmp, .mp3
    output::OutputRun planner(albums, view, content, model, [] {});
    options.wantJpg = false;
    const output::PlanResult withoutJpeg = planner.Plan(options);
    ASSERT_TRUE(withoutJpeg);
    EXPECT_EQ(withoutJpeg->bytesNeeded, known);
    options.wantJpg = true;
    const output::PlanResult plan = planner.Plan(options);
    ASSERT_TRUE(plan);
    const std::uint64_t needed = plan->bytesNeeded;
    EXPECT_GT(needed, known);
    EXPECT_TRUE(plan->bytesFree.has_value());

    freeSpace = needed - 1;
    EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
    ASSERT_EQ(ui.events.size(), 1u);
    const std::string megabytes = std::to_string((needed + (1 << 20) - 1) >> 20);
    EXPECT_EQ(ui.events[0].rfind("failed: The output needs at least " + megabytes +
                                     " MB of space in " + dir.File("out"),
                                 0),
              0u)
        << ui.events[0];
    EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));

    freeSpace = needed;
    ui = ScriptedUi{};
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    std::uint64_t jpegBytes = 0;
    for (const std::string& jpeg : Files("out", ".jpg")) {
        jpegBytes += fs::file_size(dir.Path() / "out" / jpeg);
    }
    EXPECT_LE(jpegBytes, needed - known) << "the bound of the JPEG files is below their size";
    // Over its own output a run needs no more than its bounds take above the files there.
    const output::PlanResult again = planner.Plan(options);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytesNeeded, needed - known - jpegBytes);
}

// Cancel with several workers completes the titles already rendered: the first titles are
// there, each with all its files, and none after them.
TEST_F(OutputRunTest, CancelWithSeveralWorkersKeepsOnlyCompleteTitles) {
    MoreTitles(12);
    Load();
    for (const int jobs : {2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string out = "out-" + std::to_string(jobs);
        options.outputRoot = dir.File(out) + "/";
        options.jobs = jobs;
        ui = ScriptedUi{};
        ui.cancelAfter = 5;
        EXPECT_EQ(Run(), output::OutputRun::Result::Cancelled);
        EXPECT_EQ(ui.events.back(), "cancelled");
        EXPECT_GE(ui.done, 5);
        EXPECT_LE(ui.done, 4 + 2 * jobs) << "no more than the titles in hand";

        std::map<int, std::set<std::string>> titles; // running number: extensions
        for (const auto& [name, bytes] : Contents(out)) {
            const fs::path file(name);
            titles[std::stoi(file.stem().string())].insert(file.extension().string());
        }
        EXPECT_EQ(static_cast<int>(titles.size()), ui.done);
        int number = 0;
        for (const auto& [title, extensions] : titles) {
            EXPECT_EQ(title, ++number) << "the titles done are the first ones";
            EXPECT_EQ(extensions, (std::set<std::string>{".bin", ".bmp", ".jpg", ".mp3"}))
                << "title " << title;
        }
        EXPECT_EQ(WorkFolders(), workFoldersBefore);
    }
}

TEST_F(OutputRunTest, WorkingFoldersOfKilledRunsGoAtTheNextRun) {
    const std::string temp = QDir::tempPath().toStdString() + "/lumora-output-test";
    const auto folder = [&](const char* name) {
        const std::string path = temp + name;
        fs::create_directories(path);
        std::ofstream(path + "/LUM0.bmp") << "left over";
        return path;
    };
    // A run killed on its way: its lock names a process that has ended.
    const std::string killed = folder("Killed");
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(QString::fromStdString(killed + "/run.lock"));
        std::_Exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A run going on at the same time holds its lock.
    const std::string running = folder("Running");
    QLockFile held(QString::fromStdString(running + "/run.lock"));
    ASSERT_TRUE(held.tryLock(0));
    // Without a lock: left over long ago, or just being made by another run.
    const std::string old = folder("Old");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    const std::string fresh = folder("Fresh");

    EXPECT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(fresh));
    held.unlock();
    fs::remove_all(running);
    fs::remove_all(fresh);
}

// A title of another format becomes the player's MP3 file with its texts as tags and the
// album's cover: into a separate folder beside the other titles' copies, and in place beside
// its own file, which takes its number and keeps its extension.
TEST_F(OutputRunTest, ATitleOfAnotherFormatBecomesThePlayersMp3) {
    dir.Write("music/A/cover.jpg", ReadFileBytes(std::string(LUMORA_SAMPLE_DIR) +
                                                 "/Caf\xC3\xA9 Sonnenschein/ALBUM.JPG"));
    const auto makeFlac = [this](const std::string& folder) {
        Shell("sox -R -n -r 44100 -c 2 -b 16 " + Quoted(dir.File(folder + "/A/Song.flac")) +
              " synth 1.5 sine 440 gain -6 2>&1");
        ASSERT_TRUE(fs::exists(dir.File(folder + "/A/Song.flac")));
        fs::remove(dir.Path() / folder / "A/Song.mp3");
    };
    // The title as the load reads a FLAC file: its format, texts and the cover beside it.
    const auto asFlac = [this](const std::string& folder) {
        for (TrackRecord& record : albums.Tracks[1]) {
            if (record.FileName == "Song.mp3") {
                record.FileName = "Song.flac";
                record.Format = AudioFormat::Flac;
                record.Title = "Abendlied";
                record.Artist = "Der Chor";
                record.Album = "Lieder";
                record.AlbumArtist = "Die Gruppe";
                record.TrackNumber = 2;
                record.CoverPath = dir.File(folder + "/A/cover.jpg");
            }
        }
    };
    const auto check = [](const std::string& mp3) {
        EXPECT_NEAR(std::stod("0" + Shell("ffprobe -v error -show_entries format=duration -of "
                                          "default=nw=1:nk=1 " +
                                          Quoted(mp3))),
                    1.5, 0.1);
        EXPECT_EQ(Shell("ffmpeg -v error -nostdin -i " + Quoted(mp3) + " -f null - 2>&1"), "");
        EXPECT_EQ(
            Shell("/usr/bin/python3 -c \"import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]);"
                  " print(t.version[1], t['TIT2'], t['TPE1'], t['TALB'], t['TPE2'],"
                  " t['TRCK'], len(t.getall('APIC')))\" " +
                  Quoted(mp3)),
            "3 Abendlied Der Chor Lieder Die Gruppe 2 1\n");
    };

    // Loaded while the file is still an MP3 file, then made a FLAC file of the same title.
    Load();
    asFlac("music");
    makeFlac("music");
    ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
    check(dir.File("out/0001/0004.mp3"));
    EXPECT_EQ(ReadFileBytes(dir.File("out/0001/0003.mp3")), songs.at("A/Intro.mp3"))
        << "an MP3 title is copied as it is";

    fs::copy(dir.Path() / "music", dir.Path() / "own", fs::copy_options::recursive);
    dir.Write("own/A/Song.mp3", songs.at("A/Song.mp3"));
    Load("own");
    asFlac("own");
    fs::remove(dir.Path() / "own/A/Song.mp3");
    options.inPlace = true;
    options.outputRoot = dir.File("own") + "/";
    ui = ScriptedUi{};
    ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
    EXPECT_TRUE(fs::exists(dir.File("own/0001/0004.flac"))) << "the source keeps its format";
    check(dir.File("own/0001/0004.mp3"));
}

// A collection of today, read as such: FLAC, M4A, Ogg Vorbis, Opus and WAV titles made and
// tagged by independent tools beside an MP3 title. Every title gets its NNNN.mp3 in the
// album's order, which plays without a fault and carries the title's texts and cover.
TEST_F(OutputRunTest, ACollectionOfTodayGivesAPlayableMp3ForEveryTitle) {
    const char* fixtures = std::getenv("LUMORA_FORMAT_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    fs::create_directories(dir.Path() / "today/Mixed");
    for (const char* name :
         {"tagged.flac", "tagged.m4a", "tagged.ogg", "tagged.opus", "tagged.wav"}) {
        fs::copy_file(fs::path(fixtures) / name, dir.Path() / "today/Mixed" / name);
    }
    dir.Write("today/Mixed/plain.mp3", songs.at("A/Song.mp3"));
    Load("today", album::CollectionRules::Today);
    ASSERT_EQ(albums.AlbumCount(), 1);
    ASSERT_EQ(albums.Tracks[0].size(), 6u);
    ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();

    for (const TrackRecord& record : albums.Tracks[0]) {
        const std::string mp3 = output::TitleBasePath(dir.File("out/0001"), record.RunningNumber,
                                                      record.FileName, output::Naming::Number) +
                                ".mp3";
        SCOPED_TRACE(record.FileName + " as " + mp3);
        if (record.Format == AudioFormat::Mp3) {
            EXPECT_EQ(ReadFileBytes(mp3), songs.at("A/Song.mp3")) << "copied as it is";
            continue;
        }
        EXPECT_EQ(Shell("ffmpeg -v error -nostdin -i " + Quoted(mp3) + " -f null - 2>&1"), "");
        EXPECT_EQ(
            Shell("/usr/bin/python3 -c \"import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]);"
                  " print(t['TIT2'], len(t.getall('APIC')))\" " +
                  Quoted(mp3)),
            record.Title + " 1\n");
    }
}

TEST_F(OutputRunTest, InPlaceRenamesFoldersAndFilesAndTheCollectionFollows) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    // A picture in an album's folder, and one embedded in a title's own file (named by it).
    dir.Write("music/A/album.jpg", "picture bytes");
    albums.Tracks[1][0].CoverPath = albums.Tracks[1][0].AlbumDir + "album.jpg";
    albums.Tracks[1][1].CoverPath = albums.Tracks[1][1].AlbumDir + albums.Tracks[1][1].FileName;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(albums.Tracks[1][0].CoverPath, dir.File("music") + "/0001/album.jpg")
        << "the picture moved with its folder";
    EXPECT_EQ(albums.Tracks[1][1].CoverPath,
              albums.Tracks[1][1].AlbumDir + albums.Tracks[1][1].FileName)
        << "the embedded picture is in the file of the new name";
    EXPECT_TRUE(Exists("music/0001.mp3"));
    EXPECT_TRUE(Exists("music/0001/0003.mp3"));
    EXPECT_TRUE(Exists("music/0001/0003.bin"));
    EXPECT_FALSE(Exists("music/A"));
    EXPECT_EQ(ReadFileBytes(dir.File("music/0002/0007.mp3")), songs["B/y.mp3"]);
    EXPECT_EQ(albums.AlbumDirs[1], dir.File("music") + "/0001/");
    const TrackRecord& intro = albums.Tracks[1][0];
    EXPECT_EQ(intro.FileName, "0003.mp3");
    EXPECT_EQ(intro.SubDir, "0001/");
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            EXPECT_TRUE(fs::exists(record.AlbumDir + record.FileName)) << record.FileName;
        }
    }
}

TEST_F(OutputRunTest, ADeepAlbumOnDiscsIsOneOutputFolderNamedOneLevelDeep) {
    LoadDeepCollection();
    options.naming = output::Naming::NumberName;
    options.wantBmp = false;
    options.wantJpg = false;
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(Files("out", ".mp3"), (std::set<std::string>{"0001-Artist - Album/0001-a.mp3",
                                                           "0001-Artist - Album/0002-b.mp3",
                                                           "0001-Artist - Album/0003-c.mp3",
                                                           "0002-Artist - Other/0004-x.mp3"}));
    EXPECT_EQ(ReadFileBytes(dir.File("out/0001-Artist - Album/0003-c.mp3")),
              songs["Artist/Album/CD2/c.mp3"]);
    EXPECT_EQ(Files("out", ""), Planned());
}

// In place, a disc album's titles leave their disc folders for one numbered album folder, and
// the folders they leave empty go.
TEST_F(OutputRunTest, InPlaceADiscAlbumEndsInOneNumberedFolder) {
    LoadDeepCollection();
    dir.Write("music/Artist/Album/CD2/notes.txt", "mine");
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(Files("music", ".mp3"), (std::set<std::string>{"0001/0001.mp3", "0001/0002.mp3",
                                                             "0001/0003.mp3", "0002/0004.mp3"}));
    const std::map<std::string, std::string> moved = {{"Artist/Album/CD1/a.mp3", "0001/0001"},
                                                      {"Artist/Album/CD1/b.mp3", "0001/0002"},
                                                      {"Artist/Album/CD2/c.mp3", "0001/0003"},
                                                      {"Artist/Other/x.mp3", "0002/0004"}};
    for (const auto& [song, base] : moved) {
        EXPECT_EQ(ReadFileBytes(dir.File("music/" + base + ".mp3")), songs[song]) << song;
        EXPECT_TRUE(Exists("music/" + base + ".bin")) << base;
    }
    EXPECT_FALSE(Exists("music/0001/CD1"));
    EXPECT_EQ(ReadFileBytes(dir.File("music/0001/CD2/notes.txt")), "mine") << "not empty: stays";
    EXPECT_FALSE(Exists("music/Artist"));

    // The collection names where every file is, and reads again as it was left.
    const AlbumList after = albums;
    for (std::size_t album = 0; album < albums.Tracks.size(); ++album) {
        for (const TrackRecord& record : albums.Tracks[album]) {
            EXPECT_EQ(record.AlbumDir, albums.AlbumDirs[album]);
            EXPECT_EQ(record.AlbumDir, dir.File("music") + "/" + record.SubDir);
            EXPECT_TRUE(fs::exists(record.AlbumDir + record.FileName)) << record.FileName;
        }
    }
    Load("music", album::CollectionRules::Today);
    EXPECT_EQ(albums.AlbumDirs, after.AlbumDirs);
    ASSERT_EQ(albums.Tracks.size(), 2u);
    EXPECT_EQ(albums.Tracks[0].size(), 3u);
}

// An album folder that holds another album takes it along when it moves; the inner album
// then moves from there.
TEST_F(OutputRunTest, InPlaceAnAlbumInsideAnotherFollowsItsMove) {
    LoadDeepCollection();
    Song("Artist/", "n.mp3", 't');
    Load("music", album::CollectionRules::Today);
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(Files("music", ".mp3"),
              (std::set<std::string>{"0001/0001.mp3", "0002/0002.mp3", "0002/0003.mp3",
                                     "0002/0004.mp3", "0003/0005.mp3"}));
    EXPECT_EQ(ReadFileBytes(dir.File("music/0003/0005.mp3")), songs["Artist/Other/x.mp3"]);
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            EXPECT_TRUE(fs::exists(record.AlbumDir + record.FileName)) << record.FileName;
        }
    }
}

TEST_F(OutputRunTest, InPlaceRunsAgainOverItsOwnOutput) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    // Once on the collection the run left in memory, once as read again from the folder.
    for (const bool reload : {false, true}) {
        if (reload) {
            Load();
        }
        ui.events.clear();
        ASSERT_EQ(Run(), output::OutputRun::Result::Done) << "reload " << reload;
        EXPECT_EQ(ui.events, (std::vector<std::string>{"started 7", "finished"}));
        EXPECT_EQ(ui.stale, 0); // in place nothing goes to the trash
        for (const auto& [song, base] : kNumberedBase) {
            for (const char* extension : {".bin", ".bmp", ".jpg"}) {
                EXPECT_TRUE(Exists("music/" + base + extension)) << base << extension;
            }
            EXPECT_EQ(ReadFileBytes(dir.File("music/" + base + ".mp3")), songs[song]) << song;
        }
        EXPECT_EQ(Files("music", ".mp3").size(), songs.size());
    }
}

TEST_F(OutputRunTest, AFailedMoveStopsTheRunAndLosesNothing) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    failMoveOf = "0001/Song.mp3"; // the folder A has its new name by then
    EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
    ASSERT_TRUE(ui.events.back().starts_with("failed: ")) << ui.events.back();
    EXPECT_NE(ui.events.back().find("Song.mp3"), std::string::npos);
    // Every song is somewhere, and the collection names where.
    std::size_t found = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            EXPECT_TRUE(fs::exists(record.AlbumDir + record.FileName)) << record.FileName;
            found += fs::exists(record.AlbumDir + record.FileName) ? 1 : 0;
        }
    }
    EXPECT_EQ(found, songs.size());
    EXPECT_TRUE(Exists("music/0001/Song.mp3"));
    EXPECT_TRUE(Exists("music/0001/0003.mp3"));
    EXPECT_TRUE(Exists("music/B/x.mp3"));
}

} // namespace

namespace {

// A folder of MP3 files, each a song of its own.
std::map<std::string, std::string> WriteSongs(const TempDir& dir, const std::string& folder,
                                              const std::vector<std::string>& names) {
    std::map<std::string, std::string> written;
    char filler = 'k';
    for (const std::string& name : names) {
        fs::create_directories((dir.Path() / (folder + name)).parent_path());
        const std::string bytes =
            Mp3Builder().Frame(Mpeg1Layer3(), 417, filler++).Frames(Mpeg1Layer3(), 2).Bytes();
        dir.Write(folder + name, bytes);
        written[name] = bytes;
    }
    return written;
}

} // namespace

// Into the collection's own folder, a title's MP3 file would be written over the file that a
// title after it is read from: the run refuses before it writes anything, whether the folder
// is a collection of numbered names or an earlier output that grew at its front.
TEST_F(OutputRunTest, OutputNeverWritesOverASourceItHasNotRead) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"numbered names", {"0001/0000.mp3", "0001/0001.mp3", "0001/0002.mp3"}},
        {"a title added before an earlier output's",
         {"0001/0001.mp3", "0001/0001.bin", "0001/0002.mp3", "0001/0002.bin", "0001/(new).mp3"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = "own" + std::to_string(++n) + "/";
        const std::map<std::string, std::string> before = WriteSongs(dir, root, c.files);
        Load(root);
        options.outputRoot = dir.File(root);
        options.wantBmp = false;
        options.wantJpg = false;
        ui = ScriptedUi{};
        EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
        ASSERT_FALSE(ui.events.empty());
        EXPECT_TRUE(ui.events.back().starts_with("failed: ")) << ui.events.back();
        EXPECT_NE(ui.events.back().find(dir.File(root + "0001/0001.mp3")), std::string::npos)
            << ui.events.back();
        EXPECT_EQ(Contents(root), before) << "nothing written";
    }

    // In place, each title that stands on another's new name takes its own first.
    Load("own1");
    options.inPlace = true;
    options.outputRoot = dir.File("own1/");
    ui = ScriptedUi{};
    ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
    const std::map<std::string, std::string> songs1 =
        WriteSongs(dir, "check/", {"0001/0000.mp3", "0001/0001.mp3", "0001/0002.mp3"});
    EXPECT_EQ(ReadFileBytes(dir.File("own1/0001/0001.mp3")), songs1.at("0001/0000.mp3"));
    EXPECT_EQ(ReadFileBytes(dir.File("own1/0001/0002.mp3")), songs1.at("0001/0001.mp3"));
    EXPECT_EQ(ReadFileBytes(dir.File("own1/0001/0003.mp3")), songs1.at("0001/0002.mp3"));
}

// A run in place that was cancelled (as one that was killed) is resumed by loading the folder
// again and running once more, and gives what one uninterrupted run gives, also when names
// sort before the numbered ones ("(", "!", " ").
TEST_F(OutputRunTest, AnInterruptedRunInPlaceResumesToWhatOneRunGives) {
    const std::vector<std::string> files = {"(a)/(1).mp3", "(a)/(2).mp3", "(a)/ 3.mp3",
                                            "!b/x.mp3",    "!b/(y).mp3",  "c/z.mp3"};
    options.inPlace = true;
    options.wantBmp = false;
    options.wantJpg = false;
    options.jobs = 1;
    // The MP3 files of a folder, relative to it.
    const auto songsIn = [this](const std::string& root) {
        std::map<std::string, std::string> found;
        for (const auto& [name, bytes] : Contents(root)) {
            if (name.ends_with(".mp3")) {
                found[name] = bytes;
            }
        }
        return found;
    };
    for (const output::Naming naming : {output::Naming::Number, output::Naming::NumberName}) {
        const std::string tag = naming == output::Naming::Number ? "nr" : "nr-name";
        SCOPED_TRACE(tag);
        options.naming = naming;
        WriteSongs(dir, "ref-" + tag + "/", files);
        Load("ref-" + tag);
        options.outputRoot = dir.File("ref-" + tag) + "/";
        ui = ScriptedUi{};
        ASSERT_EQ(Run(), output::OutputRun::Result::Done);
        const std::map<std::string, std::string> expected = songsIn("ref-" + tag);
        ASSERT_EQ(expected.size(), files.size());

        for (const int cancelAfter : {1, 2, 3, 5}) {
            SCOPED_TRACE("cancelled after " + std::to_string(cancelAfter));
            const std::string root = "res-" + tag + std::to_string(cancelAfter);
            WriteSongs(dir, root + "/", files);
            Load(root);
            options.outputRoot = dir.File(root) + "/";
            ui = ScriptedUi{};
            ui.cancelAfter = cancelAfter;
            ASSERT_EQ(Run(), output::OutputRun::Result::Cancelled);
            Load(root);
            ui = ScriptedUi{};
            ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
            const std::map<std::string, std::string> resumed = songsIn(root);
            EXPECT_EQ(resumed, expected);
            for (const auto& [name, bytes] : resumed) {
                EXPECT_TRUE(Exists(root + "/" + name.substr(0, name.size() - 4) + ".bin")) << name;
            }
        }
    }
}

// A title's own background lies beside it under its name ("!s2.jpg" for s2.mp3): in place it
// takes the title's new name with it, so that a load after the run (the window, or a run that
// resumes an interrupted one) draws the title's page with it again, and the collection and a
// project saved from it name where it is. A failed move loses nothing.
TEST_F(OutputRunTest, InPlaceATitlesOwnPicturesMoveWithIt) {
    const auto picture = [](Qt::GlobalColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    // s1 to s3 in the root, t on the first disc of an album; s2 and t have backgrounds of
    // their own, in the two formats and another case, and s1 a cover of its own, which takes
    // the name "0001.cover.jpg": "0001.jpg" is the name of the page's own picture. The tags
    // give the texts, so that the pages do not depend on the folders' names.
    const auto make = [&](const std::string& root) {
        char filler = 'k';
        for (const std::string name : {"s1.mp3", "s2.mp3", "s3.mp3", "Album/CD1/t.mp3"}) {
            fs::create_directories((dir.Path() / root / name).parent_path());
            dir.Write(root + "/" + name, Mp3Builder()
                                             .Frame(Mpeg1Layer3(), 417, filler++)
                                             .Frames(Mpeg1Layer3(), 2)
                                             .Id3v1(name, "Artist", "Album", "2024", "", 1, 1)
                                             .Bytes());
        }
        std::string error;
        ASSERT_TRUE(page::WriteJpeg(picture(Qt::red), dir.File(root + "/!s2.jpg"), 90, error))
            << error;
        ASSERT_TRUE(picture(Qt::blue).save(
            QString::fromStdString(dir.File(root + "/Album/CD1/!t.BMP")), "BMP"));
        ASSERT_TRUE(page::WriteJpeg(picture(Qt::green), dir.File(root + "/s1.jpg"), 90, error));
    };
    const auto load = [&](const std::string& root) { Load(root, album::CollectionRules::Today); };
    // Each title's MP3 file name with its background's path (relative to the root), and
    // whether the picture was read.
    const auto backgrounds = [&](const std::string& root) {
        std::map<std::string, std::string> found;
        for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
            for (const TrackRecord& record : tracks) {
                EXPECT_TRUE(fs::exists(record.AlbumDir + record.FileName)) << record.FileName;
                for (const std::string& path : {record.CoverPath, record.BackgroundPath}) {
                    EXPECT_TRUE(path.empty() || fs::exists(path)) << path;
                }
                const std::string name = record.SubDir + record.FileName;
                found[name] = record.BackgroundPath.empty()
                                  ? ""
                                  : record.BackgroundPath.substr(dir.File(root).size() + 1) +
                                        (record.Background ? "" : " (not read)");
            }
        }
        return found;
    };
    const std::map<std::string, std::string> moved = {{"0001.mp3", ""},
                                                      {"0002.mp3", "!0002.jpg"},
                                                      {"0003.mp3", ""},
                                                      {"0001/0004.mp3", "0001/!0004.BMP"}};
    options.inPlace = true;
    options.wantJpg = false;
    options.jobs = 1;

    make("one");
    const std::string red = ReadFileBytes(dir.File("one/!s2.jpg"));
    load("one");
    options.outputRoot = dir.File("one") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
    EXPECT_EQ(backgrounds("one"), moved);
    EXPECT_EQ(ReadFileBytes(dir.File("one/!0002.jpg")), red);
    EXPECT_FALSE(Exists("one/!s2.jpg"));
    EXPECT_FALSE(Exists("one/0001/CD1")) << "the disc folder is left empty";
    const std::string green = ReadFileBytes(dir.File("one/0001.cover.jpg"));
    EXPECT_FALSE(green.empty());
    EXPECT_FALSE(Exists("one/s1.jpg"));
    EXPECT_EQ(albums.Tracks[0][0].CoverPath, dir.File("one/0001.cover.jpg"));
    // A project saved now names where the pictures are.
    std::string error;
    ASSERT_TRUE(album::SaveProject(albums, dir.File("one.lrp"), error)) << error;
    page::FilePictureLoader pictures;
    std::optional<album::LoadedProject> project =
        album::LoadProject(dir.File("one.lrp"), pictures, error);
    ASSERT_TRUE(project) << error;
    albums = std::move(project->albums);
    EXPECT_EQ(backgrounds("one"), moved);
    EXPECT_EQ(albums.Tracks[0][0].CoverPath, dir.File("one/0001.cover.jpg"));
    // Loaded again, each title has its own pictures again.
    load("one");
    EXPECT_EQ(backgrounds("one"), moved);
    EXPECT_EQ(albums.Tracks[0][0].CoverPath, dir.File("one/0001.cover.jpg"));
    EXPECT_NE(albums.Tracks[0][0].Cover, nullptr);

    // Resumed after it was cancelled at each title, the run writes the pages one run writes.
    const auto pages = [&](const std::string& root) {
        std::map<std::string, std::string> found;
        for (const auto& [name, bytes] : Contents(root)) {
            if (name.ends_with(".bmp") || name.ends_with(".bin")) {
                found[name] = bytes;
            }
        }
        return found;
    };
    for (const int cancelAfter : {1, 2, 3}) {
        SCOPED_TRACE("cancelled after " + std::to_string(cancelAfter));
        const std::string root = "resumed" + std::to_string(cancelAfter);
        make(root);
        load(root);
        options.outputRoot = dir.File(root) + "/";
        ui = ScriptedUi{};
        ui.cancelAfter = cancelAfter;
        ASSERT_EQ(Run(), output::OutputRun::Result::Cancelled);
        load(root);
        ui = ScriptedUi{};
        ASSERT_EQ(Run(), output::OutputRun::Result::Done) << ui.events.back();
        EXPECT_EQ(backgrounds(root), moved);
        const std::map<std::string, std::string> written = pages(root);
        const std::map<std::string, std::string> once = pages("one");
        std::vector<std::string> differing;
        for (const auto& [name, bytes] : once) {
            const auto other = written.find(name);
            if (other == written.end() || other->second != bytes) {
                differing.push_back(name);
            }
        }
        EXPECT_EQ(written.size(), once.size());
        EXPECT_EQ(differing, std::vector<std::string>{}) << "pages that differ from one run's";
    }

    // The title's file has its new name when its picture cannot follow: the run stops, and
    // the collection names where each file is.
    make("failed");
    load("failed");
    options.outputRoot = dir.File("failed") + "/";
    ui = ScriptedUi{};
    failMoveOf = "!s2.jpg";
    EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
    EXPECT_NE(ui.events.back().find("!s2.jpg"), std::string::npos) << ui.events.back();
    EXPECT_EQ(backgrounds("failed"),
              (std::map<std::string, std::string>{{"0001.mp3", ""},
                                                  {"0002.mp3", "!s2.jpg"},
                                                  {"s3.mp3", ""},
                                                  {"Album/CD1/t.mp3", "Album/CD1/!t.BMP"}}));
}

// Read back, an output in place offers its own page pictures beside each title ("0001.jpg"
// beside "0001.bin"): they are never the title's cover. A folder the output was written to
// inside the collection is no album of it.
TEST_F(OutputRunTest, TheOutputsOwnFilesAreNotReadAsCoversOrAlbums) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    ASSERT_TRUE(Exists("music/0001/0003.jpg"));
    Load();
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            EXPECT_EQ(record.CoverPath, "") << record.FileName;
        }
    }

    options.inPlace = false;
    options.outputRoot = dir.File("music/TV") + "/";
    Load();
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    ASSERT_TRUE(Exists("music/TV/0001.mp3"));
    Load();
    EXPECT_EQ(albums.AlbumCount(), 3);
    EXPECT_EQ(albums.AlbumDirs.back(), dir.File("music") + "/0002/");
}

// An earlier output's album folder with a file of someone else's in it: the folder's output
// files go to the trash with the rest, and the stranger is named and stays.
TEST_F(OutputRunTest, AStrangerInAnEarlierAlbumFolderIsNamedAndStays) {
    RunThenShrink();
    dir.Write("out/0002/Thumbs.db", "thumbnails");
    ASSERT_EQ(Run(), output::OutputRun::Result::Done);
    EXPECT_EQ(ui.strangers, std::vector<std::string>{dir.File("out/0002/Thumbs.db")});
    EXPECT_EQ(Files("out/0002", ""), std::set<std::string>{"Thumbs.db"});
    EXPECT_TRUE(Exists("share/Trash/files/0007.mp3"));
}

// In place the run moves only what lies below the folder its question names: a collection
// (from a project) that names other folders or steps out of its own is refused whole.
TEST_F(OutputRunTest, InPlaceMovesNothingOutsideTheCollectionsFolder) {
    options.inPlace = true;
    options.outputRoot = dir.File("music") + "/";
    fs::create_directory(dir.Path() / "secret");
    dir.Write("secret/id_rsa", "key");
    struct Case {
        const char* what;
        std::function<void(AlbumList&)> damage;
    };
    const Case cases[] = {
        {"an album elsewhere",
         [this](AlbumList& a) {
             a.AlbumDirs[2] = dir.File("secret") + "/";
             for (TrackRecord& record : a.Tracks[2]) {
                 record.AlbumDir = a.AlbumDirs[2];
             }
             a.Tracks[2][0].FileName = "id_rsa";
         }},
        {"a step out of the folder",
         [](AlbumList& a) { a.Tracks[1][0].AlbumDir = a.AlbumDirs[1] + "../../secret/"; }},
        {"a folder in a file name", [](AlbumList& a) { a.Tracks[1][0].FileName = "../x.mp3"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load();
        c.damage(albums);
        ui = ScriptedUi{};
        const std::map<std::string, std::string> before = Contents("");
        EXPECT_EQ(Run(), output::OutputRun::Result::Failed);
        ASSERT_FALSE(ui.events.empty());
        EXPECT_TRUE(ui.events.back().starts_with("failed: ")) << ui.events.back();
        EXPECT_EQ(Contents(""), before);
    }
}

// After the run, finished or cancelled, the album that was on screen before it is shown again
// from its first page, also when the run in place put the albums in another order.
TEST_F(OutputRunTest, TheAlbumOnScreenBeforeTheRunIsShownAgain) {
    struct Case {
        const char* what;
        bool inPlace;
        int cancelAfter;
    };
    const Case cases[] = {{"finished", false, -1}, {"cancelled", false, 3}, {"in place", true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load();
        albums.CurrentAlbum = 2; // album B
        view.ShowFirstPage();
        view.NextTitle();
        options.inPlace = c.inPlace;
        options.outputRoot = c.inPlace ? dir.File("music") + "/" : dir.File("out") + "/";
        ui = ScriptedUi{};
        ui.cancelAfter = c.cancelAfter;
        Run();
        EXPECT_EQ(albums.CurrentAlbum, 2);
        EXPECT_EQ(content.SelectedRow, 1);
        EXPECT_EQ(albums.Current().front().RunningNumber, 6);
    }
}
