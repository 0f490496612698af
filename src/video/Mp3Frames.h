#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The audio frames of an MP3 file, found the way the program's own analysis finds the first
// one, so that a video carries exactly the frames the program counts.
namespace video {

struct Mp3Frame {
    std::size_t offset = 0; // in Mp3Stream::bytes
    std::size_t size = 0;
};

struct Mp3Stream {
    std::string bytes; // the whole file
    std::vector<Mp3Frame> frames;
    int version = 0; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    int layer = 0;
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;

    std::int64_t Samples() const {
        return static_cast<std::int64_t>(frames.size()) * samplesPerFrame;
    }
};

// Reads the file at path and lists its audio frames. False, with the reason in error, when the
// file cannot be read or holds no MPEG audio frame.
bool ReadMp3Frames(const std::string& path, Mp3Stream& stream, std::string& error);

} // namespace video
