/*
 * Gives decoded 16-bit samples one of three destinations behind the AudioSink interface: an out123
 * output, nowhere, or a WAV file. The factory functions at the end are the way in, as the classes
 * themselves are local to this file. A caller starts a sink with rate and channel count, passes
 * blocks to write, and stops it. An empty optional from write means the block was not taken whole.
 * The WAV sink depends on that order most, because its header is only final after stop.
 */
#include "AudioSink.h"

#include <array>
#include <bit>
#include <limits>
#include <vector>

#include <mpg123.h>
#include <out123.h>

namespace mpegdll {
namespace {

// Holds the out123 handle without closing or deleting it, so the handle must outlive the sink.
class LiveSink final : public AudioSink {
public:
    explicit LiveSink(out123_handle* handle)
        : handle_(handle) {}
    bool start(long rate, int channels) override {
        started_ = out123_start(handle_, rate, channels, MPG123_ENC_SIGNED_16) == OUT123_OK;
        return started_;
    }
    std::optional<std::size_t> write(const unsigned char* data, std::size_t bytes) override {
        // out123_play takes a non-const pointer but only reads the samples.
        auto* samples = const_cast<unsigned char*>(data);
        // A short count is treated as failure, so part of the block may already have been played
        // when nullopt comes back.
        if (out123_play(handle_, samples, bytes) != bytes) {
            return std::nullopt;
        }
        return bytes;
    }
    void pause() override { out123_pause(handle_); }
    void resume() override { out123_continue(handle_); }
    bool drain() override {
        out123_drain(handle_);
        return true;
    }
    void drop() override { out123_drop(handle_); }
    void stop() override {
        // Makes a repeated stop, or one after a failed start, leave the handle alone.
        if (started_) {
            out123_stop(handle_);
            started_ = false;
        }
    }

private:
    out123_handle* handle_;
    bool started_ = false;
};

class NullSink final : public AudioSink {
public:
    bool start(long, int) override { return true; }
    std::optional<std::size_t> write(const unsigned char*, std::size_t bytes) override {
        return bytes;
    }
    // write here takes no time at all, since no device holds the caller back.
    bool paced() const override { return true; }
};

class WavSink final : public AudioSink {
public:
    explicit WavSink(std::string path)
        : path_(std::move(path)) {}
    ~WavSink() override { stop(); }
    bool start(long rate, int channels) override {
        // Finishes a recording still open before its fields are reset; the same path is then
        // truncated, so a restart replaces the earlier samples.
        stop();
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) {
            return false;
        }
        rate_ = static_cast<std::uint32_t>(rate);
        channels_ = static_cast<std::uint16_t>(channels);
        dataBytes_ = 0;
        // Reserves the 44 header bytes with a data size of 0, so that samples follow at offset 44.
        // The flush brings a write error out now instead of later.
        return writeHeader() && std::fflush(file_) == 0;
    }
    std::optional<std::size_t> write(const unsigned char* data, std::size_t bytes) override {
        if (file_ == nullptr) {
            return std::nullopt;
        }
        if constexpr (std::endian::native == std::endian::big) {
            // WAV samples are little-endian: swap each 16-bit sample.
            swapped_.assign(data, data + bytes);
            // The bound i + 1 < bytes keeps an odd last byte in place, unswapped.
            for (std::size_t i = 0; i + 1 < bytes; i += 2) {
                std::swap(swapped_[i], swapped_[i + 1]);
            }
            data = swapped_.data();
        }
        if (std::fwrite(data, 1, bytes, file_) != bytes) {
            return std::nullopt;
        }
        dataBytes_ += bytes;
        return bytes;
    }
    // Fixes the sizes in the header and closes the file.
    void stop() override {
        if (file_ == nullptr) {
            return;
        }
        // Needs dataBytes_ and the format fields as the recording left them; the samples behind
        // the header stay untouched.
        if (std::fseek(file_, 0, SEEK_SET) == 0) {
            writeHeader();
        }
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    static void put16(unsigned char* at, std::uint32_t value) {
        at[0] = static_cast<unsigned char>(value & 0xffU);
        at[1] = static_cast<unsigned char>((value >> 8) & 0xffU);
    }
    static void put32(unsigned char* at, std::uint32_t value) {
        put16(at, value & 0xffffU);
        put16(at + 2, value >> 16);
    }
    bool writeHeader() {
        // A RIFF file cannot describe more than 4 GiB; the sizes stop growing there.
        constexpr std::uint64_t maxData = std::numeric_limits<std::uint32_t>::max() - 36U;
        // With 5,000,000,000 bytes written, data becomes 4294967259, and 36 + data is 4294967295,
        // the largest value the 32-bit field holds.
        const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes_, maxData));
        const std::uint32_t blockAlign = channels_ * 2U;
        std::array<unsigned char, 44> header{'R', 'I', 'F', 'F', 0,   0,   0,   0,   'W', 'A',
                                             'V', 'E', 'f', 'm', 't', ' ', 0,   0,   0,   0,
                                             0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                             0,   0,   0,   0,   0,   0,   'd', 'a', 't', 'a'};
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
        put32(&header[4], 36U + data);
        put32(&header[16], 16U); // size of the format chunk
        put16(&header[20], 1U);  // PCM
        put16(&header[22], channels_);
        put32(&header[24], rate_);
        // For 44100 Hz stereo, blockAlign is 4 and this gives 176400.
        put32(&header[28], rate_ * blockAlign); // bytes per second
        put16(&header[32], blockAlign);
        put16(&header[34], 16U); // bits per sample
        put32(&header[40], data);
        return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint16_t channels_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::vector<unsigned char> swapped_;
};

} // namespace

std::unique_ptr<AudioSink> makeLiveSink(out123_struct* handle) {
    return std::make_unique<LiveSink>(handle);
}

std::unique_ptr<AudioSink> makeNullSink() {
    return std::make_unique<NullSink>();
}

std::unique_ptr<AudioSink> makeWavSink(std::string path) {
    return std::make_unique<WavSink>(std::move(path));
}

} // namespace mpegdll
