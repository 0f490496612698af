// Lumora: prepares MP3 collections for playback on a television.

#include "gui/dialogs/OpenErrorBox.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora"));
    dialogs::InstallOpenErrorBox();

    // The main window is not part of this build yet; the analysis is there to use.
    std::fputs("Lumora's window is not part of this build yet.\n"
               "Run lumora-info FILE... to see what Lumora reads from MP3 files.\n",
               stderr);
    return 1;
}
