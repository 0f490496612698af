// lumora-bench-load DIR [ROUNDS]
// Times reading a folder into the main window (analysis, pictures, progress window, the
// first page) on the offscreen platform, beside the analysis of the same files alone, and
// prints the peak memory of the process after the first load and after every round.
//
// lumora-bench-load --make-covers DIR [ALBUMS] [SIZE]
// Makes a collection to measure pictures with: ALBUMS album folders (500 by default), each
// with one title of the sample collection and an "album.jpg" cover of SIZE x SIZE pixels
// (3000 by default), every cover a picture of its own.

#include "core/album/CollectionLoader.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"
#include "page/JpegFile.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The largest resident size the process has had so far.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A cover that compresses like a photograph: smooth colour fields, edges and a little grain,
// different for every seed.
QImage Cover(int size, unsigned seed) {
    QImage image(size, size, QImage::Format_RGB32);
    unsigned grain = seed * 2654435761u + 1;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) & 15) - 8;
            const int band = ((x / 97 + y / 61 + static_cast<int>(seed)) % 3) * 40;
            row[x] = qRgb((x * 255 / size + band + noise) & 255,
                          (y * 255 / size + static_cast<int>(seed) * 7 + noise) & 255,
                          ((x + y) * 128 / size + band / 2 + noise) & 255);
        }
    }
    return image;
}

int MakeCovers(const std::string& folder, int albums, int size) {
    const fs::path song = fs::path(LUMORA_SAMPLE_DIR) / "01 Morgenrot.mp3";
    const auto start = Clock::now();
    for (int i = 1; i <= albums; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Album %04d", i);
        const fs::path album = fs::path(folder) / name;
        fs::create_directories(album);
        fs::copy_file(song, album / "01 Morgenrot.mp3", fs::copy_options::overwrite_existing);
        std::string error;
        if (!page::WriteJpeg(Cover(size, static_cast<unsigned>(i)), (album / "album.jpg").string(),
                             90, error)) {
            std::fprintf(stderr, "lumora-bench-load: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("made %d albums with %d x %d covers in %s (%.1f s)\n", albums, size, size,
                folder.c_str(), Seconds(start));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--make-covers") == 0) {
        const int albums = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 500;
        const int size = argc == 5 ? std::max(8, std::atoi(argv[4])) : 3000;
        return MakeCovers(argv[2], albums, size);
    }
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: lumora-bench-load DIR [ROUNDS]\n"
                   "       lumora-bench-load --make-covers DIR [ALBUMS] [SIZE]\n",
                   stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;

    // Every MP3 file of the albums, for the analysis alone.
    std::vector<std::string> files;
    const album::FoundAlbums found = album::FindAlbums(folder);
    for (const std::string& dir : found.dirs) {
        for (const std::string& name : album::ListMp3Files(dir)) {
            files.push_back(dir + name);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "lumora-bench-load: no albums in %s\n", folder.c_str());
        return 2;
    }

    QTemporaryDir settingsDir;
    const std::string settings = (settingsDir.path() + QStringLiteral("/lumora.ini")).toStdString();
    { SettingsFile(settings).WriteText(Setting::Language, "English"); }
    StartOptions options{
        settings,
        (QCoreApplication::applicationDirPath() + QStringLiteral("/language.cfg")).toStdString(),
        CommandLine{}, 0, [](int) {}};
    TForm1 form(std::move(options));
    form.show();
    const double atStart = PeakMegabytes();

    double analysis = 1e300;
    double load = 1e300;
    double firstLoad = 0;
    double afterFirstLoad = 0;
    TMPEGAudio audio;
    std::size_t sink = 0;
    for (int round = 0; round <= rounds; ++round) { // round 0 warms the cache
        auto start = Clock::now();
        for (const std::string& file : files) {
            audio.SetFileName(file);
            sink += audio.Data.Duration;
        }
        const double analysed = Seconds(start);
        start = Clock::now();
        form.LoadMP3Dir(folder);
        const double loaded = Seconds(start);
        if (round == 0) {
            firstLoad = loaded;
            afterFirstLoad = PeakMegabytes();
        } else {
            analysis = std::min(analysis, analysed);
            load = std::min(load, loaded);
        }
    }
    const double perFile = 1e6 / static_cast<double>(files.size());
    std::printf("files:             %zu in %zu albums\n", files.size(), found.dirs.size());
    std::printf("analysis alone:    %.1f us per file\n", analysis * perFile);
    std::printf("LoadMP3Dir:        %.1f us per file\n", load * perFile);
    std::printf("ratio:             %.2f (goal <= 3)\n", load / analysis);
    std::printf("first load:        %.2f s\n", firstLoad);
    // Every later load reads the new collection while the window still holds the old one.
    std::printf("peak memory:       %.0f MB at start, %.0f MB after the first load, "
                "%.0f MB after all rounds\n",
                atStart, afterFirstLoad, PeakMegabytes());
    return sink == 0 && form.Albums.IsEmpty() ? 1 : 0;
}
