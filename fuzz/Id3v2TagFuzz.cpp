// An ID3v2 tag as a collection load and lumora-info read it, within the bounds of what a tag
// may cost: with its cover and with the pictures stepped over, on a tag at the start of the
// file or one at its end; and the check a tag write makes before TagLib parses the tag, with
// TagLib's parse of what it lets through.

#include "FuzzFile.h"

#include "core/tags/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// TagLib and zlib come from the system, built without frame pointers: ASan's fast unwinding of
// an allocation made inside them runs into garbage, nearly every such trace is kept as a new
// one, and the run grew by hundreds of megabytes a minute. Two frames, the allocator and its
// caller, stay exact; ASAN_OPTIONS=malloc_context_size=30 gives more to a reproduced crash.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=2";
}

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
    fuzz::Check(whole.refusal == texts.refusal, "both ways refuse alike");
    for (const tags::Id3v2Tag* tag : {&whole, &texts}) {
        fuzz::Check(tag->refusal.empty() ||
                        (tag->title.empty() && tag->artist.empty() && tag->album.empty() &&
                         tag->pictures == 0 && tag->cover.empty()),
                    "a refused tag gives no texts and no pictures");
        fuzz::Check(tag->title.size() <= 4 * tags::kTextFrameLimit &&
                        tag->cover.size() <= static_cast<std::size_t>(tags::kPictureLimit),
                    "a text or a cover within its bound");
    }
    // The check before a write sees the same tag; a tag that fits the input is whole there.
    // It refuses more than a read: pictures too large, and what lies in chapter frames.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> refusal = tags::Id3v2Refusal(bytes);
    fuzz::Check(texts.refusal.empty() || refusal.has_value(),
                "the check before a write refuses what a read refuses");
    if (!refusal) {
        // What the check lets through, TagLib's parse of the whole tag takes within the bounds,
        // as given (the write's parse) and as a read takes it.
        const tags::WholeParse parse = tags::ParseAsGiven(bytes);
        fuzz::Check(parse.chapterNesting <= tags::kChapterNesting,
                    "the check refuses chapters nested too deep");
        const tags::Id3v2Tag prepared = tags::ParseWholeTag(bytes, false);
        for (const tags::Id3v2Tag* tag : {&parse.tag, &prepared}) {
            fuzz::Check(tag->title.size() <= 4 * tags::kTextFrameLimit &&
                            tag->artist.size() <= 4 * tags::kTextFrameLimit &&
                            tag->album.size() <= 4 * tags::kTextFrameLimit,
                        "a whole parse that the check lets through has texts within their bound");
        }
    }
    fuzz::Check(texts.cover.empty(), "the cover is read only when wanted");
    fuzz::Check(whole.cover.empty() || whole.pictures > 0, "a cover is one of the pictures");
    return 0;
}
