#pragma once

#include "core/i18n/LanguageFile.h"
#include "core/output/PlaylistText.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace output {

// The playlists an output run writes: each album's in its folder once its titles are told
// done, and the whole output's at the end, with every album written before. A title whose
// files failed is left out of both: the player would stop at a file that is not there.
class Playlists {
public:
    // wanted: off, nothing is held or written.
    Playlists(bool wanted, std::string outputRoot, i18n::Translator texts);

    // A title handed on to the workers, by its index in the run.
    void HandedOn(int index, PlaylistTitle title);
    // A title told done, and whether its files were written.
    void Done(int index, bool written);
    // The album whose titles are those of index first up to end, with its playlist's path.
    void AlbumHandedOn(int first, int end, std::string path);
    // Writes the playlist of each album whose titles are all told done (the titles before
    // `done`); each that fails is named in `failures`.
    void WriteComplete(int done, std::vector<std::string>& failures);
    // Writes the whole output's playlist, of the albums written so far.
    void WriteWhole(std::vector<std::string>& failures);

private:
    struct Album {
        int first = 0;
        int end = 0;
        std::string path;
    };
    bool Write(const std::string& path, const std::vector<PlaylistTitle>& titles,
               std::vector<std::string>& failures) const;

    bool wanted_;
    std::string outputRoot_;
    i18n::Translator texts_;
    std::map<int, PlaylistTitle> titles_; // handed on and not failed, by index
    std::deque<Album> albums_;
    std::vector<PlaylistTitle> whole_; // the titles of the albums written so far
};

} // namespace output
