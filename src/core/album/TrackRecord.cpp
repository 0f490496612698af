/*
 * Converts a TrackRecord to its fixed binary form and back, and judges whether a record may be
 * stored or loaded. Writing, reading, cutting and measuring walk the one table kLayout, so a
 * field's place and capacity are stated once. Of the two readers, DeserializeTrack mends what it
 * can while DeserializeCheckedTrack refuses the record with a message. Neither looks at what the
 * paths mean: CheckTrackPaths does that afterwards, and CollectionRootOf relies on its having
 * passed. Before writing, PathsFit should be asked, because SerializeTrack throws for a path that
 * is too long.
 */
#include "core/album/TrackRecord.h"

#include "core/album/CollectionFiles.h"
#include "core/i18n/Texts.h"
#include "core/text/TextCut.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace {

// One slot of the binary record: a text or a path (length byte and capacity bytes), a
// 32-bit integer, or bytes that are always written as zeros (the picture references and the
// alignment gap).
struct Slot {
    std::size_t offset;
    std::size_t size;
    // At most one of text and number is set, and it tells which form the slot has; with both null,
    // writing leaves zeros and reading skips the bytes.
    std::string TrackRecord::*text = nullptr;
    std::int32_t TrackRecord::*number = nullptr;
    const char* name = nullptr;
    bool path = false;

    std::size_t Capacity() const { return size - 1; }
};

constexpr Slot Text(std::size_t offset, std::size_t capacity, std::string TrackRecord::*member,
                    const char* name) {
    return {offset, capacity + 1, member, nullptr, name};
}

constexpr Slot Path(std::size_t offset, std::string TrackRecord::*member, const char* name) {
    return {offset, 256, member, nullptr, name, true};
}

constexpr Slot Number(std::size_t offset, std::int32_t TrackRecord::*member, const char* name) {
    return {offset, 4, nullptr, member, name};
}

constexpr Slot Zeros(std::size_t offset, std::size_t size) {
    return {offset, size, nullptr, nullptr, nullptr};
}

// The record byte for byte, in order. Reading and writing both walk this table.
constexpr Slot kLayout[] = {
    Text(0, 255, &TrackRecord::Album, "Album"),
    Text(256, 255, &TrackRecord::Artist, "Artist"),
    Number(512, &TrackRecord::RunningNumber, "RunningNumber"),
    Text(516, 255, &TrackRecord::Title, "Title"),
    Text(772, 255, &TrackRecord::BaseName, "BaseName"),
    Text(1028, 9, &TrackRecord::TimeText, "TimeText"),
    Text(1038, 13, &TrackRecord::VersionInfo, "VersionInfo"),
    Text(1052, 12, &TrackRecord::ModeInfo, "ModeInfo"),
    Text(1065, 10, &TrackRecord::BitRateInfo, "BitRateInfo"),
    Text(1076, 8, &TrackRecord::SampleRateInfo, "SampleRateInfo"),
    Zeros(1085, 3),
    Zeros(1088, 4), // Cover
    Path(1092, &TrackRecord::CoverPath, "CoverPath"),
    Zeros(1348, 4), // Background
    Path(1352, &TrackRecord::BackgroundPath, "BackgroundPath"),
    Path(1608, &TrackRecord::AlbumDir, "AlbumDir"),
    Path(1864, &TrackRecord::SubDir, "SubDir"),
    Path(2120, &TrackRecord::FileName, "FileName"),
    Number(2376, &TrackRecord::TrackNo, "TrackNo"),
};

// Adds up the sizes in table order: TimeText at 1028 with 9 + 1 bytes must be followed by a slot
// at 1038, and the last slot must end at kSize. One that is moved, resized or listed out of order
// stops the build.
constexpr bool LayoutIsGapless() {
    std::size_t next = 0;
    for (const Slot& slot : kLayout) {
        if (slot.offset != next) {
            return false;
        }
        next += slot.size;
    }
    return next == TrackRecord::kSize;
}
static_assert(LayoutIsGapless(), "the record's slots must cover its bytes without gap or overlap");

char ByteOf(std::uint32_t value) {
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

// Lowest byte first whatever the machine's own order, so a file reads the same on another machine:
// 258 is written as 02 01 00 00.
void WriteInt32(char* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        at[i] = ByteOf(bits >> (8 * i));
    }
}

std::int32_t ReadInt32(const char* at) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | static_cast<unsigned char>(at[i]);
    }
    return static_cast<std::int32_t>(bits);
}

// Bytes a UTF-8 sequence takes by its first byte; 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    // An ASCII byte gives 0 as well, so IsUtf8 steps over those before asking. 0xC0, 0xC1 and 0xF5
    // to 0xF7 still get a length here and are left for the caller to refuse.
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

