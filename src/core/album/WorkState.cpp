/*
 * Reduces a whole collection to one 64-bit number, so that two states can be compared without
 * keeping a copy of the first. WorkFingerprint feeds the folders and then each album's records
 * into a Fingerprint, whose running value depends on each byte and its position. The order of the
 * calls is therefore part of the result.
 */
#include "core/album/WorkState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace album {

namespace {

// FNV-1a over the bytes, each text closed by its length so that "ab" + "c" and "a" + "bc"
// differ.
class Fingerprint {
public:
    void Add(std::string_view text) {
        for (const char c : text) {
            AddByte(static_cast<unsigned char>(c));
        }
        // The cast picks the number overload, which adds eight bytes.
        Add(static_cast<std::uint64_t>(text.size()));
    }
    void Add(std::uint64_t number) {
        for (int shift = 0; shift < 64; shift += 8) {
            AddByte(static_cast<unsigned char>((number >> shift) & 0xFF));
        }
    }
    std::uint64_t Value() const { return value_; }

private:
    void AddByte(unsigned char byte) {
        // FNV-1a mixes the byte in before it multiplies; the product wraps at 64 bits by design.
        value_ ^= byte;
        value_ *= 1099511628211ULL;
    }
    std::uint64_t value_ = 14695981039346656037ULL;
};

} // namespace

std::uint64_t WorkFingerprint(const AlbumList& albums) {
    Fingerprint print;
    print.Add(static_cast<std::uint64_t>(albums.AlbumDirs.size()));
    for (const std::string& dir : albums.AlbumDirs) {
        print.Add(dir);
    }
    print.Add(static_cast<std::uint64_t>(albums.Tracks.size()));
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        // The count keeps album borders apart: two albums of one track differ from one album of
        // two.
        print.Add(static_cast<std::uint64_t>(tracks.size()));
        for (const TrackRecord& record : tracks) {
            for (const std::string* text :
                 {&record.Album, &record.Artist, &record.Title, &record.BaseName, &record.TimeText,
                  &record.VersionInfo, &record.ModeInfo, &record.BitRateInfo,
                  &record.SampleRateInfo, &record.CoverPath, &record.BackgroundPath,
                  &record.AlbumDir, &record.SubDir, &record.FileName}) {
                // A text field missing from this list could change without the fingerprint showing
                // it, so a new one must be added here.
                print.Add(*text);
            }
            print.Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.RunningNumber)));
            print.Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.TrackNo)));
            // A picture set or removed without a file (a scan not saved) is a change too.
            print.Add(reinterpret_cast<std::uintptr_t>(record.Cover.get()));
            // Pictures count by address, not by content.
            print.Add(reinterpret_cast<std::uintptr_t>(record.Background.get()));
        }
    }
    return print.Value();
}

} // namespace album
