// lumora-bench-load DIR [ROUNDS]
// Times reading a folder into the main window (analysis, pictures, progress window, the
// first page) on the offscreen platform, beside the analysis of the same files alone.

#include "core/album/CollectionLoader.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: lumora-bench-load DIR [ROUNDS]\n", stderr);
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

    double analysis = 1e300;
    double load = 1e300;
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
        if (round > 0) {
            analysis = std::min(analysis, analysed);
            load = std::min(load, loaded);
        }
    }
    const double perFile = 1e6 / static_cast<double>(files.size());
    std::printf("files:             %zu in %zu albums\n", files.size(), found.dirs.size());
    std::printf("analysis alone:    %.1f us per file\n", analysis * perFile);
    std::printf("LoadMP3Dir:        %.1f us per file\n", load * perFile);
    std::printf("ratio:             %.2f (goal <= 3)\n", load / analysis);
    return sink == 0 && form.Albums.IsEmpty() ? 1 : 0;
}
