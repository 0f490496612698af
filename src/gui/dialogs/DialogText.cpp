#include "gui/dialogs/DialogText.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace dialogs {

QString LangText(const i18n::Translator& getLang, const char* key) {
    if (!getLang) {
        return QString::fromUtf8(i18n::kTranslationNotFound);
    }
    return QString::fromStdString(getLang(key));
}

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
        area = mainWindow->window()->frameGeometry();
    } else if (screen != nullptr) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // The frame is known once the window has been shown; before that the main window's
    // frame is the best guess.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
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
        left = std::clamp(left, avail.left(),
                          std::max(avail.left(), avail.right() + 1 - outer.width()));
        top = std::clamp(top, avail.top(),
                         std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    }
    // For a window, move() places the top left corner of its frame.
    window->move(left, top);
}

} // namespace dialogs
