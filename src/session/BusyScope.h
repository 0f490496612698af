#pragma once

#include <utility>

namespace session {

// Holds the window busy for as long as it lives, while a long command runs: the window then
// takes no command that would work on what the long one holds. It gives back the state it
// found however the command ends, so an early return never leaves the window stuck, and a
// scope opened inside another leaves the window busy until the outer one ends.
class BusyScope {
public:
    // `ready` is false while the window is busy.
    explicit BusyScope(bool& ready)
        : ready_(&ready)
        , wasReady_(std::exchange(ready, false)) {}
    BusyScope(BusyScope&& other) noexcept
        : ready_(std::exchange(other.ready_, nullptr))
        , wasReady_(other.wasReady_) {}
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;
    ~BusyScope() {
        if (ready_ != nullptr) {
            *ready_ = wasReady_;
        }
    }

private:
    bool* ready_;
    bool wasReady_;
};

} // namespace session
