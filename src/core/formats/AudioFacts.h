#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/TitleFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace formats {

// What the headers of a title file say about its audio, as FFmpeg's demuxer for its format
// reads them.
struct AudioFacts {
    std::string codec;     // FFmpeg's name of the codec: "flac", "aac", "alac", "pcm_s16le", ...
    int bitsPerSample = 0; // of uncompressed samples (PCM in WAV); 0 for compressed audio
    bool floatSamples = false;
    int sampleRate = 0; // Hz
    int channels = 0;
    int lfeChannels = -1;     // low-frequency channels of a known layout; -1 when it is not known
    double seconds = 0;       // playing time
    std::int64_t bitRate = 0; // bits per second: the mean over the audio for variable rates
};

// The facts of the file's audio from its headers only: the demuxer of the format the name
// gives reads them (no other is tried, and no audio is decoded). Nothing, with FFmpeg's
// reason, for a file that demuxer does not take or that holds no audio.
std::optional<AudioFacts> ReadAudioFacts(TitleFile& file, AudioFormat format, std::string& error);

} // namespace formats
