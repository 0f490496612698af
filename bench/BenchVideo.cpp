// The memory of the video writer against the length of its audio: each video is written by a
// child process of its own, whose peak resident memory the system reports when it ends. The
// MP3 files are generated: MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz, stereo, of the
// given lengths in minutes (default 10, 60 and 120), written as they are and converted to
// AAC, and an album of eight titles of the longest length.
//
//   lumora-bench-video [MINUTES ...]

#include "video/PageVideo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSampleRate = 44100;
constexpr int kSamplesPerFrame = 1152;
constexpr int kFrameBytes = 417; // 128 kbit/s at 44.1 kHz, without padding

// A file of silent frames (every side-information bit 0) lasting the given minutes.
std::string MakeMp3(const fs::path& folder, int minutes) {
    const fs::path path = folder / ("title-" + std::to_string(minutes) + ".mp3");
    const long frames = static_cast<long>(minutes) * 60 * kSampleRate / kSamplesPerFrame;
    std::string frame(kFrameBytes, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x44';
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < frames; ++i) {
        out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
    }
    return path.string();
}

struct Result {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Writes the video in a child process: its peak memory is the video's alone.
Result Measure(const std::string& target, const std::vector<video::VideoPart>& parts,
               video::AudioMode mode) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        video::VideoOptions options;
        options.audio = mode;
        options.flush = io::AtomicFile::Flush::Later;
        std::string error;
        const bool written = video::WriteVideo(target, parts, options, error);
        if (!written) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        std::_Exit(written ? 0 : 1);
    }
    Result result;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        result.peakKiB = usage.ru_maxrss;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(target);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> lengths;
    for (int i = 1; i < argc; ++i) {
        lengths.push_back(std::atoi(argv[i]));
    }
    if (lengths.empty()) {
        lengths = {10, 60, 120};
    }
    const fs::path folder =
        fs::temp_directory_path() / ("lumora-bench-video-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // A flat grey picture of the size the videos have by default.
    const std::string page(video::FrameOf(video::VideoOptions{}.size).Bytes(), '\x80');
    const std::string target = (folder / "video.mp4").string();

    std::printf("%-28s %10s %12s %10s\n", "video", "audio", "peak memory", "time");
    std::string longest;
    int longestMinutes = 0;
    for (const int minutes : lengths) {
        const std::string mp3 = MakeMp3(folder, minutes);
        if (minutes > longestMinutes) {
            longest = mp3;
            longestMinutes = minutes;
        }
        for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
            const Result r = Measure(target, {{page, mp3, "Title"}}, mode);
            std::printf("%-28s %7d min %9.1f MB %8.1f s%s\n",
                        mode == video::AudioMode::Aac ? "title, audio as AAC" : "title, MP3 copied",
                        minutes, static_cast<double>(r.peakKiB) / 1024.0, r.seconds,
                        r.ok ? "" : "  FAILED");
        }
    }
    // An album of eight of the longest titles (the same file eight times), copied.
    std::vector<video::VideoPart> album;
    for (int i = 0; i < 8; ++i) {
        album.push_back({page, longest, "Title " + std::to_string(i + 1)});
    }
    const Result r = Measure(target, album, video::AudioMode::CopyMp3);
    std::printf("%-28s %7d min %9.1f MB %8.1f s%s\n", "album of 8, MP3 copied", 8 * longestMinutes,
                static_cast<double>(r.peakKiB) / 1024.0, r.seconds, r.ok ? "" : "  FAILED");
    fs::remove_all(folder);
    return 0;
}
