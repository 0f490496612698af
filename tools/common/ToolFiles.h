#pragma once

// File input and output of the picture tools. Output is written under a temporary name beside
// the final one, which it replaces only once every byte is written, so that a failed run never
// leaves a partial file behind. The tools run once per title, so they stream through small
// buffers: fresh memory costs more than the work done in it.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace tools {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline std::string ErrnoText(int number) {
    return std::strerror(number != 0 ? number : EIO);
}

// A file written under a temporary name in its folder and renamed onto its own name by
// Commit(). Until then, or when anything fails, an earlier file of that name stays as it was;
// the temporary file is removed unless committed.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path path)
        : path_(std::move(path)) {}
    ~AtomicFile() { Discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file.
    bool Open(std::string& error) {
        std::random_device device;
        std::mt19937_64 random((std::uint64_t{device()} << 32) ^
                               static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".part-%08llx",
                          static_cast<unsigned long long>(random() & 0xffffffffu));
            temporary_ = path_.string() + suffix;
            errno = 0;
            // "x": never take over a file that already has the temporary name.
            file_ = std::fopen(temporary_.c_str(), "wbx");
            if (file_ == nullptr && errno != EEXIST) {
                break;
            }
        }
        if (file_ == nullptr) {
            error = "cannot create " + temporary_ + " (" + ErrnoText(errno) + ")";
            temporary_.clear();
            return false;
        }
        return true;
    }

    bool IsOpen() const { return file_ != nullptr; }

    // Appends bytes to the open file; a failure is reported by Commit().
    void Write(const void* data, std::size_t size) {
        if (failure_ == 0 && std::fwrite(data, 1, size, file_) != size) {
            failure_ = errno != 0 ? errno : EIO;
        }
    }

    // Closes the temporary file and renames it onto the final name.
    bool Commit(std::string& error) {
        errno = 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed && failure_ == 0) {
            failure_ = errno != 0 ? errno : EIO;
        }
        if (failure_ != 0) {
            error = "cannot write " + temporary_ + " (" + ErrnoText(failure_) + ")";
            Discard();
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temporary_, path_, ec);
        if (ec) {
            error =
                "cannot rename " + temporary_ + " to " + path_.string() + " (" + ec.message() + ")";
            Discard();
            return false;
        }
        temporary_.clear();
        return true;
    }

    // Closes and removes the temporary file, if there is one.
    void Discard() {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!temporary_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
            temporary_.clear();
        }
    }

private:
    std::filesystem::path path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int failure_ = 0;
};

} // namespace tools
