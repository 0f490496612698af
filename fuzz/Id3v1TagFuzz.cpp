// The ID3v1 tag block: its texts read as Windows-1252, and a tag written back from what was
// read, which must read back the same (a tag saved unedited changes none of its texts).

#include "FuzzFile.h"

#include "core/mpgtools/Id3v1Tag.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool SameTexts(const TMPEGFileInfo& a, const TMPEGFileInfo& b) {
    return a.Header == b.Header && a.Title == b.Title && a.Artist == b.Artist &&
           a.Album == b.Album && a.Year == b.Year && a.Comment == b.Comment && a.Genre == b.Genre &&
           a.Track == b.Track;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)mpgtools::TrimTagText(bytes);

    TMPEGFileInfo info;
    mpgtools::ResetFileInfo(info);
    if (!mpgtools::ReadTagBlock(bytes, info)) {
        return 0;
    }
    const mpgtools::TagBlock block = mpgtools::BuildTagBlock(info);
    TMPEGFileInfo again;
    mpgtools::ResetFileInfo(again);
    fuzz::Check(mpgtools::ReadTagBlock(std::string_view(block.data(), block.size()), again),
                "a built tag block is a tag");
    fuzz::Check(SameTexts(info, again), "a tag written back from its texts reads the same");
    return 0;
}
