// lumora-bench-convert [FILES]
// Converts audio files to MP3 at constant 192 kbit/s three ways and prints seconds per file:
// (a) with the ffmpeg program (`ffmpeg -i IN -c:a libmp3lame -b:a 192k OUT`), one file after
// another, as a user would by hand; (b) with the output's own encoder on one thread; (c) with
// it on 1, 2, 4, 8 threads and one per core, each converting other files at the same time,
// with the speed-up over one thread against 0.7 x the threads. Without FILES it makes two
// files per core (at least 16), half FLAC (by flac) and half M4A with AAC (by ffmpeg), each
// 30 s of a sweep on the left and pink noise on the right (by sox). Sources and MP3 files lie
// in a RAM-backed folder (/dev/shm where there is one), so that the disk does not count.

#include "output/Mp3Encoder.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kSourceSeconds = 30;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program with its arguments and waits for it; true when it exits with 0.
bool Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sources: two per core, at least 16, half FLAC and half M4A with AAC.
std::vector<std::string> MakeSources(const fs::path& folder) {
    const std::string wav = (folder / "signal.wav").string();
    if (!Run({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
              std::to_string(kSourceSeconds), "sine", "110-3520", "pinknoise", "gain", "-6"})) {
        std::fprintf(stderr, "sox could not make the signal\n");
        return {};
    }
    const unsigned count = std::max(16u, 2 * std::thread::hardware_concurrency());
    std::vector<std::string> sources;
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%02u.%s", i + 1, i % 2 == 0 ? "flac" : "m4a");
        const std::string path = (folder / name).string();
        const bool made = i % 2 == 0 ? Run({"flac", "-s", "-f", wav, "-o", path})
                                     : Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav,
                                            "-c:a", "aac", "-b:a", "256k", path});
        if (!made) {
            std::fprintf(stderr, "could not make %s\n", path.c_str());
            return {};
        }
        sources.push_back(path);
    }
    fs::remove(wav);
    return sources;
}

std::string TargetOf(const fs::path& out, std::size_t index) {
    return (out / (std::to_string(index + 1) + ".mp3")).string();
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Converts every source with the encoder on `threads` threads, each taking the next file.
Timing Convert(const std::vector<std::string>& sources, const fs::path& out, unsigned threads,
               bool& failed) {
    const output::Mp3Encoder encoder(output::Mp3Quality::Constant192, {});
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failure{false};
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const double start = Now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < sources.size(); i = next++) {
                const output::Mp3Result made = encoder.Convert(sources[i], TargetOf(out, i), {});
                if (!made) {
                    std::fprintf(stderr, "%s\n", made.Error().message.c_str());
                    failure = true;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    failed = failed || failure;
    return {Now() - start, CpuSeconds(RUSAGE_SELF) - cpu};
}

Timing ConvertWithFfmpeg(const std::vector<std::string>& sources, const fs::path& out,
                         bool& failed) {
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const double start = Now();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", sources[i], "-c:a", "libmp3lame",
                  "-b:a", "192k", TargetOf(out, i)})) {
            std::fprintf(stderr, "ffmpeg failed on %s\n", sources[i].c_str());
            failed = true;
        }
    }
    return {Now() - start, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

} // namespace

int main(int argc, char* argv[]) {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = base / ("lumora-bench-convert-" + std::to_string(getpid()));
    const fs::path out = folder / "out";
    fs::create_directories(out);

    std::vector<std::string> sources(argv + 1, argv + argc);
    if (sources.empty()) {
        std::printf("Making the sources ...\n");
        sources = MakeSources(folder);
    }
    if (sources.empty()) {
        fs::remove_all(folder);
        return 1;
    }
    const double files = static_cast<double>(sources.size());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%zu files, %u cores\n\n", sources.size(), cores);

    bool failed = false;
    const Timing ffmpeg = ConvertWithFfmpeg(sources, out, failed);
    std::printf("(a) ffmpeg program, one file after another: %.3f s per file (%.3f s of CPU)\n",
                ffmpeg.wall / files, ffmpeg.cpu / files);
    const Timing one = Convert(sources, out, 1, failed);
    std::printf("(b) encoder on 1 thread:                    %.3f s per file (%.3f s of CPU)\n",
                one.wall / files, one.cpu / files);
    std::printf("    against the ffmpeg program: %.2f x as fast by the clock, %.2f x per CPU "
                "second (goal: at least 1)\n\n",
                ffmpeg.wall / one.wall, ffmpeg.cpu / one.cpu);

    std::printf("(c) threads  s per file  speed-up  goal (0.7 x threads)\n");
    std::set<unsigned> counts = {1, 2, 4, 8, cores};
    for (const unsigned threads : counts) {
        const Timing timing = Convert(sources, out, threads, failed);
        const double speedUp = one.wall / timing.wall;
        std::printf("    %7u  %10.3f  %8.2f  %5.2f %s\n", threads, timing.wall / files, speedUp,
                    0.7 * threads, speedUp >= 0.7 * threads ? "met" : "missed");
    }
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
