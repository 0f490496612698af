// An ID3v2 tag as a collection load and lumora-info read it: both ways through TagLib, the
// whole tag with its cover and the texts alone with the pictures stepped over, on a tag at the
// start of the file or one at its end.

#include "FuzzFile.h"

#include "core/tags/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.mp3", data, size);
    const tags::Id3v2Tag whole = tags::ReadId3v2(path, true);
    const tags::Id3v2Tag texts = tags::ReadId3v2(path, false);
    for (const tags::Id3v2Tag* tag : {&whole, &texts}) {
        fuzz::Check(tag->version == 0 || (tag->version >= 2 && tag->version <= 4),
                    "the version is 0, 2, 3 or 4");
        fuzz::Check(tag->version != 0 || (tag->title.empty() && tag->pictures == 0),
                    "no tag gives no texts and no pictures");
        fuzz::Check(tag->pictures >= 0, "a picture count is never negative");
    }
    fuzz::Check(whole.version == texts.version, "both ways find the same tag");
    fuzz::Check(texts.cover.empty(), "the cover is read only when wanted");
    fuzz::Check(whole.cover.empty() || whole.pictures > 0, "a cover is one of the pictures");
    return 0;
}
