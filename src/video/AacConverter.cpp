/*
 * Feeds decoded MPEG audio through one FIFO into a single AAC encoder, so several files come out
 * as one unbroken track. Open must succeed before anything else; then AddPart takes the files in
 * playing order, and Finish ends the track once. Each decoded frame goes through Push, which
 * resamples it if needed, and Append into the FIFO; EncodeFull cuts encoder frames from there and
 * Drain hands the packets to the sink. The FIFO and the count of samples sent stay alive between
 * parts, which keeps samples and time stamps continuous.
 */
#include "video/AacConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <vector>

namespace video {
namespace {

// The rate grows with the channels: mono gets 96000 bit/s, stereo 192000.
constexpr std::int64_t kBitRatePerChannel = 96000;

} // namespace

bool AacConverter::Open(int sampleRate, int channels, std::string& reason) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
        reason = "aac";
        return false;
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    AVCodecContext& c = *encoder_;
    // Planar float is also the only format AddPart accepts from the decoder, so samples of a
    // matching file reach the FIFO unconverted.
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.sample_rate = sampleRate;
    av_channel_layout_default(&c.ch_layout, channels);
    c.bit_rate = kBitRatePerChannel * channels;
    c.time_base = AVRational{1, sampleRate};
    c.thread_count = 1;
    // Puts the AAC configuration into the encoder's extradata, from where CopyParameters takes it
    // for the container's header. It has an effect only when set before avcodec_open2.
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int code = avcodec_open2(&c, codec, nullptr); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    // frame_size is known only once the encoder is open. It is just the FIFO's first capacity:
    // writing makes it grow.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, c.frame_size));
    if (!fifo_) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    return true;
}

bool AacConverter::CopyParameters(AVCodecParameters* parameters, std::string& reason) const {
    if (const int code = avcodec_parameters_from_context(parameters, encoder_.get()); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

// Expects one plane per channel. A resampler may give no samples yet, so zero is a success.
bool AacConverter::Append(std::uint8_t** planes, int samples, std::string& reason) {
    if (samples <= 0) {
        return true;
    }
    const int written = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), samples);
    if (written < samples) {
        reason = AvErrorText(written < 0 ? written : AvErrorOf(ENOMEM));
        return false;
    }
    return true;
}

bool AacConverter::Push(const AVFrame& decoded, SwrContext* resampler, std::string& reason) {
    if (resampler == nullptr) {
        return Append(decoded.extended_data, decoded.nb_samples, reason);
    }
    // An upper bound that includes samples the resampler still holds from earlier calls; the
    // number really made comes from swr_convert.
    const int room = swr_get_out_samples(resampler, decoded.nb_samples);
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels_),
                                            std::vector<float>(static_cast<std::size_t>(room)));
    std::vector<std::uint8_t*> planes;
    for (auto& buffer : buffers) {
        planes.push_back(reinterpret_cast<std::uint8_t*>(buffer.data()));
    }
    // Null input tells swr_convert to give out the samples it holds back; AddPart's empty frame
    // leads here.
    const auto** in =
        decoded.nb_samples > 0 ? const_cast<const std::uint8_t**>(decoded.extended_data) : nullptr;
    const int made = swr_convert(resampler, planes.data(), room, in, decoded.nb_samples);
    if (made < 0) {
        reason = AvErrorText(made);
        return false;
    }
    return Append(planes.data(), made, reason);
}

