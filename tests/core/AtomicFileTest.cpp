// Replacing a file whole: the target is the old file until the new one is complete on its
// device, under a temporary name that fits wherever the target's name fits. Failing syncs and
// closes are shown by the fault tests, which can make the device fail.

#include "core/io/AtomicFile.h"
#include "core/io/Leftovers.h"
#include "core/io/ReservedTemporary.h"

#include "support/HalfWrittenFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns every entry of the folder itself, hidden ones included, as a set, so the order in which
// the directory is read does not matter. Comparing the whole set also shows a temporary file left
// behind.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The mask drops the file type bits that st_mode also carries, leaving the permissions with the
// setuid, setgid and sticky bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(AtomicFile, TheTargetIsTheOldFileUntilTheCommit) {
    TempDir dir;
    const std::string target = dir.Write("settings.ini", "old");
    io::AtomicFile file(target);
    ASSERT_TRUE(file.Open()) << file.Error();
    ASSERT_TRUE(file.Write("new ") && file.Write(std::string("bytes")));

    // A short hidden name of fixed length beside the target.
    const std::string temporary = file.TemporaryPath();
    const std::string name = fs::path(temporary).filename().string();
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path());
    // ".lum" and ".part" take 9 of the 15 characters, which leaves 6 to tell one temporary file
    // from another.
    EXPECT_EQ(name.size(), 15u) << name;
    EXPECT_EQ(name.rfind(".lum", 0), 0u) << name;
    EXPECT_EQ(fs::path(name).extension(), ".part");
    // Read by path before the commit, so bytes still held back inside the object would be missing
    // here.
    EXPECT_EQ(ReadFileBytes(temporary), "new bytes");
    EXPECT_EQ(ReadFileBytes(target), "old");

    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadFileBytes(target), "new bytes");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"settings.ini"});
}

// A large file goes to the device in steps while it is written; its bytes are all there, in
// both ways of flushing.
TEST(AtomicFile, AFileOfManyMegabytesIsWrittenWhole) {
    TempDir dir;
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The low byte of this pattern repeats every 7 * 256 = 1792 bytes. The pieces of 100003
        // bytes below are no multiple of that, so a piece lost or written in the wrong place
        // changes the content.
        bytes[i] = static_cast<char>(i * 131 / 7);
    }
    for (const io::AtomicFile::Flush flush :
         {io::AtomicFile::Flush::EachFile, io::AtomicFile::Flush::Later}) {
        const std::string target = dir.File("big.lrp");
        io::AtomicFile file(target, flush);
        ASSERT_TRUE(file.Open()) << file.Error();
        // 5243003 bytes make 52 full pieces and a last one of 42847, which the min() cuts to size.
        for (std::size_t at = 0; at < bytes.size(); at += 100003) {
            ASSERT_TRUE(
                file.Write(bytes.data() + at, std::min<std::size_t>(100003, bytes.size() - at)));
        }
        ASSERT_TRUE(file.Commit()) << file.Error();
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of five
        // megabytes.
        EXPECT_TRUE(ReadFileBytes(target) == bytes);
    }
}

TEST(AtomicFile, AFileNotCommittedLeavesNothing) {
    TempDir dir;
    const std::string target = dir.Write("colours.lrf", "old");
    {
        // The inner scope ends without a commit, so removing this temporary file is up to the
        // destructor. The cancelled file below is still alive when the folder is listed, so there
        // Cancel itself must have removed it.
        io::AtomicFile dropped(target);
        ASSERT_TRUE(dropped.Open());
        ASSERT_TRUE(dropped.Write("half"));
    }
    io::AtomicFile cancelled(dir.File("new.lrf"));
    ASSERT_TRUE(cancelled.Open());
    ASSERT_TRUE(cancelled.Write("half"));
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Commit());
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"colours.lrf"});
}

TEST(AtomicFile, AReplacementKeepsItsPermissionsAndANewFileFollowsTheUmask) {
    TempDir dir;
    const std::string kept = dir.Write("private.ini", "old");
    // 0600 differs from the 0644 a new file gets under the umask set below, so a replacement that
    // took a fresh mode would show.
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    const std::string added = dir.File("new.ini");
    // The umask belongs to the whole process: it is fixed here so that the result does not depend
    // on the caller's, and put back for the other tests. A new file then gets 0666 & ~022 = 0644.
    const mode_t before = umask(022);
    for (const std::string& target : {kept, added}) {
        io::AtomicFile file(target);
        ASSERT_TRUE(file.Open() && file.Write("new") && file.Commit()) << file.Error();
    }
    umask(before);
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(ModeOf(added), 0644u);
}

