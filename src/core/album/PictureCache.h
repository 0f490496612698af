#pragma once

#include "core/album/Picture.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace album {

class EmbeddedPictures;

// Decodes every picture file once per load and kind; the tracks that use it share the result.
// A picture embedded in a title's file (an MP3 file's ID3v2 tag, the tag of a FLAC, M4A, Ogg
// or WAV file) is not decoded during the load: the title gets a picture
// that reads and decodes it when it is first drawn, and the titles whose files embed the same
// bytes share one decoded picture. A picture that cannot be decoded is reported once and gives
// no picture.
class PictureCache {
public:
    // Reports go to report while the cache lives; an embedded picture that turns out to be
    // damaged after that, when it is drawn, is reported on standard error.
    PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture of the file; a path that names a title's file (see files::TitleFormatOf)
    // means the cover embedded in it (nothing, and no message, when its tag holds no picture).
    PictureRef Get(const std::string& path, PictureKind kind);

    // The picture embedded in the title's file, which the caller knows to hold one: decoded
    // when it is first drawn.
    PictureRef Embedded(const std::string& path, PictureKind kind);

    // The picture whose bytes were read from the title file's tag, decoded now.
    PictureRef GetEmbedded(const std::string& path, const std::string& bytes, PictureKind kind);

    // Decodes a picture that waits to be decoded when first drawn on a thread of its own while
    // the load goes on: the first page shows it as soon as the load ends. One picture per
    // cache; its message, if any, is reported as the cache ends.
    void DecodeAhead(const PictureRef& picture);

private:
    struct Decoded {
        std::array<bool, 2> tried{};
        std::array<PictureRef, 2> pictures; // by kind
        bool failed = false;
    };

    // Reports a message of an embedded picture: at once on the cache's own thread, else as
    // the cache ends, since report_ is not made for other threads.
    void Deliver(const std::string& message);

    PictureLoader& loader_;
    std::function<void(const std::string&)> report_;
    std::shared_ptr<EmbeddedPictures> embedded_;
    std::unordered_map<std::string, Decoded> files_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex pendingMutex_;
    std::vector<std::string> pending_; // messages from other threads
    std::thread ahead_;
};

} // namespace album
