// Lumora: prepares MP3 collections for playback on a television.

#include "core/app/SettingsFile.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/OpenErrorBox.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    dialogs::InstallOpenErrorBox();

    const QString executable = QCoreApplication::applicationFilePath();
    StartOptions options;
    options.settingsFile = SettingsFile::DefaultPath(executable.toStdString());
    options.languageFile =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/language.cfg")).toStdString();
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        options.commandLine.arguments.push_back(arguments[i].toStdString());
    }

    TForm1 form(std::move(options));
    form.show();
    if (form.Terminated()) {
        return 1;
    }
    return QApplication::exec();
}