// Decoder and resampler live for one part only, so both must be emptied before the return or the
// end of the file would be lost.
bool AacConverter::AddPart(const Mp3Stream& stream, const Sink& sink,
                           const std::function<bool()>& cancelled, std::string& reason) {
    const AVCodec* codec = avcodec_find_decoder(CodecOfLayer(stream.layer));
    CodecContextPtr decoder(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet) {
        reason = codec == nullptr ? "mp3" : AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    decoder->thread_count = 1;
    if (const int code = avcodec_open2(decoder.get(), codec, nullptr); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    // A file of another rate or channel count than the stream's is resampled to it.
    SwrPtr resampler;
    if (stream.sampleRate != sampleRate_ || stream.channels != channels_) {
        AVChannelLayout in{};
        av_channel_layout_default(&in, stream.channels);
        SwrContext* made = nullptr;
        int code = swr_alloc_set_opts2(&made, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate_,
                                       &in, AV_SAMPLE_FMT_FLTP, stream.sampleRate, 0, nullptr);
        // Owned before code is checked, so that each way out frees it.
        resampler.reset(made);
        if (code >= 0) {
            code = swr_init(resampler.get());
        }
        if (code < 0) {
            reason = AvErrorText(code);
            return false;
        }
    }

    // Takes frames until the decoder wants more input or has ended. Invalid data also returns
    // true, so the loop goes on with the next frame.
    auto receive = [&]() {
        for (;;) {
            const int code = avcodec_receive_frame(decoder.get(), frame.get());
            if (IsAgain(code) || IsEndOfFile(code) || IsInvalidData(code)) {
                return true;
            }
            if (code < 0) {
                reason = AvErrorText(code);
                return false;
            }
            const bool pushed = frame->format == AV_SAMPLE_FMT_FLTP &&
                                frame->ch_layout.nb_channels == stream.channels &&
                                Push(*frame, resampler.get(), reason);
            av_frame_unref(frame.get());
            if (!pushed) {
                // An empty reason means cancelled to the caller, so a frame refused for its format
                // or channel count needs a text here.
                if (reason.empty()) {
                    reason = AvErrorText(AvErrorOf(EINVAL));
                }
                return false;
            }
        }
    };

    std::size_t count = 0;
    for (const Mp3Frame& mp3 : stream.frames) {
        // At 1152 samples a frame and 44100 Hz, 512 frames are about 13 s of audio between two
        // questions.
        if (++count % 512 == 0 && cancelled && cancelled()) {
            reason.clear();
            return false;
        }
        // The packet only points into stream.bytes, which must stay unchanged while the part is
        // decoded.
        packet->data =
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(stream.bytes.data())) + mp3.offset;
        packet->size = static_cast<int>(mp3.size);
        // A damaged frame is played as the decoder can (or not at all); it never ends the title.
        avcodec_send_packet(decoder.get(), packet.get());
        // Encoding after each packet keeps the FIFO short: 1152 samples in an empty FIFO give one
        // frame of 1024 and leave 128 for the next round.
        if (!receive() || !EncodeFull(sink, false, reason)) {
            return false;
        }
    }
    // A null packet starts draining: the decoder gives out what it still holds, then reports the
    // end.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!receive()) {
        return false;
    }
    if (resampler) {
        AVFrame flush{};
        if (!Push(flush, resampler.get(), reason)) {
            return false;
        }
    }
    // A rest smaller than an encoder frame stays in the FIFO and is completed by the next part's
    // first samples, so no padding falls between two files.
    return EncodeFull(sink, false, reason);
}

// With all set, a last short frame is sent too: 2500 samples become 1024, 1024 and 452. Without it
// the 452 stay. Only Finish sets it, since a short frame may only be the stream's last.
bool AacConverter::EncodeFull(const Sink& sink, bool all, std::string& reason) {
    const int frameSize = encoder_->frame_size;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize ||
           (all && av_audio_fifo_size(fifo_.get()) > 0)) {
        FramePtr frame(av_frame_alloc());
        if (!frame) {
            reason = AvErrorText(AvErrorOf(ENOMEM));
            return false;
        }
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate_;
        int code = av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
        if (code >= 0) {
            // Sizes the planes from the sample count, format and layout, which must therefore be
            // set before.
            code = av_frame_get_buffer(frame.get(), 0);
        }
        if (code >= 0) {
            code = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data),
                                      frame->nb_samples);
        }
        if (code >= 0) {
            // The time stamp is the number of samples sent before this frame: 0, 1024, 2048 and so
            // on, across all parts.
            frame->pts = samplesOut_;
            samplesOut_ += frame->nb_samples;
            code = avcodec_send_frame(encoder_.get(), frame.get());
        }
        if (code < 0) {
            reason = AvErrorText(code);
            return false;
        }
        // Emptying the encoder after each frame leaves it ready to accept the next one.
        if (!Drain(sink, reason)) {
            return false;
        }
    }
    return true;
}

// Ends when the encoder wants more input or, after Finish's null frame, at the end of the stream.
bool AacConverter::Drain(const Sink& sink, std::string& reason) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    for (;;) {
        const int code = avcodec_receive_packet(encoder_.get(), packet.get());
        if (IsAgain(code) || IsEndOfFile(code)) {
            return true;
        }
        if (code < 0) {
            reason = AvErrorText(code);
            return false;
        }
        if (!sink(packet.get(), reason)) {
            return false;
        }
        // The same packet is used again, so the sink has its data only during the call.
        av_packet_unref(packet.get());
    }
}

// The FIFO's rest must go first: after the null frame the encoder takes no more input, so no part
// can follow.
bool AacConverter::Finish(const Sink& sink, std::string& reason) {
    if (!EncodeFull(sink, true, reason)) {
        return false;
    }
    if (const int code = avcodec_send_frame(encoder_.get(), nullptr); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return Drain(sink, reason);
}

} // namespace video
