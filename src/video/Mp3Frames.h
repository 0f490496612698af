#pragma once

#include "core/mpgtools/AudioFileReader.h"
#include "core/mpgtools/TMPEGFileInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// The audio frames of an MP3 file, found the way the program's own analysis finds them, so
// that a video carries exactly the frames the program counts.
namespace video {

// The kind of frame a stream holds: a track of a video holds frames of one kind only.
struct Mp3Format {
    int version = 0; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    int layer = 0;
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;

    bool operator==(const Mp3Format& other) const {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate &&
               channels == other.channels;
    }
    bool operator!=(const Mp3Format& other) const { return !(*this == other); }
};

// Samples in a frame as a decoder plays them: 384 for Layer I, 1152 for Layer II and for
// Layer III of MPEG-1, 576 for Layer III of MPEG-2 and 2.5.
int DecodedSamplesPerFrame(int version, int layer);

// One audio frame; its bytes stay valid until the reader moves on.
struct Mp3Frame {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int64_t offset = 0; // in the file
};

// What reading a whole file found.
struct Mp3Summary {
    Mp3Format format;
    std::int64_t frames = 0;

    std::int64_t Samples() const { return frames * format.samplesPerFrame; }
};

// Reads the audio frames of an MP3 file one after another through a window of a fixed size,
// whatever the file's length. The first frame is the one the analysis accepts (after an ID3v2
// tag, past junk); from there the frames follow each other, and where they stop (junk, a tag
// between two joined files, a damaged stretch) the reading goes on at the next frame the
// analysis would accept. Frames of another kind than the first one's are passed over, and so
// are Xing, Info and VBRI frames, which hold no audio. The audio ends before an ID3v1 tag.
class Mp3FrameReader {
public:
    // The window, read a block at a time from the frame that needs it: it holds any frame.
    static constexpr std::size_t kWindowBytes = 256 * 1024;

    // False, with the reason in error (naming the file), when the file cannot be read or holds
    // no MPEG audio frame.
    bool Open(const std::string& path, std::string& error);
    // The next audio frame. False at the end of the audio, or on a read error, which then
    // leaves its reason in error (empty at the end).
    bool Next(Mp3Frame& frame, std::string& error);
    // Once every frame was read: false, with the reason in error, when the frames play more
    // than a frame shorter than the title's playing time as the analysis measures it (of the
    // bytes that are audio: junk, tags and frames without audio do not play).
    bool CheckComplete(std::string& error) const;

    const Mp3Format& Format() const { return format_; }
    std::int64_t FramesRead() const { return frames_; }
    // The bytes the reader holds, never more than kWindowBytes.
    std::size_t HeldBytes() const { return window_.capacity(); }

private:
    bool Fill(std::int64_t at, std::size_t count, std::string& error);
    // Where the audio goes on after a break at at_: the next frame the analysis accepts, or
    // end_ when none follows.
    std::int64_t Resynchronise(std::string& error);

    std::string path_;
    mpgtools::AudioFileReader file_;
    TMPEGFileInfo analysis_; // the facts the analysis found
    std::int64_t first_ = 0; // where the analysis found the first frame
    std::int64_t end_ = 0;   // where the audio ends
    std::int64_t at_ = 0;    // the next frame's place
    Mp3Format format_;

    mpgtools::ReadBytes window_;
    std::int64_t windowStart_ = 0;

    std::int64_t frames_ = 0;
    std::int64_t frameBytes_ = 0;   // the bytes of the frames read
    std::int64_t skippedBytes_ = 0; // junk, tags and frames without audio
    double lostSeconds_ = 0;        // frames of another kind
    bool constantBitRate_ = true;   // every frame read has the analysis' bit rate
};

} // namespace video
