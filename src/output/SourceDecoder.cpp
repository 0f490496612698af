#include "output/SourceDecoder.h"

#include "output/OutputPlan.h"
#include "video/FfmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace output {
namespace {

using video::AvErrorOf;
using video::AvErrorText;
using video::IsAgain;
using video::IsEndOfFile;

constexpr int kCdFamily = 11025;
// Time stamps may step by a rounding error; a jump larger than this is audio that is missing.
constexpr double kGapSeconds = 0.01;
// How much shorter than the length the file gives its audio may be (the decoders' frames and
// the encoders' padding account for less).
constexpr double kShortfallSeconds = 0.1;

struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

// FFmpeg's log goes to the console, where the user has nothing to do with it: errors come
// back through the calls' results instead.
void SilenceFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

double ToSeconds(long long value, AVRational base) {
    return static_cast<double>(value) * av_q2d(base);
}

} // namespace

AudioShape Mp3ShapeOf(AudioShape source) {
    AudioShape shape;
    if (source.sampleRate == 44100 || source.sampleRate == 48000) {
        shape.sampleRate = source.sampleRate;
    } else {
        shape.sampleRate = source.sampleRate % kCdFamily == 0 ? 44100 : 48000;
    }
    shape.channels = source.channels == 1 ? 1 : 2;
    return shape;
}

struct SourceDecoder::Handles {
    std::unique_ptr<AVFormatContext, FormatClose> format;
    AVStream* stream = nullptr;
    video::CodecContextPtr decoder;
    video::PacketPtr packet;
    video::FramePtr frame;
    // Converts decoded audio of another sample format, rate or channel layout than the MP3's;
    // made for the first such frame and again when the decoder's output changes.
    video::SwrPtr resampler;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};
    std::vector<std::uint8_t*> output;

    ~Handles() { av_channel_layout_uninit(&resamplerLayout); }
};

SourceDecoder::SourceDecoder(i18n::Translator texts)
    : texts_(std::move(texts))
    , av_(std::make_unique<Handles>()) {}

SourceDecoder::~SourceDecoder() = default;

core::Result<SourceDecoder::Block> SourceDecoder::Fail(std::string message) {
    ended_ = true;
    return core::Result<Block>::Failure(std::move(message));
}

core::Result<SourceDecoder::Block> SourceDecoder::Fail(const std::string& key,
                                                       const std::vector<std::string>& names) {
    return Fail(MessageText(texts_, key, names));
}

core::Result<AudioShape> SourceDecoder::Open(const std::string& path) {
    using Opened = core::Result<AudioShape>;
    SilenceFfmpegLog();
    path_ = path;
    AVFormatContext* format = nullptr;
    int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    av_->format.reset(format);
    if (code >= 0) {
        code = avformat_find_stream_info(format, nullptr);
    }
    if (code < 0) {
        return Opened::Failure(MessageText(texts_, "E2731", {path, AvErrorText(code)}));
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0) {
        // An audio stream that is not taken has no decoder, or no rate and channels to
        // decode with: the reader took the file for audio but found nothing of it.
        const AVStream* audio = nullptr;
        for (unsigned i = 0; i < format->nb_streams && audio == nullptr; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                audio = format->streams[i];
            }
        }
        if (audio == nullptr) {
            return Opened::Failure(MessageText(texts_, "E2732", {path}));
        }
        if (index == AVERROR_DECODER_NOT_FOUND) {
            return Opened::Failure(
                MessageText(texts_, "E2733", {path, avcodec_get_name(audio->codecpar->codec_id)}));
        }
        return Opened::Failure(
            MessageText(texts_, "E2731", {path, AvErrorText(AVERROR_INVALIDDATA)}));
    }
    av_->stream = format->streams[index];
    const AVCodecParameters& parameters = *av_->stream->codecpar;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i] != av_->stream) {
            format->streams[i]->discard = AVDISCARD_ALL; // covers and other streams are not read
        }
    }
    source_ = {parameters.sample_rate, parameters.ch_layout.nb_channels};
    av_->decoder.reset(avcodec_alloc_context3(codec));
    av_->packet.reset(av_packet_alloc());
    av_->frame.reset(av_frame_alloc());
    if (!av_->decoder || !av_->packet || !av_->frame) {
        return Opened::Failure(
            MessageText(texts_, "E2731", {path, AvErrorText(AvErrorOf(ENOMEM))}));
    }
    code = avcodec_parameters_to_context(av_->decoder.get(), &parameters);
    if (code >= 0) {
        // The decoder trims the encoders' priming and padding by the packets' time stamps.
        av_->decoder->pkt_timebase = av_->stream->time_base;
        av_->decoder->thread_count = 1; // the output converts a title on each core
        code = avcodec_open2(av_->decoder.get(), codec, nullptr);
    }
    if (code < 0) {
        return Opened::Failure(MessageText(
            texts_, "E2733", {path, std::string(codec->name) + ": " + AvErrorText(code)}));
    }
    // A length the reader estimated from the bit rate is no measure of what the file holds.
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        if (av_->stream->duration != AV_NOPTS_VALUE && av_->stream->duration > 0) {
            statedSeconds_ = ToSeconds(av_->stream->duration, av_->stream->time_base);
        } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            statedSeconds_ = ToSeconds(format->duration, AVRational{1, AV_TIME_BASE});
        }
    }
    shape_ = Mp3ShapeOf(source_);
    planes_.assign(static_cast<std::size_t>(shape_.channels), {});
    pointers_.assign(planes_.size(), nullptr);
    return shape_;
}

