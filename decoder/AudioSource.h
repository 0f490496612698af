// Where decoded audio comes from: an open title that hands out its samples from any position on.
// MPEG audio decodes through libmpg123, every other format through FFmpeg's libraries.
#ifndef LUMORA_DECODER_AUDIOSOURCE_H
#define LUMORA_DECODER_AUDIOSOURCE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>

struct mpg123_handle_struct;

namespace mpegdll {

// What the entry points report about a title. The samples are the ones a sink receives.
struct StreamFacts {
    long rate = 0;    // Hz
    int channels = 0; // 1 or 2
    int layer = 0;    // the MPEG layer, 0 for audio that is not MPEG
    int bitrate = 0;  // kbit/s, the average over the file when it varies
    std::int64_t lengthSamples = 0;
};

// Hands out 16-bit signed native-endian interleaved samples at the title's rate. One thread at
// a time uses it: the caller's while the title is stopped, the player thread while it plays.
class AudioSource {
public:
    enum class Status { More, Done, Failed };
    struct Chunk {
        std::size_t bytes = 0; // whole frames
        Status status = Status::More;
    };

    virtual ~AudioSource() = default;
    virtual const StreamFacts& facts() const = 0;
    // The size of buffer read() fills best.
    virtual std::size_t blockBytes() const = 0;
    // Moves to a sample, counted from the start of the title; false when the file cannot.
    virtual bool seek(std::int64_t sample) = 0;
    // Decodes into the buffer. Done comes with the last samples or after them; Failed when the
    // decoder cannot go on.
    virtual Chunk read(unsigned char* buffer, std::size_t bytes) = 0;
};

// Opens a title through the decoder its file needs; null when neither reads it. The MPEG
// source decodes through the library's one mpg123 handle, which stays the library's.
std::unique_ptr<AudioSource> openSource(mpg123_handle_struct* mpeg,
                                        const std::filesystem::path& path);

// Size of a leading ID3v2 tag, 0 without one.
std::int64_t id3v2Size(std::istream& in);

} // namespace mpegdll

#endif
