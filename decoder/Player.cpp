/*
 * Plays one audio title at a time. The caller's thread opens a source, builds a sink and starts a
 * worker thread, which decodes blocks from the source and writes them to the sink until the end, a
 * failure or a stop. Both threads share mode, position and request flags under one mutex: a
 * command sets a flag, wakes the worker and interrupts the sink, and the worker acts on it at the
 * top of its loop. init() comes first, then open(), then play(). The worker uses source and sink
 * without the lock, so it is joined before either is destroyed.
 */
#include "Player.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <mpg123.h>
#include <out123.h>

namespace mpegdll {
namespace {

// The live drivers tried, in this order. out123's own search would try every module it has
// and can settle, on a machine without sound, on one that hangs at the end of a title.
constexpr const char* liveDrivers = "pulse,alsa";

// Matches the signed 16-bit format init() asks libmpg123 for. A stereo frame therefore takes 4
// bytes and a mono frame 2.
constexpr int bytesPerSample = 2;

// These numbers match MpegError in mpegdll.h, so the two lists have to change together.
constexpr int errDecoder = 1;
constexpr int errMode = 2;
constexpr int errInput = 3;
constexpr int errNotSeekable = 4;
constexpr int errOutput = 5;

// Sets the calling thread's scheduling priority from a Windows thread-priority number; a
// raise without the right to it keeps the priority as it is.
void applyPriority(int niceness) {
    if (niceness == 0) {
        return;
    }
    // Linux keeps a nice value for each thread, so PRIO_PROCESS with a thread id leaves the
    // caller's threads alone.
    const auto thread = static_cast<id_t>(gettid());
    // -1 is also a valid priority, so only errno tells a failed getpriority() from a real result.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) {
        // The number is an offset to the inherited value: 0 with -15 gives -15, while 10 with 15
        // would give 25 and is held at 19.
        setpriority(PRIO_PROCESS, thread, std::clamp(current + niceness, -20, 19));
    }
}

} // namespace

// The lock is released before deinit(), which takes the same non-recursive mutex itself and finds
// the stream already closed.
Player::~Player() {
    std::unique_lock lock(mutex_);
    closeStream(lock);
    lock.unlock();
    deinit();
}

// Hands the code back, so that play() can store and return it in one statement.
int Player::report(int code) {
    lastError_.store(code);
    return code;
}

// Call with the mutex held. Success stores 0, so a method that passes this check has to report
// only its own failures.
bool Player::streamReady() {
    if (!initialised_ || source_ == nullptr || mode_ == Mode::Closed) {
        report(errMode);
        return false;
    }
    report(0);
    return true;
}

// Widens before multiplying, so long positions do not overflow an int. Fractions are cut off: 200
// ms at 44100 Hz are 8820 samples, 500 ms at 11025 Hz are 5512.
std::int64_t Player::toSamples(int ms) const {
    return static_cast<std::int64_t>(ms) * rate_ / 1000;
}

