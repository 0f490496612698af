#include "core/album/AlbumList.h"

#include "core/album/AlbumScan.h"
#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/NameOrder.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// Names ordered as people count: a run of digits by its value ("2" before "10", "007" with
// "7"), the text between as the locale orders it, without regard to case. Names equal that
// way keep NameOrder's order. The collator's own numeric mode is not used: it does nothing in
// the C locale.
class NaturalOrder {
public:
    struct Key {
        std::vector<QString> pieces; // text and digit runs in turn, lower case
        std::vector<bool> digits;    // which pieces are digit runs, their leading zeros gone
        QString whole;               // NameOrder's key
    };

    static Key KeyOf(const std::string& name) {
        Key key;
        key.whole = text::NameOrder::Key(name);
        const QString& lower = key.whole;
        const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        for (qsizetype at = 0; at < lower.size();) {
            const bool digit = isDigit(lower[at]);
            qsizetype end = at;
            while (end < lower.size() && isDigit(lower[end]) == digit) {
                ++end;
            }
            QString piece = lower.mid(at, end - at);
            if (digit) {
                const qsizetype zeros = piece.size() - 1;
                qsizetype drop = 0;
                while (drop < zeros && piece[drop] == u'0') {
                    ++drop;
                }
                piece.remove(0, drop);
            }
            key.pieces.push_back(std::move(piece));
            key.digits.push_back(digit);
            at = end;
        }
        return key;
    }

    bool Less(const Key& a, const std::string& nameA, const Key& b,
              const std::string& nameB) const {
        const std::size_t common = std::min(a.pieces.size(), b.pieces.size());
        for (std::size_t i = 0; i < common; ++i) {
            const QString& x = a.pieces[i];
            const QString& y = b.pieces[i];
            int order = 0;
            if (a.digits[i] && b.digits[i]) {
                order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
            } else {
                order = collator_.compare(x, y);
            }
            if (order != 0) {
                return order < 0;
            }
        }
        if (a.pieces.size() != b.pieces.size()) {
            return a.pieces.size() < b.pieces.size();
        }
        return names_.Less(a.whole, nameA, b.whole, nameB);
    }

private:
    QCollator collator_;
    text::NameOrder names_;
};

// The classic order: the album folder's titles, then each disc's in disc order, each by name.
std::vector<std::size_t> ClassicOrder(const std::vector<TrackRecord>& tracks,
                                      const std::string& albumDir) {
    // File names are ordered as the user's locale orders texts, without regard to case.
    const text::NameOrder order;
    std::vector<QString> keys;
    keys.reserve(tracks.size());
    // The album folder's own titles have disc -1; a folder that is no disc comes last.
    std::vector<int> discs;
    std::vector<std::string> discNames;
    std::vector<QString> discKeys;
    for (const TrackRecord& track : tracks) {
        keys.push_back(text::NameOrder::Key(track.BaseName));
        std::string disc = DiscFolderOf(track, albumDir);
        discs.push_back(disc.empty() ? -1
                                     : album::DiscNumber(disc.substr(0, disc.size() - 1))
                                           .value_or(std::numeric_limits<int>::max()));
        discKeys.push_back(text::NameOrder::Key(disc));
        discNames.push_back(std::move(disc));
    }

    // Names that compare equal keep a fixed order (their bytes), and records with the very
    // same name keep the order they had: each record gets exactly one place.
    std::vector<std::size_t> positions(tracks.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        if (discs[a] != discs[b]) {
            return discs[a] < discs[b];
        }
        if (discNames[a] != discNames[b]) {
            return order.Less(discKeys[a], discNames[a], discKeys[b], discNames[b]);
        }
        return order.Less(keys[a], tracks[a].BaseName, keys[b], tracks[b].BaseName);
    });
    return positions;
}

