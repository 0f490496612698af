// lumora-bench-load DIR [ROUNDS]
// Times reading a folder into the main window (analysis, pictures, progress window, the
// first page) on the offscreen platform, beside the analysis of the same files alone, and
// prints the peak memory of the process after the first load and after every round.
//
// lumora-bench-load --make-covers DIR [ALBUMS] [SIZE]
// Makes a collection to measure pictures with: ALBUMS album folders (500 by default), each
// with one title of the sample collection and an "album.jpg" cover of SIZE x SIZE pixels
// (3000 by default), every cover a picture of its own.
//
// lumora-bench-load --make-tagged DIR [ALBUMS] [TITLES]
// Makes two collections of the same audio to compare: DIR/plain, ALBUMS album folders (20 by
// default) of TITLES titles (12 by default) without any tag, and DIR/tagged, the same files
// as shops sell them: an ID3v2.4 tag with title, artist, album and a front cover of about
// 500 KB, the same cover in every title of an album and another in every album. Loaded with
// today's rules (the default setting), the tagged collection is to take no more than 1.5 x
// the time and 1.2 x the memory of the plain one: run the bench on each folder.

#include "core/album/CollectionLoader.h"
#include "core/app/SettingChoices.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"
#include "page/JpegFile.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>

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
#include <fstream>
#include <iterator>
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

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A JPEG cover of at least 500 KB, different for every seed.
std::string ShopCover(const fs::path& scratch, unsigned seed) {
    std::string error;
    for (int size = 900;; size += 100) {
        if (!page::WriteJpeg(Cover(size, seed), scratch.string(), 92, error)) {
            std::fprintf(stderr, "lumora-bench-load: %s\n", error.c_str());
            return {};
        }
        std::string bytes = FileBytes(scratch);
        if (bytes.size() >= 500 * 1024) {
            return bytes;
        }
    }
}

// An ID3v2.4 tag as a shop writes it, made by TagLib.
std::string ShopTag(const std::string& title, const std::string& album, const std::string& cover) {
    TagLib::ID3v2::Tag tag;
    tag.setTitle(TagLib::String(title, TagLib::String::UTF8));
    tag.setArtist(TagLib::String("Bench Artist", TagLib::String::UTF8));
    tag.setAlbum(TagLib::String(album, TagLib::String::UTF8));
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(cover.data(), static_cast<unsigned>(cover.size())));
    tag.addFrame(picture); // the tag owns it
    const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);
    return std::string(bytes.data(), bytes.size());
}

int MakeTagged(const std::string& folder, int albums, int titles) {
    std::string audio = FileBytes(fs::path(LUMORA_SAMPLE_DIR) / "01 Morgenrot.mp3");
    if (audio.size() > 128 && audio.compare(audio.size() - 128, 3, "TAG") == 0) {
        audio.resize(audio.size() - 128); // the plain files have no tag at all
    }
    const auto start = Clock::now();
    std::size_t coverBytes = 0;
    fs::create_directories(folder);
    for (int i = 1; i <= albums; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Album %04d", i);
        const fs::path plain = fs::path(folder) / "plain" / name;
        const fs::path tagged = fs::path(folder) / "tagged" / name;
        fs::create_directories(plain);
        fs::create_directories(tagged);
        const std::string cover =
            ShopCover(fs::path(folder) / "scratch.jpg", static_cast<unsigned>(i));
        if (cover.empty()) {
            return 1;
        }
        coverBytes = cover.size();
        for (int j = 1; j <= titles; ++j) {
            char file[32];
            std::snprintf(file, sizeof file, "%02d Title.mp3", j);
            const std::string tag = ShopTag(std::string(file, 2) + " Title", name, cover);
            if (!WriteBytes(plain / file, audio) || !WriteBytes(tagged / file, tag + audio)) {
                std::fprintf(stderr, "lumora-bench-load: cannot write in %s\n", folder.c_str());
                return 1;
            }
        }
    }
    fs::remove(fs::path(folder) / "scratch.jpg");
    std::printf("made %d albums of %d titles in %s/plain and %s/tagged, covers of %zu KB "
                "(%.1f s)\n",
                albums, titles, folder.c_str(), folder.c_str(), coverBytes / 1024, Seconds(start));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--make-covers") == 0) {
        const int albums = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 500;
        const int size = argc == 5 ? std::max(8, std::atoi(argv[4])) : 3000;
        return MakeCovers(argv[2], albums, size);
    }
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--make-tagged") == 0) {
        const int albums = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 20;
        const int titles = argc == 5 ? std::max(1, std::atoi(argv[4])) : 12;
        return MakeTagged(argv[2], albums, titles);
    }
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: lumora-bench-load DIR [ROUNDS]\n"
                   "       lumora-bench-load --make-covers DIR [ALBUMS] [SIZE]\n"
                   "       lumora-bench-load --make-tagged DIR [ALBUMS] [TITLES]\n",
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
    {
        SettingsFile file(settings);
        file.WriteText(Setting::Language, "English");
        app::Write(file, album::CollectionRules::Today);
    }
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