TEST(AtomicFile, ALinkStaysALinkToTheReplacedFile) {
    TempDir dir;
    fs::create_directory(dir.File("dotfiles"));
    const std::string real = dir.Write("dotfiles/lumora.ini", "old");
    const std::string link = dir.File("lumora.ini");
    // The link's text is relative and counts from the folder the link lies in. Renaming onto the
    // link itself would put a plain file in its place and leave the real file old.
    fs::create_symlink("dotfiles/lumora.ini", link);

    io::AtomicFile file(link);
    ASSERT_TRUE(file.Open() && file.Write("new") && file.Commit()) << file.Error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), "new");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"dotfiles", "lumora.ini"}));
    // Both folders are listed, since the temporary file could have been left beside the link or
    // beside the real file.
    EXPECT_EQ(Names(dir.Path() / "dotfiles"), std::set<std::string>{"lumora.ini"});
}

TEST(AtomicFile, ANameOfTheLongestLengthIsWritten) {
    TempDir dir;
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. A temporary name made
    // by adding to this one would not fit.
    const std::string target = dir.File(std::string(251, 'n') + ".mp3");
    io::AtomicFile file(target);
    ASSERT_TRUE(file.Open() && file.Write("audio") && file.Commit()) << file.Error();
    EXPECT_EQ(ReadFileBytes(target), "audio");
}

TEST(AtomicFile, EveryFailedStepIsReportedAndLeavesTheTarget) {
    TempDir dir;
    fs::create_directories(dir.Path() / "full folder" / "inside");

    io::AtomicFile nowhere(dir.File("missing/x.ini"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_NE(nowhere.Error().find("cannot create a file in " + dir.File("missing/")),
              std::string::npos)
        << nowhere.Error();
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());

    // A folder with something in it cannot be replaced by a file.
    io::AtomicFile folder(dir.File("full folder"));
    // Opening and writing succeed because the temporary file lies beside the folder; the failure
    // comes only when Commit puts it in place, and it must still clear the temporary file away.
    ASSERT_TRUE(folder.Open());
    ASSERT_TRUE(folder.Write("x"));
    EXPECT_FALSE(folder.Commit());
    EXPECT_NE(folder.Error().find("cannot replace " + dir.File("full folder")), std::string::npos)
        << folder.Error();
    EXPECT_TRUE(fs::is_directory(dir.Path() / "full folder" / "inside"));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"full folder"});

    io::AtomicFile never(dir.File("never.ini"));
    EXPECT_FALSE(never.Commit());
    EXPECT_FALSE(never.Error().empty());
}

// What a write killed half-way leaves: Lumora's temporary name, held by no process.
std::string Leftover(const std::string& path) {
    return "Removed " + path + ": a temporary file that an interrupted write left behind.";
}

TEST(Leftovers, OnlyRegularFilesOfTheTemporaryNameGo) {
    TempDir dir;
    for (const char* name : {".lumab12cd.part", ".lum0z9y8x.part",
                             // Near misses: another length, case, prefix or ending.
                             ".lumABC.part", ".lumABCDEF.part", ".lum12345.part",
                             ".lum1234567.part", "x.lum123456.part", "lum123456.part",
                             ".lum123456.journal", ".lum123456.part~", "song.mp3"}) {
        dir.Write(name, "x");
    }
    fs::create_directory(dir.File(".lumfolder.part"));
    dir.Write(".lumfolder.part/.luminside.part", "x"); // below the folder: not looked at
    fs::create_symlink("song.mp3", dir.File(".lumlinked.part"));
    fs::create_symlink("nowhere", dir.File(".lumdangle.part"));

    EXPECT_EQ(io::RemoveLeftovers(dir.Path().string()),
              (std::vector<std::string>{Leftover(dir.File(".lum0z9y8x.part")),
                                        Leftover(dir.File(".lumab12cd.part"))}));
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{".lumABC.part", ".lumABCDEF.part", ".lum12345.part",
                                     ".lum1234567.part", "x.lum123456.part", "lum123456.part",
                                     ".lum123456.journal", ".lum123456.part~", "song.mp3",
                                     ".lumfolder.part", ".lumlinked.part", ".lumdangle.part"}));
    EXPECT_TRUE(fs::exists(dir.File(".lumfolder.part/.luminside.part")));
    EXPECT_EQ(ReadFileBytes(dir.File("song.mp3")), "x"); // the link's file too
    // Nothing more to say the second time, nor for a folder that is not there.
    EXPECT_TRUE(io::RemoveLeftovers(dir.Path().string() + "/").empty());
    EXPECT_TRUE(io::RemoveLeftovers(dir.File("missing")).empty());
}

