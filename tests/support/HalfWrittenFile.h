#pragma once

#include "core/io/AtomicFile.h"

#include <csignal>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process that writes a file through io::AtomicFile and stops half-way, holding the
// temporary file open, until it is killed: what a window killed in the middle of a write
// leaves behind, once Kill() was called. The child is killed at the latest when this goes.
class HalfWrittenFile {
public:
    explicit HalfWrittenFile(const std::string& target) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            io::AtomicFile file(target);
            if (!file.Open() || !file.Write("half of the bytes")) {
                ::_exit(1);
            }
            const std::string line = file.TemporaryPath() + "\n";
            if (::write(ready[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                ::_exit(1);
            }
            for (;;) {
                ::pause(); // until killed
            }
        }
        ::close(ready[1]);
        char c = 0;
        while (child_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
            temporary_ += c;
        }
        ::close(ready[0]);
    }
    ~HalfWrittenFile() { Kill(); }
    HalfWrittenFile(const HalfWrittenFile&) = delete;
    HalfWrittenFile& operator=(const HalfWrittenFile&) = delete;

    // The temporary file the child writes; empty when the child could not write it.
    const std::string& TemporaryPath() const { return temporary_; }

    // Kills the child as a window is killed, and waits for it to be gone.
    void Kill() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    pid_t child_ = -1;
    std::string temporary_;
};
