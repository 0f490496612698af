#include "video/PageVideo.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>

namespace video {
namespace {

struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// One converter per thread and size, made at its first use: making one costs more than a
// conversion.
SwsContext* ThreadConverter(const Frame& frame) {
    thread_local ScalerPtr converter;
    thread_local int width = 0;
    thread_local int height = 0;
    if (converter == nullptr || width != frame.width || height != frame.height) {
        // Same size in and out: only the colours are converted, with exact rounding; chroma
        // is the mean of each 2 x 2 block.
        converter.reset(sws_getContext(frame.width, frame.height, AV_PIX_FMT_RGB32, frame.width,
                                       frame.height, AV_PIX_FMT_YUV420P,
                                       SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (converter == nullptr) {
            return nullptr;
        }
        // RGB in full range to BT.709 YCbCr in the limited range of television pictures.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(converter.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        width = frame.width;
        height = frame.height;
    }
    return converter.get();
}

} // namespace

Frame FrameOf(Size size) {
    switch (size) {
    case Size::Hd1080:
        return {1920, 1080, 240, 1440};
    case Size::Hd720:
        return {1280, 720, 160, 960};
    case Size::Sd576:
        break;
    }
    return {kWidth, kHeight, 0, kWidth};
}

std::string PictureFromRgb32(const std::uint8_t* pixels, std::size_t bytesPerLine, Size size) {
    const Frame frame = FrameOf(size);
    SwsContext* converter = ThreadConverter(frame);
    if (converter == nullptr) {
        return {};
    }
    std::string picture(frame.Bytes(), '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(picture.data());
    const int luma = frame.width * frame.height;
    std::uint8_t* planes[4] = {bytes, bytes + luma, bytes + luma * 5 / 4, nullptr};
    int strides[4] = {frame.width, frame.width / 2, frame.width / 2, 0};
    const std::uint8_t* source[4] = {pixels, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {static_cast<int>(bytesPerLine), 0, 0, 0};
    if (sws_scale(converter, source, sourceStrides, 0, frame.height, planes, strides) !=
        frame.height) {
        return {};
    }
    return picture;
}

} // namespace video