// A stored text may end inside a character when it was cut by another program, or when
// its length byte claimed more than the field holds: such a last partial character goes.
std::string WithoutSplitEnd(std::string_view text) {
    // Three bytes back are enough, since a cut character of four bytes leaves at most three. For
    // "a" 0xE2 0x82 the lead is found two bytes back and needs 3, so only "a" stays. When all
    // three are continuation bytes, start remains at the end and nothing is removed.
    std::size_t start = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            start = text.size() - back;
            break;
        }
    }
    if (start < text.size()) {
        const std::size_t needed = SequenceLength(static_cast<unsigned char>(text[start]));
        if (needed > text.size() - start) {
            text = text.substr(0, start);
        }
    }
    return std::string(text);
}

// True when the bytes are UTF-8 as the standard defines it: no stray continuation byte, no
// cut sequence, no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        // Most texts are plain ASCII: eight bytes at a time while no byte has its top bit.
        if (end - at >= 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, at, 8);
            if ((eight & 0x8080808080808080U) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(lead);
        // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values beyond
        // U+10FFFF. The length test must come before the loop below, which reads that many bytes.
        if (length == 0 || lead == 0xC0 || lead == 0xC1 || lead > 0xF4 ||
            static_cast<std::size_t>(end - at) < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        // Some leads allow only part of the usual range for their second byte: 0xED 0xA0 0x80
        // would be the surrogate U+D800, and 0xE0 0x80 0x80 an overlong zero.
        const unsigned char second = at[1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return false;
        }
        at += length;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C0, DEL, and C1 (U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F)
        if (byte < 0x20 || byte == 0x7F ||
            (byte == 0xC2 && i + 1 < text.size() &&
             static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
             static_cast<unsigned char>(text[i + 1]) >= 0x80)) {
            return true;
        }
    }
    return false;
}

// Calls visit with every name between the "/" of a path, the empty ones included.
template <typename Visit>
bool EveryComponent(std::string_view path, Visit visit) {
    // A slash at either end yields an empty name: "/m/a/" is visited as "", "m", "a" and "". A
    // visitor that refuses empty names therefore needs the last slash removed first. The walk
    // stops at the first name refused.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view name = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!visit(name)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

bool IsDots(std::string_view name) {
    return name == "." || name == "..";
}

// A project holds no title's format: the file's name gives it.
AudioFormat FormatByName(const std::string& fileName) {
    return album::files::TitleFormatOf(fileName).value_or(AudioFormat::Mp3);
}

} // namespace

// Makes in memory the cut that SerializeTrack makes in the bytes, so the texts are then those a
// project would hold. Sizes count bytes, not characters, and paths are left alone, since a
// shortened one would name something else.
void TrackRecord::CutTexts() {
    for (const Slot& slot : kLayout) {
        if (slot.text != nullptr && !slot.path) {
            std::string& value = this->*slot.text;
            if (value.size() > slot.Capacity()) {
                value = text::CutToBytes(value, slot.Capacity());
            }
        }
    }
}

// The test of slot.path must come first: slots for numbers and zeros have a null text, which must
// not be followed.
bool PathsFit(const TrackRecord& record) {
    return std::all_of(std::begin(kLayout), std::end(kLayout), [&record](const Slot& slot) {
        return !slot.path || (record.*slot.text).size() <= slot.Capacity();
    });
}

std::vector<LongText> TextsLongerThanTheirFields(const TrackRecord& record) {
    std::vector<LongText> found;
    for (const Slot& slot : kLayout) {
        if (slot.text != nullptr && !slot.path && (record.*slot.text).size() > slot.Capacity()) {
            found.push_back(
                {slot.text, text::CutToBytes(record.*slot.text, slot.Capacity()).size()});
        }
    }
    return found;
}

TrackBytes SerializeTrack(const TrackRecord& record) {
    // Starting from zeros fills the Zeros slots and the unused tail of each text: a TimeText of
    // "3:45" becomes the length 4, its four characters and five zeros.
    TrackBytes bytes{};
    for (const Slot& slot : kLayout) {
        char* at = bytes.data() + slot.offset;
        if (slot.text != nullptr) {
            const std::string& full = record.*slot.text;
            if (slot.path && full.size() > slot.Capacity()) {
                throw std::length_error(std::string(slot.name) + " " + full + " is longer than " +
                                        std::to_string(slot.Capacity()) + " bytes");
            }
            // Most texts fit: they are copied without making a cut one first.
            const std::string cut =
                full.size() > slot.Capacity() ? text::CutToBytes(full, slot.Capacity()) : "";
            const std::string& value = full.size() > slot.Capacity() ? cut : full;
            at[0] = ByteOf(static_cast<std::uint32_t>(value.size()));
            std::copy(value.begin(), value.end(), at + 1);
        } else if (slot.number != nullptr) {
            WriteInt32(at, record.*slot.number);
        }
    }
    return bytes;
}

