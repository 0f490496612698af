#pragma once

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"

#include <functional>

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
    int TitlesPerPage() const { return content_.TitlesPerPage; }
    bool RowIsEmpty(int row) const;
    // TrackNo of the track on row 1, or -1 when the page is empty.
    int FirstTrackNoOnPage() const;
    void StepAlbum(int step);

    AlbumList& albums_;
    PageContent& content_;
    Options options_;
};
