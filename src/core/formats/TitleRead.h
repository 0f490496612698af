#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/AudioFacts.h"
#include "core/formats/FormatTag.h"

#include <optional>
#include <string>

namespace formats {

// What a collection load reads of a title of a format other than MP3: its facts and its tag,
// the file opened once for both.
struct TitleRead {
    // The format: the one its name gives, except that an Ogg file holding Opus is Opus and an
    // ".opus" file holding Vorbis is Ogg Vorbis.
    AudioFormat format = AudioFormat::Flac;
    std::optional<AudioFacts> facts; // nothing when the file could not be read as its format
    std::string error;               // why, when it could not
    FormatTag tag;                   // the pictures counted, their bytes not kept
};

// Reads the file at path, whose name gives format.
TitleRead ReadTitle(const std::string& path, AudioFormat format);

} // namespace formats
