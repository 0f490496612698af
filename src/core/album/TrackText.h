#pragma once

#include <cstdint>
#include <string>

// Texts of the album collection shared by the page, the records and output naming.
namespace album {

// The decimal text of value with "0" put in front until it is at least width characters
// long; never cut (7, 3 -> "007"; 1234, 3 -> "1234").
std::string PadNumber(std::int64_t value, int width);

// A playing time as "( mm:ss )"; minutes are not wrapped into hours (485 -> "( 08:05 )",
// 6000 -> "( 100:00 )").
std::string FormatTrackTime(std::int64_t seconds);

// A duration as "hh:nn:ss", as the progress line shows it; hours are not wrapped.
std::string FormatClock(std::int64_t seconds);

} // namespace album
