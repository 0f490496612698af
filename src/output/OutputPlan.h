#pragma once

#include "core/Result.h"
#include "core/album/AlbumList.h"
#include "core/i18n/LanguageFile.h"
#include "core/output/Mp3Quality.h"
#include "core/output/OutputNaming.h"
#include "core/output/StaleOutput.h"
#include "core/output/VideoFormat.h"
#include "output/WorkFolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace output {

struct OutputOptions {
    std::string outputRoot; // the separate output folder; in place the collection's own root
    bool inPlace = false;
    bool wantBmp = true;
    bool wantJpg = true;
    int jpgQuality = 75; // clamped to 1 ... 100
    output::Naming naming = output::Naming::Number;
    std::string programDir; // searched first for the two tools
    std::string searchPath; // then these folders (the PATH)
    int jobs = 0;           // titles written at the same time; 0 for one per core
    // Video files (H.264 with the title's audio in MP4): none, one per title, one per album.
    output::VideoFiles video = output::VideoFiles::None;
    output::VideoSize videoSize = output::kDefaultVideoSize;
    output::VideoAudio videoAudio = output::kDefaultVideoAudio;
    // The quality of the MP3 files made from titles of other formats (FLAC, M4A, Ogg, Opus,
    // WAV); MP3 titles are copied as they are.
    output::Mp3Quality mp3Quality = output::kDefaultMp3Quality;
    // Each title's logo also as the C source the tool writes, kept beside it as "<base>.c".
    bool keepLogoSource = false;
    // An ".m3u8" playlist for each album in its folder and one for the whole output at its top.
    bool playlists = false;
    // The program's own tools convert in the workers; off, they run as programs.
    bool toolsInProcess = true;
    // Where the private working folder is made; empty for the system's temporary folder.
    std::string workParent;
    // The texts of the run's messages by their keys in the language file; without it a
    // message is its key and the names it holds.
    i18n::Translator texts;
};

// What every worker needs to write a title.
struct TitleWriting {
    std::string mklogo;
    std::string c2bin;
    bool wantBmp = true;
    bool wantJpg = true;
    int jpgQuality = 75;
    bool videoTitles = false; // a video beside each title's other files
    output::VideoSize videoSize = output::kDefaultVideoSize;
    output::VideoAudio videoAudio = output::kDefaultVideoAudio;
    // The tools found are the program's own: their conversion runs in the worker, from the
    // page straight to the logo's bytes, and no process is started.
    bool toolsInProcess = false;
    // The logo's C source is kept beside the title's files as "<base>.c".
    bool keepLogoSource = false;
    // The MP3 files made from titles of other formats, and the texts of their messages.
    output::Mp3Quality mp3Quality = output::kDefaultMp3Quality;
    i18n::Translator texts;
};

// Why a run cannot start; the front end says it in its own way.
struct OutputRefusal {
    enum class Kind {
        NoTitles,     // no collection
        NoWorkFolder, // the working folder cannot be made where it was asked for
        ToolsMissing, // the two tools were not found
        Clash,        // a file of the collection lies where the run cannot handle it
        NoSpace,      // the output's medium cannot take what the run writes (too little free
                      // space, or FAT32 and a video of 4 GiB or more)
    };
    Kind kind = Kind::NoTitles;
    std::string message; // the user's text, for a clash and for no space
};

// What a run will do, found before anything is written: the front end asks its question with
// it in hand, and the run carries it out. It holds the run's working folder, which goes with
// it when the plan is dropped.
struct OutputPlan {
    OutputOptions options;
    int titles = 0;
    TitleWriting writing;
    std::shared_ptr<WorkFolder> workFolder;
    // What an earlier output left in a separate output folder and this run does not write
    // (it goes to the trash first), with the temporary files of killed writes that were
    // removed from the output.
    output::StaleOutput stale;
    // In place: the first title's path now and after the run, both below the collection root.
    std::string firstTitleNow;
    std::string firstTitleAfter;
    // What the output's medium must take, less what the files replace there: the files of
    // known size the run writes (the logos, the BMP files, the copied MP3 files), and a bound
    // of each file whose size is known only once it is made (the JPEG files, the MP3 files
    // made from titles of other formats, the videos).
    std::uint64_t bytesNeeded = 0;
    // The medium's free space, when it could be asked.
    std::optional<std::uint64_t> bytesFree;
    // The output lies on a removable medium: the earlier output there is deleted, since moving
    // it to that medium's trash would free no space on it.
    bool removable = false;
};

using PlanResult = core::Result<OutputPlan, OutputRefusal>;

// The text of a run's message by its key, with its %1, %2, ... filled in; without texts the
// key and the names it holds.
std::string MessageText(const i18n::Translator& texts, const std::string& key,
                        const std::vector<std::string>& names);

// The free space of the file system that holds the path (or its nearest existing folder).
std::optional<std::uint64_t> FreeSpaceAt(const std::string& path);

// The plan of a run of the collection with these options, or why it cannot start: no
// working folder, no tools, a file where the run cannot handle it, too little free space
// (asked of `freeSpace`). Makes the working folder, and removes the temporary files that
// killed writes left in the output; nothing else is written.
PlanResult
MakePlan(const AlbumList& albums, const OutputOptions& options,
         const std::function<std::optional<std::uint64_t>(const std::string&)>& freeSpace);

} // namespace output