// Milliseconds as the entry points report them; a header that claims an absurd length gives
// the largest length they can report, never a negative one.
int Player::toMs(std::int64_t samples) const {
    if (rate_ <= 0 || samples <= 0) {
        return 0;
    }
    // Whole seconds are split off first, so that only the remainder is multiplied by the full 1000
    // before dividing and a huge count cannot overflow. 66150 samples at 44100 Hz give 1 second
    // and 22050 left over, thus 1500 ms.
    const std::int64_t seconds = samples / rate_;
    const std::int64_t ms = seconds * 1000 + (samples % rate_) * 1000 / rate_;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

bool Player::init() {
    // A second call keeps the output chosen before; a changed environment variable counts only
    // after deinit().
    if (initialised_) {
        report(0);
        return true;
    }
    const char* choice = std::getenv("LUMORA_AUDIO_OUTPUT");
    const std::string_view value = choice != nullptr ? choice : "";
    constexpr std::string_view wavPrefix = "wav:";
    if (value.empty()) {
        output_ = Output::Live;
    } else if (value == "null") {
        output_ = Output::Null;
    } else if (value.starts_with(wavPrefix) && value.size() > wavPrefix.size()) {
        output_ = Output::Wav;
        envWavPath_ = std::string(value.substr(wavPrefix.size()));
    } else {
        // A bare "wav:" without a file name ends here too, as does any unknown value. initialised_
        // stays false, so open() is refused afterwards.
        report(errOutput);
        return false;
    }

    // The sound server comes first; the out123 drivers are tried only when no connection came
    // about. makeSink() later tells the two apart by whether pulse_ is null.
    if (output_ == Output::Live) {
        pulse_ = PulseOutput::connect();
    }
    if (output_ == Output::Live && pulse_ == nullptr) {
        live_ = out123_new();
        if (live_ == nullptr) {
            report(errOutput);
            return false;
        }
        out123_param_int(live_, OUT123_FLAGS, OUT123_QUIET);
        // Opening the device here already lets init() fail on a machine without usable sound,
        // before any title is opened.
        if (out123_open(live_, liveDrivers, nullptr) != OUT123_OK) {
            out123_del(live_);
            live_ = nullptr;
            report(errOutput);
            return false;
        }
    }

    // The output is open by now, so a failure here has to release it again before returning.
    int error = MPG123_OK;
    mh_ = mpg123_new(nullptr, &error);
    if (mh_ == nullptr) {
        pulse_.reset();
        out123_del(live_);
        live_ = nullptr;
        report(errDecoder);
        return false;
    }
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count as the stream has them, always as 16-bit samples.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // mpg123_format_none() cleared the table, so only what this loop adds can come out. A float or
    // 8-bit format would break the worker's arithmetic with two-byte samples.
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    initialised_ = true;
    report(0);
    return true;
}

// The order matters: closing the stream ends the worker, the sink and the source, which use the
// outputs and mh_ released after it. The chosen priority survives, the file names do not.
void Player::deinit() {
    std::unique_lock lock(mutex_);
    closeStream(lock);
    if (mh_ != nullptr) {
        mpg123_delete(mh_);
        mh_ = nullptr;
    }
    pulse_.reset();
    if (live_ != nullptr) {
        out123_del(live_);
        live_ = nullptr;
    }
    initialised_ = false;
    fileOverride_.clear();
    envWavPath_.clear();
    report(0);
}

// Ends the worker and clears what was asked of it. Call with the lock held; it is released during
// the join, and mode_ is left for the caller to set.
void Player::joinWorker(std::unique_lock<std::mutex>& lock) {
    // A worker that reached the end by itself is still joinable, and assigning a new thread over
    // it would terminate the program.
    if (worker_.joinable()) {
        stopRequested_ = true;
        wake_.notify_all();
        if (sink_ != nullptr) {
            sink_->interrupt();
        }
        // The worker needs the mutex to leave its loop, so joining with the lock held would
        // deadlock.
        lock.unlock();
        worker_.join();
        lock.lock();
    }
    // With the thread gone nobody uses the sink. A request left set here would act on the next
    // title's worker.
    sink_.reset();
    stopRequested_ = false;
    pauseRequested_ = false;
    seekRequest_ = -1;
    endByte_ = nullptr;
}

// Joins before the source is destroyed, because the worker reads from it without the lock. With no
// stream open it only resets the fields again.
void Player::closeStream(std::unique_lock<std::mutex>& lock) {
    joinWorker(lock);
    source_.reset();
    mode_ = Mode::Closed;
    posSamples_ = 0;
    rate_ = 0;
    channels_ = 0;
    layer_ = 0;
    bitrate_ = 0;
    lengthSamples_ = 0;
    workerError_ = 0;
}

void Player::open(const char* path, bool streamMode, bool anyCallback) {
    std::unique_lock lock(mutex_);
    if (!initialised_) {
        report(errMode);
        return;
    }
    // The old title goes before the new path is checked, so a failed open leaves the player
    // closed. MPEG sources also share mh_, which must be free before the next one opens on it.
    closeStream(lock);
    if (streamMode || anyCallback) {
        // Streams fed through callbacks cannot seek; this library reads files only.
        report(errNotSeekable);
        return;
    }
    std::error_code error;
    // The overload with an error code returns false instead of throwing. Directories and pipes are
    // refused as well.
    if (path == nullptr || *path == '\0' || !std::filesystem::is_regular_file(path, error)) {
        report(errInput);
        return;
    }
    source_ = openSource(mh_, path);
    if (source_ == nullptr) {
        report(errInput);
        return;
    }
    const StreamFacts& facts = source_->facts();
    rate_ = facts.rate;
    channels_ = facts.channels;
    layer_ = facts.layer;
    bitrate_ = facts.bitrate;
    lengthSamples_ = facts.lengthSamples;
    posSamples_ = 0;
    mode_ = Mode::Stopped;
    report(0);
}

void Player::close() {
    std::unique_lock lock(mutex_);
    closeStream(lock);
    report(0);
}

void Player::setPriority(int priority) {
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        report(errMode);
        return;
    }
    // The value reaches a thread only when play() starts one, so a title already playing keeps its
    // priority.
    priority_ = std::clamp(priority, -15, 15);
    report(0);
}

