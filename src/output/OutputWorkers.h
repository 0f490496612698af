#pragma once

#include "output/Mp3Tags.h"
#include "output/OutputPlan.h"
#include "output/OutputRun.h"
#include "output/TitlePage.h"
#include "video/PageVideo.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QThread;

namespace output {

// One title as the run hands it to the workers.
struct TitleJob {
    int index = 0; // in title order, from 0
    int album = 0; // the title's album and its place in it, from 0
    int title = 0;
    std::string base;      // the title's output files without their extension
    std::string mp3Source; // copied to base + ".mp3"; empty when the run moves the file itself
    // A title of another format: mp3Source is made into base + ".mp3" with these tags, the
    // cover read from coverPath (a picture file, or the title's own file).
    AudioFormat format = AudioFormat::Mp3;
    Mp3Tags tags;
    std::string coverPath;
    bool Converts() const { return format != AudioFormat::Mp3; }
};

// An album's video, written once its titles are complete, from their pages and MP3 files.
struct AlbumVideoJob {
    int album = 0;
    std::string target;
    std::string artist; // the album's, for the video's tags
    std::string name;
    struct Title {
        int title = 0;    // in the album, from 0
        std::string base; // its output files without their extension
        std::string text; // as its page shows it: the chapter's name
    };
    std::vector<Title> titles;
};

struct AlbumVideoResult {
    std::string failure; // the video and why it failed; empty when it was written
    double seconds = 0;
    int album = 0;
};

// The video's options for the output's choices; written to be flushed with the whole run.
video::VideoOptions VideoOptionsFor(output::VideoSize size, output::VideoAudio audio);

// What became of a title's files.
struct TitleResult {
    int index = 0;
    int album = 0;
    std::vector<std::string> failures; // files that could not be written
    OutputStepTimes times;
    std::string title; // as its page shows it
};

// The threads that write the titles of an output run: each fills and renders the title's page
// from the run's snapshot, saves the BMP, runs the two tools in a working folder of its own, moves
// the logo and the BMP into the output (copies them when the output is on another file system),
// writes the JPEG, copies the MP3 file and writes the title's video of the logo's picture and the
// MP3 file. A title with a file that failed keeps none of the files it wrote. They also write
// the albums' videos. Jobs are taken in the order they are handed on; their results come back
// in the order they finish.
class OutputWorkers {
public:
    // One worker for each working name ("<folder>/LUM0", without extension); the folders
    // hold nothing else that the run needs.
    OutputWorkers(const std::vector<std::string>& workNames, TitleWriting writing,
                  std::shared_ptr<const PageSnapshot> snapshot);
    // Waits for every title handed on to be written.
    ~OutputWorkers();

    OutputWorkers(const OutputWorkers&) = delete;
    OutputWorkers& operator=(const OutputWorkers&) = delete;

    using Job = std::variant<TitleJob, AlbumVideoJob>;
    using Result = std::variant<TitleResult, AlbumVideoResult>;

    void Submit(Job job);
    // A finished job, waiting at most `wait` for one; none when none finished by then.
    std::optional<Result> Take(std::chrono::milliseconds wait);
    // Jobs handed on whose result has not been taken yet.
    int InFlight() const;
    // An album's video in hand stops and leaves no file; titles are completed.
    void Cancel() { cancelled_ = true; }
    int Count() const { return static_cast<int>(threads_.size()); }

private:
    void Work(const std::string& workName);
    AlbumVideoResult WriteAlbumVideo(const AlbumVideoJob& job, TitlePage& page) const;

    TitleWriting writing_;
    std::shared_ptr<const PageSnapshot> snapshot_;
    mutable std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable resultReady_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    int inFlight_ = 0;
    std::atomic<bool> cancelled_ = false;
    bool stopping_ = false;
    std::vector<std::unique_ptr<QThread>> threads_;
};

} // namespace output
