/*
 * Plays PCM through a PulseAudio server, with one long-lived context and a separate stream for
 * each title. connect() starts the event loop thread and the context; makeSink() then hands out
 * sinks, whose start() opens the stream that the other calls work on. Samples go from write() into
 * the server's buffer, queued() estimates how much of that is still unheard, and drain() waits for
 * the rest to play. Event callbacks carry no data: they signal the loop, and the woken thread
 * checks the state again. The loop lock guards the context, the streams and the sinks' flags
 * alike.
 */
#include "PulseOutput.h"

#include <algorithm>
#include <cstdint>

#include <pulse/pulseaudio.h>

namespace mpegdll {
namespace {

// How long a connection or a new stream may take before the server counts as not answering.
constexpr pa_usec_t answerTimeout = 2 * PA_USEC_PER_SEC;
// Audio the server holds ahead of what is heard; the position subtracts it.
constexpr pa_usec_t bufferTime = 500 * PA_USEC_PER_MSEC;

// Holds the event loop's lock for a scope. The loop thread dispatches callbacks under the same
// lock, so stream and context states can't change between two checks unless the holder sleeps in
// pa_threaded_mainloop_wait(), which gives the lock up while it sleeps.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// The server's callbacks only wake whoever waits on the loop; the waiting side looks at the
// state itself.
void wakeOnContext(pa_context*, void* loop) {
    // With 0 the signal doesn't wait for the woken thread to accept it; the loop thread must not
    // block here.
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}
void wakeOnStream(pa_stream*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}
void wakeOnRequest(pa_stream*, std::size_t, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}
void wakeOnDone(pa_stream*, int, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Waits, with the loop locked, until done() holds or the time is up; returns done().
template <typename Done>
bool waitLocked(pa_threaded_mainloop* loop, Done done, pa_usec_t timeout) {
    // Lives on this stack frame, so the timer that points to it has to be freed before the
    // function returns.
    struct Alarm {
        pa_threaded_mainloop* loop;
        bool rang;
    } alarm{loop, false};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, timeout);
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* ringing = static_cast<Alarm*>(data);
            ringing->rang = true;
            pa_threaded_mainloop_signal(ringing->loop, 0);
        },
        &alarm);
    // A signal may be meant for another reason or another waiter, so each wake-up tests both
    // conditions again. If done() holds at the outset, there is no wait at all.
    while (!done() && !alarm.rang) {
        pa_threaded_mainloop_wait(loop);
    }
    api->time_free(event);
    // Asked afresh, so a condition that came true together with the alarm still counts as success.
    return done();
}

// Gives up the reference without cancelling: the request still runs, but nobody waits for its
// outcome. A null operation means that the request was not issued.
void forget(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

} // namespace

