#include "FfmpegSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace mpegdll {
namespace {

constexpr int bytesPerSample = 2;

int mpegLayer(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_MP1:
        return 1;
    case AV_CODEC_ID_MP2:
        return 2;
    case AV_CODEC_ID_MP3:
        return 3;
    default:
        return 0;
    }
}

bool lossy(AVCodecID codec) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    return descriptor == nullptr || (descriptor->props & AV_CODEC_PROP_LOSSY) != 0;
}

} // namespace

std::unique_ptr<FfmpegSource> FfmpegSource::open(const std::filesystem::path& path,
                                                 bool refuseMpeg) {
    std::unique_ptr<FfmpegSource> source(new FfmpegSource());
    if (!source->prepare(path, refuseMpeg)) {
        return nullptr;
    }
    return source;
}

FfmpegSource::~FfmpegSource() {
    swr_free(&resampler_);
    av_channel_layout_uninit(&fromLayout_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

bool FfmpegSource::prepare(const std::filesystem::path& path, bool refuseMpeg) {
    // The protocol prefix keeps a colon in a file name from naming a protocol.
    const std::string url = "file:" + path.string();
    if (avformat_open_input(&format_, url.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format_, nullptr) < 0) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || decoder == nullptr) {
        return false;
    }
    const AVStream* stream = format_->streams[stream_];
    const AVCodecParameters* params = stream->codecpar;
    const int layer = mpegLayer(params->codec_id);
    if (refuseMpeg && layer != 0) {
        return false;
    }
    // Covers and any other stream are never read.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_) {
            format_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, params) < 0) {
        return false;
    }
    codec_->pkt_timebase = stream->time_base;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (avcodec_open2(codec_, decoder, nullptr) < 0 || packet_ == nullptr || frame_ == nullptr ||
        codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) {
        return false;
    }
    facts_.rate = codec_->sample_rate;
    // The sinks take what MPEG audio has: more channels are mixed down to two.
    facts_.channels = codec_->ch_layout.nb_channels == 1 ? 1 : 2;
    facts_.layer = layer;
    const std::int64_t bits = params->bit_rate > 0 ? params->bit_rate : format_->bit_rate;
    facts_.bitrate = static_cast<int>(
        std::clamp<std::int64_t>((bits + 500) / 1000, 0, std::numeric_limits<int>::max()));
    frameBytes_ = static_cast<std::size_t>(facts_.channels) * bytesPerSample;
    origin_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // A lossy decoder needs some audio before a seek target to have its state again.
    preroll_ = lossy(params->codec_id)
                   ? std::max<std::int64_t>(params->seek_preroll, facts_.rate / 10)
                   : 0;
    facts_.lengthSamples = lengthOf();
    // The first frame shows that the file decodes at all; its samples wait for the first read.
    return facts_.lengthSamples > 0 && decodeFrame() == Decoded::Frame;
}

// The length the file gives; one that FFmpeg only guessed from the bit rate, or none, is
// counted by reading the whole file.
std::int64_t FfmpegSource::lengthOf() {
    const AVStream* stream = format_->streams[stream_];
    const AVRational sample{1, static_cast<int>(facts_.rate)};
    if (format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            std::int64_t samples = av_rescale_q(stream->duration, stream->time_base, sample);
            // FFmpeg's Ogg reader counts Opus's pre-skip, which its decoder leaves out, into
            // the duration.
            if (stream->codecpar->codec_id == AV_CODEC_ID_OPUS &&
                std::string_view(format_->iformat->name) == "ogg") {
                samples -= stream->codecpar->initial_padding;
            }
            return samples;
        }
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            return av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, sample);
        }
    }
    std::int64_t end = 0;
    while (av_read_frame(format_, packet_) >= 0) {
        const std::int64_t stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (packet_->stream_index == stream_ && stamp != AV_NOPTS_VALUE) {
            end = std::max(end, stamp + packet_->duration - origin_);
        }
        av_packet_unref(packet_);
    }
    return rewind(0) ? av_rescale_q(end, stream->time_base, sample) : 0;
}

std::size_t FfmpegSource::blockBytes() const {
    return 4096 * frameBytes_;
}

bool FfmpegSource::seek(std::int64_t sample) {
    // What is buffered starts there already (as after opening).
    if (sample == next_) {
        return true;
    }
    if (!rewind(std::max<std::int64_t>(sample - preroll_, 0))) {
        return false;
    }
    next_ = sample;
    return true;
}

