/*
 * Turns language keys into window texts and fits dialogs to those texts and to the screen.
 * GrowToTexts measures the children with TextRoom, derives one stretch factor for the dialog and
 * places everything anew from the geometry recorded on each widget at its first call.
 * CentreOnWindow works with the size the window has when it is called.
 */
#include "gui/dialogs/DialogText.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace dialogs {

// Without a translator to call, the text is the one for a translation not found.
QString LangText(const i18n::Translator& getLang, const char* key) {
    if (!getLang) {
        return QString::fromUtf8(i18n::kTranslationNotFound);
    }
    return QString::fromStdString(getLang(key));
}

// The result is for display only: with the added characters it would no longer name the same file.
QString Breakable(const QString& text) {
    QString broken;
    broken.reserve(text.size() + text.count(u'/'));
    for (const QChar c : text) {
        broken += c;
        if (c == u'/') {
            broken += QChar(0x200B);
        }
    }
    return broken;
}

void CentreOnWindow(QWidget* window, const QWidget* mainWindow) {
    QScreen* screen = mainWindow != nullptr ? mainWindow->screen() : window->screen();
    QRect area;
    if (mainWindow != nullptr) {
        // The widget passed in may be a child, so its top-level window is taken.
        area = mainWindow->window()->frameGeometry();
    } else if (screen != nullptr) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // The frame is known once the window has been shown; before that the main window's
    // frame is the best guess.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    // A frameless window keeps the empty frame, which is right for it.
    if (frame.isNull() && mainWindow != nullptr &&
        !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const QWidget* main = mainWindow->window();
        frame = main->frameGeometry().size() - main->geometry().size();
    }
    const QSize outer = window->size() + frame;
    int left = area.center().x() - outer.width() / 2;
    int top = area.center().y() - outer.height() / 2;
    if (screen != nullptr) {
        const QRect avail = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919 a window
        // 400 wide gets at most 1520. For a window wider than the screen, std::max keeps the upper
        // bound from falling below the lower one, which std::clamp does not allow, and the window
        // starts at the left edge.
        left = std::clamp(left, avail.left(),
                          std::max(avail.left(), avail.right() + 1 - outer.width()));
        top = std::clamp(top, avail.top(),
                         std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    }
    // For a window, move() places the top left corner of its frame.
    window->move(left, top);
}

int TextRoom(const QWidget* widget) {
    // Asked before QAbstractButton, which a push button is as well.
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        if (button->text().isEmpty()) {
            return 0;
        }
        const QStyle* style = button->style();
        // Qt::TextShowMnemonic leaves the "&" of a shortcut out of the measured width.
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
               style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A wrapping label breaks its text to its width instead of cutting it.
        return label->text().isEmpty() || label->wordWrap() ? 0 : label->sizeHint().width();
    }
    return 0;
}

namespace {

constexpr const char* kDesignGeometry = "lumoraDesignGeometry";

// The geometry given as now counts only at the first call for a widget; from then on the recorded
// one is returned, so repeated stretching does not add up.
QRect DesignGeometry(QWidget* widget, const QRect& now) {
    if (!widget->property(kDesignGeometry).isValid()) {
        widget->setProperty(kDesignGeometry, now);
    }
    return widget->property(kDesignGeometry).toRect();
}

// Controls that hold a text or a value; pictures and colour swatches (buttons without a text)
// keep their size.
bool Stretches(const QWidget* widget) {
    return TextRoom(widget) > 0 || qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QProgressBar*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr;
}

} // namespace

void GrowToTexts(QWidget* dialog) {
    const QSize design = DesignGeometry(dialog, QRect(QPoint(), dialog->size())).size();
    const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    double stretch = 1.0;
    for (QWidget* child : children) {
        // Recorded for hidden children too, because the second loop places them as well.
        const QRect place = DesignGeometry(child, child->geometry());
        const int room = TextRoom(child);
        // isHidden() is used because children of a dialog not yet shown are not visible either.
        // The check for a width above 0 guards the division.
        if (!child->isHidden() && place.width() > 0 && room > place.width()) {
            // A text needing 90 in a button designed 75 wide asks for 90 / 75 = 1.2; the largest
            // demand wins.
            stretch = std::max(stretch, static_cast<double>(room) / place.width());
        }
    }
    const auto stretched = [stretch](int x) { return static_cast<int>(std::ceil(x * stretch)); };
    for (QWidget* child : children) {
        const QRect place = child->property(kDesignGeometry).toRect();
        const int left = stretched(place.left());
        // The width comes from both stretched edges, so neighbours that touch still touch. At 1.5
        // a swatch from 5 to 40 gets the slot from 8 to 60, where the next one begins; it stays 35
        // wide and stands at 8 + 17 / 2 = 16.
        const int slot = stretched(place.left() + place.width()) - left;
        const int width = Stretches(child) ? slot : place.width();
        child->setGeometry(left + (slot - width) / 2, place.top(), width, place.height());
    }
    const int width = stretched(design.width());
    // A dialog of fixed width stays fixed at the new one; another keeps a greater width the user
    // may have given it.
    if (dialog->minimumWidth() == dialog->maximumWidth()) {
        dialog->setFixedWidth(width);
    } else {
        dialog->setMinimumWidth(width);
        dialog->resize(std::max(width, dialog->width()), dialog->height());
    }
}

} // namespace dialogs
