#include "core/formats/TitleReadAhead.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace formats {

namespace {

// A worker earns its start only with a few titles to read.
constexpr std::size_t kTitlesPerWorker = 4;
constexpr unsigned kMostWorkers = 8;
// How far the workers may run ahead of the load, in titles per worker.
constexpr std::size_t kAheadPerWorker = 32;

// A title whose reading fails (memory runs out on a damaged file) is a title that could not be
// read, not the end of the load.
TitleRead ReadSafely(const TitleReadAhead::Title& title) {
    try {
        return ReadTitle(title.path, title.format);
    } catch (const std::exception& failure) {
        TitleRead read;
        read.format = title.format;
        read.error = failure.what();
        return read;
    }
}

} // namespace

TitleReadAhead::TitleReadAhead(std::vector<Title> titles)
    : titles_(std::move(titles)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers =
        std::min<std::size_t>({cores, kMostWorkers, titles_.size() / kTitlesPerWorker});
    ahead_ = kAheadPerWorker * workers;
    done_.resize(ahead_);
    for (std::size_t i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

TitleReadAhead::~TitleReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    readyOrRoom_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void TitleReadAhead::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        readyOrRoom_.wait(lock, [&] {
            return stop_ || claimed_ >= titles_.size() || claimed_ < taken_ + ahead_;
        });
        if (stop_ || claimed_ >= titles_.size()) {
            return;
        }
        const std::size_t index = claimed_++;
        lock.unlock();
        TitleRead read = ReadSafely(titles_[index]);
        lock.lock();
        done_[index % ahead_] = std::move(read);
        readyOrRoom_.notify_all();
    }
}

TitleRead TitleReadAhead::Next() {
    const std::size_t index = taken_;
    if (workers_.empty()) {
        ++taken_;
        return ReadSafely(titles_[index]);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<TitleRead>& slot = done_[index % ahead_];
    readyOrRoom_.wait(lock, [&] { return slot.has_value(); });
    TitleRead read = std::move(*slot);
    slot.reset();
    ++taken_;
    lock.unlock();
    readyOrRoom_.notify_all();
    return read;
}

} // namespace formats
