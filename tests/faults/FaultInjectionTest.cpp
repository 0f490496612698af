// Every operation that writes the user's files, run as a process of its own with the
// fault-injection library preloaded: a full disk at the first byte and half-way, a failing
// device, a refused rename, sync, close or create. Afterwards every file must be as it was
// or complete, the failure must be reported naming the file, and nothing may be lost.

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What fails: calls of one kind on the files whose path holds `path`.
struct Fault {
    Fault(std::string op, std::optional<long long> bytes = std::nullopt, int nth = 1,
          std::string error = {})
        : op(std::move(op))
        , bytes(bytes)
        , nth(nth)
        , error(std::move(error)) {}

    std::string op;                 // write, rename, link, fsync, close, open
    std::optional<long long> bytes; // write: bytes the disk still takes (a full disk)
    int nth;                        // the Nth matching call and every later one fail
    std::string error;              // errno name; empty for the library's default
};

struct Outcome {
    int exitCode = -1;
    std::string output; // standard output and error
    std::string faults; // one line for every call that was failed
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Runs a program, with the fault injected when one is given. scratch holds the fault log,
// the temporary folder and the trash of the child. A child still running after `limit` is
// ended and counts as one that did not finish.
Outcome RunChild(const std::string& program, const std::vector<std::string>& args,
                 const std::optional<Fault>& fault, const std::string& path,
                 const fs::path& scratch, int limit = 120000) {
    fs::create_directories(scratch / "tmp");
    const fs::path log = scratch / "faults.log";
    fs::remove(log);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), Q((scratch / "tmp").string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Q((scratch / "share").string()));
    fs::create_directories(scratch / "runtime");
    fs::permissions(scratch / "runtime", fs::perms::owner_all);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q((scratch / "runtime").string()));
    if (fault) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LUMORA_FAULT_LIBRARY));
        // A sanitizer build wants its runtime first; the preloaded library comes before it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                       QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("LUMORA_FAULT_OP"), Q(fault->op));
        env.insert(QStringLiteral("LUMORA_FAULT_PATH"), Q(path));
        env.insert(QStringLiteral("LUMORA_FAULT_NTH"), QString::number(fault->nth));
        if (fault->bytes) {
            env.insert(QStringLiteral("LUMORA_FAULT_BYTES"), QString::number(*fault->bytes));
        }
        if (!fault->error.empty()) {
            env.insert(QStringLiteral("LUMORA_FAULT_ERRNO"), Q(fault->error));
        }
        env.insert(QStringLiteral("LUMORA_FAULT_LOG"), Q(log.string()));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments;
    for (const std::string& arg : args) {
        arguments << Q(arg);
    }
    process.start(Q(program), arguments);
    Outcome outcome;
    if (!process.waitForFinished(limit)) {
        process.kill();
        process.waitForFinished();
        outcome.output = "(did not finish)";
        return outcome;
    }
    outcome.exitCode =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.exitCode();
    outcome.output = process.readAll().toStdString();
    outcome.faults = ReadFileBytes(log.string());
    return outcome;
}

// Every regular file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = ReadFileBytes(entry.path().string());
        }
    }
    return files;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string Describe(const Outcome& outcome) {
    return "exit " + std::to_string(outcome.exitCode) + "\n--- output:\n" + outcome.output +
           "--- faults injected:\n" + outcome.faults;
}

// ---------------------------------------------------------------------------------------
// Files saved whole: projects, schemes, pictures copied into album folders, settings, JPEG
// pictures, and the ID3v1 tag written into an MP3 file.

// An operation of the test driver and the file it writes over.
struct Writer {
    std::string name;
    std::string file;                                                 // in the target's folder
    std::function<std::string()> old;                                 // the earlier file
    std::function<std::vector<std::string>(const std::string&)> args; // for a target path
    bool appends = false; // writes a tag after the audio, not the whole file
};

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::string SettingsText() {
    return "[Config]\r\nLanguage=Deutsch\r\nLayout=1\r\nWantBMP=1\r\nJPGQuality=75\r\n"
           "[Path]\r\nColorPath=/home/user/schemes/\r\nProjectPath=/home/user/\r\n";
}

