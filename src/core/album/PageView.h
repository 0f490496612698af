#pragma once

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"

#include <functional>
#include <string>

// Fills a page of the current album and moves through the collection: by title, by page
// and by album, wrapping around at the ends. Which track stands on a row is read back from
// the row's number text, as everything that works on the page does.
class PageView {
public:
    struct Options {
        std::function<int()> numberWidth;    // digits of the number column, read per row
        std::function<bool()> titlesFromTag; // titles from the tag, else the file names
    };

    PageView(AlbumList& albums, PageContent& content, Options options);

    const Options& ViewOptions() const { return options_; }

    void ClearPage();
    // Shows tracks first ... last of the current album on rows 1 ... with row 1 selected.
    void ShowTracks(int first, int last);
    // Header, pictures and MPEG facts of a track of the current album.
    void ShowTrackDetails(int index);
    // The first page of the current album.
    void ShowFirstPage();
    // The page shown filled again from the records, with the same row selected: after an
    // edit of what it shows.
    void ShowPageAgain();

    // The artist the header shows for the current album when it names the album's artist: the
    // album artist, else the artist all its titles share, else the text for various artists.
    std::string HeaderArtist() const;
    // The text of a row for a track of the current album: its title (from the tag or the file
    // name, as the options say), after the artist it names when the header names another.
    std::string RowTitle(int index) const;

    // The TrackNo of the current album's track with that RunningNumber, or -1.
    int TrackNoOf(int number) const;
    // The number on a row (1 ... 19), or -1 for an empty row.
    int NumberOnRow(int row) const;
    // Index in the current album of the track on the selected row, or -1.
    int SelectedTrack() const;

    // Selects a row of the page, as the arrow keys would reach it; false for a row past the
    // page's end or an empty one, which leaves the selection as it was.
    bool SelectRow(int row);
    void NextTitle();
    void PrevTitle();
    void NextPage();
    void PrevPage();
    void NextAlbum();
    void PrevAlbum();

private:
    std::string RowTitle(const TrackRecord& record, const std::string& headerArtist) const;
    int TitlesPerPage() const { return content_.TitlesPerPage; }
    bool RowIsEmpty(int row) const;
    // TrackNo of the track on row 1, or -1 when the page is empty.
    int FirstTrackNoOnPage() const;
    void StepAlbum(int step);

    AlbumList& albums_;
    PageContent& content_;
    Options options_;
};
