/*
 * Finds the picture files that belong to a title and hands them to the picture cache for its
 * record. An AlbumFolder lists a folder once, and every later question about a name is answered
 * from that listing. PickTitlePictures works from such listings: CoverFile chooses a cover path,
 * LastFound a background name, and PickPicture turns the path into a picture from the cache.
 * IsTitleBackground and IsTitleCover go the other way and tell from two paths whether a picture is
 * named after a title; they share the name functions with the search, so both sides agree on the
 * spelling.
 */
#include "core/album/AlbumCovers.h"

#include "core/album/CollectionFiles.h"
#include "core/io/TemporaryLock.h"
#include "core/output/OutputNaming.h"
#include "core/tags/TagJournal.h"

#include <filesystem>
#include <utility>

namespace album {

namespace fs = std::filesystem;
using namespace files;

// Sorts the folder's entries in one pass into titles, leftovers of writes and regular files.
// Player copies can be dropped only afterwards, since that step looks up ".bin" files in the
// finished listing.
AlbumFolder::AlbumFolder(const std::string& folder, CollectionRules rules) {
    bool otherFormats = false;
    error_ = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        if (IsTitleFile(entry, name, rules)) {
            mp3Files_.push_back(name);
            otherFormats = otherFormats || !HasMp3Extension(name);
        } else if (io::IsTemporaryName(name) || tags::IsJournalName(name)) {
            leftoverNames_ = true;
        }
        // With an error code the check does not throw: an entry whose type cannot be read is
        // simply not entered, so Find will not return it.
        std::error_code error;
        if (entry.is_regular_file(error)) {
            files_.insert(name);
            auto [it, inserted] = byFoldedName_.try_emplace(FoldedName(name), name);
            // The byte-wise smaller spelling wins whatever order the folder lists them in: of
            // "cover.jpg" and "Cover.jpg" it is "Cover.jpg", as "C" sorts before "c".
            if (!inserted && name < it->second) {
                it->second = name; // two names that differ in case only: always the same
            }
        }
        return true;
    });
    if (otherFormats) {
        LeaveOutPlayerCopies();
    }
}

// Works in two passes, because an MP3 file may be listed before the title it copies. An MP3 file
// goes only when its base name gives an output number, a title of another format has the same base
// name and the ".bin" file is there; if one of these is lacking, it stays a title.
void AlbumFolder::LeaveOutPlayerCopies() {
    std::unordered_set<std::string> otherTitles;
    for (const std::string& name : mp3Files_) {
        if (!HasMp3Extension(name)) {
            otherTitles.insert(FoldedName(BaseNameOf(name)));
        }
    }
    std::erase_if(mp3Files_, [&](const std::string& name) {
        const std::string base = BaseNameOf(name);
        return HasMp3Extension(name) && output::OutputNumberOf(base).has_value() &&
               otherTitles.contains(FoldedName(base)) && !Find(base + ".bin").empty();
    });
}

// An exact spelling comes first, so where two names differ in case only, each can still be reached
// by its own.
std::string AlbumFolder::Find(const std::string& name) const {
    if (files_.contains(name)) {
        return name;
    }
    const auto it = byFoldedName_.find(FoldedName(name));
    return it != byFoldedName_.end() ? it->second : std::string();
}

std::string AlbumFolder::LastFound(const std::array<std::string, 4>& candidates) const {
    // Walks from the back, so callers list their candidates from weakest to strongest. An empty
    // candidate matches nothing, which lets CoverCandidates blank out a place.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        std::string actual = Find(*it);
        if (!actual.empty()) {
            return actual;
        }
    }
    return {};
}

namespace {

// The usual names of an album's cover file, the first found winning: by name, then by
// extension.
constexpr std::array<const char*, 3> kCoverNames = {"cover", "folder", "front"};
constexpr std::array<const char*, 4> kCoverExtensions = {".jpg", ".jpeg", ".png", ".bmp"};

} // namespace

const std::string& AlbumFolder::UsualCover() const {
    if (!usualCover_) {
        // Set to empty before the search, so that a folder without such a file is remembered too
        // and not searched again for the next title.
        usualCover_.emplace();
        // The name counts before the extension: "cover.bmp" wins over "folder.jpg".
        for (const char* name : kCoverNames) {
            for (const char* extension : kCoverExtensions) {
                std::string actual = Find(std::string(name) + extension);
                if (!actual.empty()) {
                    *usualCover_ = std::move(actual);
                    return *usualCover_;
                }
            }
        }
    }
    return *usualCover_;
}

