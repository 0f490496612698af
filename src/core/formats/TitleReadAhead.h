#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/TitleRead.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace formats {

// Reads the titles of other formats than MP3 on worker threads ahead of a collection load,
// which takes them one after the other in the order given. Their demuxers and tag readers
// cost several times an MP3 file's analysis (an M4A file's sample tables, say); spread over
// the cores, the load of such titles keeps the pace of an MP3 collection. The workers keep a
// bounded distance ahead of the load, so memory does not grow with the collection.
class TitleReadAhead {
public:
    struct Title {
        std::string path;
        AudioFormat format = AudioFormat::Flac; // by the file's name
    };

    explicit TitleReadAhead(std::vector<Title> titles);
    // Stops the workers; titles not taken are not read.
    ~TitleReadAhead();
    TitleReadAhead(const TitleReadAhead&) = delete;
    TitleReadAhead& operator=(const TitleReadAhead&) = delete;

    // The read of the next title, waiting for it when a worker is still at it; read here when
    // no worker was started. Call it once for each title, no more.
    TitleRead Next();

private:
    void Work();

    std::vector<Title> titles_;
    std::size_t ahead_ = 0; // how many titles the workers may read ahead of the load
    std::mutex mutex_;      // guards everything below
    std::condition_variable readyOrRoom_;
    // The reads between the load and the workers, title i at i modulo ahead_.
    std::vector<std::optional<TitleRead>> done_;
    std::size_t claimed_ = 0; // titles a worker took on
    std::size_t taken_ = 0;   // titles the load took
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace formats
