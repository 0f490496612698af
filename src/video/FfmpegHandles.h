#pragma once

// Owning handles of FFmpeg's objects and the few FFmpeg calls whose macros would otherwise
// stand in C++ code, for the video writer's files.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace video {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

// The codec of MPEG audio frames of a layer (1 to 3).
AVCodecID CodecOfLayer(int layer);

// FFmpeg's text for an error code (English; it completes a message of the program's own).
std::string AvErrorText(int code);

// AVERROR(EAGAIN), AVERROR_EOF and AVERROR_INVALIDDATA: macros with C casts.
bool IsAgain(int code);
bool IsEndOfFile(int code);
bool IsInvalidData(int code);
int AvEndOfFileCode();
int AvErrorOf(int posixError);

} // namespace video
