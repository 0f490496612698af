// The output on the file systems of USB sticks, FAT32 and exFAT, as images mounted through FUSE
// (no kernel module): the names FAT takes, the order of the directory entries that simple
// players play, and a medium too small for the output.

#include "core/io/RemovableMedium.h"
#include "core/album/CollectionLoader.h"
#include "core/album/PageView.h"
#include "output/OutputRun.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include "support/Mp3Builder.h"
#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <variant>

namespace {

namespace fs = std::filesystem;

// A file system image of a stick mounted through FUSE, unmounted and detached in any case.
class MountedImage {
public:
    enum class Kind { Exfat, Fat32 };

    MountedImage(Kind kind, const fs::path& folder, std::uintmax_t bytes)
        : kind_(kind)
        , image_(folder / "stick.img")
        , mount_(folder / "stick") {
        const bool exfat = kind == Kind::Exfat;
        for (const char* tool :
             exfat ? std::vector<const char*>{"mkfs.exfat", "mount.exfat-fuse", "losetup",
                                              "fusermount"}
                   : std::vector<const char*>{"mkfs.vfat", "fusefat", "mdir", "fusermount"}) {
            if (!ProgramAvailable(tool)) {
                reason_ = std::string(tool) + " is not installed";
                return;
            }
        }
        if (!fs::exists("/dev/fuse")) {
            reason_ = "/dev/fuse is missing";
            return;
        }
        fs::create_directories(mount_);
        { std::ofstream(image_.string()).put('\0'); }
        fs::resize_file(image_, bytes);
        const ProgramRun made = exfat ? RunProgram("mkfs.exfat", {image_.string()})
                                      : RunProgram("mkfs.vfat", {"-F", "32", image_.string()});
        if (!made.Succeeded()) {
            reason_ = "the image could not be made: " + made.Describe();
            return;
        }
        Mount();
    }