std::string Mp3(bool tagged) {
    Mp3Builder mp3;
    mp3.Frames(Mpeg1Layer3(), 60);
    if (tagged) {
        mp3.Id3v1("Old title", "Artist", "Album", "1999", "", 1, 0);
    }
    return mp3.Bytes();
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

Writer WriterNamed(const std::string& name, const fs::path& sourceDir) {
    std::map<std::string, Writer> writers;
    {
        const std::string picture = (sourceDir / "cover.jpg").string();
        const auto driver = [](std::vector<std::string> args) {
            args.insert(args.begin(), LUMORA_FAULT_DRIVER);
            return args;
        };
        const auto run = [=](std::vector<std::string> args) {
            return [=](const std::string& target) {
                std::vector<std::string> full = driver(args);
                // The target goes where the operation names it: after the source of a copy.
                full.insert(full.begin() + (args[0] == "copy" ? 3 : 2), target);
                return full;
            };
        };
        const std::vector<Writer> all = {
            {"project", "collection.lrp", [] { return std::string(3 * 2380, 'p'); },
             run({"project", "150"})},
            {"scheme", "colours.lrf", [] { return std::string("1\r\n2\r\n3\r\n"); },
             run({"scheme"})},
            {"copy", "album.jpg", [] { return Pattern(5000, 7); }, run({"copy", picture})},
            {"settings", "lumora.ini", SettingsText, run({"ini", "Config", "Layout", "3"})},
            {"jpeg", "0001.jpg", [] { return Pattern(3000, 9); }, run({"jpeg"})},
            {"tag-append", "song.mp3", [] { return Mp3(false); }, run({"tag", "New title"}), true},
            {"tag-replace", "song.mp3", [] { return Mp3(true); }, run({"tag", "New title"}), true},
            // Every tag of the file: a tag that grows and a file without a tag give a new file
            // beside the old one; tags that fit are written in place under a journal.
            {"tags-grow", "song.mp3", [] { return Id3v23("Old", 0) + Mp3(false); },
             run({"tags", "A new and longer title"})},
            {"tags-both", "song.mp3", [] { return Id3v23("Old", 500) + Mp3(true); },
             run({"tags", "New title"}), true},
            {"tags-none", "song.mp3", [] { return Mp3(false); }, run({"tags", "New title"})},
            {"tags-room", "song.mp3", [] { return Id3v23("Old", 500) + Mp3(false); },
             run({"tags", "New title"}), true},
            {"tags-v1", "song.mp3", [] { return Mp3(true); }, run({"tags", "New title"}), true},
        };
        for (const Writer& writer : all) {
            writers[writer.name] = writer;
        }
    }
    return writers.at(name);
}

// Either way the failure is reported; a tag written over the old one where it stands may be
// the old or the new one. A write in place that failed after it began, and whose roll back
// failed too, leaves its journal: the next load (the recovery of the folder) puts the old file
// back.
enum class Expect { AsBefore, BeforeOrComplete, AsBeforeAfterRecovery };

struct SaveCase {
    SaveCase(std::string writer, Fault fault, bool existing = true,
             Expect expect = Expect::AsBefore)
        : writer(std::move(writer))
        , fault(std::move(fault))
        , existing(existing)
        , expect(expect) {}

    std::string writer;
    Fault fault;
    bool existing; // an earlier file has the target's name
    Expect expect;
};

std::string CaseName(const testing::TestParamInfo<SaveCase>& info) {
    const SaveCase& c = info.param;
    std::string name = c.writer + "_" + c.fault.op;
    if (c.fault.bytes) {
        name += *c.fault.bytes == 0    ? "_diskFull"
                : *c.fault.bytes == -1 ? "_diskFullHalfWay"
                                       : "_diskFullNearTheEnd";
    }
    if (!c.fault.error.empty()) {
        name += "_" + c.fault.error;
    }
    if (c.fault.nth != 1) {
        name += "_call" + std::to_string(c.fault.nth);
    }
    if (!c.existing) {
        name += "_newFile";
    }
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.writer << " " << c.fault.op;
}

// Where a full disk stops the writer, measured in the bytes it writes.
constexpr long long kHalfWay = -1;
constexpr long long kNearTheEnd = -2;

class SavedFileFault : public testing::TestWithParam<SaveCase> {};

TEST_P(SavedFileFault, LeavesTheFileAsItWasAndSaysSo) {
    const SaveCase& c = GetParam();
    TempDir temp;
    fs::create_directories(temp.Path() / "source");
    temp.Write("source/cover.jpg", Pattern(200000, 3));
    const Writer writer = WriterNamed(c.writer, temp.Path() / "source");
    const std::string old = writer.old();

    // The complete file, written without a fault.
    fs::create_directories(temp.Path() / "complete");
    const std::string completePath = (temp.Path() / "complete" / writer.file).string();
    if (c.existing) {
        temp.Write("complete/" + writer.file, old);
    }
    std::vector<std::string> args = writer.args(completePath);
    const Outcome clean = RunChild(args[0], {args.begin() + 1, args.end()}, std::nullopt, "",
                                   temp.Path() / "scratch");
    ASSERT_EQ(clean.exitCode, 0) << Describe(clean);
    const std::string complete = ReadFileBytes(completePath);

    fs::create_directories(temp.Path() / "place");
    const std::string target = (temp.Path() / "place" / writer.file).string();
    if (c.existing) {
        temp.Write("place/" + writer.file, old);
    }
    Fault fault = c.fault;
    const auto written = static_cast<long long>(writer.appends ? 128 : complete.size());
    if (fault.bytes == kHalfWay) {
        fault.bytes = written / 2;
    } else if (fault.bytes == kNearTheEnd) {
        fault.bytes = written - 10;
    }
    args = writer.args(target);
    const Outcome outcome = RunChild(args[0], {args.begin() + 1, args.end()}, fault,
                                     (temp.Path() / "place").string(), temp.Path() / "scratch");

    ASSERT_FALSE(outcome.faults.empty()) << "the fault was never met\n" << Describe(outcome);
    if (c.expect == Expect::AsBeforeAfterRecovery) {
        EXPECT_EQ(Names(temp.Path() / "place").size(), 2u) << "no journal was left";
        const Outcome recovered =
            RunChild(LUMORA_FAULT_DRIVER, {"recover", (temp.Path() / "place").string()},
                     std::nullopt, "", temp.Path() / "scratch");
        EXPECT_NE(recovered.output.find(target), std::string::npos) << Describe(recovered);
    }
    const bool exists = fs::exists(target);
    const std::string now = ReadFileBytes(target);
    EXPECT_EQ(outcome.exitCode, 1) << "the failure was reported as success\n" << Describe(outcome);
    EXPECT_NE(outcome.output.find(target), std::string::npos)
        << "the message does not name the file\n"
        << Describe(outcome);
    if (!c.existing) {
        EXPECT_FALSE(exists) << "a file was left where there was none";
    } else if (c.expect != Expect::BeforeOrComplete) {
        EXPECT_TRUE(now == old) << "the earlier file was changed (" << now.size() << " of "
                                << old.size() << " bytes now)";
    } else {
        EXPECT_TRUE(now == old || now == complete)
            << "the file is neither as it was nor complete (" << now.size() << " bytes)";
    }
    const std::set<std::string> expected =
        c.existing ? std::set<std::string>{writer.file} : std::set<std::string>{};
    EXPECT_EQ(Names(temp.Path() / "place"), expected) << "something was left behind";
}

std::vector<SaveCase> SavedFileCases() {
    std::vector<SaveCase> cases;
    for (const std::string writer : {"project", "scheme", "copy", "settings", "jpeg"}) {
        cases.push_back({writer, {"write", 0}});
        cases.push_back({writer, {"write", kHalfWay}});
        cases.push_back({writer, {"write", kHalfWay}, false});
        cases.push_back({writer, {"write", kNearTheEnd}});
        cases.push_back({writer, {"write", std::nullopt, 1, "EIO"}});
        cases.push_back({writer, {"rename"}});
        cases.push_back({writer, {"open"}});
    }
    // A device that fails at the end, when the file is flushed to it or closed.
    for (const std::string writer : {"project", "scheme", "copy", "settings", "jpeg"}) {
        cases.push_back({writer, {"fsync"}});
        cases.push_back({writer, {"fsync"}, false});
        cases.push_back({writer, {"close"}});
    }
    // The tag is written into the file itself, after the audio: a tag that failed is taken off
    // again. A tag written over the old one is the old or the new one.
    cases.push_back({"tag-append", {"write", 0}});
    cases.push_back({"tag-append", {"write", kHalfWay}});
    cases.push_back({"tag-append", {"write", kNearTheEnd}});
    cases.push_back({"tag-append", {"write", std::nullopt, 1, "EIO"}});
    cases.push_back({"tag-append", {"open", std::nullopt, 1, "EACCES"}});
    cases.push_back({"tag-append", {"fsync"}});
    cases.push_back({"tag-append", {"close"}});
    cases.push_back({"tag-replace", {"write", std::nullopt, 1, "EIO"}});
    cases.push_back({"tag-replace", {"fsync"}, true, Expect::BeforeOrComplete});
    cases.push_back({"tag-replace", {"close"}, true, Expect::BeforeOrComplete});
    // Every tag of the file, written beside and renamed over the old file: any failure leaves
    // the old one. The first file opened for writing is the MP3 file itself, the second the
    // new one beside it.
    for (const std::string writer : {"tags-grow", "tags-none"}) {
        cases.push_back({writer, {"write", 0}});
        cases.push_back({writer, {"write", kHalfWay}});
        cases.push_back({writer, {"write", kNearTheEnd}});
        cases.push_back({writer, {"write", std::nullopt, 1, "EIO"}});
        cases.push_back({writer, {"open", std::nullopt, 1, "EACCES"}});
        cases.push_back({writer, {"open", std::nullopt, 2}});
        cases.push_back({writer, {"rename"}});
        cases.push_back({writer, {"fsync"}});
        cases.push_back({writer, {"close"}});
    }
    // Tags written where they stand, under a journal: the MP3 file is opened first, then the
    // journal, which is written in two parts (its bytes, then its mark) and flushed after
    // each, then its folder is flushed. A failure while the journal is made leaves the file as
    // it was; the journal's folder is flushed third, the file itself fourth.
    for (const std::string writer : {"tags-room", "tags-v1", "tags-both"}) {
        cases.push_back({writer, {"write", 0}});
        cases.push_back({writer, {"write", kHalfWay}});
        cases.push_back({writer, {"write", std::nullopt, 1, "EIO"}});
        cases.push_back({writer, {"open", std::nullopt, 1, "EACCES"}});
        cases.push_back({writer, {"open", std::nullopt, 2}});
        cases.push_back({writer, {"fsync"}});
        cases.push_back({writer, {"fsync", std::nullopt, 3}});
        cases.push_back({writer, {"close"}, true, Expect::BeforeOrComplete});
        // The new bytes, or their flush, fail, and so does every write or flush after: the
        // old bytes cannot be put back at once.
        cases.push_back(
            {writer, {"write", std::nullopt, 3, "EIO"}, true, Expect::AsBeforeAfterRecovery});
        cases.push_back({writer, {"fsync", std::nullopt, 4}, true, Expect::AsBeforeAfterRecovery});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, SavedFileFault, testing::ValuesIn(SavedFileCases()), CaseName);

// ---------------------------------------------------------------------------------------
// The output run of the batch mode, into a separate folder and in place.

class OutputFault : public testing::Test {
protected:
    // The sample collection, its output written without a fault, and the same collection
    // after an in-place run without a fault: what every failed run is held against.
    static void SetUpTestSuite() {
        suite_ = new TempDir;
        suite_->Write("lumora.ini", ""); // every setting at its default
        fs::copy(LUMORA_SAMPLE_DIR, suite_->Path() / "collection", fs::copy_options::recursive);
        for (const auto& [name, bytes] : Files(suite_->Path() / "collection")) {
            originals_->insert(bytes);
        }
        const Outcome output = RunOutput("collection", "reference", {}, std::nullopt, "");
        ASSERT_EQ(output.exitCode, 0) << Describe(output);
        *reference_ = Files(suite_->Path() / "reference");
        fs::copy(LUMORA_SAMPLE_DIR, suite_->Path() / "in-place", fs::copy_options::recursive);
        const Outcome inPlace = RunOutput("in-place", "", {}, std::nullopt, "");
        ASSERT_EQ(inPlace.exitCode, 0) << Describe(inPlace);
        *inPlaceReference_ = Files(suite_->Path() / "in-place");
    }
    static void TearDownTestSuite() {
        delete suite_;
        suite_ = nullptr;
    }

    static fs::path At(const std::string& name) { return suite_->Path() / name; }

    // The bytes a run without a fault writes into the output itself, in the files with these
    // extensions; the pictures made in the working folder are moved there.
    static long long WrittenIntoOutput(const std::vector<std::string>& extensions) {
        long long total = 0;
        for (const auto& [name, bytes] : *reference_) {
            for (const std::string& extension : extensions) {
                if (fs::path(name).extension() == extension) {
                    total += static_cast<long long>(bytes.size());
                }
            }
        }
        return total;
    }

    // Settings under which the picture tools run as programs, with their working folder in the
    // temporary folder, as tools of another make always do.
    static std::vector<std::string> ToolsAsPrograms() {
        const std::string programs = At("tools-as-programs.ini").string();
        std::ofstream(programs) << "[Config]\nToolsInProcess=0\n";
        return {"--settings", programs};
    }

    // The batch mode on a folder of the suite, into another one or (output empty) in place.
    static Outcome RunOutput(const std::string& collection, const std::string& output,
                             std::vector<std::string> options, const std::optional<Fault>& fault,
                             const std::string& faultPath) {
        // The pages of runs on differently named copies of a collection are compared: the
        // classic reading names no album after its folder.
        std::vector<std::string> args = {At(collection).string(), "--settings",
                                         At("lumora.ini").string(), "--rules", "specified"};
        if (output.empty()) {
            args.push_back("--in-place");
        } else {
            args.insert(args.end(), {"--output", At(output).string()});
        }
        args.insert(args.end(), options.begin(), options.end());
        return RunChild(LUMORA_PROGRAM, args, fault, faultPath, At("scratch"));
    }

    // What every failed run must show: the fault was met, the run exits non-zero with a
    // message, no working folder is left, and each file it lists as failed is gone together
    // with the files of its title that the run writes (goneWithTitle).
    static void ExpectReportedFailure(const Outcome& outcome,
                                      const std::vector<std::string>& goneWithTitle = {
                                          ".bin", ".bmp", ".jpg", ".mp3"}) {
        ASSERT_FALSE(outcome.faults.empty()) << "the fault was never met\n" << Describe(outcome);
        EXPECT_EQ(outcome.exitCode, 1) << Describe(outcome);
        EXPECT_NE(outcome.output.find("lumora: "), std::string::npos) << Describe(outcome);
        for (const auto& entry : fs::directory_iterator(At("scratch/tmp"))) {
            ADD_FAILURE() << "left in the temporary folder: " << entry.path();
        }
        std::size_t line = 0;
        while ((line = outcome.output.find("\n  /", line)) != std::string::npos) {
            const std::size_t start = line + 3;
            line = outcome.output.find('\n', start);
            const fs::path failed = outcome.output.substr(start, line - start);
            for (const std::string& extension : goneWithTitle) {
                fs::path sibling = failed;
                sibling.replace_extension(extension);
                EXPECT_FALSE(fs::exists(sibling)) << "a failed title kept " << sibling;
            }
        }
    }

    // Each file of the output is complete: the one of the run without a fault.
    static void
    ExpectOnlyCompleteFiles(const std::string& output,
                            const std::map<std::string, std::string>* before = nullptr) {
        for (const auto& [name, bytes] : Files(At(output))) {
            const auto complete = reference_->find(name);
            const bool isComplete = complete != reference_->end() && complete->second == bytes;
            const bool asBefore =
                before != nullptr && before->count(name) != 0 && before->at(name) == bytes;
            EXPECT_TRUE(isComplete || asBefore)
                << output << "/" << name << " is neither complete nor as it was (" << bytes.size()
                << " bytes)";
        }
    }

    // Every MP3 file and picture of the collection is still there, each once, and every other
    // file is one an in-place run writes, complete.
    static void ExpectNothingLost(const std::string& collection) {
        std::multiset<std::string> found;
        for (const auto& [name, bytes] : Files(At(collection))) {
            if (originals_->count(bytes) != 0) {
                found.insert(bytes);
                continue;
            }
            const auto complete = inPlaceReference_->find(name);
            EXPECT_TRUE(complete != inPlaceReference_->end() && complete->second == bytes)
                << collection << "/" << name << " is not a complete file of the output ("
                << bytes.size() << " bytes)";
        }
        for (const std::string& original : *originals_) {
            EXPECT_EQ(found.count(original), 1u) << "a file of the collection was lost or doubled";
        }
    }

    static TempDir* suite_;
    static inline auto originals_ = std::make_unique<std::set<std::string>>();
    static inline auto reference_ = std::make_unique<std::map<std::string, std::string>>();
    static inline auto inPlaceReference_ = std::make_unique<std::map<std::string, std::string>>();
};

TempDir* OutputFault::suite_ = nullptr;

// In place, the MP3 file of a failed title is moved, never written, and stays.
const std::vector<std::string> kInPlaceWritten = {".bin", ".bmp", ".jpg"};

struct OutputCase {
    OutputCase(const char* name, Fault fault, bool inTemporaryFolder = false)
        : name(name)
        , fault(std::move(fault))
        , inTemporaryFolder(inTemporaryFolder) {}

    const char* name;
    Fault fault;
    bool inTemporaryFolder; // the fault hits the working folder, not the output
};

TEST_F(OutputFault, IntoASeparateFolderEveryFileIsCompleteOrGone) {
    const long long total = WrittenIntoOutput({".jpg", ".mp3"});
    const std::vector<OutputCase> cases = {
        {"disk full at the first byte", {"write", 0}},
        {"disk full in an early title", {"write", total / 10}},
        {"disk full half-way", {"write", total / 2}},
        {"disk full in the last bytes", {"write", total - 100}},
        {"the device fails on a later write", {"write", std::nullopt, 10, "EIO"}},
        {"a file cannot be created", {"open", std::nullopt, 5, "EACCES"}},
        {"a picture cannot be renamed", {"rename", std::nullopt, 2}},
        {"the device fails to flush the output", {"fsync", std::nullopt, 1}},
        {"a later file fails to close", {"close", std::nullopt, 3}},
        {"the temporary folder is full", {"write", 2000000}, true},
    };
    int run = 0;
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = "out-" + std::to_string(++run);
        const std::string faultPath =
            c.inTemporaryFolder ? At("scratch/tmp").string() : At(output).string() + "/";
        // Only the tools run as programs write into the temporary folder.
        const Outcome outcome =
            RunOutput("collection", output,
                      c.inTemporaryFolder ? ToolsAsPrograms() : std::vector<std::string>{}, c.fault,
                      faultPath);
        ExpectReportedFailure(outcome);
        ExpectOnlyCompleteFiles(output);
        EXPECT_EQ(Files(At("collection")), Files(LUMORA_SAMPLE_DIR)) << "the collection changed";
    }
}

// An output folder that cannot be written is found before the first title: one message with
// the system's reason, instead of a failure for every file, and nothing written.
TEST_F(OutputFault, AnUnwritableOutputFolderIsFoundBeforeTheFirstTitle) {
    const Outcome outcome =
        RunOutput("collection", "locked", {}, Fault{"open", std::nullopt, 1, "EACCES"},
                  At("locked").string() + "/");
    ASSERT_EQ(outcome.exitCode, 1) << Describe(outcome);
    EXPECT_NE(outcome.output.find("lumora: The output folder " + At("locked").string() +
                                  " cannot be written"),
              std::string::npos)
        << Describe(outcome);
    EXPECT_NE(outcome.output.find(std::strerror(EACCES)), std::string::npos) << Describe(outcome);
    EXPECT_EQ(outcome.output.find("could not be written"), std::string::npos) << Describe(outcome);
    EXPECT_TRUE(Files(At("locked")).empty());
}

// The colour scheme of the last session is read at the start of every run: a FIFO of that
// name would wait for a writer for ever. It is no scheme, and the run goes on without it.
TEST_F(OutputFault, AFifoNamedAsTheLastSchemeIsPassedOver) {
    fs::create_directories(At("fifo-schemes"));
    const std::string fifo = At("fifo-schemes/s.lrf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string settings =
        suite_->Write("fifo-scheme.ini", "[Config]\nLastScheme=" + fifo + "\n[Path]\nColorPath=" +
                                             At("fifo-schemes").string() + "/\n");
    const Outcome outcome = RunChild(LUMORA_PROGRAM,
                                     {At("collection").string(), "--settings", settings, "--output",
                                      At("fifo-out").string(), "--rules", "specified"},
                                     std::nullopt, "", At("scratch"), 30000);
    ASSERT_EQ(outcome.exitCode, 0) << Describe(outcome);
    EXPECT_TRUE(Files(At("fifo-out")) == *reference_) << "the output differs from a plain run";
}

// The temporary names of the files written into the output fit wherever the files' own names
// fit: a title whose output file has a name of 253 bytes is written.
TEST_F(OutputFault, AnOutputNameOf253BytesIsWritten) {
    const std::string name(244, 'n'); // "0001-" + name + ".mp3": 253 bytes
    fs::create_directories(At("long/Album"));
    fs::copy_file(fs::path(LUMORA_SAMPLE_DIR) / "Zugabe" / "01 Noch einmal.mp3",
                  At("long/Album") / (name + ".mp3"));
    const Outcome outcome =
        RunOutput("long", "long-out", {"--naming", "nr-name"}, std::nullopt, "");
    ASSERT_EQ(outcome.exitCode, 0) << Describe(outcome);
    // The title's files by extension, each with a name of 253 bytes.
    std::map<std::string, std::string> written;
    for (const auto& [path, bytes] : Files(At("long-out"))) {
        const fs::path file = fs::path(path).filename();
        if (file.stem() == "0001-" + name) {
            written[file.extension().string()] = bytes;
        }
    }
    EXPECT_EQ(written.count(".bin"), 1u);
    EXPECT_EQ(written.count(".jpg"), 1u);
    EXPECT_EQ(written[".mp3"], ReadFileBytes((At("long/Album") / (name + ".mp3")).string()));
}

// With the tools run as programs, the logos and BMP pictures are moved from the working folder
// into the output. When the two are on different file systems the move fails, and the
// pictures are copied instead.
TEST_F(OutputFault, PicturesAreCopiedWhenTheWorkingFolderIsOnAnotherFileSystem) {
    int run = 0;
    for (const std::string extension : {".bin", ".bmp"}) {
        SCOPED_TRACE(extension);
        const std::string output = "other-disk-" + std::to_string(++run);
        // Only the move out of the working folder names the working file's own name before
        // the arrow; the renames of a completed copy (".part ->"), of the tools' own files and
        // of the titles' files taking their names in the output do not.
        const Outcome outcome = RunOutput("collection", output, ToolsAsPrograms(),
                                          Fault{"rename", std::nullopt, 1, "EXDEV"},
                                          "/LUM0" + extension + " -> " + At(output).string() + "/");
        ASSERT_FALSE(outcome.faults.empty()) << "no move was refused\n" << Describe(outcome);
        EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
        EXPECT_TRUE(Files(At(output)) == *reference_) << "the output differs from a plain run";
    }
}

// A run over an earlier output: each file is the earlier one or the new one, whole.
TEST_F(OutputFault, OverAnEarlierOutputEveryFileIsAsItWasOrComplete) {
    const long long total = WrittenIntoOutput({".jpg", ".mp3"});
    for (const long long free : {total / 10, total / 2, total * 9 / 10}) {
        SCOPED_TRACE("disk full after " + std::to_string(free) + " bytes");
        const std::string output = "earlier-" + std::to_string(free);
        const Outcome earlier =
            RunOutput("collection", output, {"--layout", "2"}, std::nullopt, "");
        ASSERT_EQ(earlier.exitCode, 0) << Describe(earlier);
        const std::map<std::string, std::string> before = Files(At(output));
        const Outcome outcome =
            RunOutput("collection", output, {}, Fault{"write", free}, At(output).string() + "/");
        ExpectReportedFailure(outcome, {}); // the earlier files of a failed title may stay
        ExpectOnlyCompleteFiles(output, &before);
    }
}

// In place, the run moves album folders and MP3 files; it is failed at each of its renames in
// turn (and at every later one), until it runs through.
TEST_F(OutputFault, InPlaceAFailedMoveAtAnyStepLosesNothing) {
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("rename " + std::to_string(nth) + " fails");
        ASSERT_LT(nth, 150) << "the run never got through";
        const std::string collection = "moved-" + std::to_string(nth);
        fs::copy(LUMORA_SAMPLE_DIR, At(collection), fs::copy_options::recursive);
        const Outcome outcome = RunOutput(collection, "", {}, Fault{"rename", std::nullopt, nth},
                                          At(collection).string() + "/");
        if (outcome.faults.empty()) {
            EXPECT_EQ(outcome.exitCode, 0) << Describe(outcome);
            EXPECT_GT(nth, 12) << "fewer renames than the album folders and titles need";
            break;
        }
        ExpectReportedFailure(outcome, kInPlaceWritten);
        ExpectNothingLost(collection);
        fs::remove_all(At(collection));
    }
}

TEST_F(OutputFault, InPlaceWithAFullDiskTheTitlesMoveAndLoseNothing) {
    fs::copy(LUMORA_SAMPLE_DIR, At("full"), fs::copy_options::recursive);
    // In place, the MP3 files are moved too: the JPEG pictures are all the run writes itself.
    const Outcome outcome = RunOutput(
        "full", "", {}, Fault{"write", WrittenIntoOutput({".jpg"}) / 2}, At("full").string() + "/");
    ExpectReportedFailure(outcome, kInPlaceWritten);
    ExpectNothingLost("full");
}

} // namespace
