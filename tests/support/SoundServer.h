#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A private sound server for the life of one test: a pulseaudio of its own with a single null
// sink (no sound card needed) and a socket in a temporary folder, which is also its home and
// runtime folder, so that it neither meets nor disturbs a server the user runs. It works for
// root and for ordinary users alike. While it runs, PULSE_SERVER points this process's sound
// clients at it; the destructor ends the server (and a recording), puts the variable back and
// removes the folder. A test that dies without the destructor still takes the server with it.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool Running() const { return server_ > 0; }
    // Why the server is not running.
    const std::string& Failure() const { return failure_; }

    // Records what the null sink plays, mono at RecordingRate, until StopRecording.
    bool StartRecording();
    // The recorded samples.
    std::vector<short> StopRecording();
    static constexpr int RecordingRate = 8000;

private:
    std::string Start();
    std::string Address() const;

    std::filesystem::path dir_;
    std::string failure_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
    bool hadAddress_ = false;
    std::string savedAddress_;
};

// Seconds of a recording that are louder than silence.
double SoundingSeconds(const std::vector<short>& samples, int rate);