void Player::setOutputDevice(const char* fileName) {
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        report(errMode);
        return;
    }
    // Null and an empty name both drop the override. The sink is built in play(), so a title
    // already playing keeps its output.
    fileOverride_ = fileName != nullptr ? fileName : "";
    report(0);
}

std::unique_ptr<AudioSink> Player::makeSink() const {
    if (!fileOverride_.empty()) {
        return makeWavSink(fileOverride_);
    }
    switch (output_) {
    case Output::Null:
        return makeNullSink();
    case Output::Wav:
        return makeWavSink(envWavPath_);
    case Output::Live:
        break;
    }
    return pulse_ != nullptr ? pulse_->makeSink() : makeLiveSink(live_);
}

int Player::play(int startMs, int endMs, unsigned char* endByte) {
    std::unique_lock lock(mutex_);
    if (!streamReady()) {
        return errMode;
    }
    // Remembered because a title that ended restarts from 0, while a stopped one continues from
    // its position.
    const Mode before = mode_;
    joinWorker(lock);
    // Read after the join, since the worker can still advance the position until then.
    std::int64_t start = posSamples_;
    if (startMs > 0) {
        start = std::min(toSamples(startMs), lengthSamples_);
    } else if (before == Mode::Ended) {
        start = 0;
    }
    // An end at or before the start counts as no end. At 44100 Hz, 200 to 700 ms gives samples
    // 8820 to 30870, but 600 to 300 ms plays from 26460 to the end of the title.
    std::int64_t end = lengthSamples_;
    if (endMs > 0 && toSamples(endMs) > start) {
        end = std::min(toSamples(endMs), lengthSamples_);
    }
    // Cleared before anything below can fail, so no old 1 remains. The worker stores to this byte
    // from its own thread, hence the atomic access, and the byte must stay valid until that thread
    // is done.
    if (endByte != nullptr) {
        std::atomic_ref<unsigned char>(*endByte).store(0);
    }
    // A failed seek or sink start below then leaves the stream open and stopped.
    mode_ = Mode::Stopped;
    if (!source_->seek(start)) {
        return report(errNotSeekable);
    }
    sink_ = makeSink();
    if (!sink_->start(rate_, channels_)) {
        sink_->stop();
        sink_.reset();
        return report(errOutput);
    }
    posSamples_ = start;
    // shownPosition() never goes below this value, so a new start has to reset it or an earlier
    // position would remain visible.
    shownSamples_ = start;
    workerError_ = 0;
    endByte_ = endByte;
    // Set before the thread exists and with the mutex held, so the worker cannot mark the title
    // ended before it counts as playing.
    mode_ = Mode::Playing;
    // Windows numbers grow with the priority, nice values shrink.
    worker_ = std::thread(&Player::run, this, start, end, -priority_);
    return report(0);
}

