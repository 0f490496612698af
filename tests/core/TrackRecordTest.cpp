/*
 * Checks the fixed byte layout of a track record, in which each text is a length byte followed by
 * a zero-padded field. One table of slots drives the loops, so a single description of the layout
 * serves writing, cutting and reading back. SerializeTrack and DeserializeTrack are held against
 * each other and against literal bytes, which catches a mistake that both would share. CutTexts is
 * compared with what writing does: plain texts shrink to their fields, while a path that is too
 * long stays whole in memory and makes writing throw.
 */
#include "core/album/TrackRecord.h"
#include "core/album/TrackText.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The binding layout of the record, as project files hold it.
struct TextSlot {
    const char* name;
    // Position of the length byte; the text itself starts one byte later.
    std::size_t offset;
    // Text bytes without the length byte, so a slot takes capacity + 1 bytes: Album covers 0 to
    // 255 and Artist starts at 256.
    std::size_t capacity;
    // A pointer to member lets one loop reach every text field of any record.
    std::string TrackRecord::*member;
};

// The holes between slots are the two numbers, at 512 and 2376, and the ranges in kZeroRanges. An
// offset changed here would no longer match project files already saved.
const TextSlot kTextSlots[] = {
    {"Album", 0, 255, &TrackRecord::Album},
    {"Artist", 256, 255, &TrackRecord::Artist},
    {"Title", 516, 255, &TrackRecord::Title},
    {"BaseName", 772, 255, &TrackRecord::BaseName},
    {"TimeText", 1028, 9, &TrackRecord::TimeText},
    {"VersionInfo", 1038, 13, &TrackRecord::VersionInfo},
    {"ModeInfo", 1052, 12, &TrackRecord::ModeInfo},
    {"BitRateInfo", 1065, 10, &TrackRecord::BitRateInfo},
    {"SampleRateInfo", 1076, 8, &TrackRecord::SampleRateInfo},
    {"CoverPath", 1092, 255, &TrackRecord::CoverPath},
    {"BackgroundPath", 1352, 255, &TrackRecord::BackgroundPath},
    {"AlbumDir", 1608, 255, &TrackRecord::AlbumDir},
    {"SubDir", 1864, 255, &TrackRecord::SubDir},
    {"FileName", 2120, 255, &TrackRecord::FileName},
};

// Bytes that are zero whatever the record holds: the alignment gap and both picture slots.
const std::pair<std::size_t, std::size_t> kZeroRanges[] = {{1085, 3}, {1088, 4}, {1348, 4}};

class SomePicture : public Picture {};

