// The tags of an MP3 file written by a process that is killed at each step of the write, just
// before, just after and half-way through each call that changes the files: after the next
// recovery of the folder the file is always the old one or the new one, byte for byte, so its
// audio never changes.

#include "support/EncodedAudio.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    std::string output;
};

Outcome RunDriver(const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(LUMORA_FAULT_DRIVER), args);
    Outcome run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.output = "(did not finish)";
        return run;
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll().toStdString();
    return run;
}

// The driver writes the title into every tag of the file; killAt 0 lets it run through. The
// steps counted are the calls on the files whose path holds killPath (the file's folder when
// empty).
Outcome WriteTitle(const std::string& file, const std::string& title, int killAt, const char* when,
                   std::string killPath = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (killAt > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUMORA_KILL_LIBRARY));
        // A sanitized driver accepts the library ahead of its sanitizer's runtime.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("verify_asan_link_order=0"));
        if (killPath.empty()) {
            killPath = fs::path(file).parent_path().string() + "/";
        }
        env.insert(QStringLiteral("LUMORA_KILL_PATH"), QString::fromStdString(killPath));
        env.insert(QStringLiteral("LUMORA_KILL_AT"), QString::number(killAt));
        env.insert(QStringLiteral("LUMORA_KILL_WHEN"), QString::fromLatin1(when));
    }
    return RunDriver(
        {QStringLiteral("tags"), QString::fromStdString(file), QString::fromStdString(title)}, env);
}

// What the next load does first in the folder; the messages it gives.
std::string Recover(const fs::path& folder) {
    const Outcome run = RunDriver({QStringLiteral("recover"), QString::fromStdString(folder)},
                                  QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// An ID3v2.3 tag holding a title and `data` bytes of private data, with `room` bytes of
// padding after it.
std::string Id3v23(const std::string& title, std::size_t room, std::size_t data = 0) {
    const auto frame = [](const std::string& id, const std::string& body) {
        std::string bytes = id;
        for (const int shift : {24, 16, 8, 0}) {
            bytes += static_cast<char>((body.size() >> shift) & 0xFF);
        }
        return bytes + std::string(2, '\0') + body;
    };
    std::string frames = frame("TIT2", '\0' + title);
    if (data > 0) {
        std::string bytes(data, '\0');
        for (std::size_t i = 0; i < data; ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        }
        frames += frame("PRIV", std::string("lumora-test") + '\0' + bytes);
    }
    std::string tag = Mp3Builder().Id3v2(frames + std::string(room, '\0')).Bytes();
    tag[3] = '\x03';
    return tag;
}

std::vector<std::string> JournalsIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".lum", 0) == 0 && name.size() == 18 &&
            name.compare(10, 8, ".journal") == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

const std::string kNewTitle = "Ein neuer, längerer Titel";

// Writes the title into a file holding old, named name (with a hard link "other" + its
// extension beside when secondName), killed before, after and during each step in turn until
// a write gets through: after the next recovery of the folder the file is always the old one
// or the one a write that was not killed makes, byte for byte.
void KillAtEveryStep(const std::string& old, const std::string& name, bool secondName) {
    TempDir temp;
    fs::create_directories(temp.Path() / "complete");
    const std::string completePath = temp.Write("complete/" + name, old);
    const Outcome clean = WriteTitle(completePath, kNewTitle, 0, "");
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    const std::string complete = ReadFileBytes(completePath);
    ASSERT_NE(complete, old);
    const std::string otherName = "other" + fs::path(name).extension().string();

    for (const char* when : {"before", "after", "during"}) {
        for (int step = 1;; ++step) {
            SCOPED_TRACE(std::string("killed ") + when + " step " + std::to_string(step));
            ASSERT_LT(step, 200) << "the write never got through";
            const fs::path folder =
                temp.Path() / ("run-" + std::string(when) + std::to_string(step));
            fs::create_directories(folder);
            const std::string path =
                temp.Write(fs::relative(folder / name, temp.Path()).string(), old);
            if (secondName) {
                fs::create_hard_link(path, folder / otherName);
            }
            const Outcome run = WriteTitle(path, kNewTitle, step, when);
            Recover(folder);
            const std::string now = ReadFileBytes(path);
            EXPECT_TRUE(now == old || now == complete)
                << "neither the old file nor the new one (" << now.size() << " bytes)";
            if (secondName) {
                EXPECT_EQ(ReadFileBytes((folder / otherName).string()), now);
                EXPECT_EQ(fs::hard_link_count(path), 2u);
            }
            // A killed process may leave its hidden temporary file, nothing else; the
            // recovery leaves no journal.
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string entryName = entry.path().filename().string();
                const bool temporary =
                    entryName.rfind(".lum", 0) == 0 && entry.path().extension() == ".part";
                EXPECT_TRUE(entryName == name || (secondName && entryName == otherName) ||
                            temporary)
                    << entryName;
            }
            if (!run.killed) {
                EXPECT_EQ(run.exitCode, 0) << run.output;
                EXPECT_EQ(now, complete);
                EXPECT_GT(step, 2) << "the write took fewer steps than it has";
                break;
            }
        }
    }
}

