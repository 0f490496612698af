// lumora-bench-analyse DIR [ROUNDS]
// Analyses every MP3 file under DIR through TMPEGAudio, with a warm cache, and compares
// the time per file with a bare loop that opens each file, reads its first 4 KiB and its
// last 128 bytes and closes it: the least any analysis has to do.

#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsMp3(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".mp3";
}

std::vector<std::string> FindMp3Files(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && IsMp3(entry.path())) {
            files.push_back(text::Utf8FromPath(fs::absolute(entry.path())));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The least any analysis has to do, with the system's plain calls: open, read the first
// 4 KiB, read the last 128 bytes, close.
std::size_t BareRead(const std::string& file) {
    std::array<char, 4096> head{};
    std::array<char, 128> tail{};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat info {};
    ssize_t got = 0;
    if (::fstat(fd, &info) == 0 && info.st_size >= 128) {
        got = ::pread(fd, head.data(), head.size(), 0);
        got += ::pread(fd, tail.data(), tail.size(), info.st_size - 128);
    }
    ::close(fd);
    return static_cast<std::size_t>(got) + static_cast<unsigned char>(head[0]) +
           static_cast<unsigned char>(tail[0]);
}

std::size_t Analyse(TMPEGAudio& audio, const std::string& file) {
    audio.SetFileName(file);
    return audio.Data.Duration + static_cast<std::size_t>(audio.Data.BitRate) +
           audio.Data.Title.size();
}

// Microseconds per file of the best of the rounds.
template <typename Work>
double BestMicrosPerFile(const std::vector<std::string>& files, int rounds, Work work,
                         std::size_t& sink) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            sink += work(file);
        }
        const std::chrono::duration<double, std::micro> spent =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / static_cast<double>(files.size()));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: lumora-bench-analyse DIR [ROUNDS]\n", stderr);
        return 2;
    }
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 7;
    std::error_code error;
    if (!fs::is_directory(argv[1], error)) {
        std::fprintf(stderr, "lumora-bench-analyse: no such folder: %s\n", argv[1]);
        return 2;
    }
    const std::vector<std::string> files = FindMp3Files(argv[1]);
    if (files.empty()) {
        std::fprintf(stderr, "lumora-bench-analyse: no MP3 files under %s\n", argv[1]);
        return 2;
    }

    TMPEGAudio audio;
    int failures = 0;
    audio.OnOpenError = [&failures](const TMPEGFileInfo&) {
        ++failures;
        return TMPEGAudio::kCancel;
    };
    std::size_t sink = 0;
    // Warm the cache and the allocator before measuring.
    for (const std::string& file : files) {
        sink += BareRead(file) + Analyse(audio, file);
    }
    failures = 0;

    const double bare = BestMicrosPerFile(files, rounds, BareRead, sink);
    const double analysis = BestMicrosPerFile(
        files, rounds, [&audio](const std::string& file) { return Analyse(audio, file); }, sink);

    std::printf("files:                %zu (%d could not be analysed)\n", files.size(),
                failures / rounds);
    std::printf("bare open+read+close: %.2f us per file\n", bare);
    std::printf("TMPEGAudio analysis:  %.2f us per file\n", analysis);
    std::printf("ratio:                %.2f (goal <= 1.25)\n", analysis / bare);
    return sink == 0 ? 1 : 0;
}