TrackRecord DeserializeTrack(std::string_view bytes) {
    if (bytes.size() != TrackRecord::kSize) {
        throw std::invalid_argument("a track record is " + std::to_string(TrackRecord::kSize) +
                                    " bytes, not " + std::to_string(bytes.size()));
    }
    TrackRecord record;
    for (const Slot& slot : kLayout) {
        const char* at = bytes.data() + slot.offset;
        if (slot.text != nullptr) {
            // A length byte beyond the field is clamped: 200 in TimeText reads 9 bytes and none of
            // the next slot. A character split by that end is then dropped.
            const std::size_t length =
                std::min<std::size_t>(static_cast<unsigned char>(at[0]), slot.Capacity());
            record.*slot.text = WithoutSplitEnd(std::string_view(at + 1, length));
        } else if (slot.number != nullptr) {
            record.*slot.number = ReadInt32(at);
        }
    }
    record.Format = FormatByName(record.FileName);
    return record;
}

std::optional<TrackRecord> DeserializeCheckedTrack(std::string_view bytes, std::string& problem) {
    if (bytes.size() != TrackRecord::kSize) {
        problem =
            i18n::Text("E220", {std::to_string(TrackRecord::kSize), std::to_string(bytes.size())});
        return std::nullopt;
    }
    TrackRecord record;
    for (const Slot& slot : kLayout) {
        const char* at = bytes.data() + slot.offset;
        if (slot.text != nullptr) {
            // Not clamped here: 200 in TimeText, which holds 9, refuses the record. Slots with
            // room for 255 bytes cannot fail this test, as one byte can state no more.
            const std::size_t length = static_cast<unsigned char>(at[0]);
            if (length > slot.Capacity()) {
                problem = i18n::Text(
                    "E221", {slot.name, std::to_string(length), std::to_string(slot.Capacity())});
                return std::nullopt;
            }
            const std::string_view value(at + 1, length);
            if (!IsUtf8(value)) {
                problem = i18n::Text("E222", {slot.name});
                return std::nullopt;
            }
            (record.*slot.text).assign(value);
        } else if (slot.number != nullptr) {
            const std::int32_t value = ReadInt32(at);
            if (value < 0) {
                problem = i18n::Text("E223", {slot.name, std::to_string(value)});
                return std::nullopt;
            }
            record.*slot.number = value;
        }
    }
    record.Format = FormatByName(record.FileName);
    return record;
}

// The first failing test gives the message. For AlbumDir "/m/x/a/" and SubDir "a/" the tail
// matches and the byte before it, at index 7 - 2 - 1 = 4, is a slash, so the pair passes.
// Comparing the sizes first keeps that index from wrapping below zero.
bool CheckTrackPaths(const TrackRecord& record, std::string& problem) {
    const std::string& dir = record.AlbumDir;
    const std::string& sub = record.SubDir;
    const std::string& name = record.FileName;
    // Both tests for empty texts must stay ahead of front() and back(), which need at least one
    // character.
    if (dir.empty()) {
        problem = i18n::Text("E224", {"AlbumDir"});
    } else if (name.empty()) {
        problem = i18n::Text("E224", {"FileName"});
    } else if (dir.front() != '/' || dir.back() != '/') {
        problem = i18n::Text("E225", {"AlbumDir"});
    } else if (!EveryComponent(dir, [](std::string_view part) { return !IsDots(part); })) {
        problem = i18n::Text("E226", {"AlbumDir"});
    } else if (!sub.empty() &&
               (sub.back() != '/' ||
                !EveryComponent(std::string_view(sub).substr(0, sub.size() - 1),
                                [](std::string_view part) { return !part.empty(); }))) {
        // The final slash is cut off before the walk, as the empty name behind it would otherwise
        // refuse every SubDir that is not empty; an empty name within, as in "a//b/", is refused.
        problem = i18n::Text("E227", {"SubDir"});
    } else if (!EveryComponent(sub, [](std::string_view part) { return !IsDots(part); })) {
        problem = i18n::Text("E226", {"SubDir"});
    } else if (HasControlCharacter(sub)) {
        problem = i18n::Text("E228", {"SubDir"});
    } else if (dir.size() <= sub.size() ||
               dir.compare(dir.size() - sub.size(), sub.size(), sub) != 0 ||
               dir[dir.size() - sub.size() - 1] != '/') {
        // The root is a folder of its own: "/m/xb/" is not "/m/x" followed by "b/".
        problem = i18n::Text("E229", {"AlbumDir", "SubDir"});
    } else if (HasControlCharacter(name)) {
        problem = i18n::Text("E228", {"FileName"});
    } else if (name.find('/') != std::string::npos) {
        problem = i18n::Text("E230", {"FileName"});
    } else if (!album::files::TitleFormatOf(name).has_value()) {
        problem = i18n::Text("E2722", {"FileName"});
    } else {
        return true;
    }
    return false;
}

// Goes by length alone: "/m/x/a/" less the 2 bytes of "a/" gives "/m/x/". The texts are not
// compared, so the result is a true root only for a record that CheckTrackPaths accepted. A SubDir
// longer than AlbumDir gives an empty text, as the min keeps the count from wrapping.
std::string CollectionRootOf(const TrackRecord& record) {
    const std::string& dir = record.AlbumDir;
    return dir.substr(0, dir.size() - std::min(dir.size(), record.SubDir.size()));
}
