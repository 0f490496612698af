#pragma once

#include "core/album/AlbumList.h"
#include "core/album/CollectionRules.h"
#include "core/album/PictureCache.h"
#include "core/album/TrackRecord.h"

#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The pictures a collection load gives its titles: the cover and background files beside the
// MP3 files and, with today's rules, the usual cover files of an album and the covers
// embedded in the files.
namespace album {

// One listing of an album folder: its titles and every file name in it, so that the
// pictures beside the tracks are found without asking the disk again.
class AlbumFolder {
public:
    explicit AlbumFolder(const std::string& folder,
                         CollectionRules rules = CollectionRules::Classic);

    // The titles under the rules (see files::IsTitleFile), in the order the folder lists
    // them: MP3 files, and with today's rules the files of the other formats and the links to
    // such files. An MP3 file that an output in place wrote beside a title of another format
    // ("0007.mp3" beside "0007.flac" and "0007.bin") is that title's copy for the player, no
    // title of its own.
    const std::vector<std::string>& Mp3Files() const { return mp3Files_; }
    // Why the folder could not be listed (fully), if it could not.
    const std::error_code& Error() const { return error_; }

    // The actual name of the file called name without regard to case; empty when none.
    std::string Find(const std::string& name) const;

    // The last of the candidate names that the folder holds, as the folder spells it.
    std::string LastFound(const std::array<std::string, 4>& candidates) const;

    // The first of the usual cover files (cover, folder, front; .jpg, .jpeg, .png, .bmp), as
    // the folder spells it; empty for none. Looked for once, for all the folder's titles.
    const std::string& UsualCover() const;

    // True when the folder holds a name of Lumora's temporary files or tag-write journals,
    // which a killed write may have left: only then need the load look at them.
    bool HoldsLeftoverNames() const { return leftoverNames_; }

private:
    void LeaveOutPlayerCopies();

    std::error_code error_;
    bool leftoverNames_ = false;
    mutable std::optional<std::string> usualCover_;
    std::vector<std::string> mp3Files_;
    std::unordered_set<std::string> files_;
    std::unordered_map<std::string, std::string> byFoldedName_;
};

// Where a title lies, with the listings of its folder and of the album folder above a disc
// folder.
struct TitlePlace {
    const AlbumFolder& folder;      // the listing of the title's own folder
    const AlbumFolder* albumFolder; // of the album folder above its disc folder; else nullptr
    std::string dir;                // the title's folder, ending in "/"
    std::string albumDir;           // the album's folder, ending in "/"; dir without a disc
    std::string baseName;           // the file's name without its extension
    std::string filePath;           // the title's file
};

// Gives the title its cover and background from the files beside it: a picture named after
// the title wins over the album's, and JPEG over BMP. The pictures an output wrote beside its
// title (with the title's ".bin") are the page itself, never the title's cover. With today's
// rules a title without such a cover takes the album's "cover", "folder" or "front" picture
// from its folder, then from the album folder above its disc folder, then the picture
// embedded in its file when its tag holds any (embeddedPictures, as counted by the tag
// reader): that one is decoded when first drawn, and its CoverPath is the title's file (an MP3
// file or one of another format).
void PickTitlePictures(const TitlePlace& title, int embeddedPictures, CollectionRules rules,
                       PictureCache& cache, TrackRecord& record);

// The names of a title's own background beside its MP3 file, by the file's name without
// ".mp3": "!<name>.bmp" and "!<name>.jpg", matched without regard to case; the later wins.
std::array<std::string, 2> TitleBackgroundNames(const std::string& baseName);

// True when the picture file is the title's own background by its name (see
// TitleBackgroundNames) beside the MP3 file mp3Path, in any case.
bool IsTitleBackground(const std::string& picturePath, const std::string& mp3Path);

// The names a title's own cover takes beside its MP3 file once an output in place has given
// the title its number: "<name>.cover.bmp" and "<name>.cover.jpg", since "<name>.bmp" and
// "<name>.jpg" are then the page's own pictures. Today's rules take them for the title's cover.
std::array<std::string, 2> MovedTitleCoverNames(const std::string& baseName);

// True when the picture file is the title's own cover by its name ("<name>.bmp",
// "<name>.jpg", or the moved names above) beside the MP3 file mp3Path, in any case.
bool IsTitleCover(const std::string& picturePath, const std::string& mp3Path);

// Decodes now every picture of the collection that waits to be decoded when first drawn. Such
// a picture is read from the title's file it was found in, by that file's path: call this before
// moving the files, or their titles show no cover after the move.
void DecodePicturesNow(const AlbumList& albums);

} // namespace album
