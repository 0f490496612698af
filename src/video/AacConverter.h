#pragma once

#include "video/FfmpegHandles.h"
#include "video/Mp3Frames.h"

#include <functional>
#include <string>

namespace video {

// Converts the audio of MP3 files, one after another, into one AAC stream of a fixed sample
// rate and channel count: decoded, resampled where a file differs, and encoded in the AAC
// encoder's frames of 1024 samples. Packets carry time stamps in 1 / sample rate.
class AacConverter {
public:
    using Sink = std::function<bool(AVPacket* packet, std::string& reason)>;

    bool Open(int sampleRate, int channels, std::string& reason);
    bool CopyParameters(AVCodecParameters* parameters, std::string& reason) const;
    // Decodes the stream's frames and hands every finished packet to sink. cancelled is asked
    // now and then; true stops with false and an empty reason.
    bool AddPart(const Mp3Stream& stream, const Sink& sink, const std::function<bool()>& cancelled,
                 std::string& reason);
    // Encodes what is left and drains the encoder.
    bool Finish(const Sink& sink, std::string& reason);

private:
    bool Push(const AVFrame& decoded, SwrContext* resampler, std::string& reason);
    bool Append(std::uint8_t** planes, int samples, std::string& reason);
    bool EncodeFull(const Sink& sink, bool all, std::string& reason);
    bool Drain(const Sink& sink, std::string& reason);

    CodecContextPtr encoder_;
    FifoPtr fifo_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t samplesOut_ = 0;
};

} // namespace video