// The worker's loop. Each round first serves a seek, then a pause, and otherwise decodes or writes
// one piece. The lock is held for the shared state and released around source and sink calls, so
// that a command does not wait for them.
void Player::run(std::int64_t startSample, std::int64_t endSample, int niceness) {
    using Clock = std::chrono::steady_clock;
    applyPriority(niceness);
    AudioSink& sink = *sink_;
    const bool paced = sink.paced();
    // channels_ and rate_ can be read without the lock: they change only after this thread has
    // been joined.
    const auto frameBytes = static_cast<std::size_t>(channels_ * bytesPerSample);
    AudioSource& source = *source_;
    std::vector<unsigned char> buffer(std::max(source.blockBytes(), frameBytes));
    // The buffer holds decoded audio from pendingFrom to pendingTo that the sink has not taken
    // yet: a write returns early when a command comes, and the rest goes after it.
    std::size_t pendingFrom = 0;
    std::size_t pendingTo = 0;
    std::int64_t head = startSample; // written to the sink
    auto paceStart = Clock::now();
    std::int64_t pacedSamples = 0;
    bool sinkPaused = false;
    bool decodedAll = false;
    bool playedOut = false;
    int failure = 0;

    std::unique_lock lock(mutex_);
    while (!stopRequested_) {
        // Checked before the pause, so a seek in a paused title moves at once and the title stays
        // paused.
        if (seekRequest_ >= 0) {
            const std::int64_t target = seekRequest_;
            // Taken back before unlocking, so that a second seek arriving while the source moves
            // is seen as a new request.
            seekRequest_ = -1;
            lock.unlock();
            sink.drop();
            const bool moved = source.seek(target);
            lock.lock();
            if (!moved) {
                failure = errNotSeekable;
                break;
            }
            head = target;
            pendingFrom = pendingTo = 0;
            decodedAll = false;
            paceStart = Clock::now();
            pacedSamples = 0;
            continue;
        }
        if (pauseRequested_) {
            if (!sinkPaused) {
                sinkPaused = true;
                lock.unlock();
                sink.pause();
                lock.lock();
            }
            wake_.wait(lock,
                       [this] { return stopRequested_ || seekRequest_ >= 0 || !pauseRequested_; });
            continue;
        }
        lock.unlock();
        // The pacing clock restarts as well. Otherwise the paused time would look like a backlog,
        // and a paced sink would get the next audio without any waiting.
        if (sinkPaused) {
            sinkPaused = false;
            sink.resume();
            paceStart = Clock::now();
            pacedSamples = 0;
        }
        auto status = AudioSource::Status::More;
        const bool decoding = pendingFrom == pendingTo && !decodedAll;
        if (decoding) {
            const AudioSource::Chunk chunk = source.read(buffer.data(), buffer.size());
            status = chunk.status;
            auto samples = static_cast<std::int64_t>(chunk.bytes / frameBytes);
            // Cuts the block at the requested end: with head 30000, end 30870 and 1152 samples
            // decoded, 870 remain. After a seek beyond the end the difference is negative and
            // becomes 0, so playing finishes.
            if (head + samples >= endSample) {
                samples = std::max<std::int64_t>(endSample - head, 0);
                decodedAll = true;
            }
            pendingFrom = 0;
            pendingTo = static_cast<std::size_t>(samples) * frameBytes;
        }
        // An empty value means the write failed. A round that writes nothing therefore starts from
        // 0 and passes as a success.
        std::optional<std::size_t> written = 0;
        if (pendingFrom < pendingTo) {
            written = sink.write(buffer.data() + pendingFrom, pendingTo - pendingFrom);
        } else if (decodedAll) {
            // When drain() returns false the loop goes round again, so commands are served before
            // the next attempt.
            playedOut = sink.drain();
        }
        lock.lock();
        if (!written) {
            failure = errOutput;
            break;
        }
        pendingFrom += *written;
        const auto samples = static_cast<std::int64_t>(*written / frameBytes);
        head += samples;
        // A seek that came during the write has already set posSamples_ to its target, which the
        // old head must not overwrite.
        if (seekRequest_ < 0) {
            posSamples_ = head;
        }
        if (decoding) {
            // The status is weighed after the write, so audio that came with Done or Failed has
            // been offered to the sink first.
            if (status == AudioSource::Status::Done) {
                // The decoded length is the true one, should a header have said otherwise.
                lengthSamples_ =
                    head + static_cast<std::int64_t>((pendingTo - pendingFrom) / frameBytes);
                decodedAll = true;
            } else if (status == AudioSource::Status::Failed) {
                failure = errDecoder;
                break;
            }
        }
        if (playedOut) {
            break;
        }
        // Due times count from paceStart over all samples since then, so small delays do not add
        // up. At 44100 Hz, 22050 samples are due after half a second; a command ends the wait
        // early.
        if (paced && samples > 0) {
            pacedSamples += samples;
            const auto due =
                paceStart +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    static_cast<double>(pacedSamples) / static_cast<double>(rate_)));
            wake_.wait_until(lock, due, [this] {
                return stopRequested_ || seekRequest_ >= 0 || pauseRequested_;
            });
        }
    }
    const bool stopped = stopRequested_;
    lock.unlock();
    if (!playedOut) {
        sink.drop();
    }
    sink.stop();
    lock.lock();
    // After a stop the joining caller decides the mode, and the end byte stays 0. A failure also
    // counts as an end, with its code kept for resetPlayerMode().
    if (!stopped) {
        mode_ = Mode::Ended;
        workerError_ = failure;
        // Set after sink.stop(), so a caller who sees 1 knows that the sink has been stopped.
        if (endByte_ != nullptr) {
            std::atomic_ref<unsigned char>(*endByte_).store(1);
        }
    }
}

