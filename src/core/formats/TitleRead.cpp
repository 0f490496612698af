/*
 * Takes one open title through settling its format, leaving out its pictures, then reading facts
 * and tag, each step relying on the one before.
 */
#include "core/formats/TitleRead.h"

#include "core/formats/PictureFreeView.h"
#include "core/formats/TitleFile.h"

namespace formats {

TitleRead ReadTitle(const std::string& path, AudioFormat format) {
    TitleRead read;
    read.format = format;
    TitleFile file;
    if (!file.Open(path, read.error)) {
        return read;
    }
    // Settled first, since the later steps go by read.format, not by the format passed in.
    if (format == AudioFormat::Vorbis || format == AudioFormat::Opus) {
        read.format = OggFormatOf(file, format);
    }
    // The pictures are only counted: both readers see the file without them.
    const int leftOut = LeaveOutPictures(file, read.format);
    read.facts = ReadAudioFacts(file, read.format, read.error);
    read.tag = ReadFormatTag(file, read.format, false);
    // Added last: the assignment above replaces the whole tag, count included.
    read.tag.pictures += leftOut;
    return read;
}

} // namespace formats
