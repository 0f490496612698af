// lumora-bench-tv-video [MINUTES] [--size 1080|720|576]
// The cost of a title's video for today's televisions, on a title of MINUTES (4 by default):
// (a) the picture side: the writer with the MP3 frames copied, against the same video made by
//     hand with the ffmpeg program (`ffmpeg -loop 1 -framerate 25 -i PAGE.png -i TITLE.mp3
//     -c:v libx264 -tune stillimage -pix_fmt yuv420p -c:a copy -shortest -movflags +faststart`),
//     and how many times faster the writer is;
// (b) the audio side: the writer with AAC, against the ffmpeg program's AAC coder on one thread
//     (its default coder, the one the writer uses, and the fast one), as real-time factors per
//     core; then N writers at once on N threads (1, 2, 4, ... and one per core), with the whole
//     machine's real-time factor and the speed-up over one.
// The title's MP3 is made once by lame from sox's sound (a sweep and noise) and kept in the
// scratch folder (lumora-bench-tv-video in the temporary folder) for the next runs; the videos
// go into a RAM-backed folder (/dev/shm where there is one), so that the disk does not count.

#include "video/PageVideo.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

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

// The words of a command line, each %s taking the next path (which may hold spaces).
std::vector<std::string> Command(const std::string& line, const std::vector<std::string>& paths) {
    std::vector<std::string> words;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string word = line.substr(at, end - at);
        words.push_back(word == "%s" && next < paths.size() ? paths[next++] : word);
        at = end + 1;
    }
    return words;
}

// The title: MINUTES of a sweep on the left and pink noise on the right, at 192 kbit/s.
std::string CachedTitle(const fs::path& cache, int minutes) {
    const fs::path mp3 = cache / ("title-" + std::to_string(minutes) + "min.mp3");
    if (fs::exists(mp3)) {
        return mp3.string();
    }
    std::printf("making the %d-minute title once, into %s ...\n", minutes, cache.c_str());
    const std::string wav = (cache / "title.wav").string();
    const std::string made = (cache / "title.part.mp3").string();
    if (!Run(Command("sox -R -n -r 44100 -c 2 -b 16 %s synth " + std::to_string(minutes * 60) +
                         " sine 110-3520 pinknoise tremolo 3 40 gain -6",
                     {wav})) ||
        !Run(Command("lame --quiet -b 192 %s %s", {wav, made}))) {
        std::fprintf(stderr, "sox and lame could not make the title\n");
        return {};
    }
    fs::remove(wav);
    fs::rename(made, mp3);
    return mp3.string();
}

std::uint32_t Rgb(int r, int g, int b) {
    return 0xff000000u | static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 |
           static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 |
           static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// A page as the output draws one at the picture's height, in 32-bit RGB: a flat background
// with rows of text-like strokes, a shaded cover with grain, and the page's edge colour beside
// it; what a coder spends its bits on in a page.
std::vector<std::uint32_t> MakePage(const video::Frame& frame) {
    const int w = frame.width;
    const int h = frame.height;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                      Rgb(20, 30, 60));
    const auto at = [&](int x, int y) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)];
    };
    const int border = h / 27;
    const int left = frame.pageLeft + border;
    const int right = frame.pageLeft + frame.pageWidth - border;
    for (int y = border; y < h - border; ++y) {
        for (int x = left; x < right; ++x) {
            at(x, y) = Rgb(40, 60, 110);
        }
    }
    std::mt19937 random(7);
    const int stroke = std::max(1, h / 540);
    for (int row = h / 8; row + h / 30 < h * 9 / 10; row += h / 24) {
        for (int x0 = left + 20; x0 < left + (right - left) * 55 / 100; x0 += h / 60) {
            for (int k = 0; k < 3; ++k) {
                const bool vertical = random() % 2 == 0;
                const int x = x0 + static_cast<int>(random() % 6);
                const int y = row + static_cast<int>(random() % 10);
                for (int dy = 0; dy < (vertical ? h / 60 : stroke); ++dy) {
                    for (int dx = 0; dx < (vertical ? stroke : h / 90); ++dx) {
                        at(x + dx, y + dy) = Rgb(235, 235, 225);
                    }
                }
            }
        }
    }
    std::normal_distribution<double> grain(0, 4);
    const int coverLeft = left + (right - left) * 62 / 100;
    const int coverRight = left + (right - left) * 95 / 100;
    for (int y = h / 6; y < h * 3 / 5; ++y) {
        for (int x = coverLeft; x < coverRight; ++x) {
            const double t = static_cast<double>(x - coverLeft) / (coverRight - coverLeft);
            const double shade = 60 + 120 * t + 40 * std::sin(y / 23.0);
            at(x, y) = Rgb(static_cast<int>(shade + grain(random)),
                           static_cast<int>(shade * 0.8 + grain(random)),
                           static_cast<int>(200 - shade * 0.5 + grain(random)));
        }
    }
    return pixels;
}

