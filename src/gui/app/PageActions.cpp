// The main window's answers to the mouse on the page, to what is dropped on it, and the size
// at which the page is shown.

#include "gui/app/TForm1.h"

#include "core/app/DroppedFile.h"
#include "core/app/WindowPlacement.h"
#include "core/i18n/Texts.h"
#include "gui/app/MenuWiring.h"
#include "gui/app/PageWidget.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/pictures/PictureCommands.h"
#include "gui/project/ProjectCommands.h"
#include "page/PageModel.h"

#include <QMenu>
#include <QMoveEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The least room reckoned for the window's frame (title bar and borders) while it is not
// known yet.
constexpr QSize kFrameGuess(16, 40);

} // namespace

void TForm1::ConnectPage() {
    connect(page_, &PageWidget::RowClicked, this, [this](int row) { RowClick(row); });
    connect(page_, &PageWidget::DoubleClicked, this,
            [this](int row, const QString& element) { PageDoubleClick(element, row); });
    connect(page_, &PageWidget::PageSignClicked, this,
            [this](int step) { ClickItem(step > 0 ? "NchsteAlbumSeite1" : "VorigeAlbumSeite1"); });
    connect(page_, &PageWidget::WheelTurned, this,
            [this](int notches, bool albums) { WheelTurn(notches, albums); });
    connect(page_, &PageWidget::RowMenuRequested, this,
            [this](int row, QPoint screenPoint) { RowMenu(row, screenPoint); });
    // A drop is answered after the drag has ended: its questions must not hold the program
    // the file came from.
    connect(
        page_, &PageWidget::PathDropped, this,
        [this](const QString& path, const QString& element) {
            DropPath(path.toStdString(), element);
        },
        Qt::QueuedConnection);
}

// A click moves the selection bar as the arrow keys do, and a title playing goes on with the
// title clicked; a click on the row already selected changes nothing.
void TForm1::RowClick(int row) {
    if (Albums.IsEmpty() || Loading || !Ready || row == Content.SelectedRow) {
        return;
    }
    if (View.SelectRow(row)) {
        ReplayIfPlaying();
        RefreshPage();
    }
}

// Selects the row and then edits it, so that the bar, the prompt and the edit agree.
void TForm1::RowDoubleClick(int row) {
    RowClick(row);
    if (!Albums.IsEmpty() && !Loading && row == Content.SelectedRow && View.NumberOnRow(row) > 0) {
        TitleDblClick(row);
    }
}

void TForm1::WheelTurn(int notches, bool albums) {
    const char* item = albums ? (notches > 0 ? "NchstesVerzeichnis1" : "VorigesVerzeichnis1")
                              : (notches > 0 ? "NchterTitel1" : "Titelvor1");
    for (int step = 0; step < std::abs(notches); ++step) {
        ClickItem(item);
    }
}

// The Edit menu's commands for the row under the mouse: the row is selected first.
void TForm1::RowMenu(int row, QPoint screenPoint) {
    if (Loading || !Ready) {
        return;
    }
    if (row > 0) {
        RowClick(row);
    }
    if (QMenu* edit = Menu("Bearbeiten1")) {
        edit->popup(screenPoint);
    }
}

// A folder is loaded as with "MP3 Dir", a project opened as with "Projekt laden", and a
// picture becomes the cover when dropped on the cover, else the background, as with their
// load commands (the question for the album or the title included).
void TForm1::DropPath(const std::string& path, const QString& element) {
    if (Loading || !Ready) {
        return;
    }
    switch (app::KindOfDrop(path)) {
    case app::DropKind::Folder: {
        const std::string folder = path.empty() || path.back() == '/' ? path : path + '/';
        if (MayDropWork()) {
            Settings.WriteText(Setting::MP3Path, folder);
            LoadMP3Dir(folder);
            ReapplyLayout();
        }
        break;
    }
    case app::DropKind::Project:
        if (MayDropWork()) {
            projects_->LoadFrom(path);
        }
        break;
    case app::DropKind::Picture: {
        if (Albums.IsEmpty()) {
            MsgDlg->Execute(GetLang("E2505"), 0);
            break;
        }
        const bool cover =
            element == QStringLiteral("Image1") || element == QStringLiteral("Shape3");
        const album::PictureKind kind =
            cover ? album::PictureKind::Cover : album::PictureKind::Background;
        if (IsItemEnabled(cover ? "Coverladen1" : "Hintergrundbildladen1")) {
            pictures_->LoadPictureFile(kind, path);
        }
        break;
    }
    case app::DropKind::Nothing:
        break;
    }
}

// A frame that became known after the fit was made (the window manager framed the window)
// changes what fits.
void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    const QSize frame = frameGeometry().size() - geometry().size();
    if (Settings.ReadInteger(Setting::PageZoom) == 0 && !frame.isNull() && frame != fittedFrame_) {
        ApplyZoom();
    }
}

// "Fit" follows the window to another screen.
void TForm1::FollowScreen() {
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, [this] { ApplyZoom(); });
    }
    ApplyZoom();
}

// The window takes the page's shown size; the page model, every output and every position
// the commands use stay 704 x 576. Fitted, the whole window, frame included, stands inside
// the screen's free area.
void TForm1::ApplyZoom() {
    constexpr int kFit = 0;
    const int zoom = Settings.ReadInteger(Setting::PageZoom);
    const QScreen* shownOn = screen();
    const QRect available = shownOn != nullptr ? shownOn->availableGeometry() : QRect();
    // The frame is known once the window manager has framed the window; until then a usual
    // one is reckoned with, and the fit is made again when the real one is known.
    fittedFrame_ = frameGeometry().size() - geometry().size();
    QSize frame = fittedFrame_;
    if (zoom == kFit && frame.isNull()) {
        frame = kFrameGuess;
    }
    // The window around the page: its frame and the menu bar.
    const QSize around = size() - page_->size() + frame;
    const double scale = PageScale(zoom, QSize(kPageWidth, kPageHeight), around, available);
    page_->SetScale(scale);
    page_->setFixedSize(static_cast<int>(std::lround(kPageWidth * scale)),
                        static_cast<int>(std::lround(kPageHeight * scale)));
    adjustSize();
    if (zoom == kFit && !available.isEmpty()) {
        // The corner goes where the whole window fits.
        const QSize outer = size() + frame;
        const QRect place = frameGeometry();
        move(std::clamp(place.left(), available.left(),
                        std::max(available.left(), available.right() + 1 - outer.width())),
             std::clamp(place.top(), available.top(),
                        std::max(available.top(), available.bottom() + 1 - outer.height())));
    }
    for (const MenuWiring& wiring : Wiring()) {
        if (wiring.setting == Setting::PageZoom) {
            ShowMark(wiring);
        }
    }
}
