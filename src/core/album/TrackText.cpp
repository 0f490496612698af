#include "core/album/TrackText.h"

namespace album {

std::string PadNumber(std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

std::string FormatTrackTime(std::int64_t seconds) {
    return "( " + PadNumber(seconds / 60, 2) + ":" + PadNumber(seconds % 60, 2) + " )";
}

std::string FormatClock(std::int64_t seconds) {
    seconds = seconds < 0 ? 0 : seconds;
    return PadNumber(seconds / 3600, 2) + ":" + PadNumber(seconds / 60 % 60, 2) + ":" +
           PadNumber(seconds % 60, 2);
}

} // namespace album
