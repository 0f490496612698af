#pragma once

#include "core/album/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace album {

// Decodes every picture once per load and kind; the tracks that use it share the result. A
// picture file is known by its path. A picture embedded in MP3 files is known by its bytes, so
// that the cover a shop repeats in every title of an album is one picture in memory. A picture
// that cannot be decoded is reported once and gives no picture.
class PictureCache {
public:
    PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report);

    // The picture of the file; a path that names an MP3 file means the cover embedded in it,
    // which is read from its tag (nothing, and no message, when it holds none).
    PictureRef Get(const std::string& path, PictureKind kind);

    // The picture whose bytes the loader has already read from the MP3 file's tag.
    PictureRef GetEmbedded(const std::string& mp3Path, const std::string& bytes, PictureKind kind);

private:
    struct Decoded {
        std::array<bool, 2> tried{};
        std::array<PictureRef, 2> pictures; // by kind
        bool failed = false;
    };

    struct Embedded {
        Decoded decoded;
        std::size_t size = 0;
        std::string source; // an MP3 file that holds the bytes
        std::string bytes;  // held only while the picture is among the recently used ones
    };

    // Decodes the picture as the kind unless that was tried before.
    template <typename Load>
    PictureRef Decode(Decoded& decoded, PictureKind kind, const std::string& name, Load load);

    std::size_t FindEmbedded(const std::string& bytes, std::uint64_t key);
    void HoldBytes(std::size_t index, const std::string& bytes);

    PictureLoader& loader_;
    std::function<void(const std::string&)> report_;
    std::unordered_map<std::string, Decoded> files_;
    std::vector<Embedded> embedded_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> embeddedByKey_;
    std::deque<std::size_t> heldBytes_; // the entries whose bytes are held, oldest first
};

} // namespace album
