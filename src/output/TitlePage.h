#pragma once

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "page/PageModel.h"
#include "video/PageVideo.h"

#include <QImage>

#include <memory>
#include <string>

namespace output {

// The collection and its page as they stood when a run began, unchanged while it runs: the
// tracks, the page model with its layout and colours, the page content's settings and what
// the view's options said.
struct PageSnapshot {
    AlbumList albums;
    page::PageModel model;
    PageContent content;
    int numberWidth = 3;
    bool titlesFromTag = true;
};

// The snapshot of the collection on screen, with the view's options read once.
std::shared_ptr<const PageSnapshot> TakeSnapshot(const AlbumList& albums,
                                                 const page::PageModel& model,
                                                 const PageContent& content,
                                                 const PageView::Options& options);

// The page of any title of a snapshot, filled and rendered exactly as the window shows it with
// that title selected. Each worker has one of its own: it copies only the album in hand.
class TitlePage {
public:
    explicit TitlePage(std::shared_ptr<const PageSnapshot> snapshot);

    TitlePage(const TitlePage&) = delete;
    TitlePage& operator=(const TitlePage&) = delete;

    // Fills and renders the page of title `title` (from 0) of album `album`; the picture
    // stays valid until the next call.
    const QImage& Render(int album, int title);
    // The page Render filled last as the picture of a video of the frame's size (HD: the
    // page at the picture's height with its edge colour at the sides); valid until the next
    // call.
    const QImage& VideoPicture(const video::Frame& frame);
    // The selected title's text as the page shows it.
    const std::string& TitleText() const;

private:
    std::shared_ptr<const PageSnapshot> snapshot_;
    AlbumList album_; // the album in hand, alone
    int albumIndex_ = -1;
    PageContent content_;
    PageView view_;
    page::PageModel model_;
    QImage image_;
    QImage videoImage_;
};

} // namespace output
