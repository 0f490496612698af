#pragma once

#include <QColor>

// Colours are stored as 0x00BBGGRR integers, red in the low byte.
namespace page {

inline QColor ColourFromSetting(int value) {
    const auto bits = static_cast<unsigned>(value);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

inline int SettingFromColour(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace page
