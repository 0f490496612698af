/*
 * Freezes the collection and its page into a snapshot, then turns single titles of it into
 * pictures. Render picks the album, fills content_ through view_, carries it into model_ and
 * draws. VideoPicture and TitleText read what Render left behind, so Render comes first.
 */
#include "output/TitlePage.h"

#include "page/PageFill.h"
#include "page/PageRenderer.h"

#include <algorithm>

namespace output {

std::shared_ptr<const PageSnapshot> TakeSnapshot(const AlbumList& albums,
                                                 const page::PageModel& model,
                                                 const PageContent& content,
                                                 const PageView::Options& options) {
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->albums = albums;
    snapshot->model = model;
    snapshot->content = content;
    // An option without a function falls back to 3 digits' width here and to true below.
    snapshot->numberWidth = options.numberWidth ? options.numberWidth() : 3;
    snapshot->titlesFromTag = options.titlesFromTag ? options.titlesFromTag() : true;
    return snapshot;
}

// snapshot_ is declared first, so the initialisers after it can read it once the parameter has
// been moved from.
TitlePage::TitlePage(std::shared_ptr<const PageSnapshot> snapshot)
    : snapshot_(std::move(snapshot))
    , content_(snapshot_->content)
    , view_(album_, content_,
            {[width = snapshot_->numberWidth] { return width; },
             [fromTag = snapshot_->titlesFromTag] { return fromTag; }})
    , model_(snapshot_->model) {}

// A title stands on the page of its album that starts at the multiple of the titles per page
// below it, as moving title by title from the album's first page reaches it.
const QImage& TitlePage::Render(int album, int title) {
    // The copied album sits alone at index 0, whatever its number in the snapshot.
    if (album != albumIndex_) {
        album_.AlbumDirs = {snapshot_->albums.AlbumDirs[static_cast<std::size_t>(album)]};
        album_.Tracks = {snapshot_->albums.Tracks[static_cast<std::size_t>(album)]};
        album_.CurrentAlbum = 0;
        albumIndex_ = album;
    }
    // Starts from the snapshot's settings again, so that nothing of the previous page carries
    // over.
    content_ = snapshot_->content;
    const int perPage = std::max(1, content_.TitlesPerPage);
    const int count = album_.TrackCount(0);
    // With 8 per page and 20 titles, title 17 gives first 16, last 19 and row 2.
    const int first = title / perPage * perPage;
    view_.ShowTracks(first, std::min(first + perPage, count) - 1);
    view_.SelectRow(title - first + 1);
    page::ApplyContent(model_, content_);
    page::RenderPage(model_, image_);
    return image_;
}

const QImage& TitlePage::VideoPicture(const video::Frame& frame) {
    page::RenderPageInto(model_, videoImage_, QSize(frame.width, frame.height),
                         QRect(frame.pageLeft, 0, frame.pageWidth, frame.height));
    return videoImage_;
}

// Rows count from 1; a SelectedRow of 0 gives the first row's title.
const std::string& TitlePage::TitleText() const {
    return content_
        .Rows[static_cast<std::size_t>(std::clamp(content_.SelectedRow, 1, PageContent::kRows) - 1)]
        .Title;
}

} // namespace output
