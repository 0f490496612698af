#pragma once

#include "core/Result.h"
#include "core/i18n/LanguageFile.h"

#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace output {

struct AudioShape {
    int sampleRate = 0;
    int channels = 0;
};

// The shape of the MP3 made from audio of this shape: 44.1 and 48 kHz stay, a rate of the
// 44.1 kHz family (11.025, 22.05, 88.2, 176.4 kHz, ...) becomes 44.1 kHz and every other rate
// 48 kHz, so that the MP3 is MPEG-1 Layer III, which every player plays, and a rate of the
// CD's family is converted by a whole ratio. Mono stays mono; more than two channels are
// mixed down to stereo.
AudioShape Mp3ShapeOf(AudioShape source);

// The audio of a file of any format FFmpeg reads (FLAC, M4A, Ogg, Opus, WAV, MP3, ...),
// decoded packet by packet and converted to planar float samples of the MP3's shape
// (Mp3ShapeOf). Audio that is not whole is refused, so that no title becomes a damaged MP3:
// a packet the decoder cannot read with audio after it, a gap in the time stamps (lost
// frames that the reader skipped), and an end well before the length the file gives. Junk
// after the audio (a cut last frame, a stray tag) is passed over.
class SourceDecoder {
public:
    // The messages are worded by texts (see MessageText).
    explicit SourceDecoder(i18n::Translator texts);
    ~SourceDecoder();
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;

    // Opens the file's audio stream and its decoder: the shape of the samples it will give,
    // or the user's message why the file is no audio that can be converted.
    core::Result<AudioShape> Open(const std::string& path);

    // The samples one packet gave (in Planes()), and whether the audio has ended; or the
    // user's message why the audio cannot be converted.
    struct Block {
        int samples = 0;
        bool end = false;
    };
    core::Result<Block> Next();

    // One array of the last block's samples for each channel of the shape.
    const float* const* Planes() const { return pointers_.data(); }
    const AudioShape& Source() const { return source_; }
    // The playing time decoded so far.
    double Seconds() const { return decodedSeconds_; }

private:
    struct Handles;

    core::Result<Block> Fail(std::string message);
    core::Result<Block> Fail(const std::string& key, const std::vector<std::string>& names);
    // Decodes what the decoder holds; false with the message in failure_.
    bool ReceiveFrames();
    bool Convert(const AVFrame* frame);
    bool UseResamplerFor(const AVFrame& frame);
    void Append(const float* const* planes, int samples);
    // Where a packet lies in the audio, for a message.
    double PacketSeconds() const;
    core::Result<Block> Finish();

    i18n::Translator texts_;
    std::unique_ptr<Handles> av_;
    std::string path_;
    AudioShape source_;
    AudioShape shape_;
    double statedSeconds_ = -1; // the length the file gives; -1 when it gives none it knows
    double decodedSeconds_ = 0;
    // A packet the decoder refused while no audio has come after it: where it lies, and why.
    double refusedAt_ = -1;
    std::string refusal_;
    long long expectedPts_ = 0; // where the next frame should start, in the stream's time base
    bool expectedKnown_ = false;
    bool ended_ = false;
    std::string failure_;
    std::vector<std::vector<float>> planes_;
    std::vector<float*> pointers_;
    int samples_ = 0; // in planes_
};

} // namespace output
