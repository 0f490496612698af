#pragma once

#include "core/io/AtomicFile.h"

#include <functional>
#include <string>
#include <vector>

// Video files of the output: the page of a title, standing still, with the title's MP3 audio,
// as H.264 and MP3 (or AAC) in MP4, for the televisions, media players and servers of today.
namespace video {

// The page in the player's picture format: planar YCbCr 4:2:0, BT.601 limited range,
// 704 x 576, Y then Cb then Cr, 608,256 bytes, as a ".bin" holds it.
inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
inline constexpr std::size_t kPageBytes = kWidth * kHeight * 3 / 2;

// One stretch of a video: a page shown for the whole playing time of an MP3 file.
struct VideoPart {
    std::string page;    // kPageBytes bytes
    std::string mp3Path; // the title's MP3 file, read but never changed
    std::string title;   // the chapter's name in an album's file
};

enum class AudioMode {
    CopyMp3, // the MP3 file's own audio frames, unchanged
    Aac,     // converted, for players that refuse MP3 in MP4
};

struct VideoOptions {
    AudioMode audio = AudioMode::CopyMp3;
    // Asked between steps; true ends the write, which then leaves no file.
    std::function<bool()> cancelled;
    // Later: the file is not flushed to its device before the rename, for a writer that syncs
    // the whole output at once afterwards (io::SyncFileSystem), as with io::AtomicFile.
    io::AtomicFile::Flush flush = io::AtomicFile::Flush::EachFile;
};

// Writes the parts one after another as one MP4 file: one part is a title's video, several
// are an album's, with a chapter for each part named by its title, starting where the parts
// before it end. The file is written under a temporary name beside `target` and renamed over
// it when complete; on a failure or a cancel nothing is left behind. False on failure, with
// the reason in `error` (in the language of the program's texts, naming the file at fault).
bool WriteVideo(const std::string& target, const std::vector<VideoPart>& parts,
                const VideoOptions& options, std::string& error);

} // namespace video
