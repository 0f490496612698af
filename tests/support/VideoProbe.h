#pragma once

// Readers of a video file that know nothing of the program's writer: ffprobe's facts, a walk of
// the MP4 boxes, the key pictures, a full decode by ffmpeg, and GStreamer and mpv playing it to
// its end. Each says what it found; the tests judge it.

#include "support/ProgramRun.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One stream as ffprobe describes it (-show_streams); texts as ffprobe prints them, empty where
// it prints none.
struct ProbedStream {
    std::string codecType; // "video", "audio", "data", "subtitle"
    std::string codecName;
    std::string codecTag; // the sample entry's four characters
    std::string profile;
    int width = 0;
    int height = 0;
    std::string sampleAspectRatio;
    std::string displayAspectRatio;
    std::string pixelFormat;
    int level = 0;
    std::string colorRange;
    std::string colorSpace;
    std::string colorPrimaries;
    std::string colorTransfer;
    std::string rFrameRate;
    std::string avgFrameRate;
    long long frames = 0; // nb_frames
    int sampleRate = 0;
    int channels = 0;
    long long bitRate = 0;
    double startTime = 0;
    double duration = 0;
};

struct ProbedChapter {
    double start = 0; // seconds
    double end = 0;
    std::string title;
};

struct ProbedVideo {
    std::string error; // empty when ffprobe read the file
    double duration = 0;
    std::vector<ProbedStream> streams;
    std::vector<ProbedChapter> chapters;
    // The first stream of a type ("video", "audio"); nullptr without one.
    const ProbedStream* First(const std::string& type) const;
};

ProbedVideo ProbeVideo(const std::string& path);

// The boxes of an MP4 file as they lie in it. Container boxes that tracks and their chapters
// live in are walked into; of a few small boxes (hdlr, tkhd, stsd, chap, chpl) the first bytes
// of the body are kept.
struct Mp4Box {
    std::string type;
    std::uint64_t offset = 0; // of the header
    std::uint64_t size = 0;   // header included, from the 32-bit size or the 64-bit largesize
    std::vector<Mp4Box> children;
    std::string body;
};

struct Mp4Track {
    std::uint32_t id = 0;
    std::string handler;     // hdlr's handler type: "vide", "soun", "text", ...
    std::string sampleEntry; // the first entry of stsd: "avc1", "mp4a", "tx3g", "text", ...
    std::vector<std::uint32_t> chapterTracks; // the ids in its tref/chap box
};

struct Mp4Layout {
    std::string error; // the file unreadable, or a box that runs past its parent or the file
    std::vector<Mp4Box> boxes; // the top-level ones in file order
    std::uint64_t fileSize = 0;

    std::vector<std::string> TopLevelTypes() const;
    // The first box on a path of types, "moov/udta/chpl"; nullptr without one.
    const Mp4Box* Find(const std::string& path) const;
    std::vector<Mp4Track> Tracks() const;
    // The tracks that another track's tref/chap names.
    std::vector<Mp4Track> ChapterTracks() const;
    // The chapters of moov/udta/chpl (start times only; the end is the next one's start).
    std::vector<ProbedChapter> ListedChapters() const;
};

Mp4Layout ReadMp4Layout(const std::string& path);

// The video stream's pictures as the index lists them, in presentation order, and those it
// marks as key (sync) pictures, where a player can start after a seek.
struct VideoPictures {
    std::string error;
    std::vector<double> times;
    std::vector<double> durations;
    std::vector<double> keyTimes;
};
VideoPictures IndexedPictures(const std::string& path);

// The times of the pictures that decode as key pictures (only those are decoded).
std::vector<double> DecodedKeyPictureTimes(const std::string& path);

// What ffmpeg says while it decodes the whole file, at the given level and above ("warning",
// "error"), with its exit status when that is not 0: empty for a clean file.
std::string DecodeComplaints(const std::string& path, const std::string& level = "warning");

// GStreamer's demuxer feeding both streams into their decoders; a file whose streams do not
// interleave as the demuxer expects leaves the pipeline waiting for ever.
ProgramRun PlayWithGStreamer(const std::string& path, int timeoutSeconds = 60);
// mpv without its settings, pictures and sound going nowhere, as fast as it decodes; what it
// says at error level is in the run's output. (Its warnings include one that the sound ran
// ahead of the pictures, which, played as fast as it can on a busy machine, says nothing of
// the file.)
ProgramRun PlayWithMpv(const std::string& path, int timeoutSeconds = 60);

// ffprobe's entries as key=value lines into a map (the last value of a key wins).
std::map<std::string, std::string> Probe(const std::string& path, const std::string& entries);

// What ffmpeg's own reader finds in an MP3 file: its audio packets and their samples.
struct Mp3Facts {
    long packets = 0;
    int sampleRate = 0;
    long Samples() const { return packets * (sampleRate >= 32000 ? 1152 : 576); }
    double Seconds() const { return static_cast<double>(Samples()) / sampleRate; }
};
Mp3Facts FactsOf(const std::string& mp3);

// The audio frames of a file (MP3 or MP4) as ffmpeg copies them out into `into`, without tags
// or a header frame of its own.
std::string AudioFrames(const std::string& path, const std::string& into);
