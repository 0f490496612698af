/*
 * Turns compressed MPEG audio into AAC packets through four stages: decoder, optional resampler,
 * sample FIFO, encoder. Open comes first; then for each file BeginPart, AddFrame for its frames
 * and EndPart; Finish closes the stream. The decoder is replaced per file, while encoder, FIFO and
 * the running sample count live on, so files join without a gap or a restart of the time stamps.
 * The FIFO stands between the two frame sizes: whatever does not fill an encoder frame waits there
 * for the next input. Failures come back as false with the text in reason.
 */
#include "video/AacConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <vector>

namespace video {
namespace {

// The encoder holds at most 6144 bits per channel in a frame of 1024 samples.
constexpr std::int64_t kMostBitsPerChannelSample = 6;

} // namespace

bool AacConverter::Open(int sampleRate, int channels, int bitRate, std::string& reason) {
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
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.sample_rate = sampleRate;
    av_channel_layout_default(&c.ch_layout, channels);
    // The cap follows from 6144 / 1024 = 6 bits per sample: at 44100 Hz with 2 channels it is 6 *
    // 44100 * 2 = 529200 bit/s, so a request of 640000 is lowered to that. The constant is 64 bits
    // wide, so the product is too.
    c.bit_rate = std::min<std::int64_t>(bitRate, kMostBitsPerChannelSample * sampleRate * channels);
    c.profile = FF_PROFILE_AAC_LOW;
    c.time_base = AVRational{1, sampleRate};
    c.thread_count = 1;
    // Puts the stream's configuration into the context's extradata instead of the packets, from
    // where CopyParameters passes it on to the container.
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int code = avcodec_open2(&c, codec, nullptr); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    // The encoder sets frame_size only while it opens, so the FIFO has to be made after
    // avcodec_open2. The size is just a start: a write that needs more room makes the FIFO grow.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, c.frame_size));
    if (!fifo_) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    return true;
}

// Needs a successful Open before it: the extradata and the final settings exist only in an opened
// encoder.
bool AacConverter::CopyParameters(AVCodecParameters* parameters, std::string& reason) const {
    if (const int code = avcodec_parameters_from_context(parameters, encoder_.get()); code < 0) {
        reason = AvErrorText(code);
        return false;
    }
    return true;
}

// Copies the samples into the FIFO, so the caller may reuse its planes at once. A count of zero is
// normal, as when a resampler holds its first input back.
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

// Moves the resampler's held tail into the FIFO, then drops the resampler, even when the flush
// failed. Push calls this and is called back with null; that inner call skips the branches for a
// decoded frame, so the recursion ends there. The reset rate and channel count are not needed:
// they are read only while a resampler exists.
bool AacConverter::FlushResampler(std::string& reason) {
    if (!resampler_) {
        return true;
    }
    const bool flushed = Push(nullptr, reason);
    resampler_.reset();
    resamplerFormat_ = -1;
    return flushed;
}

// Decoded audio in the encoder's form goes to the FIFO as it is; any other sample format,
// rate or channel count through the resampler. Null flushes the resampler.
bool AacConverter::Push(const AVFrame* decoded, std::string& reason) {
    if (decoded != nullptr) {
        const int channels = decoded->ch_layout.nb_channels;
        if (decoded->format == AV_SAMPLE_FMT_FLTP && decoded->sample_rate == sampleRate_ &&
            channels == channels_) {
            // The tail of an earlier, resampled stretch must reach the FIFO before these samples,
            // or the audio would be out of order.
            return FlushResampler(reason) &&
                   Append(decoded->extended_data, decoded->nb_samples, reason);
        }
        // A resampler is bound to one input form. With a track at 48000 Hz, a change from 44100 to
        // 32000 Hz input flushes the old one here, and the block below makes another.
        if (resampler_ &&
            (decoded->format != resamplerFormat_ || decoded->sample_rate != resamplerRate_ ||
             channels != resamplerChannels_)) {
            if (!FlushResampler(reason)) {
                return false;
            }
        }
        if (!resampler_) {
            AVChannelLayout in{};
            av_channel_layout_default(&in, channels);
            SwrContext* made = nullptr;
            int code = swr_alloc_set_opts2(
                &made, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate_, &in,
                static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0, nullptr);
            // Ownership is taken before the code is looked at, so the later error path frees the
            // context by the one reset.
            resampler_.reset(made);
            // A mono title plays on both sides as loud as it is, as a player of the file alone
            // plays it.
            if (code >= 0 && channels == 1) {
                code = av_opt_set_double(made, "center_mix_level", 1.0, 0);
            }
            if (code >= 0) {
                code = swr_init(resampler_.get());
            }
            if (code < 0) {
                resampler_.reset();
                reason = AvErrorText(code);
                return false;
            }
            // Remembered only after the resampler started, as the form later frames are compared
            // with.
            resamplerFormat_ = decoded->format;
            resamplerRate_ = decoded->sample_rate;
            resamplerChannels_ = channels;
        }
    } else if (!resampler_) {
        return true;
    }
    const int in = decoded != nullptr ? decoded->nb_samples : 0;
    // An upper bound per channel that counts what the resampler still holds, so a flush with no
    // new input gets room for the tail.
    const int room = swr_get_out_samples(resampler_.get(), in);
    if (room < 0) {
        reason = AvErrorText(room);
        return false;
    }
    resampled_.resize(static_cast<std::size_t>(channels_));
    std::vector<std::uint8_t*> planes;
    for (auto& buffer : resampled_) {
        // The buffers only grow, which saves allocations from frame to frame. The pointer is taken
        // after the resize, since growing may move the data.
        buffer.resize(std::max<std::size_t>(buffer.size(), static_cast<std::size_t>(room)));
        planes.push_back(reinterpret_cast<std::uint8_t*>(buffer.data()));
    }
    // A null input with a count of 0 is how swr_convert is told to give out its remaining samples.
    const auto** input =
        in > 0 ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr;
    const int made = swr_convert(resampler_.get(), planes.data(), room, input, in);
    if (made < 0) {
        reason = AvErrorText(made);
        return false;
    }
    return Append(planes.data(), made, reason);
}

// A fresh decoder for each file keeps data held from the previous one, such as Layer III's bit
// reservoir, out of the new one. The frame and packet shells are made once and reused.
bool AacConverter::BeginPart(const Mp3Format& format, std::string& reason) {
    const AVCodec* codec = avcodec_find_decoder(CodecOfLayer(format.layer));
    if (codec == nullptr) {
        reason = avcodec_get_name(CodecOfLayer(format.layer));
        return false;
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoded_) {
        decoded_.reset(av_frame_alloc());
    }
    if (!packet_) {
        packet_.reset(av_packet_alloc());
    }
    if (!decoder_ || !decoded_ || !packet_) {
        reason = AvErrorText(AvErrorOf(ENOMEM));
        return false;
    }
    decoder_->thread_count = 1;
    if (const int code = avcodec_open2(decoder_.get(), codec, nullptr); code < 0) {
        reason = std::string(codec->name) + ": " + AvErrorText(code);
        return false;
    }
    return true;
}

// Empties the decoder into Push until it wants more input, has reached its end after a drain, or
// reports damaged data. All three count as success, so a broken frame costs only its own sound.
bool AacConverter::Receive(std::string& reason) {
    for (;;) {
        const int code = avcodec_receive_frame(decoder_.get(), decoded_.get());
        if (IsAgain(code) || IsEndOfFile(code) || IsInvalidData(code)) {
            return true;
        }
        if (code < 0) {
            reason = AvErrorText(code);
            return false;
        }
        const bool pushed = Push(decoded_.get(), reason);
        av_frame_unref(decoded_.get());
        if (!pushed) {
            return false;
        }
    }
}

bool AacConverter::AddFrame(const Mp3Frame& frame, const Sink& sink, std::string& reason) {
    // The packet borrows the frame's bytes; the decoder copies what it keeps.
    packet_->data = const_cast<std::uint8_t*>(frame.data);
    packet_->size = static_cast<int>(frame.size);
    // The result is deliberately left aside, so that a packet the decoder refuses does not end the
    // part. Receive then collects whatever did come out.
    avcodec_send_packet(decoder_.get(), packet_.get());
    return Receive(reason) && EncodeFull(sink, false, reason);
}

// The null packet starts the decoder's drain, and Receive runs to its end of file. The resampler
// is flushed after that, as the drained frames may still pass through it. Less than one encoder
// frame may stay in the FIFO for the next file or Finish.
bool AacConverter::EndPart(const Sink& sink, std::string& reason) {
    avcodec_send_packet(decoder_.get(), nullptr);
    const bool done = Receive(reason) && FlushResampler(reason) && EncodeFull(sink, false, reason);
    decoder_.reset();
    return done;
}

// Cuts the FIFO into encoder frames. With frames of 1152 samples in and 1024 out, the first leaves
// 128 behind, and after eight (9216 samples) nine frames have gone out and the FIFO is empty. With
// all set, the rest goes out as one shorter frame, which the encoder takes only as its last.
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
            // Needs the sample count, format and channel layout set above, from which it works out
            // the buffer sizes.
            code = av_frame_get_buffer(frame.get(), 0);
        }
        if (code >= 0) {
            code = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data),
                                      frame->nb_samples);
        }
        if (code >= 0) {
            // Time stamps count samples, matching the time base of 1 / sample rate: 0, 1024, 2048
            // and so on, across file borders.
            frame->pts = samplesOut_;
            samplesOut_ += frame->nb_samples;
            code = avcodec_send_frame(encoder_.get(), frame.get());
        }
        if (code < 0) {
            reason = AvErrorText(code);
            return false;
        }
        // Emptying the encoder after each frame keeps it ready to accept the next one.
        if (!Drain(sink, reason)) {
            return false;
        }
    }
    return true;
}

// Hands over packets until the encoder wants another frame or, after Finish, has ended. The packet
// is lent to the sink for the call only: its content is released right after, so a sink that keeps
// it must take its own reference.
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
        av_packet_unref(packet.get());
    }
}

// Comes after the last EndPart, once. The null frame puts the encoder into its drain, after which
// it takes no more audio.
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
