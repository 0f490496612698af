#include "video/PageEncoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace video {
namespace {

// Constant quantisers: a rate would spend bits by a picture's duration, which means nothing
// for a still page. At the first one a page decodes to about 50 dB PSNR, and even a photo of
// noise over the whole page stays above 40 dB; the coarser ones are for the rare page whose
// key would be larger than the level allows.
constexpr std::array<int, 6> kQps = {20, 26, 32, 38, 44, 51};

// A repeat holds only its header and the skipped blocks; a larger one means the encoder
// coded something of the page in it, which would then not stand after any other key.
constexpr int kMostRepeatBytes = 256;

struct Level {
    int idc;   // 40 for level 4.0
    int minCr; // the level's least compression ratio
};

Level LevelOf(Size size) {
    switch (size) {
    case Size::Hd1080:
        return {40, 4};
    case Size::Hd720:
        return {31, 4};
    case Size::Sd576:
        break;
    }
    return {30, 2};
}

} // namespace

struct PageEncoder::Coder {
    CodecContextPtr context;
    std::int64_t next = 0;
};

PageEncoder::PageEncoder(Size size)
    : size_(size)
    , frame_(FrameOf(size)) {}

PageEncoder::~PageEncoder() = default;

std::size_t PageEncoder::MostPictureBytes() const {
    const std::size_t blocks = static_cast<std::size_t>((frame_.width + 15) / 16) *
                               static_cast<std::size_t>((frame_.height + 15) / 16);
    return 384 * blocks / static_cast<std::size_t>(LevelOf(size_).minCr);
}

bool PageEncoder::OpenCoder(int qp, std::unique_ptr<Coder>& coder, std::string& reason) const {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        reason = "libx264";
        return false;
    }
    coder = std::make_unique<Coder>();
    coder->context.reset(avcodec_alloc_context3(codec));
    if (!coder->context) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    AVCodecContext& c = *coder->context;
    c.width = frame_.width;
    c.height = frame_.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = AVRational{1, 25};
    c.framerate = AVRational{25, 1};
    c.color_range = AVCOL_RANGE_MPEG;
    if (size_ == Size::Sd576) {
        // 704 x 576 shown at 4:3, as a PAL picture of that size is.
        c.sample_aspect_ratio = AVRational{12, 11};
        c.colorspace = AVCOL_SPC_BT470BG;
        c.color_primaries = AVCOL_PRI_BT470BG;
        c.color_trc = AVCOL_TRC_SMPTE170M;
    } else {
        c.sample_aspect_ratio = AVRational{1, 1};
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
    }
    c.level = LevelOf(size_).idc;
    c.gop_size = kGroupPictures;
    c.keyint_min = kGroupPictures;
    c.max_b_frames = 0;
    c.refs = 1;
    // The output runs several titles at once, one per worker.
    c.thread_count = 1;
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fastest preset costs a few milliseconds a picture; the slower ones save a few
    // kilobytes a picture at three times the time. The 8x8 transform makes the stream High
    // profile, which televisions list; CAVLC rather than CABAC codes a key in 60 % of the time
    // for 3 % more bytes.
    av_opt_set(c.priv_data, "preset", "ultrafast", 0);
    av_opt_set(c.priv_data, "profile", "high", 0);
    // No look-ahead: each picture comes out as soon as it went in.
    av_opt_set(c.priv_data, "tune", "stillimage,zerolatency", 0);
    av_opt_set(c.priv_data, "qp", std::to_string(qp).c_str(), 0);
    // A picture asked to be a key picture is an IDR picture.
    av_opt_set(c.priv_data, "forced-idr", "1", 0);
    // Stitchable: the headers do not depend on the quantiser, so the keys of every coder stand
    // in one stream. Constant frame rate: the stream says 25 pictures a second, fixed.
    av_opt_set(c.priv_data, "x264-params", "scenecut=0:cabac=0:8x8dct=1:stitchable=1:force-cfr=1",
               0);
    if (const int code = avcodec_open2(&c, codec, nullptr); code < 0) {
        reason = AvErrorText(code);
        coder.reset();
        return false;
    }
    return true;
}

