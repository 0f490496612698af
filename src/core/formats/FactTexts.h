#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/AudioFacts.h"

#include <string>

namespace formats {

// The texts of a title's facts for the information panel, whose four fields were made for
// MPEG audio: here they say what the format is, its channels, its bit rate and its sample
// rate, each within its field in a record (13, 12, 10 and 8 bytes) and its box on the page.
struct FactTexts {
    std::string version;    // "FLAC", "AAC (M4A)", "ALAC (M4A)", "Ogg Vorbis", "Opus", "WAV 16-bit"
    std::string mode;       // "Stereo", "Mono", "5.1", ...
    std::string bitRate;    // "905 kBit/s", "1.4 MBit/s"
    std::string sampleRate; // "44100 Hz", "192000Hz"
    std::string time;       // as for MP3 titles: "( 03:25 )"
};

FactTexts TextsOf(const AudioFacts& facts, AudioFormat format);

// The texts of a file whose facts could not be read: its format by name, and nothing known.
FactTexts UnreadTexts(AudioFormat format);

} // namespace formats
