#pragma once

#include "output/OutputPlan.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What an output run reports while it goes, as typed events that the window and the console
// both show, and the two questions a front end answers before it starts.
namespace output {

namespace event {
// The run could not start; nothing was written.
struct Refused {
    OutputRefusal refusal;
};
// The earlier output's entries went to the trash folder named (a medium's own trash when the
// output folder is on another file system, which frees no space there).
struct Trashed {
    int entries = 0;
    std::string trashFolder;
};
struct Started {
    int titles = 0;
};
// The run turns to an album (from 0) and writes into its folder.
struct AlbumStarted {
    int album = 0;
    int albums = 0;
    std::string outputDir;
};
// A title's files are complete; titles are told done in their order. lastTitleSeconds is the
// time since the title before was done.
struct TitleDone {
    int done = 0; // titles done so far, this one included
    int titles = 0;
    int album = 0;
    std::string title; // as its page shows it
    double elapsedSeconds = 0;
    double lastTitleSeconds = 0;
    int Remaining() const { return titles - done; }
};
// The run was cancelled once written titles were complete; they are in outputRoot.
struct Cancelled {
    int written = 0;
    std::string outputRoot;
};
// The run stopped because a file or folder could not be made, moved or put in the trash;
// the message names it.
struct Failed {
    std::string message;
};
// The run came to its end: written of titles are complete; the files that could not be
// written are named (the run went on, and removed the other files of their titles).
struct Finished {
    double seconds = 0;
    int written = 0;
    int titles = 0;
    std::vector<std::string> failures;
    // The output lies on a removable medium, flushed: it may be taken away.
    bool removable = false;
};
} // namespace event

using OutputEvent =
    std::variant<event::Refused, event::Trashed, event::Started, event::AlbumStarted,
                 event::TitleDone, event::Cancelled, event::Failed, event::Finished>;

// Where a run's events go; the window shows them in its progress window and boxes, the batch
// mode on the console.
class OutputEvents {
public:
    virtual ~OutputEvents() = default;
    virtual void Report(const OutputEvent& event) = 0;
    // Serves what waits (the cancel button among it) and says whether to stop.
    virtual bool CancelRequested() = 0;
};

// What a front end is asked before a run starts.
class OutputQuestions {
public:
    virtual ~OutputQuestions() = default;
    // The system's temporary folder cannot hold a working folder: another folder, or none.
    virtual std::optional<std::string> ChooseWorkFolder() = 0;
    // Whether to run the plan; the entries of an earlier output in a separate output folder
    // go to the trash on yes. Its strangers are files in the earlier output's album folders
    // that are not the output's own: they stay where they are.
    virtual bool Confirm(const OutputPlan& plan) = 0;
};

} // namespace output
