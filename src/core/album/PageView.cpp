/*
 * Fills the page content from the current album's records and moves the selection through titles,
 * pages and albums. Moves to another page or album go through ShowTracks, which rewrites the rows
 * and selects row 1; moves within a page change the selected row and refresh its details. The
 * page's position is not stored: it is found by parsing a row's number text, looking up the record
 * with that RunningNumber and taking its TrackNo, used as index plus one. Rows must therefore be
 * filled before the position is asked for.
 */
#include "core/album/PageView.h"

#include "core/album/TrackText.h"
#include "core/mpgtools/MpegHeader.h"

#include <algorithm>
#include <charconv>

namespace {

// The record keeps the channel mode in twelve bytes, which cut "Single-Channel" short; the
// page names the mode in full.
std::string WholeModeName(const std::string& stored) {
    constexpr std::size_t kStoredBytes = 12;
    for (int mode = 0; mode < 4; ++mode) {
        const std::string name = mpgtools::ModeText(mode);
        // Only a text that fills all twelve bytes can have been cut: "Single-Chann" is completed
        // to "Single-Channel", while a shorter name is returned as stored.
        if (stored.size() == kStoredBytes && name.size() > kStoredBytes &&
            name.compare(0, kStoredBytes, stored) == 0) {
            return name;
        }
    }
    return stored;
}

} // namespace

PageView::PageView(AlbumList& albums, PageContent& content, Options options)
    : albums_(albums)
    , content_(content)
    , options_(std::move(options)) {}

// Leaves the selected row, the hyphen and the page signs alone; ShowTracks sets them once the rows
// are filled.
void PageView::ClearPage() {
    content_.Artist.clear();
    content_.Album.clear();
    for (PageRow& row : content_.Rows) {
        row = PageRow{};
    }
    for (std::string& value : content_.MP3InfoV) {
        value.clear();
    }
    content_.Cover.reset();
    content_.Background.reset();
    content_.CoverAreaPainted = false;
}

std::string PageView::HeaderArtist() const {
    return HeaderArtistOf(albums_.Current());
}

std::string PageView::RowTitle(int index) const {
    const std::vector<TrackRecord>& tracks = albums_.Current();
    if (index < 0 || index >= static_cast<int>(tracks.size())) {
        return {};
    }
    return RowTitle(tracks[static_cast<std::size_t>(index)],
                    content_.AlbumArtists ? HeaderArtist() : std::string());
}

// Takes the header's artist as an argument so that ShowTracks works it out once for the page, not
// again for each row.
std::string PageView::RowTitle(const TrackRecord& record, const std::string& headerArtist) const {
    std::string title = options_.titlesFromTag() ? record.Title : record.BaseName;
    if (content_.AlbumArtists && NamesArtist(record) && record.Artist != headerArtist) {
        return record.Artist + " - " + title;
    }
    return title;
}

void PageView::ShowTracks(int first, int last) {
    ClearPage();
    const std::vector<TrackRecord>& tracks = albums_.Current();
    // Clamps to the 19 rows and to the album's end. An empty album gives a last of -1, so no row
    // is filled. Only last is clamped: first must be 0 or more.
    last = std::min({last, first + PageContent::kRows - 1, static_cast<int>(tracks.size()) - 1});
    const std::string headerArtist = content_.AlbumArtists ? HeaderArtist() : std::string();
    for (int i = first; i <= last; ++i) {
        const TrackRecord& record = tracks[static_cast<std::size_t>(i)];
        PageRow& row = content_.Rows[static_cast<std::size_t>(i - first)];
        row.Title = RowTitle(record, headerArtist);
        row.Time = record.TimeText;
        row.Number = album::PadNumber(record.RunningNumber, options_.numberWidth());
        row.Hyphen = "-";
    }
    // Reads the number just written on row 1, so it has to follow the loop. On an empty page the
    // lookup fails and the index falls below 0, which ShowTrackDetails ignores.
    ShowTrackDetails(TrackNoOf(NumberOnRow(1)) - 1);
    content_.SelectionVisible = true;
    content_.Hyphen0 = "-";
    content_.SelectedRow = 1;
    content_.NextPageVisible = first + TitlesPerPage() < static_cast<int>(tracks.size());
    content_.PrevPageVisible = first >= 1;
}

void PageView::ShowTrackDetails(int index) {
    const std::vector<TrackRecord>& tracks = albums_.Current();
    if (index < 0 || index >= static_cast<int>(tracks.size())) {
        return;
    }
    const TrackRecord& record = tracks[static_cast<std::size_t>(index)];
    content_.Cover = record.Cover;
    content_.Background = record.Background;
    content_.Album = record.Album;
    content_.Artist = content_.AlbumArtists ? HeaderArtist() : record.Artist;
    content_.Hyphen0Visible = !content_.Artist.empty() && !record.Album.empty();
    content_.MP3InfoV = {record.VersionInfo, WholeModeName(record.ModeInfo), record.BitRateInfo,
                         record.SampleRateInfo};
    content_.OtherFormat = record.Format != AudioFormat::Mp3;
}

