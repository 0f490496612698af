// lumora-bench-info [FILES [ROUNDS [COVERS]]]
// Makes FILES MP3 files (default 200) of a minute of 128 kBit/s audio with ID3v2.4 tags, every
// COVERS-th (default 4; 1 for all, 0 for none) with a 500 KB front cover and every third with
// an ID3v1 tag as well, in a temporary folder. Then times, with a warm cache, what lumora-info does
// for each file (the MPEG analysis, the ID3v2 tag, the shown texts, the text line) against TagLib
// reading the same file whole (its tags and its audio properties), and prints both and their ratio.

#include "app/info/InfoLine.h"
#include "core/mpgtools/TMPEGAudio.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFramesPerFile = 2297; // 60 s of MPEG-1 Layer III frames at 44.1 kHz
constexpr int kCoverBytes = 500 * 1024;

// A 128 kBit/s, 44.1 kHz stereo frame without padding: 417 bytes.
std::string Audio() {
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x00';
    std::string audio;
    audio.reserve(frame.size() * kFramesPerFile);
    for (int i = 0; i < kFramesPerFile; ++i) {
        audio += frame;
    }
    return audio;
}

void MakeFile(const std::string& path, const std::string& audio, int number, int covers) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    TagLib::MPEG::File file(path.c_str(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    tag->setTitle(
        TagLib::String("Title " + std::to_string(number) + " \u00e4\u00f6", TagLib::String::UTF8));
    tag->setArtist(TagLib::String("K\u00fcnstler", TagLib::String::UTF8));
    tag->setAlbum("Album");
    tag->setTrack(static_cast<unsigned int>(number % 20 + 1));
    if (covers > 0 && number % covers == 0) {
        auto* cover = new TagLib::ID3v2::AttachedPictureFrame;
        cover->setMimeType("image/jpeg");
        cover->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        TagLib::ByteVector bytes(kCoverBytes, '\x5A');
        bytes[0] = '\xFF';
        bytes[1] = '\xD8';
        cover->setPicture(bytes);
        tag->addFrame(cover);
    }
    int tags = TagLib::MPEG::File::ID3v2;
    if (number % 3 == 0) {
        TagLib::ID3v1::Tag* old = file.ID3v1Tag(true);
        old->setTitle("Title");
        old->setArtist("Artist");
        tags |= TagLib::MPEG::File::ID3v1;
    }
    if (!file.save(tags, TagLib::File::StripOthers, TagLib::ID3v2::v4)) {
        throw std::runtime_error("cannot tag " + path);
    }
}

// Microseconds per file of one round.
template <typename Work>
double MicrosPerFile(const std::vector<std::string>& files, Work work, std::size_t& sink) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        sink += work(file);
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(files.size());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 4) {
        std::fputs("Usage: lumora-bench-info [FILES [ROUNDS [COVERS]]]\n", stderr);
        return 2;
    }
    const int count = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 7;
    const int covers = argc == 4 ? std::max(0, std::atoi(argv[3])) : 4;

    std::string folder = (fs::temp_directory_path() / "lumora-bench-info-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::fputs("lumora-bench-info: cannot make a temporary folder\n", stderr);
        return 1;
    }
    std::vector<std::string> files;
    try {
        const std::string audio = Audio();
        for (int i = 0; i < count; ++i) {
            files.push_back(folder + "/" + std::to_string(100 + i) + " Song.mp3");
            MakeFile(files.back(), audio, i, covers);
        }
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "lumora-bench-info: %s\n", fault.what());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return 1;
    }

    TMPEGAudio audio;
    audio.OnOpenError = [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; };
    tags::Id3v2Tag id3v2;
    info::ReadId3v2WithAnalysis(audio, id3v2);
    info::TagFactsReader facts;
    std::string line;
    const auto lumoraInfo = [&](const std::string& file) -> std::size_t {
        audio.Data.FileName = file;
        id3v2 = {};
        if (audio.Load() != 0) {
            return 0;
        }
        line.clear();
        info::AppendTextLine(line, file, audio, facts.Read(file, audio, std::move(id3v2)));
        return line.size();
    };
    const auto taglib = [](const std::string& file) -> std::size_t {
        const TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
        if (ref.isNull() || ref.audioProperties() == nullptr) {
            return 0;
        }
        return ref.tag()->title().size() + ref.tag()->artist().size() + ref.tag()->album().size() +
               static_cast<std::size_t>(ref.audioProperties()->lengthInSeconds());
    };

    std::size_t sink = 0;
    for (const std::string& file : files) { // warm the cache
        sink += lumoraInfo(file) + taglib(file);
    }
    // The two take turns, so that both meet the same load of the machine; the best round of
    // each counts.
    double ours = 1e300;
    double theirs = 1e300;
    for (int round = 0; round < rounds; ++round) {
        ours = std::min(ours, MicrosPerFile(files, lumoraInfo, sink));
        theirs = std::min(theirs, MicrosPerFile(files, taglib, sink));
    }

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("files:                       %zu (ID3v2.4; covers of 500 KB: %s)\n", files.size(),
                covers == 0 ? "none" : ("every " + std::to_string(covers) + ". file").c_str());
    std::printf("lumora-info per file:        %.2f us\n", ours);
    std::printf("TagLib full read per file:   %.2f us\n", theirs);
    std::printf("ratio:                       %.2f (goal >= 4)\n", theirs / ours);
    return sink == 0 ? 1 : 0;
}
