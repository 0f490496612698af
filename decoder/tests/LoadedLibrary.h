// The decoder library as the player component sees it, and what the tests read back from the
// WAV files it writes.
#ifndef LUMORA_DECODER_TESTS_LOADEDLIBRARY_H
#define LUMORA_DECODER_TESTS_LOADEDLIBRARY_H

#include "mpegdll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace decodertest {

// The library as the player component sees it: loaded at run time, entry points by name.
struct Library {
    // Stays null when the library cannot be loaded, and the slots below then stay null too, so the
    // test fixture checks it before a test body calls through them.
    void* handle = nullptr;
    // The types come from the declarations in mpegdll.h, so a changed signature there changes the
    // slot, and calls that no longer match fail to compile.
    decltype(&::init) init = nullptr;
    decltype(&::deinit) deinit = nullptr;
    decltype(&::Open) open = nullptr;
    decltype(&::Pause) pause = nullptr;
    decltype(&::Restart) restart = nullptr;
    decltype(&::Stop) stop = nullptr;
    decltype(&::SetPriority) setPriority = nullptr;
    decltype(&::SetOutputDevice) setOutputDevice = nullptr;
    decltype(&::Play) play = nullptr;
    decltype(&::Close) close = nullptr;
    decltype(&::GetFrequency) getFrequency = nullptr;
    decltype(&::GetBitrate) getBitrate = nullptr;
    decltype(&::GetLayer) getLayer = nullptr;
    decltype(&::GetPlayerMode) getPlayerMode = nullptr;
    decltype(&::GetCurrentPos) getCurrentPos = nullptr;
    decltype(&::GetLength) getLength = nullptr;
    decltype(&::ResetPlayerMode) resetPlayerMode = nullptr;
    decltype(&::Seek) seek = nullptr;
    decltype(&::LastError) lastError = nullptr;

    // A missing name is reported without stopping, so one run lists the other missing names too.
    template <typename F>
    void bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(dlsym(handle, name));
        if (slot == nullptr) {
            ADD_FAILURE() << "missing entry point " << name;
        }
    }

    Library() {
        // RTLD_NOW resolves the library's own undefined symbols here, so a missing one fails the
        // load instead of a later call. RTLD_LOCAL keeps its symbols out of the lookups of
        // libraries loaded afterwards.
        handle = dlopen(LUMORA_MPEGDLL, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        bind(init, "init");
        bind(deinit, "deinit");
        bind(open, "Open");
        bind(pause, "Pause");
        bind(restart, "Restart");
        bind(stop, "Stop");
        bind(setPriority, "SetPriority");
        bind(setOutputDevice, "SetOutputDevice");
        bind(play, "Play");
        bind(close, "Close");
        bind(getFrequency, "GetFrequency");
        bind(getBitrate, "GetBitrate");
        bind(getLayer, "GetLayer");
        bind(getPlayerMode, "GetPlayerMode");
        bind(getCurrentPos, "GetCurrentPos");
        bind(getLength, "GetLength");
        bind(resetPlayerMode, "ResetPlayerMode");
        bind(seek, "Seek");
        bind(lastError, "LastError");
    }

    void openFile(const std::filesystem::path& path) {
        open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};

// Loaded on the first call and shared by the tests of the process, so state that a test leaves in
// the library reaches the next one.
inline Library& lib() {
    static Library library;
    return library;
}

// The defaults are what a rejected file gives: not valid, no samples.
struct Wav {
    bool valid = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::int64_t samples = 0;      // per channel
    std::vector<std::int16_t> pcm; // interleaved
};

// Reads a little-endian number from its highest byte down: 44 AC gives 0xAC44, which is 44100. At
// most four bytes fit, and the caller keeps the range inside the buffer.
inline std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return value;
}

inline Wav readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    Wav wav;
    // The size test comes first, as the fixed offsets after it need 44 bytes. Both length fields
    // must match the file, so a header that was not brought up to date is rejected.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data" || le(b, 4, 4) != b.size() - 8 ||
        le(b, 40, 4) != b.size() - 44) {
        return wav;
    }
    wav.format = static_cast<int>(le(b, 20, 2));
    wav.channels = static_cast<int>(le(b, 22, 2));
    wav.rate = static_cast<int>(le(b, 24, 4));
    wav.bits = static_cast<int>(le(b, 34, 2));
    const auto blockAlign = le(b, 32, 2);
    // Two bytes per channel means 16-bit samples: stereo at 44100 Hz needs a block of 4 and 176400
    // bytes a second.
    wav.valid = blockAlign == static_cast<std::uint32_t>(wav.channels * 2) &&
                le(b, 28, 4) == wav.rate * blockAlign;
    wav.samples = static_cast<std::int64_t>(le(b, 40, 4) / blockAlign);
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
        wav.pcm.push_back(static_cast<std::int16_t>(le(b, at, 2)));
    }
    return wav;
}

// The condition is tested before the deadline, so it gets at least one try even with a limit of
// zero.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace decodertest

#endif