// One title's stream. Writes take what the server asks for and wait for its next request;
// interrupt() ends any wait at once, so that the player thread can look at its commands.
// Everything runs with the loop locked.
class PulseOutput::Sink final : public AudioSink {
public:
    explicit Sink(PulseOutput& output)
        : output_(output)
        , loop_(output.loop_) {}
    ~Sink() override { stop(); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // The format is checked before ensureContext(), so a bad one never reaches the server. The
    // context and the stream each get their own timeout, so a start can take about 4 seconds.
    // After a failure stream_ may be set already; stop() releases it.
    bool start(long rate, int channels) override {
        LoopLock lock(loop_);
        const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate),
                                    static_cast<std::uint8_t>(channels)};
        if (rate <= 0 || channels <= 0 || pa_sample_spec_valid(&format) == 0 ||
            !output_.ensureContext()) {
            return false;
        }
        rate_ = rate;
        frameBytes_ = pa_frame_size(&format);
        stream_ = pa_stream_new(output_.context_, "Lumora", &format, nullptr);
        if (stream_ == nullptr) {
            return false;
        }
        pa_stream_set_state_callback(stream_, wakeOnStream, loop_);
        pa_stream_set_write_callback(stream_, wakeOnRequest, loop_);
        constexpr auto serverChooses = static_cast<std::uint32_t>(-1);
        // Only the target fill is fixed. For 44100 Hz, 16-bit stereo, one second is 176400 bytes,
        // so 500 ms asks for 88200 bytes.
        const pa_buffer_attr buffer{
            serverChooses, static_cast<std::uint32_t>(pa_usec_to_bytes(bufferTime, &format)),
            serverChooses, serverChooses, serverChooses};
        // The timing flags keep a regularly updated, interpolated clock, from which queued() gets
        // its latency without a round trip to the server.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            return false;
        }
        return waitLocked(
            loop_, [this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
            answerTimeout);
    }

    // Returns the bytes handed over, which is fewer than asked, possibly 0, after an interrupt;
    // the caller has to offer the rest again. A lost stream gives nullopt, even if part of the
    // data went out before.
    std::optional<std::size_t> write(const unsigned char* data, std::size_t bytes) override {
        LoopLock lock(loop_);
        std::size_t done = 0;
        while (done < bytes) {
            if (interrupted_) {
                interrupted_ = false;
                break;
            }
            if (!ready()) {
                return std::nullopt;
            }
            std::size_t room = pa_stream_writable_size(stream_);
            if (room == static_cast<std::size_t>(-1)) {
                return std::nullopt;
            }
            // Whole frames only, or the channels would shift: with 4-byte frames, room for 1027
            // bytes becomes 1024.
            room -= room % frameBytes_;
            if (room == 0) {
                pa_threaded_mainloop_wait(loop_);
                continue;
            }
            const std::size_t chunk = std::min(room, bytes - done);
            // Without a free callback the library copies the data, so the caller may reuse its
            // buffer at once.
            if (pa_stream_write(stream_, data + done, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return std::nullopt;
            }
            done += chunk;
            framesSinceFlush_ += static_cast<std::int64_t>(chunk / frameBytes_);
        }
        return done;
    }

    void pause() override { cork(true); }
    void resume() override { cork(false); }

    // False means interrupted, not finished: the drain operation stays pending, and the next call
    // goes on waiting for the same one. A stream that is no longer ready counts as finished, since
    // nothing more can be heard from it.
    bool drain() override {
        LoopLock lock(loop_);
        if (!ready()) {
            return true;
        }
        if (draining_ == nullptr) {
            draining_ = pa_stream_drain(stream_, wakeOnDone, loop_);
        }
        while (draining_ != nullptr && pa_operation_get_state(draining_) == PA_OPERATION_RUNNING) {
            if (interrupted_) {
                interrupted_ = false;
                return false;
            }
            if (!ready()) {
                break;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        cancelDrain();
        playedOut_ = true;
        return true;
    }

    // Cancels a pending drain first, because it refers to audio that is now thrown away; a later
    // drain() then issues a new one.
    void drop() override {
        LoopLock lock(loop_);
        if (ready()) {
            cancelDrain();
            forget(pa_stream_flush(stream_, nullptr, nullptr));
            framesSinceFlush_ = 0;
        }
    }

    // Drops what has not been heard, unless the title played out.
    void stop() override {
        LoopLock lock(loop_);
        if (stream_ == nullptr) {
            return;
        }
        cancelDrain();
        // Callbacks go first, so that the disconnect below no longer signals the loop on this
        // stream's behalf.
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        if (ready() && !playedOut_) {
            forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
            forget(pa_stream_flush(stream_, nullptr, nullptr));
        }
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // The flag stays set until write() or drain() consumes it, so an interrupt that arrives
    // between two calls is not lost: the next wait ends before it begins.
    void interrupt() override {
        LoopLock lock(loop_);
        interrupted_ = true;
        pa_threaded_mainloop_signal(loop_, 0);
    }

    std::int64_t queued() override {
        LoopLock lock(loop_);
        if (!ready()) {
            return 0;
        }
        // Until the server has told its timing, nothing written has been heard.
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream_, &latency, &negative) < 0) {
            return framesSinceFlush_;
        }
        // A latency of 250000 microseconds at 44100 Hz is 11025 frames. A negative latency means
        // nothing is left to hear.
        const auto frames =
            negative != 0 ? 0
                          : static_cast<std::int64_t>(latency * static_cast<std::uint64_t>(rate_) /
                                                      PA_USEC_PER_SEC);
        // The latency can cover more than this stream's own audio, for instance just after a
        // flush. With 1000 frames written since then and a latency of 11025, the answer is 1000.
        return std::min(frames, framesSinceFlush_);
    }

private:
    bool ready() const {
        return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    // Corking keeps the audio the server already holds, so resuming carries on where the sound
    // stopped.
    void cork(bool hold) {
        LoopLock lock(loop_);
        if (ready()) {
            forget(pa_stream_cork(stream_, hold ? 1 : 0, nullptr, nullptr));
        }
    }
    void cancelDrain() {
        if (draining_ != nullptr) {
            pa_operation_cancel(draining_);
            pa_operation_unref(draining_);
            draining_ = nullptr;
        }
    }

    PulseOutput& output_;
    pa_threaded_mainloop* loop_;
    pa_stream* stream_ = nullptr;
    // Non-null from the first drain() until it completes or is cancelled, across interrupted
    // calls.
    pa_operation* draining_ = nullptr;
    long rate_ = 0;
    std::size_t frameBytes_ = 1;
    // Upper limit for queued(); drop() sets it back to 0.
    std::int64_t framesSinceFlush_ = 0;
    bool interrupted_ = false;
    // Set once drain() has finished; it tells stop() to leave out the cork and flush.
    bool playedOut_ = false;
};

std::unique_ptr<PulseOutput> PulseOutput::connect() {
    std::unique_ptr<PulseOutput> output(new PulseOutput);
    output->loop_ = pa_threaded_mainloop_new();
    if (output->loop_ == nullptr || pa_threaded_mainloop_start(output->loop_) < 0) {
        return nullptr;
    }
    bool connected = false;
    {
        // The lock must end before output can be destroyed on failure, because the destructor
        // joins the loop thread.
        LoopLock lock(output->loop_);
        connected = output->ensureContext();
    }
    return connected ? std::move(output) : nullptr;
}

PulseOutput::~PulseOutput() {
    if (loop_ == nullptr) {
        return;
    }
    {
        LoopLock lock(loop_);
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    // Called with the lock released: stopping joins the loop thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

// Reuses a ready context and replaces one in any other state, including one left over from an
// attempt that timed out. The caller's lock is given up during the wait, so the loop thread can
// make progress.
bool PulseOutput::ensureContext() {
    if (context_ != nullptr) {
        if (pa_context_get_state(context_) == PA_CONTEXT_READY) {
            return true;
        }
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Lumora");
    if (context_ == nullptr) {
        return false;
    }
    pa_context_set_state_callback(context_, wakeOnContext, loop_);
    // Never starts a server of its own: without one, the other live output takes over.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    // A refused connection also settles the wait, so only a silent server costs the full timeout.
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    waitLocked(loop_, settled, answerTimeout);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Opens nothing yet; the stream comes into being in the sink's start().
std::unique_ptr<AudioSink> PulseOutput::makeSink() {
    return std::make_unique<Sink>(*this);
}

} // namespace mpegdll