    ~MountedImage() {
        Unmount();
        if (!loop_.empty()) {
            RunProgram("losetup", {"-d", loop_});
        }
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Empty when mounted, else why not.
    const std::string& Reason() const { return reason_; }
    std::string Root() const { return mount_.string() + "/"; }
    const fs::path& Image() const { return image_; }

    // Mounted again, so that what is listed is what the medium holds.
    void Remount() {
        Unmount();
        Mount();
    }
    void Unmount() {
        if (mounted_) {
            RunProgram("fusermount", {"-u", mount_.string()});
            mounted_ = false;
        }
    }

private:
    void Mount() {
        if (kind_ == Kind::Exfat) {
            // exFAT's FUSE driver run by the superuser wants a block device: a loop device.
            if (loop_.empty()) {
                const ProgramRun loop = RunProgram("losetup", {"-f", "--show", image_.string()});
                if (!loop.Succeeded()) {
                    reason_ = "no loop device: " + loop.Describe();
                    return;
                }
                loop_ = loop.output.substr(0, loop.output.find('\n'));
            }
            const ProgramRun mounted = RunProgram("mount.exfat-fuse", {loop_, mount_.string()});
            mounted_ = mounted.Succeeded();
            reason_ = mounted_ ? "" : "exFAT could not be mounted: " + mounted.Describe();
        } else {
            const ProgramRun mounted =
                RunProgram("fusefat", {"-o", "rw+", image_.string(), mount_.string()});
            mounted_ = mounted.Succeeded();
            reason_ = mounted_ ? "" : "FAT32 could not be mounted: " + mounted.Describe();
        }
    }

    Kind kind_;
    fs::path image_;
    fs::path mount_;
    std::string loop_;
    bool mounted_ = false;
    std::string reason_;
};

// Says yes and keeps what the run told.
class Answers : public output::OutputQuestions, public output::OutputEvents {
public:
    std::optional<std::string> ChooseWorkFolder() override { return std::nullopt; }
    bool Confirm(const output::OutputPlan& plan) override {
        removable = plan.removable;
        stale = plan.stale.entries.size();
        return true;
    }
    bool CancelRequested() override { return false; }
    void Report(const output::OutputEvent& event) override {
        if (const auto* refused = std::get_if<output::event::Refused>(&event)) {
            events.push_back("refused: " + refused->refusal.message);
        } else if (const auto* failed = std::get_if<output::event::Failed>(&event)) {
            events.push_back("failed: " + failed->message);
        } else if (const auto* finished = std::get_if<output::event::Finished>(&event)) {
            events.push_back("finished " + std::to_string(finished->written) +
                             (finished->removable ? ", may be removed" : ""));
        }
    }
    std::vector<std::string> events;
    bool removable = false; // as the question was told the medium
    std::size_t stale = 0;  // entries of an earlier output, as the question named them
};

// The names in a folder in the order of their directory entries.
std::vector<std::string> EntryOrder(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class RemovableMediumTest : public ::testing::Test {
protected:
    RemovableMediumTest() {
        // Names FAT refuses, and enough titles that several workers finish out of order.
        for (int i = 1; i <= 8; ++i) {
            Song("AC: DC/", "Track " + std::to_string(i) + "? <Live>.mp3", 400 + 40 * i);
        }
        for (int i = 1; i <= 4; ++i) {
            Song("Second. /", "s" + std::to_string(i) + ".mp3", 900 - 100 * i);
        }
        fs::create_directory(dir.Path() / "tmp");
        page::FilePictureLoader pictures;
        albums = *album::LoadCollection(dir.File("music") + "/", pictures, {},
                                        album::CollectionRules::Classic);
        content.TitlesPerPage = page::ApplyLayout(model, 1, {true, true, true});
        view.ShowFirstPage();
        page::ApplyContent(model, content);
        options.programDir = LUMORA_TOOL_DIR;
        options.naming = output::Naming::NumberName;
        options.wantBmp = false;
        options.jobs = 4;
    }

    void Song(const std::string& folder, const std::string& name, int frames) {
        fs::create_directories(dir.Path() / "music" / folder);
        dir.Write("music/" + folder + name, Mp3Builder().Frames(Mpeg1Layer3(), frames).Bytes());
    }

    output::OutputRun::Result Run(const std::string& root) {
        options.outputRoot = root;
        output::OutputRun run(albums, view, content, model,
                              [this] { page::ApplyContent(model, content); });
        if (removable) {
            run.OnRemovableMedium = [](const std::string&) { return true; };
        }
        if (!askFreeSpace) {
            run.FreeSpace = [](const std::string&) { return std::nullopt; };
        }
        return run.Run(options, answers, answers);
    }

    // Each album folder's MP3 files and logos in title order, the folders in album order.
    void ExpectPlayOrder(const std::string& root) {
        const std::vector<std::string> folders = {"0001-AC_ DC", "0002-Second"};
        std::vector<std::string> top;
        for (const std::string& name : EntryOrder(root)) {
            if (name.starts_with("000")) {
                top.push_back(name);
            }
        }
        EXPECT_EQ(top, folders);
        int number = 0;
        for (const std::string& folder : folders) {
            const std::vector<std::string> entries = EntryOrder(root + folder);
            ASSERT_FALSE(entries.empty()) << folder;
            int last = number;
            for (const std::string& name : entries) {
                const int title = std::stoi(name.substr(0, 4));
                EXPECT_GE(title, last) << folder << ": " << name << " out of order";
                last = title;
            }
            number = last;
        }
        EXPECT_EQ(number, 12);
    }

    TempDir dir;
    AlbumList albums;
    PageContent content;
    page::PageModel model;
    PageView view{albums, content, {[] { return 3; }, [] { return true; }}};
    output::OutputOptions options;
    Answers answers;
    bool askFreeSpace = true;
    bool removable = false; // the medium as the run is told it
    ScopedEnv tmp_{"TMPDIR", dir.File("tmp")};
    ScopedEnv data_{"XDG_DATA_HOME", dir.File("share")};
};

// On exFAT the files are written in title order under names it takes, also when the run
// goes again over its own output.
TEST_F(RemovableMediumTest, OnExfatTheTitlesAreInPlayOrderUnderNamesItTakes) {
    MountedImage stick(MountedImage::Kind::Exfat, dir.Path(), 64 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
        EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 12"}));
        answers.events.clear();
        stick.Remount();
        ASSERT_TRUE(stick.Reason().empty()) << stick.Reason();
        EXPECT_TRUE(fs::exists(stick.Root() + "0001-AC_ DC/0003-Track 3_ _Live_.mp3"));
        ExpectPlayOrder(stick.Root());
        // Nothing of the run's own is left on the stick.
        for (const std::string& name : EntryOrder(stick.Root())) {
            EXPECT_NE(name.front(), '.') << name;
        }
    }
}

// On FAT32 (through a FUSE driver that gives no free space) the same, read from the image
// itself by mtools.
TEST_F(RemovableMediumTest, OnFat32TheTitlesAreInPlayOrder) {
    MountedImage stick(MountedImage::Kind::Fat32, dir.Path(), 64 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    askFreeSpace = false; // the driver tells none
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done)
        << (answers.events.empty() ? "" : answers.events.front());
    EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 12"}));
    stick.Unmount();
    for (const char* folder : {"0001-AC_ DC", "0002-Second"}) {
        const ProgramRun listed =
            RunProgram("mdir", {"-b", "-i", stick.Image().string(), std::string("::/") + folder});
        ASSERT_TRUE(listed.Succeeded()) << listed.Describe();
        std::vector<int> titles;
        std::size_t start = 0;
        for (std::size_t end = listed.output.find('\n'); end != std::string::npos;
             start = end + 1, end = listed.output.find('\n', start)) {
            const std::string path = listed.output.substr(start, end - start);
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name.size() > 4 && name.starts_with("00")) {
                titles.push_back(std::stoi(name.substr(0, 4)));
            }
        }
        EXPECT_FALSE(titles.empty()) << folder;
        EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end())) << folder << listed.output;
    }
}

