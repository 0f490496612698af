#include "video/PageEncoder.h"

#include "video/PageVideo.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace video {
namespace {

// A constant quantiser: the rate factor would spend bits by the picture's duration, which
// means nothing for a still page. At this one a page decodes to about 50 dB PSNR, and even a
// photo of noise over the whole page stays above 40 dB.
constexpr const char* kQp = "20";

} // namespace

bool PageEncoder::Open(std::string& reason) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        reason = "libx264";
        return false;
    }
    context_.reset(avcodec_alloc_context3(codec));
    if (!context_) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    AVCodecContext& c = *context_;
    c.width = kWidth;
    c.height = kHeight;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    // The container's time stamps say when each picture shows. The stream's own timing
    // (which readers take as the frame rate, the grid they round times to) is a common one;
    // at a picture's rate a page change between two pictures would fall on a taken place.
    c.time_base = AVRational{1, 25};
    c.framerate = AVRational{25, 1};
    // 704 x 576 shown at 4:3, as a PAL picture of that size is.
    c.sample_aspect_ratio = AVRational{12, 11};
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_BT470BG;
    c.color_primaries = AVCOL_PRI_BT470BG;
    c.color_trc = AVCOL_TRC_SMPTE170M;
    // Each page starts with a key picture of its own; the encoder makes none by itself.
    c.gop_size = 1000;
    c.keyint_min = 1000;
    c.max_b_frames = 0;
    // The output runs several titles at once, one per worker.
    c.thread_count = 1;
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fastest preset costs a few milliseconds a picture; the slower ones save a few
    // kilobytes a picture at three times the time.
    av_opt_set(c.priv_data, "preset", "ultrafast", 0);
    // No look-ahead: each picture comes out as soon as it went in.
    av_opt_set(c.priv_data, "tune", "stillimage,zerolatency", 0);
    av_opt_set(c.priv_data, "qp", kQp, 0);
    // A picture asked to be a key picture is an IDR picture.
    av_opt_set(c.priv_data, "forced-idr", "1", 0);
    av_opt_set(c.priv_data, "x264-params", "scenecut=0", 0);
    if (const int code = avcodec_open2(&c, codec, nullptr); code < 0) {
        reason = AvErrorText(code);
        context_.reset();
        return false;
    }
    return true;
}

bool PageEncoder::EncodeOne(const std::string& page, bool key, PacketPtr& packet,
                            std::string& reason) {
    FramePtr frame(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    // The page already is the encoder's picture format: planes point into it, unchanged.
    auto* bytes = reinterpret_cast<std::uint8_t*>(const_cast<char*>(page.data()));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    frame->data[0] = bytes;
    frame->data[1] = bytes + kWidth * kHeight;
    frame->data[2] = bytes + kWidth * kHeight * 5 / 4;
    frame->linesize[0] = kWidth;
    frame->linesize[1] = kWidth / 2;
    frame->linesize[2] = kWidth / 2;
    frame->pts = next_++;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    int code = avcodec_send_frame(context_.get(), frame.get());
    if (code >= 0) {
        code = avcodec_receive_packet(context_.get(), packet.get());
    }
    if (code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

bool PageEncoder::Encode(const std::string& page, PacketPtr& key, PacketPtr& repeat,
                         std::string& reason) {
    return EncodeOne(page, true, key, reason) && EncodeOne(page, false, repeat, reason);
}

bool PageEncoder::CopyParameters(AVCodecParameters* parameters, std::string& reason) const {
    if (const int code = avcodec_parameters_from_context(parameters, context_.get()); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

} // namespace video