double SourceDecoder::PacketSeconds() const {
    const AVPacket& packet = *av_->packet;
    if (packet.pts != AV_NOPTS_VALUE) {
        return std::max(0.0, ToSeconds(packet.pts, av_->stream->time_base));
    }
    return decodedSeconds_;
}

core::Result<SourceDecoder::Block> SourceDecoder::Next() {
    if (ended_) {
        return Block{0, true};
    }
    samples_ = 0;
    AVPacket* packet = av_->packet.get();
    const int read = av_read_frame(av_->format.get(), packet);
    if (IsEndOfFile(read)) {
        return Finish();
    }
    if (read < 0) {
        return Fail("E2739", {path_, SecondsText(decodedSeconds_), AvErrorText(read)});
    }
    if (packet->stream_index != av_->stream->index) {
        av_packet_unref(packet);
        return Block{0, false};
    }
    const int sent = avcodec_send_packet(av_->decoder.get(), packet);
    if (sent < 0 && !IsAgain(sent) && refusedAt_ < 0) {
        refusedAt_ = PacketSeconds();
        refusal_ = AvErrorText(sent);
    }
    const bool received = ReceiveFrames();
    av_packet_unref(packet);
    if (!received) {
        return Fail(failure_);
    }
    for (std::size_t c = 0; c < planes_.size(); ++c) {
        pointers_[c] = planes_[c].data();
    }
    return Block{samples_, false};
}

core::Result<SourceDecoder::Block> SourceDecoder::Finish() {
    avcodec_send_packet(av_->decoder.get(), nullptr);
    if (!ReceiveFrames() || !Convert(nullptr)) {
        return Fail(failure_);
    }
    ended_ = true;
    // A refused packet with no audio after it is junk after the audio, unless nothing came
    // before it either.
    if (refusedAt_ >= 0 && decodedSeconds_ == 0) {
        return Fail("E2734", {path_, SecondsText(refusedAt_), refusal_});
    }
    if (decodedSeconds_ == 0 && statedSeconds_ < 0) {
        return Fail("E2732", {path_});
    }
    if (statedSeconds_ >= 0 && decodedSeconds_ < statedSeconds_ - kShortfallSeconds) {
        return Fail("E2736", {path_, SecondsText(decodedSeconds_), SecondsText(statedSeconds_)});
    }
    for (std::size_t c = 0; c < planes_.size(); ++c) {
        pointers_[c] = planes_[c].data();
    }
    return Block{samples_, true};
}

bool SourceDecoder::ReceiveFrames() {
    AVFrame* frame = av_->frame.get();
    for (;;) {
        const int code = avcodec_receive_frame(av_->decoder.get(), frame);
        if (IsAgain(code) || IsEndOfFile(code)) {
            return true;
        }
        if (code < 0) {
            if (refusedAt_ < 0) {
                refusedAt_ = PacketSeconds();
                refusal_ = AvErrorText(code);
            }
            return true; // the decoder goes on with the next packet
        }
        if (frame->nb_samples <= 0) {
            av_frame_unref(frame);
            continue;
        }
        if (refusedAt_ >= 0) {
            failure_ = MessageText(texts_, "E2734", {path_, SecondsText(refusedAt_), refusal_});
            av_frame_unref(frame);
            return false;
        }
        const AVRational base = av_->stream->time_base;
        if (frame->pts != AV_NOPTS_VALUE) {
            if (expectedKnown_ && ToSeconds(frame->pts - expectedPts_, base) > kGapSeconds) {
                failure_ =
                    MessageText(texts_, "E2735",
                                {path_, SecondsText(ToSeconds(frame->pts - expectedPts_, base)),
                                 SecondsText(decodedSeconds_)});
                av_frame_unref(frame);
                return false;
            }
            expectedPts_ = frame->pts;
            expectedKnown_ = true;
        }
        if (expectedKnown_) {
            expectedPts_ +=
                av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, base);
        }
        decodedSeconds_ += static_cast<double>(frame->nb_samples) / frame->sample_rate;
        const bool converted = Convert(frame);
        av_frame_unref(frame);
        if (!converted) {
            return false;
        }
    }
}