// A device is removable when its disk says so or hangs on a USB bus, read from the kernel's
// device tree; a loop device of an image, a fixed disk and a file system of no device are not.
TEST(RemovableMedium, TheDeviceTreeTellsARemovableDisk) {
    TempDir sys;
    const auto device = [&](const std::string& number, const std::string& path,
                            const char* removable, bool partition) {
        const fs::path disk = sys.Path() / path;
        const fs::path node = partition ? disk / (disk.filename().string() + "1") : disk;
        fs::create_directories(node);
        std::ofstream(disk / "removable") << removable << '\n';
        if (partition) {
            std::ofstream(node / "partition") << "1\n";
        }
        fs::create_directories(sys.Path() / "dev/block");
        fs::create_directory_symlink(node, sys.Path() / "dev/block" / number);
    };
    device("8:17", "devices/pci0000:00/0000:00:14.0/host6/target6:0:0/6:0:0:0/block/sdb", "1",
           true);
    device("8:33", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/block/sdc", "0", true);
    device("259:1", "devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "0", true);
    device("7:0", "devices/virtual/block/loop0", "1", false);
    struct Case {
        unsigned major, minor;
        bool removable;
        const char* what;
    } const cases[] = {
        {8, 17, true, "a partition of a disk that says it is removable"},
        {8, 33, true, "a USB disk that calls itself fixed"},
        {259, 1, false, "an NVMe disk"},
        {7, 0, false, "a loop device"},
        {8, 1, false, "no such device"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io::IsRemovableDevice(c.major, c.minor, sys.Path().string()), c.removable)
            << c.what;
    }
    // An image mounted through a loop device, and the temporary folder, are no stick.
    EXPECT_FALSE(io::OnRemovableMedium(sys.Path().string()));
}

// At the end the run says that a removable medium may be taken away, once it is flushed.
TEST_F(RemovableMediumTest, TheEndSaysARemovableMediumMayBeRemoved) {
    MountedImage stick(MountedImage::Kind::Exfat, dir.Path(), 64 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    EXPECT_FALSE(io::OnRemovableMedium(stick.Root())) << "an image is not removable";
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 12"}));
    answers.events.clear();
    removable = true;
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 12, may be removed"}));
}

// A stick too small for the output is refused with the sizes, before anything is written.
TEST_F(RemovableMediumTest, ASmallStickIsRefusedBeforeTheFirstByte) {
    MountedImage stick(MountedImage::Kind::Exfat, dir.Path(), 8 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    const std::uint64_t free = *output::FreeSpaceAt(stick.Root());
    options.wantBmp = true; // 12 titles of logo, BMP and JPEG: more than 8 MB
    EXPECT_EQ(Run(stick.Root()), output::OutputRun::Result::Failed);
    ASSERT_EQ(answers.events.size(), 1u);
    EXPECT_TRUE(answers.events[0].starts_with("refused: E2691 ")) << answers.events[0];
    EXPECT_TRUE(answers.events[0].ends_with(" " + std::to_string((free + (1 << 20) - 1) >> 20)))
        << answers.events[0];
    EXPECT_EQ(*output::FreeSpaceAt(stick.Root()), free);
    EXPECT_TRUE(EntryOrder(stick.Root()).empty());
}

// An album's video of 4 GiB or more is refused on FAT32 before the run, not on exFAT, and
// a run of videos per title of the same album is not.
TEST_F(RemovableMediumTest, AVideoOf4GiBIsRefusedOnFat32) {
    MountedImage fat(MountedImage::Kind::Fat32, dir.Path() / "fat", 64 << 20);
    if (!fat.Reason().empty()) {
        GTEST_SKIP() << fat.Reason();
    }
    // Eight titles of five hours each.
    for (TrackRecord& record : albums.Tracks[0]) {
        record.TimeText = "( 300:00 )";
    }
    askFreeSpace = false;
    options.video = output::VideoFiles::Albums;
    EXPECT_EQ(Run(fat.Root()), output::OutputRun::Result::Failed);
    ASSERT_EQ(answers.events.size(), 1u);
    EXPECT_TRUE(answers.events[0].starts_with("refused: E2822 " + fat.Root() + "Video/0001 "))
        << answers.events[0];
    EXPECT_TRUE(EntryOrder(fat.Root()).empty());

    options.video = output::VideoFiles::Titles;
    options.outputRoot = fat.Root();
    output::OutputRun planner(albums, view, content, model, [] {});
    planner.FreeSpace = [](const std::string&) { return std::nullopt; };
    EXPECT_TRUE(planner.Plan(options)) << "each title's video is below 4 GiB";
    planner.FreeSpace = output::FreeSpaceAt;

    MountedImage exfat(MountedImage::Kind::Exfat, dir.Path() / "exfat", 64 << 20);
    if (!exfat.Reason().empty()) {
        GTEST_SKIP() << exfat.Reason();
    }
    options.video = output::VideoFiles::Albums;
    options.outputRoot = exfat.Root();
    const output::PlanResult onExfat = planner.Plan(options);
    ASSERT_FALSE(onExfat);
    EXPECT_TRUE(onExfat.Error().message.starts_with("E2691 ")) << "too large for the stick only";
}

// On a removable medium the earlier output is deleted, as the question says, which frees its
// space there; elsewhere it goes to the trash, as always.
TEST_F(RemovableMediumTest, EarlierOutputOnAStickIsDeletedNotTrashed) {
    MountedImage stick(MountedImage::Kind::Exfat, dir.Path(), 64 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    removable = true;
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    const std::uint64_t freeAfterFirst = *output::FreeSpaceAt(stick.Root());
    // The collection without its second album: that album's folder is earlier output.
    albums.AlbumDirs.pop_back();
    albums.Tracks.pop_back();
    answers.events.clear();
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    EXPECT_TRUE(answers.removable);
    EXPECT_EQ(answers.stale, 1u);
    EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 8, may be removed"}));
    EXPECT_FALSE(fs::exists(stick.Root() + "0002-Second"));
    EXPECT_GT(*output::FreeSpaceAt(stick.Root()), freeAfterFirst) << "the space came free";
    for (const std::string& name : EntryOrder(stick.Root())) {
        EXPECT_EQ(name.find("Trash"), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "share/Trash/files/0002-Second"));

    // Not removable: the trash, as before. A new collection in place of the first album.
    removable = false;
    Song("Third/", "t.mp3", 100);
    fs::remove_all(dir.Path() / "music/AC: DC");
    fs::remove_all(dir.Path() / "music/Second. ");
    page::FilePictureLoader pictures;
    albums = *album::LoadCollection(dir.File("music") + "/", pictures, {},
                                    album::CollectionRules::Classic);
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    EXPECT_FALSE(answers.removable);
    EXPECT_EQ(answers.stale, 1u);
    EXPECT_FALSE(fs::exists(stick.Root() + "0001-AC_ DC"));
    EXPECT_TRUE(fs::exists(stick.Root() + "0001-Third"));
}

// The albums' videos, written while the next albums' titles are, lie in album order too.
TEST_F(RemovableMediumTest, TheAlbumsVideosAreInAlbumOrder) {
    MountedImage stick(MountedImage::Kind::Exfat, dir.Path(), 64 << 20);
    if (!stick.Reason().empty()) {
        GTEST_SKIP() << stick.Reason();
    }
    options.video = output::VideoFiles::Albums;
    options.videoSize = output::VideoSize::Sd576;
    ASSERT_EQ(Run(stick.Root()), output::OutputRun::Result::Done);
    EXPECT_EQ(answers.events, (std::vector<std::string>{"finished 12"}));
    stick.Remount();
    ASSERT_TRUE(stick.Reason().empty()) << stick.Reason();
    const std::vector<std::string> videos = EntryOrder(stick.Root() + "Video");
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_TRUE(videos[0].starts_with("0001 ")) << videos[0];
    EXPECT_TRUE(videos[1].starts_with("0002 ")) << videos[1];
    ExpectPlayOrder(stick.Root());
}

// The plan's bound covers what a run writes, with JPEG files and the videos of every title and
// of every album.
TEST_F(RemovableMediumTest, ThePlanCoversEverythingTheRunWrites) {
    for (const output::VideoFiles video :
         {output::VideoFiles::Titles, output::VideoFiles::Albums}) {
        const std::string out = dir.File("out-" + std::to_string(static_cast<int>(video))) + "/";
        options.video = video;
        options.videoSize = output::VideoSize::Hd720;
        options.wantBmp = true;
        options.outputRoot = out;
        output::OutputRun planner(albums, view, content, model, [] {});
        const output::PlanResult plan = planner.Plan(options);
        ASSERT_TRUE(plan);
        ASSERT_EQ(Run(out), output::OutputRun::Result::Done);
        std::uint64_t written = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
            written += entry.is_regular_file() ? entry.file_size() : 0;
        }
        EXPECT_GE(plan->bytesNeeded, written) << "videos " << static_cast<int>(video);
    }
}

} // namespace
