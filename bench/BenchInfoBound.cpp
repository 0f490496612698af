// lumora-bench-info-bound [FILES [ROUNDS [LUMORA_INFO]]]
// Makes FILES small MP3 files (default 10,000) of constant bit rate in a temporary folder,
// every other one with an ID3v1 tag, and times lumora-info on all of them at once (--json and
// text, its output going to a file) against the bound of the same work: each file opened, its
// first 4 KiB and its last 128 bytes read, and closed. The bound is a program too, this one
// started as "lumora-bench-info-bound --bound FILE...", so that both pay for starting a process
// with the same long command line; the same loop inside this process is shown beside it.
// All of it runs on one processor core, for steady figures. Prints microseconds per file of
// each and the ratios. LUMORA_INFO defaults to the lumora-info
// beside this program; naming another build compares the two on the same files.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFramesPerFile = 20; // half a second at 128 kBit/s, 44.1 kHz: 8,340 bytes

std::string Audio() {
    std::string frame(417, '\x55');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x40';
    std::string audio;
    for (int i = 0; i < kFramesPerFile; ++i) {
        audio += frame;
    }
    return audio;
}

// An ID3v1 tag with texts of the usual kind, some of them Windows-1252.
std::string Id3v1(int number) {
    std::string tag(128, '\0');
    const auto put = [&tag](std::size_t at, const std::string& text) {
        tag.replace(at, text.size(), text);
    };
    put(0, "TAG");
    put(3, "Title " + std::to_string(number) + " K\xFChlschrank");
    put(33, "Artist \"" + std::to_string(number % 97) + "\"");
    put(63, "Album " + std::to_string(number % 500));
    put(93, "1999");
    put(97, "Comment");
    tag[126] = static_cast<char>(number % 20 + 1);
    tag[127] = 17;
    return tag;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// The bound: what the analysis of a file cannot do without. The size comes from fstat, as
// any reader of the last bytes needs it.
std::size_t ReadBound(const std::string& path) {
    static std::array<char, 4096> head;
    static std::array<char, 128> tail;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat info {};
    std::size_t got = 0;
    if (::fstat(fd, &info) == 0) {
        const ssize_t first = ::pread(fd, head.data(), head.size(), 0);
        const ssize_t last =
            ::pread(fd, tail.data(), tail.size(), std::max<off_t>(0, info.st_size - 128));
        got = static_cast<std::size_t>(std::max<ssize_t>(0, first) + std::max<ssize_t>(0, last));
    }
    ::close(fd);
    return got;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Processor time, in the program and in the system for it: on a busy machine a steadier
// figure than the time on the clock, which counts the waits for the processor too.
double ProcessorSeconds(const rusage& usage) {
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double OwnProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return ProcessorSeconds(usage);
}

// Seconds on the clock and of the processor.
struct Spent {
    double clock = 1e300;
    double processor = 1e300;

    void Best(const Spent& other) {
        clock = std::min(clock, other.clock);
        processor = std::min(processor, other.processor);
    }
};

// Runs the program with args, its standard output going to output, a new file that is removed
// afterwards (a file written over would charge the freeing of its old contents to the run);
// the seconds it took.
Spent Run(const std::string& program, const std::vector<std::string>& args,
          const std::string& output) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
        ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "lumora-bench-info-bound: %s failed\n", program.c_str());
        std::exit(1);
    }
    const Spent spent{Seconds(start), ProcessorSeconds(usage)};
    posix_spawn_file_actions_destroy(&actions);
    ::unlink(output.c_str());
    return spent;
}

} // namespace

// The bound program: reads the files named after --bound as the bound does.
int BoundMain(int argc, char* argv[]) {
    std::size_t sink = 0;
    for (int i = 2; i < argc; ++i) {
        sink += ReadBound(argv[i]);
    }
    return sink == 0 ? 1 : 0;
}

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--bound") == 0) {
        return BoundMain(argc, argv);
    }
    if (argc > 4) {
        std::fputs("Usage: lumora-bench-info-bound [FILES [ROUNDS [LUMORA_INFO]]]\n", stderr);
        return 2;
    }
    // All on one core, the programs too: a program that starts on the other core finds the
    // kernel's data about the files in the first one's cache, and pays for it.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    const int count = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string program =
        argc == 4 ? std::string(argv[3]) : (self.parent_path() / "lumora-info").string();

    std::string folder = (fs::temp_directory_path() / "lumora-bench-info-bound-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::fputs("lumora-bench-info-bound: cannot make a temporary folder\n", stderr);
        return 1;
    }
    const std::string audio = Audio();
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%05d Ein Titel%s.mp3", i, i % 7 == 0 ? " \xC3\xA4" : "");
        files.push_back(folder + name);
        if (!WriteFile(files.back(), i % 2 == 0 ? audio + Id3v1(i) : audio)) {
            std::fprintf(stderr, "lumora-bench-info-bound: cannot write %s\n",
                         files.back().c_str());
            return 1;
        }
    }
    // The new files go to the device before anything is timed, so that no write-back of them
    // runs during the rounds.
    ::sync();
    const std::string output = folder + "/out.txt";
    std::vector<std::string> json = files;
    json.insert(json.begin(), "--json");
    std::vector<std::string> bound = files;
    bound.insert(bound.begin(), "--bound");

    std::size_t sink = 0;
    for (const std::string& file : files) { // warm the cache
        sink += ReadBound(file);
    }
    Run(program, json, output);
    const Spent start = Run(program, {files.front()}, output);

    // The four take turns, so that all meet the same load of the machine; the best round of
    // each counts.
    Spent boundRun;
    Spent loop;
    Spent jsonRun;
    Spent textRun;
    for (int round = 0; round < rounds; ++round) {
        boundRun.Best(Run(self.string(), bound, output));
        const auto begin = std::chrono::steady_clock::now();
        const double processor = OwnProcessorSeconds();
        for (const std::string& file : files) {
            sink += ReadBound(file);
        }
        loop.Best({Seconds(begin), OwnProcessorSeconds() - processor});
        jsonRun.Best(Run(program, json, output));
        textRun.Best(Run(program, files, output));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    const double perFile = 1e6 / static_cast<double>(count);
    std::printf("files:               %d, best of %d rounds; us per file on the clock "
                "(of the processor)\n",
                count, rounds);
    std::printf("bound:               %6.2f (%6.2f)  open, first 4 KiB, last 128 bytes, close: "
                "a program\n",
                boundRun.clock * perFile, boundRun.processor * perFile);
    std::printf("                     %6.2f (%6.2f)  the same in a loop of this process\n",
                loop.clock * perFile, loop.processor * perFile);
    const auto show = [&](const char* what, const Spent& spent) {
        std::printf("%-20s %6.2f (%6.2f)  ratio %.2f (%.2f), goal <= 1.5; to the loop %.2f\n", what,
                    spent.clock * perFile, spent.processor * perFile, spent.clock / boundRun.clock,
                    spent.processor / boundRun.processor, spent.clock / loop.clock);
    };
    show("lumora-info --json:", jsonRun);
    show("lumora-info (text):", textRun);
    std::printf("its start:           %.2f ms (%.2f ms) for one file, in the figures above\n",
                start.clock * 1000, start.processor * 1000);
    return sink == 0 ? 1 : 0;
}