// A file being written is no leftover, whoever writes it: this process through AtomicFile, a
// second open of the file holding its lock, or another process.
TEST(Leftovers, AFileThatAWriterHoldsStays) {
    TempDir dir;
    const std::string target = dir.Write("song.mp3", "old");
    io::AtomicFile writing(target);
    ASSERT_TRUE(writing.Open() && writing.Write("new")) << writing.Error();
    EXPECT_TRUE(io::RemoveLeftovers(dir.Path().string()).empty());
    ASSERT_TRUE(writing.Commit()) << writing.Error();
    EXPECT_EQ(ReadFileBytes(target), "new");

    const std::string locked = dir.Write(".lumlocked.part", "x");
    const int holder = open(locked.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(io::RemoveLeftovers(dir.Path().string()).empty());
    EXPECT_TRUE(fs::exists(locked));
    close(holder);
    EXPECT_EQ(io::RemoveLeftovers(dir.Path().string()), std::vector<std::string>{Leftover(locked)});

    HalfWrittenFile child(target);
    const std::string temporary = child.TemporaryPath();
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(io::RemoveLeftovers(dir.Path().string()).empty());
    EXPECT_EQ(ReadFileBytes(temporary), "half of the bytes");
    // Killed, the child leaves its file to the next cleaning.
    child.Kill();
    EXPECT_EQ(io::RemoveLeftovers(dir.Path().string()),
              std::vector<std::string>{Leftover(temporary)});
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"song.mp3"});
    EXPECT_EQ(ReadFileBytes(target), "new");
}

// A writer that opens the path itself (a library writing a file by its name) has the name
// reserved and held beside the target while it writes.
TEST(ReservedTemporary, HoldsTheNameWhileAnotherOpenWritesIt) {
    TempDir dir;
    const std::string target = dir.Write("title.mp4", "old");
    io::ReservedTemporary reserved(target);
    ASSERT_TRUE(reserved.Reserve()) << reserved.Error();
    const std::string path = reserved.Path();
    EXPECT_EQ(fs::path(path).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(path).filename().string().size(), 15u);
    {
        std::FILE* library = std::fopen(path.c_str(), "wb");
        ASSERT_NE(library, nullptr);
        std::fputs("video", library);
        std::fclose(library);
    }
    EXPECT_TRUE(io::RemoveLeftovers(dir.Path().string()).empty());
    ASSERT_TRUE(reserved.Commit()) << reserved.Error();
    EXPECT_EQ(ReadFileBytes(target), "video");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"title.mp4"});

    // Dropped unless committed or renamed by the writer itself.
    std::string dropped;
    {
        io::ReservedTemporary failed(target);
        ASSERT_TRUE(failed.Reserve());
        dropped = failed.Path();
    }
    EXPECT_FALSE(fs::exists(dropped));
    {
        io::ReservedTemporary renamed(dir.File("other.mp4"));
        ASSERT_TRUE(renamed.Reserve());
        fs::rename(renamed.Path(), dir.File("other.mp4"));
        renamed.Renamed();
    }
    EXPECT_TRUE(fs::exists(dir.File("other.mp4")));

    // A rename that fails leaves the target and takes the file away.
    fs::create_directories(dir.File("full/inside"));
    io::ReservedTemporary refused(dir.File("full"));
    ASSERT_TRUE(refused.Reserve());
    EXPECT_FALSE(refused.Commit());
    EXPECT_NE(refused.Error().find("cannot replace " + dir.File("full")), std::string::npos)
        << refused.Error();
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"full", "other.mp4", "title.mp4"}));

    io::ReservedTemporary nowhere(dir.File("missing/x.mp4"));
    EXPECT_FALSE(nowhere.Reserve());
    EXPECT_NE(nowhere.Error().find("cannot create a file in " + dir.File("missing/")),
              std::string::npos)
        << nowhere.Error();
}

TEST(AtomicFile, SyncAndCloseClosesAndReportsABadDescriptor) {
    TempDir dir;
    const int fd = open(dir.Write("f", "x").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(io::SyncAndClose(fd));
    // Cleared so that the EBADF below can only come from the second call. Nothing may open a file
    // between the two calls: it could get the same descriptor number and be closed instead.
    errno = 0;
    EXPECT_FALSE(io::SyncAndClose(fd)); // closed already
    EXPECT_EQ(errno, EBADF);
}

} // namespace