void PageView::ShowFirstPage() {
    const int count = albums_.TrackCount(albums_.CurrentAlbum);
    ShowTracks(0, std::min(TitlesPerPage(), count) - 1);
}

void PageView::ShowPageAgain() {
    const int count = albums_.TrackCount(albums_.CurrentAlbum);
    const int firstTrackNo = FirstTrackNoOnPage();
    const int first = firstTrackNo < 1 ? 0 : firstTrackNo - 1;
    // ShowTracks selects row 1, so the row is saved first. If that row is now empty, SelectRow
    // refuses it and row 1 stays selected.
    const int row = content_.SelectedRow;
    ShowTracks(first, std::min(first + TitlesPerPage(), count) - 1);
    SelectRow(row);
}

int PageView::TrackNoOf(int number) const {
    for (const TrackRecord& record : albums_.Current()) {
        if (record.RunningNumber == number) {
            return record.TrackNo;
        }
    }
    return -1;
}

int PageView::NumberOnRow(int row) const {
    if (row < 1 || row > PageContent::kRows) {
        return -1;
    }
    const std::string& text = content_.Rows[static_cast<std::size_t>(row - 1)].Number;
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "007" gives 7, while an empty text or one with other
    // characters after the digits gives -1.
    return error == std::errc() && end == text.data() + text.size() ? number : -1;
}

int PageView::SelectedTrack() const {
    const int trackNo = TrackNoOf(NumberOnRow(content_.SelectedRow));
    return trackNo < 1 ? -1 : trackNo - 1;
}

bool PageView::RowIsEmpty(int row) const {
    return content_.Rows[static_cast<std::size_t>(row - 1)].Number.empty();
}

int PageView::FirstTrackNoOnPage() const {
    return TrackNoOf(NumberOnRow(1));
}

void PageView::StepAlbum(int step) {
    const int count = albums_.AlbumCount();
    // The remainder of a negative number is negative in C++, hence the added count: from album 0
    // of 5 a step of -1 gives -1, then 4. There must be at least one album, since count is the
    // divisor.
    albums_.CurrentAlbum = ((albums_.CurrentAlbum + step) % count + count) % count;
}

void PageView::NextAlbum() {
    StepAlbum(+1);
    ShowFirstPage();
}

void PageView::PrevAlbum() {
    StepAlbum(-1);
    ShowFirstPage();
}

void PageView::NextPage() {
    const int length = albums_.TrackCount(albums_.CurrentAlbum);
    if (TitlesPerPage() >= length || RowIsEmpty(TitlesPerPage())) {
        NextAlbum();
        return;
    }
    const int firstTrackNo = FirstTrackNoOnPage();
    const int first = (firstTrackNo < 1 ? 0 : firstTrackNo - 1) + TitlesPerPage();
    // Catches a last page that is exactly full, which the check for an empty last row lets
    // through: with 38 titles, 19 to a page, the second page leads to index 38, past the last
    // index 37.
    if (first > length - 1) {
        NextAlbum();
        return;
    }
    ShowTracks(first, std::min(first + TitlesPerPage() - 1, length - 1));
}

void PageView::PrevPage() {
    const int firstTrackNo = FirstTrackNoOnPage();
    if (firstTrackNo <= 1) {
        // The album's first page: on to the previous album's last page.
        StepAlbum(-1);
        const int length = albums_.TrackCount(albums_.CurrentAlbum);
        // Subtracting 1 first keeps a full last page from being followed by an empty one: at 19 a
        // page, 38 titles start at 19 and 40 titles at 38.
        const int start = ((length - 1) / TitlesPerPage()) * TitlesPerPage();
        ShowTracks(start, std::min(start + TitlesPerPage() - 1, length - 1));
    } else {
        ShowTracks(firstTrackNo - 1 - TitlesPerPage(), firstTrackNo - 2);
    }
}

bool PageView::SelectRow(int row) {
    if (row < 1 || row > TitlesPerPage() || row > PageContent::kRows || RowIsEmpty(row)) {
        return false;
    }
    content_.SelectedRow = row;
    ShowTrackDetails(SelectedTrack());
    return true;
}

void PageView::NextTitle() {
    ++content_.SelectedRow;
    // The page size is tested first, so that RowIsEmpty, which does not check its row, is not
    // asked about row 20. NextPage then selects row 1 itself.
    if (content_.SelectedRow > TitlesPerPage() || RowIsEmpty(content_.SelectedRow)) {
        NextPage();
        return;
    }
    ShowTrackDetails(SelectedTrack());
}

void PageView::PrevTitle() {
    if (content_.SelectedRow > 1) {
        --content_.SelectedRow;
    } else {
        PrevPage();
        // PrevPage leaves row 1 selected, but stepping back should land on the page's last title,
        // so the search runs upwards from the bottom: a page holding two titles ends on row 2.
        for (int row = TitlesPerPage(); row >= 1; --row) {
            if (!RowIsEmpty(row)) {
                content_.SelectedRow = row;
                break;
            }
        }
    }
    ShowTrackDetails(SelectedTrack());
}
