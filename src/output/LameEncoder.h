#pragma once

#include "core/output/Mp3Quality.h"

#include <cstdint>
#include <string>
#include <vector>

struct lame_global_struct;

namespace output {

// LAME in-process: planar float samples in, MPEG-1/2 Layer III frames out, at the sample rate
// and channel count it was opened with (no resampling of its own). The stream starts with
// room for the LAME tag (a Xing frame with the stream's length, delay and padding), which
// LameTag() gives once the stream is finished, to be written over that room.
class LameEncoder {
public:
    LameEncoder() = default;
    ~LameEncoder();
    LameEncoder(const LameEncoder&) = delete;
    LameEncoder& operator=(const LameEncoder&) = delete;

    // False when LAME does not take the sample rate, channel count (1 or 2) or quality.
    bool Open(int sampleRate, int channels, Mp3Quality quality);
    // Encodes samples of each channel (the range -1 ... 1) and appends the frames made to
    // out; false when LAME fails.
    bool Encode(const float* const* planes, int samples, std::vector<std::uint8_t>& out);
    // Encodes what LAME still holds and appends the last frames.
    bool Finish(std::vector<std::uint8_t>& out);
    // The LAME tag frame of the finished stream; empty when LAME made none.
    std::vector<std::uint8_t> LameTag() const;

private:
    lame_global_struct* lame_ = nullptr;
    int channels_ = 0;
};

} // namespace output
