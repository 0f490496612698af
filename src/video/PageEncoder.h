#pragma once

#include "video/FfmpegHandles.h"

#include <string>

namespace video {

// Encodes each page as two H.264 pictures: a key picture that decodes on its own (IDR) and a
// picture that repeats it (P, every block skipped, a few bytes). A still page needs no more:
// shown by turns, key, repeat, key, repeat ..., they make a valid stream of any length, since
// the repeat refers to the key just before it, and a key follows a key only where one page
// ends and the next begins, whose keys the encoder gives different idr_pic_ids.
class PageEncoder {
public:
    // Opens the encoder; false with the reason (FFmpeg's text) when it cannot.
    bool Open(std::string& reason);
    // The two pictures of a page of kPageBytes bytes: the key and its repeat.
    bool Encode(const std::string& page, PacketPtr& key, PacketPtr& repeat, std::string& reason);
    // The stream's parameters (with the global headers), once opened.
    bool CopyParameters(AVCodecParameters* parameters, std::string& reason) const;

private:
    bool EncodeOne(const std::string& page, bool key, PacketPtr& packet, std::string& reason);

    CodecContextPtr context_;
    std::int64_t next_ = 0;
};

} // namespace video
