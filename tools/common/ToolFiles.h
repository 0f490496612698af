#pragma once

// File input and output of the picture tools: whole files read at once, and output written
// under a temporary name beside the final one, which replaces the final name only once every
// byte is on disk, so that a failed run never leaves a partial file behind.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tools {

// Reads the whole file into bytes. On failure returns false with the reason in error.
inline bool ReadWholeFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes,
                          std::string& error) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::error_code ignored;
    const std::uintmax_t expected = std::filesystem::file_size(path, ignored);
    // One byte more than expected, so that a single read normally reaches the end.
    bytes.resize(expected != static_cast<std::uintmax_t>(-1) ? expected + 1 : 1 << 16);
    std::size_t used = 0;
    for (;;) {
        used += std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        if (used < bytes.size()) {
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(readErrno);
        return false;
    }
    bytes.resize(used);
    return true;
}

// Writes size bytes to path through a temporary file in the same folder. On failure nothing
// is left behind (an earlier file of that name stays as it was), and error says why.
inline bool WriteFileAtomically(const std::filesystem::path& path, const void* data,
                                std::size_t size, std::string& error) {
    std::random_device device;
    std::mt19937_64 random(
        (static_cast<std::uint64_t>(device()) << 32) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".part-%08llx",
                      static_cast<unsigned long long>(random() & 0xffffffffu));
        temporary = path.string() + suffix;
        // "x": never open a file that already exists under the temporary name.
        file = std::fopen(temporary.c_str(), "wbx");
        if (file == nullptr && errno != EEXIST) {
            break;
        }
    }
    if (file == nullptr) {
        error = std::string("cannot create ") + temporary + " (" + std::strerror(errno) + ")";
        return false;
    }

    errno = 0;
    int failure = 0;
    if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
        failure = errno != 0 ? errno : EIO;
    }
    if (std::fclose(file) != 0 && failure == 0) {
        failure = errno != 0 ? errno : EIO;
    }
    std::error_code ec;
    if (failure != 0) {
        error = std::string("cannot write ") + temporary + " (" + std::strerror(failure) + ")";
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot rename " + temporary + " to " + path.string() + " (" + ec.message() + ")";
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace tools
