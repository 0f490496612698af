#pragma once

#include "core/album/Picture.h"

#include <array>
#include <string>

// What one page of an album shows: the texts of the header and of the 19 rows, the facts
// and pictures of the selected title, the selection and the page signs. The page layer
// draws it where the layout puts each element.
struct PageRow {
    std::string Number; // the padded RunningNumber; which track is on a row is read back from it
    std::string Hyphen;
    std::string Title;
    std::string Time;
};

struct PageContent {
    static constexpr int kRows = 19;

    std::array<PageRow, kRows> Rows; // row r is Rows[r - 1]
    std::string Artist;
    std::string Album;
    // How the header names the artist. Today's rules: by the album, the same for every title
    // of it (see PageView::HeaderArtist), and a row whose title's artist is not that one
    // names it before the title. Classic: the selected title's artist.
    bool AlbumArtists = false;
    // A title, artist or album too long for its place on the page. Today's rules: ends in
    // "…" where it is cut. Classic: cut at the edge of its box, mid-letter as it may be.
    bool ElideTexts = false;
    // The selected title is no MP3 file: the panel's captions name what its facts are.
    bool OtherFormat = false;
    std::string Hyphen0;                 // "-" once a page was shown
    bool Hyphen0Visible = true;          // only when both artist and album have a text
    std::array<std::string, 4> MP3InfoV; // version and layer, mode, bit rate, sample rate
    PictureRef Cover;
    PictureRef Background; // the background picture shows only when there is one
    // The cover area shows the page colour until the first page is cleared; after that a
    // title without a cover leaves it empty, so the cover frame shows through.
    bool CoverAreaPainted = true;
    bool SelectionVisible = false;
    int SelectedRow = 1;          // 1 ... TitlesPerPage
    int TitlesPerPage = 19;       // 19, or 11 in layout 3
    bool NextPageVisible = false; // ">>"
    bool PrevPageVisible = false; // "<<"
};