void SourceDecoder::Append(const float* const* planes, int samples) {
    for (std::size_t c = 0; c < planes_.size(); ++c) {
        std::vector<float>& plane = planes_[c];
        plane.resize(static_cast<std::size_t>(samples_ + samples));
        std::memcpy(plane.data() + samples_, planes[c],
                    static_cast<std::size_t>(samples) * sizeof(float));
    }
    samples_ += samples;
}

// The frame in the MP3's shape: as it is when it has that shape, else through the resampler.
// Null drains the resampler, which holds back a few samples.
bool SourceDecoder::Convert(const AVFrame* frame) {
    Handles& av = *av_;
    if (frame == nullptr && !av.resampler) {
        return true;
    }
    if (frame != nullptr && frame->format == AV_SAMPLE_FMT_FLTP &&
        frame->sample_rate == shape_.sampleRate &&
        frame->ch_layout.nb_channels == shape_.channels) {
        if (av.resampler && !Convert(nullptr)) {
            return false;
        }
        Append(reinterpret_cast<const float* const*>(frame->extended_data), frame->nb_samples);
        return true;
    }
    if (frame != nullptr && !UseResamplerFor(*frame)) {
        return false;
    }
    const int in = frame != nullptr ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(av.resampler.get(), in);
    if (room < 0) {
        failure_ = MessageText(texts_, "E2731", {path_, AvErrorText(room)});
        return false;
    }
    av.output.resize(planes_.size());
    for (std::size_t c = 0; c < planes_.size(); ++c) {
        planes_[c].resize(static_cast<std::size_t>(samples_ + room));
        av.output[c] = reinterpret_cast<std::uint8_t*>(planes_[c].data() + samples_);
    }
    const auto** input =
        frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr;
    const int made = swr_convert(av.resampler.get(), av.output.data(), room, input, in);
    if (made < 0) {
        failure_ = MessageText(texts_, "E2731", {path_, AvErrorText(made)});
        return false;
    }
    samples_ += made;
    for (std::vector<float>& plane : planes_) {
        plane.resize(static_cast<std::size_t>(samples_));
    }
    if (frame == nullptr) {
        av.resampler.reset();
    }
    return true;
}

// A resampler from the frame's sample format, rate and channel layout to the MP3's: the one
// in use while frames stay alike, else a new one, once the old one is drained.
bool SourceDecoder::UseResamplerFor(const AVFrame& frame) {
    Handles& av = *av_;
    AVChannelLayout in{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in, frame.ch_layout.nb_channels);
    } else if (const int code = av_channel_layout_copy(&in, &frame.ch_layout); code < 0) {
        failure_ = MessageText(texts_, "E2731", {path_, AvErrorText(code)});
        return false;
    }
    if (av.resampler && frame.format == av.resamplerFormat &&
        frame.sample_rate == av.resamplerRate &&
        av_channel_layout_compare(&in, &av.resamplerLayout) == 0) {
        av_channel_layout_uninit(&in);
        return true;
    }
    if (av.resampler && !Convert(nullptr)) {
        av_channel_layout_uninit(&in);
        return false;
    }
    AVChannelLayout out{};
    av_channel_layout_default(&out, shape_.channels);
    SwrContext* made = nullptr;
    int code = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_FLTP, shape_.sampleRate, &in,
                                   static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                   nullptr);
    av.resampler.reset(made);
    if (code >= 0 && in.nb_channels > shape_.channels) {
        // The mix of many channels into two is scaled so that it never clips.
        code = av_opt_set_double(made, "rematrix_maxval", 1.0, 0);
    }
    if (code >= 0) {
        code = swr_init(made);
    }
    if (code < 0) {
        av.resampler.reset();
        av_channel_layout_uninit(&in);
        failure_ = MessageText(texts_, "E2731", {path_, AvErrorText(code)});
        return false;
    }
    av.resamplerFormat = frame.format;
    av.resamplerRate = frame.sample_rate;
    av_channel_layout_uninit(&av.resamplerLayout);
    av.resamplerLayout = in; // the resampler's own now
    return true;
}

} // namespace output