// Moves the reader to the last point at or before the sample and drops what the decoder holds.
bool FfmpegSource::rewind(std::int64_t sample) {
    const AVStream* stream = format_->streams[stream_];
    const std::int64_t stamp =
        origin_ +
        av_rescale_q(sample, AVRational{1, static_cast<int>(facts_.rate)}, stream->time_base);
    if (avformat_seek_file(format_, stream_, std::numeric_limits<std::int64_t>::min(), stamp, stamp,
                           0) < 0 &&
        av_seek_frame(format_, stream_, stamp, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    avcodec_flush_buffers(codec_);
    pending_.clear();
    pendingAt_ = 0;
    silence_ = 0;
    draining_ = false;
    seeking_ = true;
    return true;
}

AudioSource::Chunk FfmpegSource::read(unsigned char* buffer, std::size_t bytes) {
    const std::size_t room = bytes / frameBytes_ * frameBytes_;
    std::size_t done = 0;
    while (done < room) {
        if (silence_ > 0) {
            const auto samples = std::min<std::int64_t>(
                silence_, static_cast<std::int64_t>((room - done) / frameBytes_));
            const auto silent = static_cast<std::size_t>(samples) * frameBytes_;
            std::memset(buffer + done, 0, silent);
            done += silent;
            silence_ -= samples;
            next_ += samples;
            continue;
        }
        if (pendingAt_ < pending_.size()) {
            const std::size_t taken = std::min(pending_.size() - pendingAt_, room - done);
            std::memcpy(buffer + done, pending_.data() + pendingAt_, taken);
            pendingAt_ += taken;
            done += taken;
            next_ += static_cast<std::int64_t>(taken / frameBytes_);
            continue;
        }
        switch (decodeFrame()) {
        case Decoded::Frame:
            break;
        case Decoded::End:
            return {done, Status::Done};
        case Decoded::Failed:
            return {done, Status::Failed};
        }
    }
    return {done, Status::More};
}

FfmpegSource::Decoded FfmpegSource::decodeFrame() {
    for (;;) {
        const Decoded decoded = receiveFrame();
        if (decoded != Decoded::Frame) {
            return decoded;
        }
        if (!convertFrame()) {
            return Decoded::Failed;
        }
        placeFrame();
        if (silence_ > 0 || pendingAt_ < pending_.size()) {
            seeking_ = false;
            return Decoded::Frame;
        }
    }
}

// A damaged packet is left out, as libmpg123 leaves out a damaged frame: the title plays on.
FfmpegSource::Decoded FfmpegSource::receiveFrame() {
    for (;;) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            return Decoded::Frame;
        }
        if (received == AVERROR_EOF) {
            return Decoded::End;
        }
        if (received == AVERROR_INVALIDDATA) {
            continue;
        }
        if (received != AVERROR(EAGAIN) || draining_) {
            return Decoded::Failed;
        }
        // A read error ends the input as its end does: what was decoded plays.
        if (av_read_frame(format_, packet_) < 0) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        const int sent = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (sent == AVERROR(ENOMEM)) {
            return Decoded::Failed;
        }
    }
}

// Converts frame_ into pending_; false when it cannot be played in the format the sink took.
bool FfmpegSource::convertFrame() {
    if (frame_->sample_rate != facts_.rate || frame_->ch_layout.nb_channels <= 0) {
        return false;
    }
    if (resampler_ == nullptr || frame_->format != fromFormat_ ||
        av_channel_layout_compare(&frame_->ch_layout, &fromLayout_) != 0) {
        AVChannelLayout in{};
        AVChannelLayout out{};
        // A layout without named channels gets the usual one for its count.
        if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&in, frame_->ch_layout.nb_channels);
        } else {
            av_channel_layout_copy(&in, &frame_->ch_layout);
        }
        av_channel_layout_default(&out, facts_.channels);
        swr_free(&resampler_);
        const int rate = frame_->sample_rate;
        const bool ready = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, rate, &in,
                                               static_cast<AVSampleFormat>(frame_->format), rate, 0,
                                               nullptr) >= 0 &&
                           swr_init(resampler_) >= 0;
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        av_channel_layout_uninit(&fromLayout_);
        if (!ready) {
            swr_free(&resampler_);
            return false;
        }
        fromFormat_ = frame_->format;
        av_channel_layout_copy(&fromLayout_, &frame_->ch_layout);
    }
    const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (capacity < 0) {
        return false;
    }
    pending_.resize(static_cast<std::size_t>(capacity) * frameBytes_);
    std::uint8_t* out = pending_.data();
    const int converted =
        swr_convert(resampler_, &out, capacity,
                    const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (converted < 0) {
        return false;
    }
    pending_.resize(static_cast<std::size_t>(converted) * frameBytes_);
    pendingAt_ = 0;
    return true;
}

// Puts the frame where its timestamp says. After a seek everything before the target is cut;
// while playing on, gaps and overlaps of up to a second are evened out, and a larger jump of
// the timestamps (a chained stream starting anew) is followed as it comes.
void FfmpegSource::placeFrame() {
    const std::int64_t stamp = frame_->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        return;
    }
    const std::int64_t at = av_rescale_q(stamp - origin_, format_->streams[stream_]->time_base,
                                         AVRational{1, static_cast<int>(facts_.rate)});
    const std::int64_t offset = at - next_;
    const std::int64_t samples = static_cast<std::int64_t>(pending_.size() / frameBytes_);
    if (offset < 0 && (seeking_ || -offset <= facts_.rate)) {
        pendingAt_ = static_cast<std::size_t>(std::min(-offset, samples)) * frameBytes_;
    } else if (offset > 0 && offset <= facts_.rate) {
        silence_ = offset;
    } else if (offset != 0) {
        next_ = at;
    }
}

} // namespace mpegdll
