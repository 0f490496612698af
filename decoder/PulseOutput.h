// The live output through a connection to the sound server, kept open between titles. Every
// wait of its sinks can be cut short from another thread, so that no player command waits for
// the server while it takes little audio (as it does while a stream starts).
#ifndef LUMORA_DECODER_PULSEOUTPUT_H
#define LUMORA_DECODER_PULSEOUTPUT_H

#include "AudioSink.h"

#include <memory>

struct pa_threaded_mainloop;
struct pa_context;

namespace mpegdll {

class PulseOutput {
public:
    // Null when no sound server answers.
    static std::unique_ptr<PulseOutput> connect();
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // A sink that plays one title as a stream of its own. It must end before the output does.
    std::unique_ptr<AudioSink> makeSink();

private:
    class Sink;

    PulseOutput() = default;
    // Connects (again, after the server went away); call with the loop locked.
    bool ensureContext();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

} // namespace mpegdll

#endif
