/*
 * Counts audio files by kind, judged by the extension of their names, and words the counts for
 * messages. The folder search walks a tree into a map from kind to number; that map becomes a list
 * sorted by count, which the two text functions join in their own styles. A single name can also
 * be asked for its kind: that path first rules out names with a title format, a check the folder
 * search does not make.
 */
#include "core/album/OtherAudio.h"

#include "core/album/CollectionFiles.h"
#include "core/i18n/Texts.h"
#include "core/text/Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace album {
namespace {

// The kind of an audio file by its extension (lower case, without the dot); empty for MP3
// and for anything that is no audio.
std::string KindOf(const std::string& extension) {
    static const std::map<std::string, std::string> kKinds = {
        {"flac", "FLAC"},    {"ogg", "Ogg"},   {"oga", "Ogg"}, {"opus", "Opus"},
        {"m4a", "M4A"},      {"aac", "AAC"},   {"wav", "WAV"}, {"wma", "WMA"},
        {"aif", "AIFF"},     {"aiff", "AIFF"}, {"ape", "APE"}, {"wv", "WavPack"},
        {"mpc", "Musepack"}, {"alac", "ALAC"}};
    const auto kind = kKinds.find(extension);
    return kind != kKinds.end() ? kind->second : std::string();
}

std::string LowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot at the very start marks a hidden name, not an extension: ".flac" gives nothing, while
    // "a.b.FLAC" gives "flac".
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return extension;
}

} // namespace

OtherAudio FindOtherAudio(const std::string& folder, int entryLimit) {
    std::map<std::string, int> counts;
    OtherAudio found;
    int seen = 0;
    std::vector<fs::path> pending = {text::PathFromUtf8(folder)};
    while (!pending.empty() && found.complete) {
        const fs::path current = pending.back();
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator entries(current, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            // Counted before the filters below, so hidden entries and links use up the limit too.
            // With a limit of 400 the 401st entry ends the search; the break leaves this folder,
            // and the cleared flag stops the outer loop.
            if (++seen > entryLimit) {
                found.complete = false;
                break;
            }
            const fs::directory_entry& entry = *entries;
            const std::string name = text::Utf8FromPath(entry.path().filename());
            std::error_code kind;
            if (name.empty() || name.front() == '.' || entry.is_symlink(kind)) {
                continue;
            }
            if (entry.is_directory(kind)) {
                pending.push_back(entry.path());
            } else if (const std::string audio = KindOf(LowerExtension(name));
                       !audio.empty() && entry.is_regular_file(kind)) {
                ++counts[audio];
            }
        }
    }
    // OtherAudioOf returns a fresh result whose complete is true, so the flag has to be carried
    // across the assignment.
    const bool complete = found.complete;
    found = OtherAudioOf(counts);
    found.complete = complete;
    return found;
}

OtherAudio OtherAudioOf(const std::map<std::string, int>& counts) {
    OtherAudio found;
    found.kinds.assign(counts.begin(), counts.end());
    // The map hands over its kinds in name order, and a stable sort keeps that order among equal
    // counts: APE 1, FLAC 3, WMA 1 becomes FLAC 3, APE 1, WMA 1.
    std::stable_sort(found.kinds.begin(), found.kinds.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return found;
}

std::string AudioKindOf(std::string_view name) {
    if (files::TitleFormatOf(name).has_value()) {
        return {};
    }
    return KindOf(LowerExtension(name));
}

std::string OtherAudioNotice(const OtherAudio& found) {
    std::string list;
    for (const auto& [kind, count] : found.kinds) {
        list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    return list.empty() ? std::string() : i18n::Text("E2717", {list});
}

std::string OtherAudioList(const OtherAudio& found) {
    std::string list;
    for (const auto& [kind, count] : found.kinds) {
        list += (list.empty() ? "" : ", ") + kind + ": " + std::to_string(count);
    }
    // A search cut short before it found any audio still gives an empty text.
    if (!list.empty() && !found.complete) {
        list += ", ...";
    }
    return list;
}

} // namespace album
