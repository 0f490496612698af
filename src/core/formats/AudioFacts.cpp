#include "core/formats/AudioFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>

namespace formats {

namespace {

// Big enough for the headers of most files in one read.
constexpr int kBufferBytes = 32 * 1024;

struct Reading {
    TitleFile& file;
    std::int64_t position = 0;
};

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto& reading = *static_cast<Reading*>(opaque);
    const std::int64_t got =
        reading.file.ReadAt(reading.position, buffer, static_cast<std::size_t>(size));
    if (got < 0) {
        return AVERROR(EIO);
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    reading.position += got;
    return static_cast<int>(got);
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto& reading = *static_cast<Reading*>(opaque);
    const std::int64_t size = reading.file.Size();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        reading.position = offset;
        break;
    case SEEK_CUR:
        reading.position += offset;
        break;
    case SEEK_END:
        reading.position = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return reading.position;
}

struct IoFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer); // FFmpeg may have put a buffer of its own in place of ours
        avio_context_free(&io);
    }
};
struct InputFree {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string ErrorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// The demuxer of the format: a file is read as what its name says it is.
const AVInputFormat* DemuxerOf(AudioFormat format) {
    switch (format) {
    case AudioFormat::Flac:
        return av_find_input_format("flac");
    case AudioFormat::Mp4:
        return av_find_input_format("mov");
    case AudioFormat::Vorbis:
    case AudioFormat::Opus:
        return av_find_input_format("ogg");
    case AudioFormat::Wav:
        return av_find_input_format("wav");
    case AudioFormat::Mp3:
        break;
    }
    return av_find_input_format("mp3");
}

// The codec's setup read from the stream's header, for a demuxer that leaves the sample rate
// or the channels to it (FLAC's): opening the decoder parses that header and decodes nothing.
void AskTheDecoder(const AVCodecParameters& parameters, AudioFacts& facts) {
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (decoder == nullptr) {
        return;
    }
    const std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(decoder));
    if (context == nullptr || avcodec_parameters_to_context(context.get(), &parameters) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0) {
        return;
    }
    if (facts.sampleRate <= 0) {
        facts.sampleRate = context->sample_rate;
    }
    if (facts.channels <= 0) {
        facts.channels = context->ch_layout.nb_channels;
    }
}

// Uncompressed samples ("pcm_s16le", "pcm_f32le"): their width, and whether they are floating
// point.
void DescribeSamples(const AVCodecParameters& parameters, AudioFacts& facts) {
    if (facts.codec.rfind("pcm_", 0) != 0) {
        return;
    }
    facts.bitsPerSample = av_get_exact_bits_per_sample(parameters.codec_id);
    facts.floatSamples = facts.codec.size() > 4 && facts.codec[4] == 'f';
}

// Where the first packet of the stream lies in the file; it is read, not decoded.
std::optional<std::int64_t> FirstPacketAt(AVFormatContext& input, int stream) {
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (packet != nullptr && av_read_frame(&input, packet.get()) >= 0) {
        const bool found = packet->stream_index == stream;
        const std::int64_t at = packet->pos;
        av_packet_unref(packet.get());
        if (found) {
            return at >= 0 ? std::optional(at) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<AudioFacts> ReadAudioFacts(TitleFile& file, AudioFormat format, std::string& error) {
    // The load reads thousands of files; what FFmpeg thinks of each (a missing time scale,
    // comment bytes left over) is no message for the user.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    Reading reading{file};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) {
        error = ErrorText(AVERROR(ENOMEM));
        return std::nullopt;
    }
    const std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, kBufferBytes, 0, &reading, ReadPacket, nullptr, Seek));
    if (io == nullptr) {
        av_free(buffer);
        error = ErrorText(AVERROR(ENOMEM));
        return std::nullopt;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        error = ErrorText(AVERROR(ENOMEM));
        return std::nullopt;
    }
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (const int code = avformat_open_input(&opened, "", DemuxerOf(format), nullptr); code < 0) {
        error = ErrorText(code); // the context is freed already
        return std::nullopt;
    }
    const std::unique_ptr<AVFormatContext, InputFree> input(opened);
    // Where the headers end the audio begins, in the formats that keep their tags in front.
    const std::int64_t headerEnd = avio_tell(io.get());

    // The first audio stream. FFmpeg's own choice would pass over one whose rate the demuxer
    // leaves to the codec, as FLAC's does.
    const AVStream* found = nullptr;
    for (unsigned i = 0; i < input->nb_streams && found == nullptr; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            found = input->streams[i];
        }
    }
    if (found == nullptr) {
        error = ErrorText(AVERROR_STREAM_NOT_FOUND);
        return std::nullopt;
    }
    const AVStream& stream = *found;
    const AVCodecParameters& parameters = *stream.codecpar;

    AudioFacts facts;
    facts.codec = avcodec_get_name(parameters.codec_id);
    facts.sampleRate = parameters.sample_rate;
    facts.channels = parameters.ch_layout.nb_channels;
    if (facts.sampleRate <= 0 || facts.channels <= 0) {
        AskTheDecoder(parameters, facts);
    }
    if (facts.sampleRate <= 0 || facts.channels <= 0) {
        // A demuxer made to read a file that is no such file may still give a stream, but
        // not one whose codec knows its rate and channels.
        error = ErrorText(AVERROR_INVALIDDATA);
        return std::nullopt;
    }
    if (parameters.ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        facts.lfeChannels = std::popcount(parameters.ch_layout.u.mask &
                                          (AV_CH_LOW_FREQUENCY | AV_CH_LOW_FREQUENCY_2));
    }
    DescribeSamples(parameters, facts);

    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        facts.seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    } else if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        facts.seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    }

    // MP4 counts the bytes of its samples and WAV states its rate: both are exact. Ogg's rate
    // in its header is a nominal one, and FLAC has none: their mean is the bytes after the
    // headers over the playing time.
    const bool stated = format == AudioFormat::Mp4 || format == AudioFormat::Wav;
    if (stated && parameters.bit_rate > 0) {
        facts.bitRate = parameters.bit_rate;
    } else if (facts.seconds > 0) {
        std::int64_t audioStart = std::max<std::int64_t>(headerEnd, 0);
        if (format == AudioFormat::Vorbis || format == AudioFormat::Opus) {
            // The demuxer reads on into the first pages of audio: the audio starts at the
            // page of its first packet.
            audioStart = FirstPacketAt(*input, stream.index).value_or(audioStart);
        }
        const std::int64_t audioBytes = file.Size() - (format == AudioFormat::Mp4 ? 0 : audioStart);
        facts.bitRate = std::llround(static_cast<double>(std::max<std::int64_t>(audioBytes, 0)) *
                                     8.0 / facts.seconds);
    }
    if (facts.seconds <= 0 && facts.bitRate > 0) {
        // A file whose header leaves its length open (a WAV file written as a stream): its
        // stated rate gives it.
        facts.seconds = static_cast<double>(file.Size()) * 8.0 / static_cast<double>(facts.bitRate);
    }
    return facts;
}

} // namespace formats