TEST(TagKill, AtEveryStepTheFileIsTheOldOneOrTheNewOne) {
    // Large enough that the audio is copied in more than one piece.
    const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 3000).Bytes();
    const std::string id3v1 = Id3v1Block("Old", "Artist", "Album", "1999", "", 1, 0);
    struct Case {
        const char* what;
        std::string old;
        bool secondName = false; // a hard link "other.mp3" beside
    };
    const Case cases[] = {
        {"an ID3v2 tag that grows", Id3v23("Old", 0) + audio},
        {"an ID3v2 tag that grows, in a file of two names", Id3v23("Old", 0) + audio, true},
        {"ID3v2 and ID3v1", Id3v23("Old", 500) + audio + id3v1},
        {"no tag", audio},
        {"an ID3v2 tag with room", Id3v23("Old", 500) + audio},
        {"a large ID3v2 tag with room", Id3v23("Old", 500, 400000) + audio},
        {"ID3v1 only", audio + id3v1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KillAtEveryStep(c.old, "song.mp3", c.secondName);
    }
}

// FLAC and MP4 files take their own tags through a copy that TagLib edits: renamed over a file
// of one name, given to a file of two names where it stands under a journal (the MP4 file's
// audio moving as its movie box before it grows).
TEST(TagKill, FlacAndMp4FilesAtEveryStepAreTheOldOneOrTheNewOne) {
    TempDir sources;
    const struct {
        const char* what;
        EncodedFormat format;
        const char* name;
    } formats[] = {{"FLAC", EncodedFormat::Flac, "song.flac"},
                   {"MP4", EncodedFormat::AacMoovFirst, "song.m4a"}};
    for (const auto& format : formats) {
        const std::string source = sources.File(format.name);
        MakeEncodedAudio(format.format, source);
        const std::string old = ReadFileBytes(source);
        ASSERT_FALSE(old.empty());
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(std::string(format.what) + (secondName ? ", two names" : ", one name"));
            KillAtEveryStep(old, format.name, secondName);
        }
    }
}

// A file whose write in place was killed: the journal is complete and the file not yet
// touched (killed before its first write) or half-written (killed during it). The steps are
// counted on the MP3 file alone: its opening, then its first write.
class TagJournalKill : public ::testing::Test {
protected:
    std::string Killed(const char* when) {
        folder = temp.Path() / ("run-" + std::to_string(++runs));
        fs::create_directories(folder);
        path = (folder / "song.mp3").string();
        std::ofstream(path, std::ios::binary) << old;
        const Outcome run = WriteTitle(path, kNewTitle, 2, when, path);
        EXPECT_TRUE(run.killed) << run.output;
        const std::vector<std::string> journals = JournalsIn(folder);
        EXPECT_EQ(journals.size(), 1u);
        return journals.empty() ? std::string() : journals.front();
    }

    const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 200).Bytes();
    const std::string old = Id3v23("Old", 500, 20000) + audio;
    TempDir temp;
    fs::path folder;
    std::string path;
    int runs = 0;
};

