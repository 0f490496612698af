/*
 * Builds the box by hand from fixed positions: a raised panel, six text lines stacked on the left
 * and the picture beside them. The same widgets serve both uses, and only the end differs. A
 * splash is shown and a timer ends a local event loop, while the about box gets an OK button and
 * runs modally. In both cases the function returns only when the box is done, and it deletes the
 * box itself.
 */
#include "gui/dialogs/AboutBox.h"

#include "gui/dialogs/DialogText.h"
#include "page/PageFont.h"

#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kBoxWidth = 460;
constexpr int kSplashHeight = 180;
// The about box is 30 higher than the splash, which is the height of the button, 25, plus one gap
// of 5.
constexpr int kAboutHeight = 210;
constexpr int kTextLeft = 5;
constexpr int kTextWidth = 230;
constexpr int kGap = 5;
constexpr int kButtonHeight = 25;
constexpr int kBigPoints = 18;
constexpr int kSmallPoints = 10;

struct Line {
    QString text;
    int points;
    bool bold;
};

} // namespace

void ShowAboutBox(const QString& name, const QString& version, const QString& author,
                  const QString& web, const QString& email, const QString& translator,
                  const QPixmap& picture, bool splash, int seconds, QWidget* mainWindow) {
    // Guarded: closing the main window while the splash shows takes the box with it.
    QPointer<QDialog> box = new QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setWindowTitle(name);
    box->setFixedSize(kBoxWidth, splash ? kSplashHeight : kAboutHeight);

    auto* panel = new QFrame(box);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, box->width(), box->height());
    // Everything below is placed in the panel's inner area.
    auto* client = new QWidget(panel);
    // The panel has to have its frame and geometry before this, because contentsRect() is worked
    // out from both.
    client->setGeometry(panel->contentsRect());

    const Line lines[] = {
        {name, kBigPoints, true},      {QStringLiteral("v") + version, kBigPoints, true},
        {author, kSmallPoints, false}, {web, kSmallPoints, false},
        {email, kSmallPoints, false},  {translator, kSmallPoints, false},
    };
    int top = kGap;
    int heights = 0;
    bool first = true;
    for (const Line& line : lines) {
        auto* label = new QLabel(line.text, client);
        // Shows the text as it stands; otherwise QLabel would guess, and text that looks like
        // markup would be rendered as such.
        label->setTextFormat(Qt::PlainText);
        label->setFont(page::PageFont(page::PointsToPixels(line.points), line.bold));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Finds the height the text needs in its font. The width is then fixed by the column, so a
        // longer line is cut off instead of running into the picture.
        label->adjustSize();
        label->setGeometry(kTextLeft, top, kTextWidth, label->height());
        heights += label->height();
        // The version stands right under the name; the other lines keep a small gap.
        top += label->height() + (first ? 0 : kGap);
        first = false;
    }

    auto* image = new QLabel(client);
    image->setScaledContents(true);
    image->setPixmap(picture);
    const int imageLeft = kTextWidth + 10;
    // The lines start at 5 and four gaps of 5 lie between the second and the sixth, so the last
    // one ends at heights + 25, level with the bottom of the picture.
    image->setGeometry(imageLeft, 0, client->width() - imageLeft, heights + 25);

    dialogs::CentreOnWindow(box, mainWindow);
    if (splash) {
        box->show();
        // A local event loop keeps the whole program, the main window included, alive
        // while the splash stands.
        QEventLoop wait;
        // Zero or a negative number of seconds ends the loop as soon as it handles its timers, so
        // the splash is hardly seen.
        QTimer::singleShot(seconds > 0 ? seconds * 1000 : 0, &wait, &QEventLoop::quit);
        wait.exec();
        // Events ran during the wait, so the main window may have been destroyed together with the
        // box. The guarded pointer is then null.
        if (box != nullptr) {
            box->close();
        }
    } else {
        auto* ok = new QPushButton(box->style()->standardIcon(QStyle::SP_DialogOkButton),
                                   QStringLiteral("OK"), client);
        ok->setGeometry(kTextLeft, client->height() - kGap - kButtonHeight,
                        client->width() - 2 * kTextLeft, kButtonHeight);
        ok->setDefault(true);
        // Esc closes the box through reject(), like the button.
        QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
        box->exec();
    }
    // Takes the panel, labels and button with it as children. If the box is already gone, the
    // pointer is null and the delete does nothing.
    delete box;
}
