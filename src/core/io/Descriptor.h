#pragma once

#include <utility>

#include <unistd.h>

namespace io {

// An open file descriptor, closed when it goes unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // The descriptor, for a caller that closes it itself (and checks the close).
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace io
