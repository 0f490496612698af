#pragma once

#include "output/OutputRun.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace output {

// One title as the thread that renders the pages hands it on.
struct TitleJob {
    int index = 0; // in title order, from 0
    QImage page;
    std::string base;      // the title's output files without their extension
    std::string mp3Source; // copied to base + ".mp3"; empty when the run moves the file itself
    std::string title;     // as the page shows it
};

// What became of a title's files.
struct TitleResult {
    int index = 0;
    std::vector<std::string> failures; // files that could not be written
    OutputStepTimes times;
    QImage page; // the job's picture, handed back for the next page to be painted into
};

// What every worker needs to write a title.
struct TitleWriting {
    std::string mklogo;
    std::string c2bin;
    bool wantBmp = true;
    bool wantJpg = true;
    int jpgQuality = 75;
    bool videoTitles = false; // a video beside each title's other files
    bool videoAac = false;
    // The tools found are the program's own: their conversion runs in the worker, from the
    // page straight to the logo's bytes, and no process is started.
    bool toolsInProcess = false;
    // The logo's C source is kept beside the title's files as "<base>.c".
    bool keepLogoSource = false;
};

// The threads that write the titles of an output run once their pages are rendered: each
// saves the BMP, runs the two tools in a working folder of its own, moves the logo and the BMP
// into the output (copies them when the output is on another file system), writes the JPEG,
// copies the MP3 file and writes the title's video of the logo's picture and the MP3 file. A title
// with a file that failed keeps none of the files it wrote. Titles are taken in the order they are
// handed on; their results come back in the order they finish.
class OutputWorkers {
public:
    // One worker for each working name ("<folder>/LUM0", without extension); the folders
    // hold nothing else that the run needs.
    OutputWorkers(const std::vector<std::string>& workNames, TitleWriting writing);
    // Waits for every title handed on to be written.
    ~OutputWorkers();

    OutputWorkers(const OutputWorkers&) = delete;
    OutputWorkers& operator=(const OutputWorkers&) = delete;

    void Submit(TitleJob job);
    // A finished title, waiting at most `wait` for one; none when none finished by then.
    std::optional<TitleResult> Take(std::chrono::milliseconds wait);
    // Titles handed on whose result has not been taken yet.
    int InFlight() const;
    int Count() const { return static_cast<int>(threads_.size()); }

private:
    void Work(const std::string& workName);

    TitleWriting writing_;
    mutable std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable resultReady_;
    std::deque<TitleJob> jobs_;
    std::deque<TitleResult> results_;
    int inFlight_ = 0;
    bool stopping_ = false;
    std::vector<std::unique_ptr<QThread>> threads_;
};

} // namespace output
