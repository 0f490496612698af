// A title in any other format FFmpeg's libraries read (FLAC, AAC and ALAC in MP4, Vorbis and
// Opus in Ogg, WAV, ...), decoded by libavcodec and converted by libswresample to what the sinks
// take: 16-bit samples, mono or stereo, at the file's rate.
#ifndef LUMORA_DECODER_FFMPEGSOURCE_H
#define LUMORA_DECODER_FFMPEGSOURCE_H

#include "AudioSource.h"

#include <filesystem>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace mpegdll {

// The samples handed out follow the timestamps of the decoded frames, so that a title decoded
// from its start and one decoded after a seek agree sample for sample: a frame that begins
// before the position reached is cut (the decoder's lead-in after a seek), one that begins after
// it is preceded by silence (a codec's first samples that its decoder leaves out).
class FfmpegSource final : public AudioSource {
public:
    // Null when FFmpeg finds no audio it decodes in the file. With refuseMpeg, MPEG audio
    // counts as none: that is libmpg123's to read.
    static std::unique_ptr<FfmpegSource> open(const std::filesystem::path& path, bool refuseMpeg);
    ~FfmpegSource() override;
    FfmpegSource(const FfmpegSource&) = delete;
    FfmpegSource& operator=(const FfmpegSource&) = delete;

    const StreamFacts& facts() const override { return facts_; }
    std::size_t blockBytes() const override;
    bool seek(std::int64_t sample) override;
    Chunk read(unsigned char* buffer, std::size_t bytes) override;

private:
    enum class Decoded { Frame, End, Failed };

    FfmpegSource() = default;
    bool prepare(const std::filesystem::path& path, bool refuseMpeg);
    std::int64_t lengthOf();
    bool rewind(std::int64_t sample);
    // The next frame, converted into pending_ and placed on the title's time line.
    Decoded decodeFrame();
    Decoded receiveFrame();
    bool convertFrame();
    void placeFrame();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int stream_ = -1;
    std::int64_t origin_ = 0;  // the timestamp of the title's first sample
    std::int64_t preroll_ = 0; // samples a lossy decoder needs before a seek target
    std::size_t frameBytes_ = 0;
    StreamFacts facts_;

    // The input the resampler was set up for.
    int fromFormat_ = -1;
    AVChannelLayout fromLayout_{};

    std::int64_t next_ = 0;    // the sample read() hands out next
    std::int64_t silence_ = 0; // samples of silence due before the pending ones
    std::vector<unsigned char> pending_;
    std::size_t pendingAt_ = 0;
    bool draining_ = false; // the input is read to its end
    bool seeking_ = true;   // nothing handed out since the last seek
};

} // namespace mpegdll

#endif