// Today's order: by disc, the numbered titles of a disc by number before those without one,
// then by name as people count. A title with a track number but no disc number stands on the
// first disc; one with neither follows every numbered title of the album.
std::vector<std::size_t> TodaysOrder(const std::vector<TrackRecord>& tracks) {
    const NaturalOrder order;
    std::vector<NaturalOrder::Key> keys;
    keys.reserve(tracks.size());
    for (const TrackRecord& track : tracks) {
        keys.push_back(NaturalOrder::KeyOf(track.BaseName));
    }
    // A title without a number sorts after every number of its disc.
    const auto number = [](int value) {
        return value > 0 ? value : std::numeric_limits<int>::max();
    };
    std::vector<std::size_t> positions(tracks.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        const TrackRecord& x = tracks[a];
        const TrackRecord& y = tracks[b];
        const auto disc = [&number](const TrackRecord& track) {
            return track.DiscNumber > 0 ? track.DiscNumber : track.TrackNumber > 0 ? 1 : number(0);
        };
        if (disc(x) != disc(y)) {
            return disc(x) < disc(y);
        }
        if (x.TrackNumber != y.TrackNumber) {
            return number(x.TrackNumber) < number(y.TrackNumber);
        }
        return order.Less(keys[a], x.BaseName, keys[b], y.BaseName);
    });
    return positions;
}

} // namespace

void SortAlbumTracks(AlbumList& albums, album::CollectionRules rules) {
    for (std::size_t index = 0; index < albums.Tracks.size(); ++index) {
        std::vector<TrackRecord>& tracks = albums.Tracks[index];
        const std::string albumDir =
            index < albums.AlbumDirs.size() ? albums.AlbumDirs[index] : std::string();
        const std::vector<std::size_t> positions = rules == album::CollectionRules::Today
                                                       ? TodaysOrder(tracks)
                                                       : ClassicOrder(tracks, albumDir);
        std::vector<TrackRecord> sorted;
        sorted.reserve(tracks.size());
        for (const std::size_t position : positions) {
            sorted.emplace_back(std::move(tracks[position]));
        }
        tracks = std::move(sorted);
    }
    NumberAlbumTracks(albums);
}

void NumberAlbumTracks(AlbumList& albums) {
    std::int32_t running = 0;
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        std::int32_t trackNo = 0;
        for (TrackRecord& track : tracks) {
            track.RunningNumber = ++running;
            track.TrackNo = ++trackNo;
        }
    }
}

bool NamesArtist(const TrackRecord& record) {
    static const std::string unknown = TMPEGAudio().UnknownArtist;
    return !record.Artist.empty() && record.Artist != unknown;
}

std::string AlbumArtistOf(const std::vector<TrackRecord>& tracks) {
    for (const TrackRecord& track : tracks) {
        if (!track.AlbumArtist.empty()) {
            return track.AlbumArtist;
        }
    }
    if (ArtistsDiffer(tracks)) {
        return {};
    }
    const auto named = std::find_if(tracks.begin(), tracks.end(), NamesArtist);
    return named != tracks.end() ? named->Artist
           : tracks.empty()      ? std::string()
                                 : tracks.front().Artist;
}

bool ArtistsDiffer(const std::vector<TrackRecord>& tracks) {
    const auto named = std::find_if(tracks.begin(), tracks.end(), NamesArtist);
    return named != tracks.end() &&
           std::any_of(named + 1, tracks.end(), [&named](const TrackRecord& track) {
               return NamesArtist(track) && track.Artist != named->Artist;
           });
}

std::string HeaderArtistOf(const std::vector<TrackRecord>& tracks) {
    std::string artist = AlbumArtistOf(tracks);
    return artist.empty() && ArtistsDiffer(tracks) ? i18n::Text("E2701") : artist;
}

std::string DiscFolderOf(const TrackRecord& record, const std::string& albumDir) {
    const std::string& dir = record.AlbumDir;
    if (albumDir.empty() || dir.size() <= albumDir.size() || albumDir.back() != '/' ||
        dir.back() != '/') {
        return {};
    }
    std::string disc = dir.substr(albumDir.size());
    // One folder level below the album; anything else is the album folder itself.
    return disc.find('/') + 1 == disc.size() ? disc : std::string();
}

std::string AlbumSubDir(const AlbumList& albums, std::size_t album) {
    if (album >= albums.Tracks.size() || albums.Tracks[album].empty()) {
        return {};
    }
    const TrackRecord& first = albums.Tracks[album].front();
    const std::size_t disc =
        album < albums.AlbumDirs.size() ? DiscFolderOf(first, albums.AlbumDirs[album]).size() : 0;
    return first.SubDir.substr(0, first.SubDir.size() - std::min(disc, first.SubDir.size()));
}
