#include "output/Playlists.h"

#include "core/io/AtomicFile.h"
#include "core/output/OutputTree.h"
#include "output/OutputPlan.h"

#include <iterator>
#include <utility>

namespace output {

Playlists::Playlists(bool wanted, std::string outputRoot, i18n::Translator texts)
    : wanted_(wanted)
    , outputRoot_(std::move(outputRoot))
    , texts_(std::move(texts)) {}

void Playlists::HandedOn(int index, PlaylistTitle title) {
    if (wanted_) {
        titles_.emplace(index, std::move(title));
    }
}

void Playlists::Done(int index, bool written) {
    if (!written) {
        titles_.erase(index);
    }
}

void Playlists::AlbumHandedOn(int first, int end, std::string path) {
    if (wanted_ && end > first) {
        albums_.push_back({first, end, std::move(path)});
    }
}

void Playlists::WriteComplete(int done, std::vector<std::string>& failures) {
    while (!albums_.empty() && done >= albums_.front().end) {
        const Album album = std::move(albums_.front());
        albums_.pop_front();
        std::vector<PlaylistTitle> titles;
        for (auto title = titles_.lower_bound(album.first);
             title != titles_.end() && title->first < album.end; title = titles_.erase(title)) {
            titles.push_back(std::move(title->second));
        }
        // An album whose titles all failed gets a playlist without titles: one of an earlier
        // run must not stay and name files that are not there.
        Write(album.path, titles, failures);
        whole_.insert(whole_.end(), std::make_move_iterator(titles.begin()),
                      std::make_move_iterator(titles.end()));
    }
}

void Playlists::WriteWhole(std::vector<std::string>& failures) {
    if (wanted_) {
        Write(OutputPlaylistPath(outputRoot_), whole_, failures);
    }
}

// Written as the titles' files are, flushed with them at the end of the run.
bool Playlists::Write(const std::string& path, const std::vector<PlaylistTitle>& titles,
                      std::vector<std::string>& failures) const {
    io::AtomicFile file(path, io::AtomicFile::Flush::Later);
    if (file.Open() && file.Write(PlaylistText(titles, path.substr(0, path.rfind('/') + 1))) &&
        file.Commit()) {
        return true;
    }
    failures.push_back(MessageText(texts_, "E2801", {path, file.Error()}));
    return false;
}

} // namespace output
