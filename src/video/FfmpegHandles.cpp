#include "video/FfmpegHandles.h"

extern "C" {
#include <libavutil/error.h>
}

#include <array>

namespace video {

AVCodecID CodecOfLayer(int layer) {
    return layer == 1 ? AV_CODEC_ID_MP1 : (layer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3);
}

std::string AvErrorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// FFmpeg's error tags are made with C casts: the warning is off for these few lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
bool IsAgain(int code) {
    return code == AVERROR(EAGAIN);
}
bool IsEndOfFile(int code) {
    return code == AVERROR_EOF;
}
bool IsInvalidData(int code) {
    return code == AVERROR_INVALIDDATA;
}
int AvEndOfFileCode() {
    return AVERROR_EOF;
}
int AvErrorOf(int posixError) {
    return AVERROR(posixError);
}
#pragma GCC diagnostic pop

} // namespace video
