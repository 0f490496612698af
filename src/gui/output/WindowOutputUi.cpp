#include "gui/output/WindowOutputUi.h"

#include "core/album/TrackText.h"
#include "core/i18n/LanguageFile.h"
#include "core/i18n/Texts.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/StaleOutput.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/output/TForm3.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kCr = QStringLiteral("\r");

// A path below the root as the user knows it in the collection; others stay whole.
std::string BelowRoot(const std::string& path, std::string root) {
    if (root.empty() || root.back() != '/') {
        root += '/';
    }
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

// The first title's path now and after the run in place, both below the collection root.
std::pair<std::string, std::string> InPlaceExample(const AlbumList& albums,
                                                   const page::OutputOptions& options) {
    if (albums.IsEmpty() || albums.Tracks[0].empty()) {
        return {};
    }
    const TrackRecord& first = albums.Tracks[0][0];
    const std::vector<std::string> dirs =
        output::InPlaceAlbumDirs(albums, options.outputRoot, options.naming);
    const std::string moved =
        output::InPlaceTitleBase(dirs[0], first.RunningNumber, first.FileName, options.naming) +
        ".mp3";
    return {BelowRoot(first.AlbumDir + first.FileName, options.outputRoot),
            BelowRoot(moved, options.outputRoot)};
}

} // namespace

WindowOutputUi::WindowOutputUi(TForm1& form)
    : form_(form) {}

std::optional<std::string> WindowOutputUi::ChooseWorkFolder() {
    form_.MsgDlg->Execute(form_.GetLang("D21") + kCr + form_.GetLang("D22") + kCr +
                              form_.GetLang("D23") + kCr + form_.GetLang("D24"),
                          0);
    form_.Form2->setWindowTitle(form_.GetLang("R26"));
    if (!form_.Form2->Execute(QDir::homePath())) {
        return std::nullopt;
    }
    return form_.Form2->ChosenDir.toStdString();
}

void WindowOutputUi::ToolsMissing() {
    form_.MsgDlg->Execute(
        form_.GetLang("D31") + kCr + form_.GetLang("D32") + kCr + kCr + form_.GetLang("D33"), 0);
}

bool WindowOutputUi::Confirm(const page::OutputOptions& options, int staleEntries,
                             const std::vector<std::string>& strangers) {
    const auto line = [this](const char* label, const QString& value) {
        return QString::fromStdString(i18n::PadLabel(form_.GetLang(label).toStdString())) +
               QLatin1Char('\t') + value + kCr;
    };
    const QString yes = form_.GetLang("D94");
    const QString no = form_.GetLang("D95");
    QString text =
        form_.GetLang("D91") + kCr + kCr + line("D92", QString::fromStdString(options.outputRoot)) +
        line("D93", options.wantBmp ? yes : no) + line("D99", options.wantJpg ? yes : no) +
        line("D96", form_.GetLang(options.naming == output::Naming::Number ? "D97" : "D98"));
    if (options.inPlace) {
        text += kCr + form_.GetLang("E2410");
        const auto [before, after] = InPlaceExample(form_.Albums, options);
        if (!before.empty()) {
            text += kCr + QString::fromStdString(i18n::Text("E2411", {before, after}));
        }
    }
    if (staleEntries > 0) {
        const output::StaleOutput stale = output::FindStaleOutput(
            form_.Albums, options.outputRoot, options.naming, options.wantBmp, options.wantJpg);
        const QString megabytes =
            QLocale().toString(static_cast<double>(stale.bytes) / (1024.0 * 1024.0), 'f', 1);
        text += kCr + form_.GetLang("D901") + QLatin1Char(' ') + QString::number(staleEntries) +
                QStringLiteral(", ") +
                QString::fromStdString(i18n::Text(stale.bytesComplete ? "E2409" : "E2412",
                                                  {megabytes.toStdString()})) +
                kCr + form_.GetLang("D902");
    }
    QStringList details;
    if (!strangers.empty()) {
        text += kCr + form_.GetLang("D903");
        for (const std::string& stranger : strangers) {
            details << QString::fromStdString(stranger);
        }
    }
    // Moving the user's own files is not undone easily: no is the answer Enter gives.
    return options.inPlace ? form_.MsgDlg->ExecuteDefaultNo(text, details)
                           : form_.MsgDlg->Execute(text, 1, details);
}

void WindowOutputUi::Started(int titles) {
    form_.StopPlayback();
    form_.Ready = false;
    form_.CancelRequested = false;
    labels_ = {form_.GetLang("R12").toStdString(), form_.GetLang("R13").toStdString(),
               form_.GetLang("R14").toStdString()};
    TForm3& progress = *form_.Form3;
    progress.SetButtonAction([&progress] { progress.ButtonAbbClick(); });
    progress.ProgressBar1->setRange(1, titles + 1);
    progress.ProgressBar1->setValue(1);
    progress.setWindowTitle(form_.GetLang("R11"));
    progress.SetStatus(QString::fromStdString(output::ProgressLine(labels_, 0, 0)));
    progress.Execute();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
}

void WindowOutputUi::AlbumStarted(int /*album*/, int /*albums*/, const std::string& /*dir*/) {}

bool WindowOutputUi::CancelRequested() {
    QCoreApplication::processEvents();
    return form_.CancelRequested;
}

void WindowOutputUi::TitleDone(int remaining, double elapsedSeconds, double lastTitleSeconds) {
    TForm3& progress = *form_.Form3;
    progress.ProgressBar1->setValue(progress.ProgressBar1->value() + 1);
    progress.SetStatus(QString::fromStdString(
        output::ProgressLine(labels_, elapsedSeconds, remaining * lastTitleSeconds)));
}

void WindowOutputUi::EndBusy() {
    if (busy_) {
        QApplication::restoreOverrideCursor();
        busy_ = false;
    }
    form_.Ready = true;
}

void WindowOutputUi::Cancelled(int written, const std::string& outputRoot) {
    form_.MsgDlg->Execute(
        form_.GetLang("D41") + kCr +
            form_.GetLang("D43").arg(written).arg(QString::fromStdString(outputRoot)),
        0);
    form_.CancelRequested = false;
    EndBusy();
}

void WindowOutputUi::Failed(const std::string& message) {
    form_.Form3->close();
    EndBusy();
    form_.MsgDlg->Execute(QString::fromStdString(message), 0);
}

void WindowOutputUi::CopyFailures(const std::vector<std::string>& files) {
    QStringList details;
    for (const std::string& file : files) {
        details << QString::fromStdString(file);
    }
    form_.MsgDlg->Execute(QString::fromStdString(i18n::Text("E801")), 0, details);
}

void WindowOutputUi::Trashed(int /*entries*/, const std::string& /*trashFolder*/) {}

void WindowOutputUi::Finished(double seconds, int written, int titles) {
    EndBusy();
    TForm3& progress = *form_.Form3;
    // A run in which titles failed does not call itself finished.
    const QString done = written == titles
                             ? form_.GetLang("R15")
                             : form_.GetLang("D42").arg(written).arg(titles).arg(titles - written);
    progress.SetStatus(
        done + QStringLiteral(" (") + form_.GetLang("R16") + QLatin1Char(' ') +
        QString::fromStdString(album::FormatClock(static_cast<std::int64_t>(seconds + 0.5))) +
        QLatin1Char(')'));
    progress.Button1->setText(form_.GetLang("B1"));
    progress.SetButtonAction([&progress] { progress.ButtonOkClick(); });
}
