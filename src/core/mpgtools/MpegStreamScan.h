#pragma once

#include "core/mpgtools/AudioFileReader.h"
#include "core/mpgtools/TMPEGFileInfo.h"

#include <cstdint>
#include <functional>

namespace mpgtools {

// Where the audio starts: after a leading ID3v2 tag when there is one, else 0. The tag's
// text could otherwise hold byte patterns that pass for a confirmed frame header.
std::int64_t AudioStart(AudioFileReader& file);

// Where an ID3v2 tag that starts at `at` ends; `at` when none starts there or the tag claims
// more than the file holds.
std::int64_t Id3v2TagEnd(AudioFileReader& file, std::int64_t at);

// Finds, from `from` on, the first frame the analysis accepts: a valid header followed, one
// frame length later, by another valid header, whose facts are stored in info. No Xing header
// is read. Returns true when one was found, at frameOffset; otherwise info is reset (file
// name and length kept). Throws AudioReadError as ScanStream does.
bool FindConfirmedFrame(AudioFileReader& file, TMPEGFileInfo& info, std::int64_t from,
                        std::int64_t& frameOffset, const std::function<void()>& pump);

// Finds the first MPEG audio frame whose header is followed, one frame length later, by
// another valid header, and stores the facts of that second header in info (with the Xing
// header's totals when the first frame holds one). info.FileLength must be set.
//
// Returns true when a frame was accepted; then firstFrameOffset is where it starts.
// Otherwise info is reset (file name and length kept). A read past the end of the file
// throws AudioReadError, leaving info as far as it got. pump, when set, is called about
// every 50 ms during a long search.
bool ScanStream(AudioFileReader& file, TMPEGFileInfo& info, std::int64_t& firstFrameOffset,
                const std::function<void()>& pump);

} // namespace mpgtools
