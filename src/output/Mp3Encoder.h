#pragma once

#include "core/Result.h"
#include "core/i18n/LanguageFile.h"
#include "core/output/Mp3Quality.h"
#include "output/Mp3Tags.h"

#include <cstdint>
#include <functional>
#include <string>

namespace output {

// What a conversion wrote.
struct Mp3Made {
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0; // the source's playing time as decoded
    std::uint64_t bytes = 0;
};

// Why a conversion wrote nothing: cancelled, or the user's message.
struct Mp3Failure {
    bool cancelled = false;
    std::string message;
};

using Mp3Result = core::Result<Mp3Made, Mp3Failure>;

// Makes the player's MP3 file from a title of any format FFmpeg decodes: the audio decoded
// and brought to the MP3's shape (SourceDecoder, Mp3ShapeOf), encoded by LAME in-process at
// the quality chosen, and laid out as [ID3v2.3 tag][LAME tag frame][frames][ID3v1 tag], so
// that players show the right playing time of a variable rate too. The file is written
// beside its target and renamed over it only when whole: a conversion that fails or is
// cancelled leaves the target as it was. Each conversion is independent of every other, so
// the output's workers convert a title on each core.
class Mp3Encoder {
public:
    // The messages are worded by texts (see MessageText).
    Mp3Encoder(Mp3Quality quality, i18n::Translator texts);

    // Converts source into target with these tags; cancelled is asked between the packets of
    // the source. The target is flushed to its device only with the output's others
    // (io::AtomicFile::Flush::Later).
    Mp3Result Convert(const std::string& source, const std::string& target, const Mp3Tags& tags,
                      const std::function<bool()>& cancelled = {}) const;

private:
    Mp3Quality quality_;
    i18n::Translator texts_;
};

} // namespace output
