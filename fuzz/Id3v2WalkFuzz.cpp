// The frame walk of a collection load against TagLib's reading of the whole tag: for every
// tag that the bounds do not refuse, the two give the same version, texts (the album artist
// and the numbers among them), picture count and cover, or the run stops. The input is the file,
// with its tag at the start or at the end.

#include "FuzzFile.h"

#include "core/tags/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::Folder().Write("input.mp3", data, size);
    // TagLib's parse of the whole tag is unbounded: it runs only on what the check before a
    // write lets through (a read never parses what chapter frames hold; TagLib does).
    const bool parsable = !tags::Id3v2Refusal(bytes).has_value();
    for (const bool withCover : {false, true}) {
        const tags::Id3v2Tag walk = tags::ReadId3v2(path, withCover);
        if (!walk.refusal.empty() || !walk.passedOver.empty() || !parsable) {
            continue;
        }
        const tags::Id3v2Tag whole = tags::ParseWholeTag(bytes, withCover);
        const bool same = walk.version == whole.version && walk.title == whole.title &&
                          walk.artist == whole.artist && walk.album == whole.album &&
                          walk.albumArtist == whole.albumArtist && walk.track == whole.track &&
                          walk.disc == whole.disc && walk.pictures == whole.pictures &&
                          walk.cover == whole.cover;
        if (!same) {
            const auto print = [](const char* name, const tags::Id3v2Tag& tag) {
                std::fprintf(stderr, "%s: %d '%s' '%s' '%s' '%s' '%s' '%s' %d (%zu)\n", name,
                             tag.version, tag.title.c_str(), tag.artist.c_str(), tag.album.c_str(),
                             tag.albumArtist.c_str(), tag.track.c_str(), tag.disc.c_str(),
                             tag.pictures, tag.cover.size());
            };
            print("walk", walk);
            print("whole", whole);
        }
        fuzz::Check(same, withCover ? "the walk with the cover reads what TagLib reads"
                                    : "the walk reads what TagLib reads");
    }
    return 0;
}
