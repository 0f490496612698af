// The one player behind the exported functions: an open title, the audio output and the player
// thread that decodes and writes it.
#ifndef LUMORA_DECODER_PLAYER_H
#define LUMORA_DECODER_PLAYER_H

#include "AudioSink.h"
#include "AudioSource.h"
#include "PulseOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct mpg123_handle_struct;

namespace mpegdll {

// Every member but lastError() runs on the caller's thread and sets the code lastError()
// reports. The player thread shares the state below the mutex with them.
class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player();

    bool init();
    void deinit();
    void open(const char* path, bool streamMode, bool anyCallback);
    void pause();
    void restart();
    void stop();
    void setPriority(int priority);
    void setOutputDevice(const char* fileName);
    int play(int startMs, int endMs, unsigned char* endByte);
    void close();
    int frequency();
    int bitrate();
    int layer();
    int playerMode();
    int currentPos();
    int length();
    bool resetPlayerMode();
    void seek(int positionMs);
    int lastError() const { return lastError_.load(); }

private:
    enum class Output { Live, Null, Wav };
    enum class Mode { Closed = 0, Stopped = 1, Playing = 2, Paused = 3, Ended = 4 };

    int report(int code);
    bool streamReady(); // reports code 2 when not
    void closeStream(std::unique_lock<std::mutex>& lock);
    void joinWorker(std::unique_lock<std::mutex>& lock);
    std::int64_t toSamples(int ms) const;
    int toMs(std::int64_t samples) const;
    std::unique_ptr<AudioSink> makeSink() const;
    std::int64_t shownPosition();
    void run(std::int64_t startSample, std::int64_t endSample, int niceness);

    std::atomic<int> lastError_{0};

    // Owned by the caller's thread; the player thread uses source_ and sink_ only while it runs.
    bool initialised_ = false;
    Output output_ = Output::Live;
    std::string envWavPath_;
    std::string fileOverride_;
    int priority_ = 0;
    std::unique_ptr<PulseOutput> pulse_; // the live output when a sound server answers
    out123_struct* live_ = nullptr;      // the live output otherwise
    mpg123_handle_struct* mh_ = nullptr; // kept between titles; MPEG sources decode on it
    std::unique_ptr<AudioSource> source_;
    long rate_ = 0;
    int channels_ = 0;
    int layer_ = 0;
    int bitrate_ = 0;
    std::unique_ptr<AudioSink> sink_;
    std::thread worker_;

    std::mutex mutex_;
    std::condition_variable wake_;
    Mode mode_ = Mode::Closed;
    std::int64_t posSamples_ = 0;    // written to the sink
    std::int64_t shownSamples_ = 0;  // last reported while playing or paused; never goes back
    std::int64_t lengthSamples_ = 0; // corrected by the player thread at the true end
    bool stopRequested_ = false;
    bool pauseRequested_ = false;
    std::int64_t seekRequest_ = -1;
    int workerError_ = 0;
    unsigned char* endByte_ = nullptr;
};

} // namespace mpegdll

#endif
