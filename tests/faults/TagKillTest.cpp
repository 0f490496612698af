// The tags of an MP3 file written by a process that is killed at each step of the write, just
// before and just after each call that changes the files: the file is always the old one or
// the new one, byte for byte, so its audio never changes.

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    std::string output;
};

// The driver writes the title into every tag of the file; killAt 0 lets it run through.
Outcome WriteTitle(const std::string& file, const std::string& title, int killAt,
                   const char* when) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (killAt > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUMORA_KILL_LIBRARY));
        // A sanitized driver accepts the library ahead of its sanitizer's runtime.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("LUMORA_KILL_PATH"),
                   QString::fromStdString(fs::path(file).parent_path().string() + "/"));
        env.insert(QStringLiteral("LUMORA_KILL_AT"), QString::number(killAt));
        env.insert(QStringLiteral("LUMORA_KILL_WHEN"), QString::fromLatin1(when));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        QStringLiteral(LUMORA_FAULT_DRIVER),
        {QStringLiteral("tags"), QString::fromStdString(file), QString::fromStdString(title)});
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

// An ID3v2.3 tag holding a title, with `room` bytes of padding after it.
std::string Id3v23(const std::string& title, std::size_t room) {
    const std::string text = '\0' + title;
    std::string frame = "TIT2";
    for (const int shift : {24, 16, 8, 0}) {
        frame += static_cast<char>((text.size() >> shift) & 0xFF);
    }
    frame += std::string(2, '\0') + text;
    std::string tag = Mp3Builder().Id3v2(frame + std::string(room, '\0')).Bytes();
    tag[3] = '\x03';
    return tag;
}

TEST(TagKill, AtEveryStepTheFileIsTheOldOneOrTheNewOne) {
    // Large enough that the audio is copied in more than one piece.
    const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 3000).Bytes();
    const std::string id3v1 = Id3v1Block("Old", "Artist", "Album", "1999", "", 1, 0);
    struct Case {
        const char* what;
        std::string old;
    };
    const Case cases[] = {
        {"an ID3v2 tag that grows", Id3v23("Old", 0) + audio},
        {"ID3v2 and ID3v1", Id3v23("Old", 500) + audio + id3v1},
        {"no tag", audio},
        {"an ID3v2 tag with room", Id3v23("Old", 500) + audio},
        {"ID3v1 only", audio + id3v1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        fs::create_directories(temp.Path() / "complete");
        const std::string completePath = temp.Write("complete/song.mp3", c.old);
        const Outcome clean = WriteTitle(completePath, "Ein neuer, längerer Titel", 0, "");
        ASSERT_EQ(clean.exitCode, 0) << clean.output;
        const std::string complete = ReadFileBytes(completePath);
        ASSERT_NE(complete, c.old);

        for (const char* when : {"before", "after"}) {
            for (int step = 1;; ++step) {
                SCOPED_TRACE(std::string("killed ") + when + " step " + std::to_string(step));
                ASSERT_LT(step, 200) << "the write never got through";
                const std::string folder = "run-" + std::string(when) + std::to_string(step);
                fs::create_directories(temp.Path() / folder);
                const std::string path = temp.Write(folder + "/song.mp3", c.old);
                const Outcome run = WriteTitle(path, "Ein neuer, längerer Titel", step, when);
                const std::string now = ReadFileBytes(path);
                EXPECT_TRUE(now == c.old || now == complete)
                    << "neither the old file nor the new one (" << now.size() << " bytes)";
                // A killed process may leave its hidden temporary file, nothing else.
                for (const auto& entry : fs::directory_iterator(temp.Path() / folder)) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_TRUE(name == "song.mp3" || name.rfind(".lum", 0) == 0) << name;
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
}

} // namespace