// The cast keeps a length above 127 positive: 255 would come out as -1 where char is signed.
unsigned Byte(const TrackBytes& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// Takes an explicit length, so zero bytes are compared too instead of ending the text.
std::string Slice(const TrackBytes& bytes, std::size_t at, std::size_t length) {
    return std::string(bytes.data() + at, length);
}

// The pictures are expected to be null whatever the written record held, because the bytes carry
// their paths but not the pictures.
void ExpectSameFields(const TrackRecord& read, const TrackRecord& written) {
    for (const TextSlot& slot : kTextSlots) {
        EXPECT_EQ(read.*slot.member, written.*slot.member) << slot.name;
    }
    EXPECT_EQ(read.RunningNumber, written.RunningNumber);
    EXPECT_EQ(read.TrackNo, written.TrackNo);
    EXPECT_EQ(read.Cover, nullptr);
    EXPECT_EQ(read.Background, nullptr);
}

TEST(TrackRecordBytes, EveryFieldLandsAtItsOffsetAndReadsBack) {
    TrackRecord record;
    for (const TextSlot& slot : kTextSlots) {
        // Distinct per field, shorter than every capacity, one two-byte character each.
        record.*slot.member = std::string(slot.name).substr(0, 5) + "\xC3\xA9";
    }
    // Four different bytes expose a wrong byte order: the low byte comes first, giving 04 03 02
    // 01.
    record.RunningNumber = 0x01020304;
    record.TrackNo = -2;
    // Both pictures are set so that the zero check on their slots, at 1088 and 1348, proves that
    // no pointer value gets into the bytes.
    record.Cover = std::make_shared<SomePicture>();
    record.Background = record.Cover;

    const TrackBytes bytes = SerializeTrack(record);
    for (const TextSlot& slot : kTextSlots) {
        const std::string& value = record.*slot.member;
        EXPECT_EQ(Byte(bytes, slot.offset), value.size()) << slot.name;
        EXPECT_EQ(Slice(bytes, slot.offset + 1, value.size()), value) << slot.name;
        // The rest of the field must be zero: a 7-byte text in the 9-byte TimeText leaves 2 bytes
        // to check.
        const std::size_t unused = slot.capacity - value.size();
        EXPECT_EQ(Slice(bytes, slot.offset + 1 + value.size(), unused), std::string(unused, '\0'))
            << slot.name;
    }
    // The length 4 is passed because a literal holding a zero byte would otherwise end there.
    EXPECT_EQ(Slice(bytes, 512, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(Slice(bytes, 2376, 4), std::string("\xFE\xFF\xFF\xFF", 4));
    for (const auto& [at, size] : kZeroRanges) {
        EXPECT_EQ(Slice(bytes, at, size), std::string(size, '\0')) << "at " << at;
    }

    ExpectSameFields(DeserializeTrack(std::string_view(bytes.data(), bytes.size())), record);
}

// Tells the fields that must never be shortened from those that may be; a new path field has to be
// added here as well.
bool IsPath(const TextSlot& slot) {
    return slot.member == &TrackRecord::CoverPath || slot.member == &TrackRecord::BackgroundPath ||
           slot.member == &TrackRecord::AlbumDir || slot.member == &TrackRecord::SubDir ||
           slot.member == &TrackRecord::FileName;
}

TEST(TrackRecordBytes, LongTextsAreCutToTheirFieldsOnWrite) {
    TrackRecord record;
    char letter = 'A';
    // Paths are filled exactly, since one byte more would make SerializeTrack throw; the other
    // texts run 5 bytes over. Each slot gets its own letter, so text spilling into a neighbour
    // shows up.
    for (const TextSlot& slot : kTextSlots) {
        record.*slot.member = IsPath(slot) ? std::string(slot.capacity, letter++)
                                           : std::string(slot.capacity + 5, letter++);
    }
    record.RunningNumber = -1;
    record.TrackNo = 0x7FFFFFFF;

    const TrackBytes bytes = SerializeTrack(record);
    // Restarting at 'A' and walking the same table gives each slot the letter it was filled with.
    letter = 'A';
    for (const TextSlot& slot : kTextSlots) {
        EXPECT_EQ(Byte(bytes, slot.offset), slot.capacity) << slot.name;
        EXPECT_EQ(Slice(bytes, slot.offset + 1, slot.capacity),
                  std::string(slot.capacity, letter++))
            << slot.name;
    }
    EXPECT_EQ(Slice(bytes, 512, 4), std::string(4, '\xFF'));
    EXPECT_EQ(Slice(bytes, 2376, 4), std::string("\xFF\xFF\xFF\x7F", 4));
    for (const auto& [at, size] : kZeroRanges) {
        EXPECT_EQ(Slice(bytes, at, size), std::string(size, '\0')) << "at " << at;
    }

    // The bytes must read back as the record after CutTexts, so cutting in memory and cutting on
    // write have to agree.
    TrackRecord cut = record;
    cut.CutTexts();
    for (const TextSlot& slot : kTextSlots) {
        EXPECT_EQ((cut.*slot.member).size(), slot.capacity) << slot.name;
    }
    ExpectSameFields(DeserializeTrack(std::string_view(bytes.data(), bytes.size())), cut);
}

// A path names a file: cut, it would name another one, or none.
TEST(TrackRecordBytes, PathsAreKeptWholeInMemoryAndNeverWrittenCut) {
    std::string longFolder; // 80 characters of three bytes each
    for (int i = 0; i < 80; ++i) {
        longFolder += "\xE9\x9F\xB3";
    }
    TrackRecord record;
    // 17 + 240 + 1 = 258 bytes, 3 more than the field holds, so a cut would be noticed.
    record.AlbumDir = "/home/user/Musik/" + longFolder + "/";
    record.SubDir = longFolder + "/";
    record.FileName = longFolder + " 01.mp3";
    record.CoverPath = record.AlbumDir + "ALBUM.JPG";
    record.BackgroundPath = record.AlbumDir + "BACKGR.JPG";
    record.Title = longFolder + longFolder;
    const TrackRecord full = record;
    record.CutTexts();
    for (const TextSlot& slot : kTextSlots) {
        if (IsPath(slot)) {
            EXPECT_EQ(record.*slot.member, full.*slot.member) << slot.name;
        }
    }
    // 255 bytes are exactly 85 characters of three bytes, so this plain substr splits none.
    EXPECT_EQ(record.Title, full.Title.substr(0, 255)) << "a text is still cut";

    for (const TextSlot& slot : kTextSlots) {
        if (!IsPath(slot)) {
            continue;
        }
        // A fresh record for each path keeps the other fields empty, so the throw can come from
        // this field alone.
        TrackRecord one;
        one.*slot.member = std::string(slot.capacity, 'p');
        EXPECT_NO_THROW(SerializeTrack(one)) << slot.name << " fits exactly";
        one.*slot.member += "/";
        EXPECT_THROW(SerializeTrack(one), std::length_error) << slot.name;
    }
}

TEST(TrackRecordCut, TextsAreCutByBytesWithoutSplittingACharacter) {
    const std::string euro = "\xE2\x82\xAC";
    const std::string eAcute = "\xC3\xA9";
    struct Case {
        std::string TrackRecord::*member;
        std::string text;
        std::string expected;
    } const cases[] = {
        // A hundred minutes no longer fit: the closing parenthesis goes.
        {&TrackRecord::TimeText, album::FormatTrackTime(6000), "( 100:00 "},
        {&TrackRecord::TimeText, album::FormatTrackTime(5999), "( 99:59 )"},
        {&TrackRecord::ModeInfo, "Single-Channel", "Single-Chann"},
        {&TrackRecord::BitRateInfo, "-1 kBit/s", "-1 kBit/s"},
        {&TrackRecord::Album, std::string(253, 'a') + eAcute, std::string(253, 'a') + eAcute},
        {&TrackRecord::Album, std::string(254, 'a') + eAcute, std::string(254, 'a')},
        {&TrackRecord::Title, std::string(253, 'x') + euro + "y", std::string(253, 'x')},
        {&TrackRecord::SampleRateInfo, "4410" + euro + euro, "4410" + euro},
    };
    // The limit counts bytes, but the cut falls back to a character boundary: 253 letters and a
    // three-byte euro sign make 256, so all of the sign goes and 253 bytes remain, not 255.
    for (const Case& c : cases) {
        TrackRecord record;
        record.*c.member = c.text;
        record.CutTexts();
        EXPECT_EQ(record.*c.member, c.expected) << c.text;
    }
}

TEST(TrackRecordRead, LengthBeyondCapacityIsClampedAndSplitCharactersDropped) {
    TrackBytes bytes{};
    // Length and text are set independently, so a record can claim more or less than it holds.
    const auto put = [&](std::size_t at, unsigned length, const std::string& text) {
        bytes[at] = static_cast<char>(length);
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    };
    put(1028, 200, "( 100:00 ");                       // TimeText claims 200 bytes
    put(1076, 255, "1234567\xC3");                     // SampleRateInfo: clamped inside a character
    put(0, 3, std::string("ab\xE2\x82\xAC"));          // Album ends inside the euro sign
    put(256, 2, "\xC3\xA9");                           // Artist: one whole character
    put(516, 255, std::string(253, 'x') + "\xF0\x9F"); // Title: half of a four-byte character

    const TrackRecord record = DeserializeTrack(std::string_view(bytes.data(), bytes.size()));
    EXPECT_EQ(record.TimeText, "( 100:00 ");
    // TimeText's claim of 200 bytes reaches across this slot, whose own length byte is still zero.
    EXPECT_EQ(record.VersionInfo, "");
    EXPECT_EQ(record.SampleRateInfo, "1234567");
    EXPECT_EQ(record.Album, "ab");
    EXPECT_EQ(record.Artist, "\xC3\xA9");
    EXPECT_EQ(record.Title, std::string(253, 'x'));
}

TEST(TrackRecordRead, OnlyWholeRecordsAreRead) {
    // One byte short here, and one byte too long with "xy" added: both sizes are refused.
    const std::string shortRecord(TrackRecord::kSize - 1, '\0');
    EXPECT_THROW(DeserializeTrack(shortRecord), std::invalid_argument);
    EXPECT_THROW(DeserializeTrack(shortRecord + "xy"), std::invalid_argument);
}

} // namespace