// The standard-definition picture is the player's page itself, planar 4:2:0 in BT.601.
std::string SdPicture(const std::vector<std::uint32_t>& rgb, const video::Frame& frame) {
    std::string yuv(frame.Bytes(), '\0');
    const auto channel = [&](int x, int y, int shift) {
        return static_cast<double>(rgb[static_cast<std::size_t>(y * frame.width + x)] >> shift &
                                   0xff);
    };
    const int cw = frame.width / 2;
    const int ch = frame.height / 2;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const double luma =
                0.299 * channel(x, y, 16) + 0.587 * channel(x, y, 8) + 0.114 * channel(x, y, 0);
            yuv[static_cast<std::size_t>(y * frame.width + x)] =
                static_cast<char>(std::lround(16 + luma * 219 / 255));
            if (x % 2 == 0 && y % 2 == 0) {
                const double r = channel(x, y, 16);
                const double b = channel(x, y, 0);
                const auto plane = static_cast<std::size_t>(frame.width * frame.height);
                const auto c = static_cast<std::size_t>(y / 2 * cw + x / 2);
                yuv[plane + c] =
                    static_cast<char>(std::lround(128 + (b - luma) * 0.564 * 224 / 255));
                yuv[plane + static_cast<std::size_t>(cw * ch) + c] =
                    static_cast<char>(std::lround(128 + (r - luma) * 0.713 * 224 / 255));
            }
        }
    }
    return yuv;
}

struct Timing {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
};

// One video by the writer on this thread, with the process's CPU time (the writer's own, as
// nothing else runs meanwhile).
Timing Write(const std::string& target, const video::VideoPart& part,
             const video::VideoOptions& options) {
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const double start = Now();
    std::string error;
    Timing timing;
    timing.ok = video::WriteVideo(target, {part}, options, error);
    timing.wall = Now() - start;
    timing.cpu = CpuSeconds(RUSAGE_SELF) - cpu;
    if (!timing.ok) {
        std::fprintf(stderr, "the writer failed: %s\n", error.c_str());
    }
    fs::remove(target);
    return timing;
}

Timing RunTimed(const std::vector<std::string>& arguments, const std::string& target) {
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const double start = Now();
    Timing timing;
    timing.ok = Run(arguments);
    timing.wall = Now() - start;
    timing.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
    if (!timing.ok) {
        std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
    }
    fs::remove(target);
    return timing;
}

// N writers at once, each writing the title's video on a thread of its own; the time until
// the last is done, or 0 when one failed.
double WriteAtOnce(unsigned writers, const fs::path& out, const video::VideoPart& part,
                   const video::VideoOptions& options) {
    std::vector<std::thread> threads;
    std::vector<std::string> errors(writers);
    std::vector<char> ok(writers, 0);
    const double start = Now();
    for (unsigned i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            const std::string target = (out / ("writer-" + std::to_string(i) + ".mp4")).string();
            ok[i] = video::WriteVideo(target, {part}, options, errors[i]) ? 1 : 0;
            fs::remove(target);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double wall = Now() - start;
    const auto failure = std::find(ok.begin(), ok.end(), 0);
    if (failure != ok.end()) {
        std::fprintf(stderr, "a writer failed: %s\n",
                     errors[static_cast<std::size_t>(failure - ok.begin())].c_str());
        return 0;
    }
    return wall;
}

const char* Met(bool met) {
    return met ? "met" : "missed";
}

} // namespace

