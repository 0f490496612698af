#pragma once

#include "video/FfmpegHandles.h"

#include <string>

namespace video {

// Encodes pages as H.264 pictures that each decode on their own (IDR pictures). A still page
// needs no more than two of them: consecutive IDR pictures must differ in their idr_pic_id,
// and the encoder alternates it, so the first and second picture of a page, shown by turns,
// make a valid stream of any length for the cost of two pictures.
class PageEncoder {
public:
    // Opens the encoder; false with the reason (FFmpeg's text) when it cannot.
    bool Open(std::string& reason);
    // The two pictures of a page of kPageBytes bytes, first and second.
    bool Encode(const std::string& page, PacketPtr& first, PacketPtr& second, std::string& reason);
    // The stream's parameters (with the global headers), once opened.
    bool CopyParameters(AVCodecParameters* parameters, std::string& reason) const;

private:
    bool EncodeOne(const std::string& page, PacketPtr& packet, std::string& reason);

    CodecContextPtr context_;
    std::int64_t next_ = 0;
};

} // namespace video
