#include "AudioSource.h"

#include "FfmpegSource.h"
#include "Mpg123Source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace mpegdll {
namespace {

// Formats that never hold MPEG audio of their own go to FFmpeg at once: by the extension, or
// by the signature they begin with, which libmpg123 would search for frames in vain (and could
// mistake sample data for one).
bool namedAsOtherFormat(const std::filesystem::path& path) {
    constexpr std::array<std::string_view, 6> extensions{".flac", ".m4a",  ".ogg",
                                                         ".oga",  ".opus", ".wav"};
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// FLAC, Ogg, RIFF WAVE, AIFF and MP4. Some taggers put an ID3v2 tag before any of them.
bool signedAsOtherFormat(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(id3v2Size(in));
    std::array<char, 12> head{};
    if (!in.read(head.data(), head.size())) {
        return false;
    }
    const std::string_view start(head.data(), head.size());
    return start.starts_with("fLaC") || start.starts_with("OggS") ||
           (start.starts_with("RIFF") && start.substr(8) == "WAVE") ||
           (start.starts_with("FORM") &&
            (start.substr(8) == "AIFF" || start.substr(8) == "AIFC")) ||
           start.substr(4, 4) == "ftyp";
}

} // namespace

std::int64_t id3v2Size(std::istream& in) {
    std::array<unsigned char, 10> head{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) || head[0] != 'I' ||
        head[1] != 'D' || head[2] != '3') {
        in.clear();
        return 0;
    }
    std::int64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        size = (size << 7) | (head[i] & 0x7f);
    }
    const bool footer = (head[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

std::unique_ptr<AudioSource> openSource(mpg123_handle_struct* mpeg,
                                        const std::filesystem::path& path) {
    if (namedAsOtherFormat(path) || signedAsOtherFormat(path)) {
        return FfmpegSource::open(path, false);
    }
    if (auto source = Mpg123Source::open(mpeg, path)) {
        return source;
    }
    // Whatever else FFmpeg decodes plays too; an MPEG file that libmpg123 refused stays
    // unreadable, as it always was.
    return FfmpegSource::open(path, true);
}

} // namespace mpegdll
