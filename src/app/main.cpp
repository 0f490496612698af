// Lumora: prepares MP3 collections for playback on a television.

#include "app/BatchMode.h"
#include "core/app/ProgramFolders.h"
#include "core/app/SettingsFile.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/OpenErrorBox.h"

#include <QApplication>
#include <QThreadPool>

#include <cstdio>

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[]) {
    const QStringList arguments = ArgumentsOf(argc, argv);
    const batch::Mode mode = batch::ModeOf(arguments);
    if (mode == batch::Mode::Help) {
        batch::PrintHelp(stdout);
        return 0;
    }
    if (mode == batch::Mode::Version) {
        batch::PrintVersion(stdout);
        return 0;
    }
    if (mode == batch::Mode::Batch) {
        return batch::Run(argc, argv, arguments);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    dialogs::InstallOpenErrorBox();

    StartOptions options;
    options.settingsFile =
        SettingsFile::DefaultPath(QCoreApplication::applicationFilePath().toStdString());
    options.languageFile =
        ProgramFolders::Of(QCoreApplication::applicationDirPath().toStdString()).LanguageFile();
    for (const QString& argument : arguments) {
        options.commandLine.arguments.push_back(argument.toStdString());
    }

    TForm1 form(std::move(options));
    form.show();
    if (form.Terminated()) {
        return 1;
    }
    const int result = QApplication::exec();
    // Qt's own pool threads (smooth scaling and conversions of large pictures) end before
    // the program does, so that none is still freeing its data when the program exits.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
