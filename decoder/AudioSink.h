// Where decoded audio goes: the live output, nothing at real-time pace, or a WAV file.
#ifndef LUMORA_DECODER_AUDIOSINK_H
#define LUMORA_DECODER_AUDIOSINK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct out123_struct;

namespace mpegdll {

// Receives 16-bit signed native-endian interleaved samples. One sink serves one Play: start,
// writes, then drain (played out) or drop (stopped, or before a jump), then stop. Everything but
// construction, interrupt() and queued() runs on the player thread.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual bool start(long rate, int channels) = 0;
    // The bytes taken, whole frames; fewer than given after an interrupt, none when the output
    // failed.
    virtual std::optional<std::size_t> write(const unsigned char* data, std::size_t bytes) = 0;
    virtual void pause() {}
    virtual void resume() {}
    // True once everything written has been heard; false when interrupted before.
    virtual bool drain() { return true; }
    virtual void drop() {}
    virtual void stop() {}
    // From any thread: a write or drain that waits for the output returns at once, and the next
    // one does if none waits now.
    virtual void interrupt() {}
    // From any thread: frames written but not yet heard.
    virtual std::int64_t queued() { return 0; }
    // True when the player thread must hold the pace of the audio clock itself.
    virtual bool paced() const { return false; }
};

// The live output through an out123 handle the library keeps open between titles.
std::unique_ptr<AudioSink> makeLiveSink(out123_struct* handle);
// Plays into nothing; the player thread keeps real time.
std::unique_ptr<AudioSink> makeNullSink();
// Writes a 16-bit PCM WAV file, replacing an existing one.
std::unique_ptr<AudioSink> makeWavSink(std::string path);

} // namespace mpegdll

#endif
