#pragma once

#include "video/FfmpegHandles.h"
#include "video/PageVideo.h"

#include <memory>
#include <string>
#include <vector>

namespace video {

// Encodes pages as H.264 key pictures (IDR) and gives the pictures that repeat a key: a still
// page needs no more. Shown as key, repeat 1, repeat 2, ... repeat n, they make a group of
// pictures of any length up to kGroupPictures; the repeats (P pictures, every block skipped,
// a few bytes each) hold nothing of the page, so the same ones follow the key of every page.
// The stream is High profile, 8-bit 4:2:0, limited range, at a level the picture's size needs
// (4.0 for 1080 lines), with the colour description of its size.
class PageEncoder {
public:
    // A key picture at least every 10 s at 25 pictures a second.
    static constexpr int kGroupPictures = 250;

    explicit PageEncoder(Size size);
    ~PageEncoder();
    PageEncoder(const PageEncoder&) = delete;
    PageEncoder& operator=(const PageEncoder&) = delete;

    // Opens the encoder and makes the repeats; false with the reason (FFmpeg's text) when it
    // cannot.
    bool Open(std::string& reason);
    // The key picture of a page of FrameOf(size).Bytes() bytes. A page whose key would be
    // larger than the level lets a picture be is encoded again, coarser, until it fits.
    bool EncodeKey(const std::string& picture, PacketPtr& key, std::string& reason);
    // The repeat that stands `place` pictures after its key (1 ... kGroupPictures - 1).
    const AVPacket& Repeat(int place) const {
        return *repeats_->packets[static_cast<std::size_t>(place)];
    }
    // The stream's parameters (with the global headers), once opened.
    bool CopyParameters(AVCodecParameters* parameters, std::string& reason) const;
    // The most bytes a picture may have at the stream's level.
    std::size_t MostPictureBytes() const;

private:
    struct Coder;
    // The repeats with the headers of the stream they stand in: made once for every encoder
    // of a size in the program, whose headers are the same.
    struct Repeats {
        std::string headers;
        std::vector<PacketPtr> packets;
    };
    bool MakeRepeats(Coder& coder, Repeats& repeats, std::string& reason) const;
    bool OpenCoder(int qp, std::unique_ptr<Coder>& coder, std::string& reason) const;
    bool EncodeOne(Coder& coder, const std::string& picture, bool key, PacketPtr& packet,
                   std::string& reason) const;

    Size size_;
    Frame frame_;
    // The coder of the stream's quality, then coarser ones made when a key is too large;
    // their headers are the same, so their keys stand in the same stream.
    std::vector<std::unique_ptr<Coder>> coders_;
    std::shared_ptr<const Repeats> repeats_;
};

// The page encoder of the calling thread for a size, opened at its first use and kept for the
// next videos: opening one costs more than encoding a page. Nullptr, with the reason, when it
// cannot be opened.
PageEncoder* ThreadEncoder(Size size, std::string& reason);

} // namespace video