// A journal cut off while it was written is removed, and its file not touched: the file was
// not written yet. (The file is changed by hand here, so that a roll back would show.) An
// undamaged journal is rolled back, and named.
TEST_F(TagJournalKill, AJournalCutOffIsRemovedWithoutTouchingTheFile) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& journal);
        bool rolledBack;
    };
    const Case cases[] = {
        {"undamaged", [](const std::string&) {}, true},
        {"without its complete mark",
         [](const std::string& j) { fs::resize_file(j, fs::file_size(j) - 1); }, false},
        {"cut half-way", [](const std::string& j) { fs::resize_file(j, fs::file_size(j) / 2); },
         false},
        {"empty", [](const std::string& j) { fs::resize_file(j, 0); }, false},
        {"a byte of the old bytes changed",
         [](const std::string& j) {
             std::fstream file(j, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(fs::file_size(j) / 2));
             file.put('\x5A');
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string journal = Killed("before");
        ASSERT_FALSE(journal.empty());
        ASSERT_EQ(ReadFileBytes(path), old);
        std::string changed = old;
        changed.replace(changed.find("Old"), 3, "Odd");
        std::ofstream(path, std::ios::binary | std::ios::in) << changed;
        c.damage(journal);

        const std::string messages = Recover(folder);
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(ReadFileBytes(path), c.rolledBack ? old : changed);
        EXPECT_EQ(messages.find(path) != std::string::npos, c.rolledBack) << messages;
    }
}

// A journal is rolled back onto its file only: one whose file was replaced by another (a
// copy, so another inode), changed in size or removed since leaves the file as it is, stays,
// and is named.
TEST_F(TagJournalKill, AJournalForAnotherFileIsNotApplied) {
    struct Case {
        const char* what;
        void (*change)(const std::string& file);
    };
    const Case cases[] = {
        {"replaced by a copy",
         [](const std::string& file) {
             const std::string bytes = ReadFileBytes(file);
             std::ofstream(file + ".copy", std::ios::binary) << bytes;
             fs::rename(file + ".copy", file);
         }},
        {"made longer",
         [](const std::string& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << "more";
         }},
        {"removed", [](const std::string& file) { fs::remove(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string journal = Killed("during");
        ASSERT_FALSE(journal.empty());
        ASSERT_NE(ReadFileBytes(path), old) << "the kill left the file untouched";
        c.change(path);
        const bool exists = fs::exists(path);
        const std::string before = ReadFileBytes(path);

        const std::string messages = Recover(folder);
        EXPECT_TRUE(fs::exists(journal));
        EXPECT_EQ(fs::exists(path), exists);
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_NE(messages.find(journal), std::string::npos) << messages;
        EXPECT_NE(messages.find(path), std::string::npos) << messages;
    }
}

// The next write of the file rolls a journal of it back first, then writes: what it writes
// goes onto the old file, not onto the half-written one.
TEST_F(TagJournalKill, TheNextWriteRollsBackFirst) {
    TempDir reference;
    const std::string expected = reference.Write("song.mp3", old);
    ASSERT_EQ(WriteTitle(expected, "Zweiter Titel", 0, "").exitCode, 0);

    Killed("during");
    ASSERT_NE(ReadFileBytes(path), old);
    const Outcome run = WriteTitle(path, "Zweiter Titel", 0, "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(expected));
    EXPECT_TRUE(JournalsIn(folder).empty());
}

// Loading the folder rolls a journal back before the files are read, and names the file.
TEST_F(TagJournalKill, TheNextLoadRollsBackAndSaysSo) {
    const std::string journal = Killed("during");
    ASSERT_NE(ReadFileBytes(path), old);
    const Outcome load = RunDriver({QStringLiteral("load"), QString::fromStdString(folder)},
                                   QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(load.exitCode, 0) << load.output;
    EXPECT_NE(load.output.find(path), std::string::npos) << load.output;
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_FALSE(fs::exists(journal));
}

} // namespace