int main(int argc, char* argv[]) {
    int minutes = 4;
    video::Size size = video::Size::Hd1080;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            const int lines = std::atoi(argv[++i]);
            size = lines == 720   ? video::Size::Hd720
                   : lines == 576 ? video::Size::Sd576
                                  : video::Size::Hd1080;
        } else {
            minutes = std::max(1, std::atoi(argv[i]));
        }
    }
    const fs::path cache = fs::temp_directory_path() / "lumora-bench-tv-video";
    const fs::path ram = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : cache;
    const fs::path out = ram / ("lumora-bench-tv-video-" + std::to_string(getpid()));
    fs::create_directories(cache);
    fs::create_directories(out);

    const std::string mp3 = CachedTitle(cache, minutes);
    if (mp3.empty()) {
        fs::remove_all(out);
        return 1;
    }
    const double seconds = minutes * 60.0;
    const video::Frame frame = video::FrameOf(size);
    const std::vector<std::uint32_t> rgb = MakePage(frame);
    const std::string picture =
        size == video::Size::Sd576
            ? SdPicture(rgb, frame)
            : video::PictureFromRgb32(reinterpret_cast<const std::uint8_t*>(rgb.data()),
                                      static_cast<std::size_t>(frame.width) * 4, size);
    // The same page as a PNG file for the ffmpeg program, from its raw pixels (RGB32 lies in
    // memory as B, G, R, A).
    const std::string raw = (out / "page.bgra").string();
    const std::string png = (out / "page.png").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(rgb.data()),
               static_cast<std::streamsize>(rgb.size() * sizeof(std::uint32_t)));
    const std::string dimensions = std::to_string(frame.width) + "x" + std::to_string(frame.height);
    if (!Run(Command("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + dimensions +
                         " -i %s -frames:v 1 %s",
                     {raw, png}))) {
        std::fprintf(stderr, "ffmpeg could not write the page as PNG\n");
        fs::remove_all(out);
        return 1;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("a %d-minute title (%s), picture %s, %u cores, videos in %s\n\n", minutes,
                mp3.c_str(), dimensions.c_str(), cores, out.c_str());

    bool failed = false;
    const video::VideoPart part{picture, mp3, "Title"};
    video::VideoOptions copied;
    copied.size = size;
    copied.audio = video::AudioMode::CopyMp3;
    copied.flush = io::AtomicFile::Flush::Later;
    const std::string target = (out / "video.mp4").string();

    // (a) The picture side. The first video on a thread also opens the thread's encoder and
    // makes its repeats, once for all the videos the thread writes (an output's worker writes
    // many): it is shown apart, and the next one is the one a title costs.
    const Timing firstOnThread = Write(target, part, copied);
    const Timing writerCopied = Write(target, part, copied);
    const Timing byHand =
        RunTimed(Command("ffmpeg -nostdin -v error -y -loop 1 -framerate 25 -i %s -i %s -c:v "
                         "libx264 -tune stillimage -pix_fmt yuv420p -c:a copy -shortest "
                         "-movflags +faststart %s",
                         {png, mp3, target}),
                 target);
    failed = failed || !firstOnThread.ok || !writerCopied.ok || !byHand.ok;
    std::printf("(a) the picture side, MP3 copied          wall       CPU   x real time\n");
    const auto line = [seconds](const char* name, const Timing& t, double per, const char* note) {
        if (!t.ok) {
            std::printf("    %-32s FAILED\n", name);
            return;
        }
        std::printf("    %-32s %8.2f s %8.2f s %10.1f%s\n", name, t.wall, t.cpu,
                    per > 0 ? seconds / per : 0.0, note);
    };
    line("writer, first on its thread", firstOnThread, firstOnThread.wall,
         "  (opens the encoder)");
    line("writer, one thread", writerCopied, writerCopied.wall, "");
    line("ffmpeg -loop 1 ... libx264", byHand, byHand.wall, "  (all cores)");
    if (writerCopied.ok && byHand.ok) {
        const double ratio = byHand.wall / writerCopied.wall;
        std::printf("    the writer is %.0f x as fast by the clock, %.0f x per CPU second "
                    "(goal >= 100: %s)\n\n",
                    ratio, byHand.cpu / writerCopied.cpu, Met(ratio >= 100));
    } else {
        std::printf("    no ratio (goal >= 100: missed)\n\n");
    }
    // (b) The audio side.
    video::VideoOptions aac = copied;
    aac.audio = video::AudioMode::Aac;
    const Timing writerAac = Write(target, part, aac);
    const std::string m4a = (out / "audio.m4a").string();
    const std::string ffmpegAac = "ffmpeg -nostdin -v error -y -threads 1 -i %s -c:a aac -b:a 192k";
    const std::vector<std::string> twoloop = Command(ffmpegAac + " -f mp4 %s", {mp3, m4a});
    const std::vector<std::string> fast =
        Command(ffmpegAac + " -aac_coder fast -f mp4 %s", {mp3, m4a});
    const Timing coderTwoloop = RunTimed(twoloop, m4a);
    const Timing coderFast = RunTimed(fast, m4a);
    failed = failed || !writerAac.ok || !coderTwoloop.ok || !coderFast.ok;
    std::printf(
        "(b) the audio side, AAC at 192 kbit/s     wall       CPU   x real time per core\n");
    line("writer (video and AAC)", writerAac, writerAac.cpu, "");
    line("ffmpeg -threads 1, aac (twoloop)", coderTwoloop, coderTwoloop.cpu, "");
    line("ffmpeg -threads 1, aac fast", coderFast, coderFast.cpu, "");
    if (writerAac.ok && coderTwoloop.ok) {
        std::printf("    the writer takes %.2f x the CPU time of the same coder in the ffmpeg "
                    "program\n\n",
                    writerAac.cpu / coderTwoloop.cpu);
    } else {
        std::printf("\n");
    }

    std::printf("    writers at once   wall   machine x real time   speed-up   goal (0.7 x N)\n");
    std::set<unsigned> counts = {cores};
    for (unsigned n = 1; n <= cores; n *= 2) {
        counts.insert(n);
    }
    double one = 0;
    for (const unsigned n : counts) {
        const double wall = WriteAtOnce(n, out, part, aac);
        if (wall == 0) {
            std::printf("    %15u FAILED\n", n);
            failed = true;
            continue;
        }
        const double machine = n * seconds / wall;
        if (n == 1) {
            one = machine;
        }
        const double speedUp = one > 0 ? machine / one : 0;
        std::printf("    %15u %7.2f s %21.0f %10.2f   %5.1f %s\n", n, wall, machine, speedUp,
                    0.7 * n, Met(speedUp >= 0.7 * n));
    }
    fs::remove_all(out);
    return failed ? 1 : 0;
}