bool PageEncoder::EncodeOne(Coder& coder, const std::string& picture, bool key, PacketPtr& packet,
                            std::string& reason) const {
    FramePtr frame(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    // The picture already is the encoder's format: planes point into it, unchanged.
    auto* bytes = reinterpret_cast<std::uint8_t*>(const_cast<char*>(picture.data()));
    const int luma = frame_.width * frame_.height;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = frame_.width;
    frame->height = frame_.height;
    frame->data[0] = bytes;
    frame->data[1] = bytes + luma;
    frame->data[2] = bytes + luma * 5 / 4;
    frame->linesize[0] = frame_.width;
    frame->linesize[1] = frame_.width / 2;
    frame->linesize[2] = frame_.width / 2;
    frame->pts = coder.next++;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    int code = avcodec_send_frame(coder.context.get(), frame.get());
    if (code >= 0) {
        code = avcodec_receive_packet(coder.context.get(), packet.get());
    }
    if (code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

namespace {

std::string HeadersOf(const AVCodecContext& context) {
    return {reinterpret_cast<const char*>(context.extradata),
            static_cast<std::size_t>(std::max(0, context.extradata_size))};
}

} // namespace

// The repeats come from a group of a grey picture, which its key holds exactly: every block
// of the pictures after it is skipped.
bool PageEncoder::MakeRepeats(Coder& coder, Repeats& repeats, std::string& reason) const {
    const std::string grey(frame_.Bytes(), '\x80');
    repeats.headers = HeadersOf(*coder.context);
    repeats.packets.clear();
    repeats.packets.resize(kGroupPictures);
    PacketPtr key;
    if (!EncodeOne(coder, grey, true, key, reason)) {
        return false;
    }
    for (int place = 1; place < kGroupPictures; ++place) {
        PacketPtr& repeat = repeats.packets[static_cast<std::size_t>(place)];
        if (!EncodeOne(coder, grey, false, repeat, reason)) {
            return false;
        }
        if (repeat->size > kMostRepeatBytes || (repeat->flags & AV_PKT_FLAG_KEY) != 0) {
            reason = AvErrorText(AvErrorOf(EPROTO));
            return false;
        }
    }
    return true;
}

// The first key of a coder also carries the encoder's own note, which no page's key should:
// it goes to a grey picture, or to the group the repeats are made of.
bool PageEncoder::Open(std::string& reason) {
    static std::mutex made;
    static std::map<Size, std::shared_ptr<const Repeats>> repeats;
    std::unique_ptr<Coder> coder;
    if (!OpenCoder(kQps.front(), coder, reason)) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(made);
        std::shared_ptr<const Repeats>& shared = repeats[size_];
        if (shared == nullptr || shared->headers != HeadersOf(*coder->context)) {
            auto fresh = std::make_shared<Repeats>();
            if (!MakeRepeats(*coder, *fresh, reason)) {
                return false;
            }
            shared = std::move(fresh);
        } else {
            PacketPtr note;
            if (!EncodeOne(*coder, std::string(frame_.Bytes(), '\x80'), true, note, reason)) {
                return false;
            }
        }
        repeats_ = shared;
    }
    coders_.clear();
    coders_.push_back(std::move(coder));
    return true;
}

bool PageEncoder::EncodeKey(const std::string& picture, PacketPtr& key, std::string& reason) {
    for (std::size_t step = 0; step < kQps.size(); ++step) {
        if (step == coders_.size()) {
            std::unique_ptr<Coder> coarser;
            PacketPtr note;
            if (!OpenCoder(kQps[step], coarser, reason) ||
                !EncodeOne(*coarser, std::string(frame_.Bytes(), '\x80'), true, note, reason)) {
                return false;
            }
            const AVCodecContext& first = *coders_.front()->context;
            const AVCodecContext& next = *coarser->context;
            if (first.extradata_size != next.extradata_size ||
                std::memcmp(first.extradata, next.extradata,
                            static_cast<std::size_t>(first.extradata_size)) != 0) {
                reason = AvErrorText(AvErrorOf(EPROTO));
                return false;
            }
            coders_.push_back(std::move(coarser));
        }
        if (!EncodeOne(*coders_[step], picture, true, key, reason)) {
            return false;
        }
        if (static_cast<std::size_t>(key->size) <= MostPictureBytes()) {
            return true;
        }
    }
    return true; // the coarsest quantiser: as small as a picture can be made
}

bool PageEncoder::CopyParameters(AVCodecParameters* parameters, std::string& reason) const {
    const int code = avcodec_parameters_from_context(parameters, coders_.front()->context.get());
    if (code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

PageEncoder* ThreadEncoder(Size size, std::string& reason) {
    thread_local std::map<Size, std::unique_ptr<PageEncoder>> encoders;
    std::unique_ptr<PageEncoder>& encoder = encoders[size];
    if (encoder == nullptr) {
        auto opened = std::make_unique<PageEncoder>(size);
        if (!opened->Open(reason)) {
            return nullptr;
        }
        encoder = std::move(opened);
    }
    return encoder.get();
}

} // namespace video
