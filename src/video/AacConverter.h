#pragma once

#include "video/FfmpegHandles.h"
#include "video/Mp3Frames.h"

#include <functional>
#include <string>
#include <vector>

namespace video {

// Converts MPEG audio frames of any layer, file after file, into one AAC stream of a fixed
// sample rate and channel count: decoded by the decoder of each file's layer, converted to
// the encoder's sample format and resampled where a file differs, and encoded in the AAC
// encoder's frames of 1024 samples. Packets carry time stamps in 1 / sample rate.
class AacConverter {
public:
    using Sink = std::function<bool(AVPacket* packet, std::string& reason)>;

    // AAC-LC at the bit rate (both channels together, at most what the encoder's frames
    // hold). False, with the reason (the encoder's own words), when the encoder does not open.
    bool Open(int sampleRate, int channels, int bitRate, std::string& reason);
    bool CopyParameters(AVCodecParameters* parameters, std::string& reason) const;
    // Starts a file of the given kind of frame; false with the reason when its decoder is
    // missing or does not open.
    bool BeginPart(const Mp3Format& format, std::string& reason);
    // Decodes a frame and hands every finished packet to sink. A damaged frame is played as
    // the decoder can (or not at all); it never ends the part.
    bool AddFrame(const Mp3Frame& frame, const Sink& sink, std::string& reason);
    // Decodes what the file's decoder still holds.
    bool EndPart(const Sink& sink, std::string& reason);
    // Encodes what is left and drains the encoder.
    bool Finish(const Sink& sink, std::string& reason);

private:
    bool Receive(std::string& reason);
    bool Push(const AVFrame* decoded, std::string& reason);
    bool FlushResampler(std::string& reason);
    bool Append(std::uint8_t** planes, int samples, std::string& reason);
    bool EncodeFull(const Sink& sink, bool all, std::string& reason);
    bool Drain(const Sink& sink, std::string& reason);

    CodecContextPtr encoder_;
    FifoPtr fifo_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t samplesOut_ = 0;

    CodecContextPtr decoder_;
    FramePtr decoded_;
    PacketPtr packet_;
    // Converts decoded audio of another sample format, rate or channel count than the
    // encoder's; made for the first such frame and kept while frames stay alike.
    SwrPtr resampler_;
    int resamplerFormat_ = -1;
    int resamplerRate_ = 0;
    int resamplerChannels_ = 0;
    std::vector<std::vector<float>> resampled_;
};

} // namespace video