namespace {

// The pictures an output wrote beside its title (with the title's ".bin") are the page itself;
// with today's rules the title's own cover then has the name an output in place moved it to.
std::array<std::string, 4> CoverCandidates(const AlbumFolder& folder, const std::string& baseName,
                                           CollectionRules rules) {
    const bool ownOutput = !folder.Find(baseName + ".bin").empty();
    if (rules == CollectionRules::Today) {
        const auto [bmp, jpg] = MovedTitleCoverNames(baseName);
        // A moved cover is enough even without the ".bin" file: once "0007.cover.jpg" exists,
        // "0007.jpg" is no longer a candidate.
        if (ownOutput || !folder.Find(bmp).empty() || !folder.Find(jpg).empty()) {
            return {"ALBUM.BMP", "ALBUM.JPG", bmp, jpg};
        }
    }
    // With the classic rules a title with its own output keeps just the two album names; the
    // blanked places find nothing in LastFound.
    return {"ALBUM.BMP", "ALBUM.JPG", ownOutput ? std::string() : baseName + ".bmp",
            ownOutput ? std::string() : baseName + ".jpg"};
}

// The cover file the title takes under the rules, as a full path; empty for none.
std::string CoverFile(const TitlePlace& title, CollectionRules rules) {
    // A classic name in the title's own folder wins under either rules; the usual covers are a
    // fallback that today's rules add.
    const std::string classic =
        title.folder.LastFound(CoverCandidates(title.folder, title.baseName, rules));
    if (!classic.empty()) {
        return title.dir + classic;
    }
    if (rules != CollectionRules::Today) {
        return {};
    }
    const std::string& usual = title.folder.UsualCover();
    if (!usual.empty()) {
        return title.dir + usual;
    }
    if (title.albumFolder != nullptr) {
        const std::string& above = title.albumFolder->UsualCover();
        if (!above.empty()) {
            return title.albumDir + above;
        }
    }
    return {};
}

// Stores the path only together with a picture, so a file the cache returns nothing for leaves
// pathOfPicture as it was.
void PickPicture(const std::string& path, PictureKind kind, PictureCache& cache,
                 PictureRef& picture, std::string& pathOfPicture) {
    if (path.empty()) {
        return;
    }
    picture = cache.Get(path, kind);
    if (picture != nullptr) {
        pathOfPicture = path;
    }
}

} // namespace

void PickTitlePictures(const TitlePlace& title, int embeddedPictures, CollectionRules rules,
                       PictureCache& cache, TrackRecord& record) {
    const std::string coverFile = CoverFile(title, rules);
    PickPicture(coverFile, PictureKind::Cover, cache, record.Cover, record.CoverPath);
    // The test is on the path, not on the picture: a cover file that was found but gave no picture
    // still keeps the embedded one from being used.
    if (coverFile.empty() && rules == CollectionRules::Today && embeddedPictures > 0) {
        record.Cover = cache.Embedded(title.filePath, PictureKind::Cover);
        record.CoverPath = title.filePath;
    }
    const auto [bmp, jpg] = TitleBackgroundNames(title.baseName);
    // The title's own names stand last and so win over the album's "BACKGR" files. The rules play
    // no part in backgrounds.
    const std::string background = title.folder.LastFound({"BACKGR.BMP", "BACKGR.JPG", bmp, jpg});
    PickPicture(background.empty() ? std::string() : title.dir + background,
                PictureKind::Background, cache, record.Background, record.BackgroundPath);
}

std::array<std::string, 2> TitleBackgroundNames(const std::string& baseName) {
    return {"!" + baseName + ".bmp", "!" + baseName + ".jpg"};
}

namespace {

// True when the picture lies beside the title's file (an MP3 file, or one of another format)
// and has one of the names that the file's name without its extension gives, in any case.
template <typename Names>
bool IsOwnPicture(const std::string& picturePath, const std::string& mp3Path, Names names) {
    // Without a "/" rfind gives npos, and adding 1 wraps to 0: the whole path is then the file
    // name.
    const std::size_t folderEnd = mp3Path.rfind('/') + 1;
    const std::string name = mp3Path.substr(folderEnd);
    const std::optional<AudioFormat> format = TitleFormatOf(name);
    // The folder part must match exactly, case included, and no further "/" may follow. For
    // "/m/a/01.mp3" folderEnd is 5: "/m/a/!01.jpg" goes on to the name check, "/m/a/x/!01.jpg"
    // does not.
    if (!format || picturePath.size() <= folderEnd ||
        picturePath.compare(0, folderEnd, mp3Path, 0, folderEnd) != 0 ||
        picturePath.find('/', folderEnd) != std::string::npos) {
        return false;
    }
    const std::string picture = FoldedName(std::string_view(picturePath).substr(folderEnd));
    const std::string baseName = name.substr(0, name.rfind('.'));
    for (const std::string& own : names(baseName)) {
        if (FoldedName(own) == picture) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsTitleBackground(const std::string& picturePath, const std::string& mp3Path) {
    return IsOwnPicture(picturePath, mp3Path, TitleBackgroundNames);
}

std::array<std::string, 2> MovedTitleCoverNames(const std::string& baseName) {
    return {baseName + ".cover.bmp", baseName + ".cover.jpg"};
}

bool IsTitleCover(const std::string& picturePath, const std::string& mp3Path) {
    // Judges by names alone and takes the plain and the moved names alike, without asking whether
    // an output's ".bin" file lies there.
    return IsOwnPicture(picturePath, mp3Path, [](const std::string& baseName) {
        const auto [bmp, jpg] = MovedTitleCoverNames(baseName);
        return std::array<std::string, 4>{baseName + ".bmp", baseName + ".jpg", bmp, jpg};
    });
}

void DecodePicturesNow(const AlbumList& albums) {
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            // Goes over pointers to the two references, so none is copied; the result of Decoded
            // is dropped, as the call is made for its effect on the shared picture.
            for (const PictureRef* picture : {&record.Cover, &record.Background}) {
                if (*picture != nullptr) {
                    (*picture)->Decoded();
                }
            }
        }
    }
}

} // namespace album
