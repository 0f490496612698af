/*
 * Checks the text helpers that tags and track lists rely on: conversion between UTF-8 and
 * Windows-1252, cutting that leaves characters whole, and padded numbers and times. The tests
 * share no state and can run in any order.
 */
#include "core/album/TrackText.h"
#include "core/text/TextCut.h"
#include "core/text/Windows1252.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Windows-1252 leaves five byte values undefined, 0x81 among them. They too must become one
// character each and come back unchanged, as must NUL; the count of 256 proves that no byte is
// dropped or merged.
TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = text::FromWindows1252(all);
    EXPECT_EQ(text::CharCount(utf8), 256u);
    EXPECT_EQ(text::ToWindows1252(utf8), all);
}

// Bytes 0x80 to 0x9F are where this code page differs from Latin-1: 0x80 is the euro sign, not a
// control character. From 0xA0 on the two agree, as with 0xE9.
TEST(Windows1252, MapsTheCharactersOfTheCodePage) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"Caf\xE9", "Café"},
        {"M\xFCller \x80 5", "Müller € 5"},
        {"\x96\x93\x94\x85", "–“”…"},
        {"\x9C\x8A\x9F", "œŠŸ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::FromWindows1252(c.bytes), c.utf8) << c.utf8;
        EXPECT_EQ(text::ToWindows1252(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(text::ToWindows1252("Ω 日本 😀 ok"), "? ?? ? ok");
    // Malformed UTF-8: a lone continuation byte and a cut-off sequence.
    EXPECT_EQ(text::ToWindows1252("a\x80"
                                  "b\xC3"),
              "a?b?");
}

TEST(TextCut, CutsByCharactersOrWholeCharactersInBytes) {
    // One limit serves both functions, counted in characters for chars and in bytes for bytes. The
    // emoji takes four bytes, so a limit of 1 keeps it whole in the first and leaves nothing in
    // the second.
    struct Case {
        std::string text;
        std::size_t limit;
        std::string chars;
        std::string bytes;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc", "abc"}, {"abc", 10, "abc", "abc"},
        {"Grüße", 3, "Grü", "Gr"}, // ü takes two bytes: it does not fit in three
        {"€€€", 4, "€€€", "€"},    // three bytes each
        {"😀x", 1, "😀", ""},          {"", 5, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::CutToChars(c.text, c.limit), c.chars) << c.text;
        EXPECT_EQ(text::CutToBytes(c.text, c.limit), c.bytes) << c.text;
    }
}

TEST(TrackText, PadNumberPadsButNeverCuts) {
    EXPECT_EQ(album::PadNumber(7, 3), "007");
    EXPECT_EQ(album::PadNumber(1234, 3), "1234");
    EXPECT_EQ(album::PadNumber(0, 4), "0000");
    EXPECT_EQ(album::PadNumber(75, 0), "75");
}

TEST(TrackText, FormatTrackTimeShowsMinutesAndSeconds) {
    EXPECT_EQ(album::FormatTrackTime(485), "( 08:05 )");
    EXPECT_EQ(album::FormatTrackTime(0), "( 00:00 )");
    EXPECT_EQ(album::FormatTrackTime(59), "( 00:59 )");
    EXPECT_EQ(album::FormatTrackTime(6000), "( 100:00 )"); // minutes are not wrapped into hours
    // Any count, even one a damaged file gives, reads as its padded minutes and seconds.
    for (const std::int64_t seconds :
         {std::int64_t{-1}, std::int64_t{-61}, std::int64_t{-6000}, std::int64_t{359999},
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        // Division truncates toward zero, so both parts of a negative count carry the sign: -61
        // gives -1 minutes and -1 seconds, and -1 gives 0 and -1.
        EXPECT_EQ(album::FormatTrackTime(seconds), "( " + album::PadNumber(seconds / 60, 2) + ":" +
                                                       album::PadNumber(seconds % 60, 2) + " )")
            << seconds;
    }
    EXPECT_EQ(album::FormatClock(0), "00:00:00");
    EXPECT_EQ(album::FormatClock(3 * 3600 + 25 * 60 + 7), "03:25:07");
}

} // namespace
