#pragma once

#include <functional>
#include <memory>
#include <string>

// A decoded cover or background picture. The pixels live in the page layer; the collection
// only holds references, and every track that uses the same picture file shares one.
class Picture {
public:
    virtual ~Picture() = default;

    // The picture that holds the pixels: this one, or for a picture that is decoded when it
    // is first drawn, the decoded picture (decoding it now, once); nullptr when it cannot be
    // decoded. It lives as long as this one does.
    virtual const Picture* Decoded() const { return this; }
};

using PictureRef = std::shared_ptr<const Picture>;

namespace album {
// The two pictures of a title.
enum class PictureKind { Cover, Background };

// Decodes a picture held in memory, one embedded in the MP3 file `source`, as the kind; nullptr
// with a message naming the source when the bytes are no picture it can decode.
using BytesDecoder = std::function<PictureRef(const std::string& bytes, const std::string& source,
                                              PictureKind kind, std::string& error)>;
} // namespace album

// Decodes picture files (BMP, JPEG or PNG) and pictures embedded in MP3 files for the
// collection.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // The picture of the file, or nullptr with a message naming the file when it cannot be
    // decoded.
    virtual PictureRef Load(const std::string& path, std::string& error) = 0;
    // The same for a picture the page draws as the kind, which a loader may hold at no more
    // than the size the page draws that kind at; one that makes no use of the kind reads the
    // file as above.
    virtual PictureRef LoadAs(const std::string& path, album::PictureKind kind,
                              std::string& error) {
        static_cast<void>(kind);
        return Load(path, error);
    }
    // The decoder of embedded pictures. A picture embedded in an MP3 file is decoded when it
    // is first drawn, long after the load that found it, so the decoder must stay usable
    // after this loader is gone. This one decodes nothing.
    virtual album::BytesDecoder EmbeddedDecoder() const {
        return [](const std::string&, const std::string& source, album::PictureKind,
                  std::string& error) -> PictureRef {
            error = source;
            return nullptr;
        };
    }
};
