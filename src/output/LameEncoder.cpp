/*
 * Wraps one LAME handle, which Open creates and the destructor closes. Encode and Finish append to
 * the caller's buffer: they grow it by a worst-case size, let LAME write into the new tail and cut
 * it to the bytes made. Open must have succeeded before either is called, and LameTag comes after
 * Finish, when the stream's figures are final.
 */
#include "output/LameEncoder.h"

#include <lame/lame.h>

#include <mutex>

namespace output {
namespace {

// LAME fills tables shared by every encoder while it sets one up; encoders of other threads
// wait for that, never for each other's encoding.
std::mutex& SetUpLock() {
    static std::mutex lock;
    return lock;
}

// What LAME's documentation asks for the output of an encoding call: 1.25 x samples + 7200.
std::size_t RoomFor(int samples) {
    // Multiplying first keeps the factor exact in integers: 1152 samples give 1440 + 7200 = 8640
    // bytes, and the 0 samples of Finish still leave 7200.
    return static_cast<std::size_t>(samples) * 5 / 4 + 7200;
}

} // namespace

LameEncoder::~LameEncoder() {
    if (lame_ != nullptr) {
        lame_close(lame_);
    }
}

bool LameEncoder::Open(int sampleRate, int channels, Mp3Quality quality) {
    if (channels < 1 || channels > 2) {
        return false;
    }
    // Held until return, so it covers lame_init through lame_init_params and the close after a
    // failure.
    const std::lock_guard<std::mutex> hold(SetUpLock());
    lame_ = lame_init();
    if (lame_ == nullptr) {
        return false;
    }
    lame_set_in_samplerate(lame_, sampleRate);
    lame_set_out_samplerate(lame_, sampleRate);
    lame_set_num_channels(lame_, channels);
    lame_set_mode(lame_, channels == 1 ? MONO : JOINT_STEREO);
    if (IsVariable(quality)) {
        lame_set_VBR(lame_, vbr_default);
        lame_set_VBR_q(lame_, VariableLevel(quality));
    } else {
        lame_set_VBR(lame_, vbr_off);
        lame_set_brate(lame_, ConstantKbps(quality));
    }
    lame_set_bWriteVbrTag(lame_, 1);
    lame_set_write_id3tag_automatic(lame_, 0); // the tags are the program's own
    if (lame_init_params(lame_) < 0) {
        lame_close(lame_);
        // Cleared so that the destructor does not close the handle again.
        lame_ = nullptr;
        return false;
    }
    channels_ = channels;
    return true;
}

bool LameEncoder::Encode(const float* const* planes, int samples, std::vector<std::uint8_t>& out) {
    if (samples <= 0) {
        return true;
    }
    const std::size_t start = out.size();
    out.resize(start + RoomFor(samples));
    // For mono both plane arguments are planes[0]; for stereo the second is planes[1].
    const int made =
        lame_encode_buffer_ieee_float(lame_, planes[0], planes[channels_ - 1], samples,
                                      out.data() + start, static_cast<int>(out.size() - start));
    // A negative result is an error code and restores the old length; 0 is success, as LAME may
    // hold samples back until a frame is full.
    out.resize(start + static_cast<std::size_t>(made > 0 ? made : 0));
    return made >= 0;
}

bool LameEncoder::Finish(std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + RoomFor(0));
    const int made =
        lame_encode_flush(lame_, out.data() + start, static_cast<int>(out.size() - start));
    out.resize(start + static_cast<std::size_t>(made > 0 ? made : 0));
    return made >= 0;
}

std::vector<std::uint8_t> LameEncoder::LameTag() const {
    // With a size of 0, LAME only tells the size needed; the second call fills the frame.
    std::vector<std::uint8_t> frame(lame_get_lametag_frame(lame_, nullptr, 0));
    if (frame.empty()) {
        return frame;
    }
    frame.resize(lame_get_lametag_frame(lame_, frame.data(), frame.size()));
    return frame;
}

} // namespace output
