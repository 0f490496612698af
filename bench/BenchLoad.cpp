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
//
// lumora-bench-load --make-formats DIR [ALBUMS] [TITLES] [SECONDS]
// Makes two collections of the same titles to compare: DIR/mp3, ALBUMS album folders (20 by
// default) of TITLES titles (12 by default) as MP3 files at 192 kbit/s, and DIR/formats, the
// same albums with FLAC and AAC M4A titles in turn. Every title is SECONDS long (60 by
// default) and tagged as shops tag them (title, artist, album and a front cover of about
// 500 KB, one cover per album): ID3v2.4 in the MP3 files, Vorbis comments with a picture
// block in the FLAC files, MP4 atoms with "covr" in the M4A files. The audio is encoded by the
// ffmpeg program, which must be installed. The formats collection is to load in no more than
// 1.5 x the time of the MP3 one: run the bench on each folder.

#include "core/album/CollectionFiles.h"
#include "core/album/CollectionLoader.h"
#include "core/app/SettingChoices.h"
#include "core/formats/TitleRead.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/app/TForm1.h"
#include "page/JpegFile.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/xiphcomment.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStringList>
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

// Runs the ffmpeg program with the arguments; false, with its output said, when it fails.
bool RunFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "lumora-bench-load: ffmpeg failed: %s\n",
                     ffmpeg.readAll().toStdString().c_str());
        return false;
    }
    return true;
}

// The same audio as MP3, FLAC and M4A files, without tags: two tones, one in each channel.
bool EncodeSources(const fs::path& scratch, int seconds) {
    const QString length = QString::number(seconds);
    const QString wav = QString::fromStdString((scratch / "source.wav").string());
    const QString noTags = QStringLiteral("-map_metadata");
    if (!RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=") + length, QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=554:duration=") + length,
                    QStringLiteral("-filter_complex"), QStringLiteral("amerge=inputs=2"),
                    QStringLiteral("-ar"), QStringLiteral("44100"), wav})) {
        return false;
    }
    const auto encode = [&](const char* name, QStringList codec) {
        return RunFfmpeg(QStringList{QStringLiteral("-i"), wav, noTags, QStringLiteral("-1")} +
                         codec + QStringList{QString::fromStdString((scratch / name).string())});
    };
    return encode("source.mp3",
                  {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                   QStringLiteral("192k"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                   QStringLiteral("-write_id3v1"), QStringLiteral("0")}) &&
           encode("source.flac", {QStringLiteral("-c:a"), QStringLiteral("flac")}) &&
           encode("source.m4a", {QStringLiteral("-c:a"), QStringLiteral("aac"),
                                 QStringLiteral("-b:a"), QStringLiteral("256k")});
}

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// A FLAC file tagged as a shop tags it, by TagLib.
bool TagFlac(const fs::path& path, const std::string& title, const std::string& album,
             const std::string& cover) {
    TagLib::FLAC::File file(path.c_str(), TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    comment->setTitle(Utf8(title));
    comment->setArtist(Utf8("Bench Artist"));
    comment->setAlbum(Utf8(album));
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(TagLib::ByteVector(cover.data(), static_cast<unsigned>(cover.size())));
    file.addPicture(picture); // the file owns it
    return file.save();
}

// An M4A file tagged as a shop tags it, by TagLib.
bool TagM4a(const fs::path& path, const std::string& title, const std::string& album,
            const std::string& cover) {
    TagLib::MP4::File file(path.c_str(), false);
    TagLib::MP4::Tag* tag = file.tag();
    if (tag == nullptr) {
        return false;
    }
    tag->setTitle(Utf8(title));
    tag->setArtist(Utf8("Bench Artist"));
    tag->setAlbum(Utf8(album));
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(
        TagLib::MP4::CoverArt::JPEG,
        TagLib::ByteVector(cover.data(), static_cast<unsigned>(cover.size()))));
    tag->setItem("covr", covers);
    return file.save();
}

int MakeFormats(const std::string& folder, int albums, int titles, int seconds) {
    const auto start = Clock::now();
    const fs::path scratch = fs::path(folder) / "sources";
    fs::create_directories(scratch);
    if (!EncodeSources(scratch, seconds)) {
        return 1;
    }
    const std::string mp3Audio = FileBytes(scratch / "source.mp3");
    std::size_t coverBytes = 0;
    for (int i = 1; i <= albums; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Album %04d", i);
        const fs::path mp3 = fs::path(folder) / "mp3" / name;
        const fs::path formats = fs::path(folder) / "formats" / name;
        fs::create_directories(mp3);
        fs::create_directories(formats);
        const std::string cover = ShopCover(scratch / "cover.jpg", static_cast<unsigned>(i));
        if (cover.empty()) {
            return 1;
        }
        coverBytes = cover.size();
        for (int j = 1; j <= titles; ++j) {
            char base[32];
            std::snprintf(base, sizeof base, "%02d Title", j);
            const std::string title = std::string(base, 2) + " Title";
            const bool flac = j % 2 == 1;
            const fs::path other = formats / (std::string(base) + (flac ? ".flac" : ".m4a"));
            fs::copy_file(scratch / (flac ? "source.flac" : "source.m4a"), other,
                          fs::copy_options::overwrite_existing);
            if (!WriteBytes(mp3 / (std::string(base) + ".mp3"),
                            ShopTag(title, name, cover) + mp3Audio) ||
                !(flac ? TagFlac(other, title, name, cover) : TagM4a(other, title, name, cover))) {
                std::fprintf(stderr, "lumora-bench-load: cannot write in %s\n", folder.c_str());
                return 1;
            }
        }
    }
    fs::remove_all(scratch);
    std::printf("made %d albums of %d titles of %d s in %s/mp3 and %s/formats (FLAC and M4A), "
                "covers of %zu KB (%.1f s)\n",
                albums, titles, seconds, folder.c_str(), folder.c_str(), coverBytes / 1024,
                Seconds(start));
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
    if (argc >= 3 && argc <= 6 && std::strcmp(argv[1], "--make-formats") == 0) {
        const int albums = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 20;
        const int titles = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 12;
        const int seconds = argc == 6 ? std::max(1, std::atoi(argv[5])) : 60;
        return MakeFormats(argv[2], albums, titles, seconds);
    }
    if (argc < 2 || argc > 3) {
        std::fputs("Usage: lumora-bench-load DIR [ROUNDS]\n"
                   "       lumora-bench-load --make-covers DIR [ALBUMS] [SIZE]\n"
                   "       lumora-bench-load --make-tagged DIR [ALBUMS] [TITLES]\n"
                   "       lumora-bench-load --make-formats DIR [ALBUMS] [TITLES] [SECONDS]\n",
                   stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;

    // Every title of the albums as today's rules find them, for the analysis alone.
    std::vector<std::string> files;
    const album::FoundAlbums found = album::FindAlbums(folder, album::CollectionRules::Today);
    for (const std::string& dir : found.dirs) {
        for (const std::string& name : album::ListTitleFiles(dir, album::CollectionRules::Today)) {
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
        // An MP3 file's analysis, or the facts and tag of a title of another format, read on
        // this thread alone.
        for (const std::string& file : files) {
            const AudioFormat format = album::files::TitleFormatOf(file).value_or(AudioFormat::Mp3);
            if (format == AudioFormat::Mp3) {
                audio.SetFileName(file);
                sink += audio.Data.Duration;
            } else {
                const formats::TitleRead read = formats::ReadTitle(file, format);
                sink += read.facts ? static_cast<std::size_t>(read.facts->seconds) : 0;
            }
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
