#pragma once

#include "core/io/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Video files of the output: the page of a title, standing still, with the title's audio, as
// H.264 and AAC (or the MP3 frames as they are) in MP4, for the televisions, media players and
// servers of today: square pixels, 25 pictures a second, the index at the start of the file.
namespace video {

// The page in the player's picture format: planar YCbCr 4:2:0, BT.601 limited range,
// 704 x 576, Y then Cb then Cr, 608,256 bytes, as a ".bin" holds it.
inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
inline constexpr std::size_t kPageBytes = kWidth * kHeight * 3 / 2;

// The picture of a video. HD pictures have square pixels: the 4:3 page is drawn at the
// picture's height in the middle, with the page's own edge colour at the sides. The
// standard-definition picture is the ".bin" page itself, shown at 4:3 with 12:11 pixels.
enum class Size {
    Hd1080, // 1920 x 1080, the page 1440 x 1080; BT.709
    Hd720,  // 1280 x 720, the page 960 x 720; BT.709
    Sd576,  // 704 x 576 at 12:11; BT.601
};

struct Frame {
    int width = 0;
    int height = 0;
    int pageLeft = 0; // where the page starts across the picture
    int pageWidth = 0;
    std::size_t Bytes() const { return static_cast<std::size_t>(width) * height * 3 / 2; }
};
Frame FrameOf(Size size);

// The page as the picture of an HD video: `pixels` is a picture of the frame's size in 32-bit
// RGB (0xffRRGGBB, as Qt's RGB32), made planar YCbCr 4:2:0, BT.709, limited range.
std::string PictureFromRgb32(const std::uint8_t* pixels, std::size_t bytesPerLine, Size size);

// One stretch of a video: a page shown for the whole playing time of an MP3 file.
struct VideoPart {
    std::string picture; // FrameOf(size).Bytes() bytes: the ".bin" page for Sd576
    std::string mp3Path; // the title's MP3 file, read but never changed
    std::string title;   // the chapter's name in an album's file
};

enum class AudioMode {
    Aac,     // AAC-LC, stereo, at 44.1 or 48 kHz, which every television plays
    CopyMp3, // the MP3 file's own audio frames, unchanged
};

struct VideoOptions {
    Size size = Size::Hd1080;
    AudioMode audio = AudioMode::Aac;
    int aacBitRate = 192000; // bits per second, both channels
    // The file's tags, by which media servers and players list it; empty ones are left out.
    std::string title;
    std::string artist;
    std::string album;
    // Room kept for the index at the start of the file: 0 for what the plan needs; -1 for
    // none, the index then moved to the front by a second pass over the file (as when the
    // room was too small).
    std::int64_t indexBytes = 0;
    // Asked between steps; true ends the write, which then leaves no file.
    std::function<bool()> cancelled;
    // Later: the file is not flushed to its device before the rename, for a writer that syncs
    // the whole output at once afterwards (io::SyncFileSystem), as with io::AtomicFile.
    io::AtomicFile::Flush flush = io::AtomicFile::Flush::EachFile;
};

// Writes the parts one after another as one MP4 file: one part is a title's video, several
// are an album's, with a chapter for each part named by its title, starting where its audio
// starts. The file is written under a temporary name beside `target` and renamed over it when
// complete; on a failure or a cancel nothing is left behind. False on failure, with the
// reason in `error` (in the language of the program's texts, naming the file at fault).
bool WriteVideo(const std::string& target, const std::vector<VideoPart>& parts,
                const VideoOptions& options, std::string& error);

} // namespace video