void Player::pause() {
    std::lock_guard lock(mutex_);
    if (!streamReady()) {
        return;
    }
    if (mode_ != Mode::Playing) {
        report(errMode);
        return;
    }
    // Taken before the mode changes, because shownPosition() only repeats the stored value once
    // the mode is Paused.
    shownSamples_ = shownPosition();
    pauseRequested_ = true;
    mode_ = Mode::Paused;
    wake_.notify_all();
    if (sink_ != nullptr) {
        sink_->interrupt();
    }
}

void Player::restart() {
    std::lock_guard lock(mutex_);
    if (!streamReady()) {
        return;
    }
    if (mode_ != Mode::Paused) {
        report(errMode);
        return;
    }
    // If the worker has not yet seen the pause, clearing the flag cancels it and the sink is never
    // paused.
    pauseRequested_ = false;
    mode_ = Mode::Playing;
    wake_.notify_all();
}

void Player::stop() {
    std::unique_lock lock(mutex_);
    if (!streamReady()) {
        return;
    }
    // When this returns, nothing more is written. The source is not rewound here; play() seeks it
    // before use.
    joinWorker(lock);
    mode_ = Mode::Stopped;
    posSamples_ = 0;
}

void Player::seek(int positionMs) {
    std::lock_guard lock(mutex_);
    if (!streamReady()) {
        return;
    }
    const std::int64_t target = std::clamp(toSamples(positionMs), std::int64_t{0}, lengthSamples_);
    // The target shows at once, before the worker has moved. This is also where the shown position
    // may go back.
    posSamples_ = target;
    shownSamples_ = target;
    if (mode_ == Mode::Playing || mode_ == Mode::Paused) {
        seekRequest_ = target;
        wake_.notify_all();
        if (sink_ != nullptr) {
            sink_->interrupt();
        }
    } else if (mode_ == Mode::Ended) {
        // Left as Ended, the next play() without a start would begin at 0 instead of the position
        // set here.
        mode_ = Mode::Stopped;
    }
}

bool Player::resetPlayerMode() {
    std::unique_lock lock(mutex_);
    if (!streamReady()) {
        return false;
    }
    if (mode_ == Mode::Playing || mode_ == Mode::Paused) {
        return false;
    }
    if (mode_ == Mode::Ended) {
        const int failure = workerError_;
        joinWorker(lock);
        mode_ = Mode::Stopped;
        posSamples_ = 0;
        workerError_ = 0;
        // Replaces the 0 from streamReady(), so a title that broke off gives true together with
        // the failure's code.
        report(failure);
    }
    return true;
}

int Player::frequency() {
    std::lock_guard lock(mutex_);
    return streamReady() ? static_cast<int>(rate_) : 0;
}

int Player::bitrate() {
    std::lock_guard lock(mutex_);
    return streamReady() ? bitrate_ : 0;
}

int Player::layer() {
    std::lock_guard lock(mutex_);
    return streamReady() ? layer_ : 0;
}

int Player::playerMode() {
    std::lock_guard lock(mutex_);
    // Needs no open stream, and asking for the mode clears an earlier error code.
    report(0);
    return static_cast<int>(mode_);
}

int Player::currentPos() {
    std::lock_guard lock(mutex_);
    return streamReady() ? toMs(shownPosition()) : 0;
}

// What has been heard: the samples written less those the output still holds. A pause holds
// the position it found, and latency estimates never make it go back.
std::int64_t Player::shownPosition() {
    if (mode_ == Mode::Paused) {
        return shownSamples_;
    }
    // While a seek is pending the sink's queue still belongs to the old place, so the target is
    // reported without subtracting it.
    if (mode_ != Mode::Playing || seekRequest_ >= 0 || sink_ == nullptr) {
        return posSamples_;
    }
    const std::int64_t heard = posSamples_ - sink_->queued();
    // With 44100 samples written and 4410 queued, 39690 have been heard; if 40000 was shown
    // before, 40000 stays. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    shownSamples_ = std::clamp(heard, shownSamples_, std::max(shownSamples_, posSamples_));
    return shownSamples_;
}

int Player::length() {
    std::lock_guard lock(mutex_);
    return streamReady() ? toMs(lengthSamples_) : 0;
}

} // namespace mpegdll
