/*
 * Sets a record to its values before analysis, either completely or with the file's name and
 * length carried across the reset.
 */
#include "core/mpgtools/TMPEGFileInfo.h"

namespace mpgtools {

void ResetFileInfo(TMPEGFileInfo& info) {
    info = TMPEGFileInfo{};
    info.Title = kNoTagText;
    info.Artist = kNoTagText;
    info.Album = kNoTagText;
    info.Comment = kNoTagText;
    info.Year = kNoYearText;
    info.Genre = kNoGenre;
}

void ResetKeepingFile(TMPEGFileInfo& info) {
    // Both are taken out first because the reset overwrites the whole record.
    std::string fileName = std::move(info.FileName);
    const std::int32_t fileLength = info.FileLength;
    ResetFileInfo(info);
    info.FileName = std::move(fileName);
    info.FileLength = fileLength;
}

} // namespace mpgtools
