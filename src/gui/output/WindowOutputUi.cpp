/*
 * Puts the questions of an output run to the user and turns the run's events into message boxes
 * and progress. Events enter through Report, which hands each to the On overload for its type,
 * while the two questions and the cancel poll are direct calls with an answer. Started takes the
 * busy scope and the wait cursor together; Cancelled, Failed and Finished give both back through
 * EndBusy. In between, AlbumStarted leaves the album count that TitleDone puts in the progress
 * window's title, and CancelRequested reads the flag that Started cleared.
 */
#include "gui/output/WindowOutputUi.h"

#include "core/album/AlbumList.h"
#include "core/album/TrackText.h"
#include "core/i18n/LanguageFile.h"
#include "core/i18n/Texts.h"
#include "core/output/InPlaceOrder.h"
#include "gui/output/TForm3.h"
#include "session/BusyScope.h"
#include "session/Questions.h"
#include "session/Session.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <variant>

namespace {

const QString kCr = QStringLiteral("\r");

} // namespace

WindowOutputUi::WindowOutputUi(CommandHost& host)
    : host_(host)
    , window_(host.State())
    , session_(host.Session()) {}

// The explaining notice comes before the folder chooser, which opens at the home folder. No choice
// gives nullopt, which is distinct from an empty path.
std::optional<std::string> WindowOutputUi::ChooseWorkFolder() {
    host_.Ask().Notice(host_.GetLang("D21") + kCr + host_.GetLang("D22") + kCr +
                       host_.GetLang("D23") + kCr + host_.GetLang("D24"));
    const std::optional<QString> folder =
        host_.Ask().Folder(host_.GetLang("R26"), QDir::homePath());
    if (!folder) {
        return std::nullopt;
    }
    return folder->toStdString();
}

void WindowOutputUi::Report(const output::OutputEvent& event) {
    // The overload is picked at compile time from the event's type, so an event type that no On
    // accepts does not compile.
    std::visit([this](const auto& told) { On(told); }, event);
}

// Missing tools get a text in the chosen language; every other refusal shows the message it
// carries. Neither path touches the progress window or the busy state.
void WindowOutputUi::On(const output::event::Refused& refused) {
    if (refused.refusal.kind == output::OutputRefusal::Kind::ToolsMissing) {
        host_.Ask().Notice(host_.GetLang("D31") + kCr + host_.GetLang("D32") + kCr + kCr +
                           host_.GetLang("D33"));
    } else {
        host_.Ask().Notice(QString::fromStdString(refused.refusal.message));
    }
}

QString WindowOutputUi::VideoChoice(const output::OutputOptions& options) const {
    if (options.video == output::VideoFiles::None) {
        return host_.GetLang("D95");
    }
    const QString files =
        host_.GetLang(options.video == output::VideoFiles::Titles ? "E2352" : "E2353");
    // Any size other than Sd576 and Hd720 falls through to the last text, so a new size needs its
    // own case here.
    const QString size = host_.GetLang(options.videoSize == output::VideoSize::Sd576   ? "E2763"
                                       : options.videoSize == output::VideoSize::Hd720 ? "E2762"
                                                                                       : "E2761");
    return QString::fromStdString(
        i18n::Text(options.videoAudio == output::VideoAudio::Aac ? "E2764" : "E2765",
                   {files.toStdString(), size.toStdString()}));
}

// The question grows with the plan: the chosen options are always listed, while the in-place,
// stale, stranger and leftover paragraphs appear when they apply.
bool WindowOutputUi::Confirm(const output::OutputPlan& plan) {
    const output::OutputOptions& options = plan.options;
    const output::StaleOutput& stale = plan.stale;
    const auto line = [this](const char* label, const QString& value) {
        return QString::fromStdString(i18n::PadLabel(host_.GetLang(label).toStdString())) +
               QLatin1Char('\t') + value + kCr;
    };
    const QString yes = host_.GetLang("D94");
    const QString no = host_.GetLang("D95");
    QString text =
        host_.GetLang("D91") + kCr + kCr + line("D92", QString::fromStdString(options.outputRoot)) +
        line("D93", options.wantBmp ? yes : no) + line("D99", options.wantJpg ? yes : no) +
        line("D96", host_.GetLang(options.naming == output::Naming::Number ? "D97" : "D98")) +
        line("E2351", VideoChoice(options));
    if (options.inPlace) {
        text += kCr + host_.GetLang("E2410");
        // An in-place plan may come without a first title; the line that pairs its present and
        // later names is then left out.
        if (!plan.firstTitleNow.empty()) {
            text += kCr + QString::fromStdString(
                              i18n::Text("E2411", {plan.firstTitleNow, plan.firstTitleAfter}));
        }
    }
    if (!stale.entries.empty()) {
        // One decimal in units of 1024 x 1024 bytes, with the locale's separator: 1572864 bytes
        // give 1.5. Anything under about 0.05 shows as 0.0, even though entries exist.
        const QString megabytes =
            QLocale().toString(static_cast<double>(stale.bytes) / (1024.0 * 1024.0), 'f', 1);
        text += kCr + host_.GetLang("D901") + QLatin1Char(' ') +
                QString::number(stale.entries.size()) + QStringLiteral(", ") +
                QString::fromStdString(i18n::Text(stale.bytesComplete ? "E2409" : "E2412",
                                                  {megabytes.toStdString()})) +
                kCr + host_.GetLang(plan.removable ? "E2823" : "D902");
    }
    // Strangers and leftovers share this list, strangers first; the message text tells of each
    // group by its own sentence.
    QStringList details;
    if (!stale.strangers.empty()) {
        text += kCr + host_.GetLang("D903");
        for (const std::string& stranger : stale.strangers) {
            details << QString::fromStdString(stranger);
        }
    }
    if (!stale.leftovers.empty()) {
        text += kCr + host_.GetLang("E2624");
        for (const std::string& leftover : stale.leftovers) {
            details << QString::fromStdString(leftover);
        }
    }
    // Moving the user's own files is not undone easily: no is the answer Enter gives.
    return options.inPlace ? host_.Ask().YesNoDefaultNo({text, details})
                           : host_.Ask().YesNo({text, details});
}

void WindowOutputUi::On(const output::event::Started& started) {
    const int titles = started.titles;
    host_.StopPlayback();
    busy_.emplace(host_.Busy());
    // Cleared before the first poll, since a flag still set from earlier would cancel this run at
    // once.
    window_.cancelRequested = false;
    labels_ = {host_.GetLang("R12").toStdString(), host_.GetLang("R13").toStdString(),
               host_.GetLang("R14").toStdString()};
    host_.ProgressWindow().Begin(host_.GetLang("R11"),
                                 QString::fromStdString(output::ProgressLine(labels_, 0, 0)),
                                 titles, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Kept because a finished title reports its album's index but not the total. The index counts from
// 0, so index 0 of 3 albums is passed to the title text as 1 and 3.
void WindowOutputUi::On(const output::event::AlbumStarted& album) {
    albums_ = album.albums;
}

bool WindowOutputUi::CancelRequested() {
    // Lets waiting clicks and repaints through while the run occupies this thread; without it the
    // flag could not change between polls. Handlers of other events may run inside this call too.
    QCoreApplication::processEvents();
    return window_.cancelRequested;
}

// The bar moves with every title; the texts change some ten times a second and for the last
// title, since titles are done far faster than anyone reads.
void WindowOutputUi::On(const output::event::TitleDone& done) {
    TForm3& progress = host_.ProgressWindow();
    // With texts last changed at 2.00 s, a title done at 2.05 s moves the bar alone and one at
    // 2.12 s renews the texts.
    if (done.Remaining() > 0 && done.elapsedSeconds - shownAt_ < 0.1) {
        progress.Step(done.done);
        return;
    }
    shownAt_ = done.elapsedSeconds;
    // The time left is estimated from the latest title alone: 12 titles remaining at 0.5 s give 6
    // s, so one slow title makes the estimate jump.
    progress.Step(done.done,
                  QString::fromStdString(output::ProgressLine(
                      labels_, done.elapsedSeconds, done.Remaining() * done.lastTitleSeconds)));
    // The album and title in hand, in the title bar, which shortens what does not fit.
    progress.setWindowTitle(
        host_.GetLang("R11") + QStringLiteral(" - ") +
        QString::fromStdString(i18n::Text(
            "E2692", {std::to_string(done.album + 1), std::to_string(albums_), done.title})));
}

void WindowOutputUi::EndBusy() {
    // Restoring pops one cursor from the application's stack, so it must match the single push in
    // Started. The check makes a second call, or one before any start, do nothing.
    if (busy_) {
        QApplication::restoreOverrideCursor();
        busy_.reset();
    }
}

void WindowOutputUi::On(const output::event::Cancelled& cancelled) {
    // The folder is filled in last, so a percent sign with a digit in its path is not taken for a
    // placeholder.
    host_.Ask().Notice(host_.GetLang("D41") + kCr +
                       host_.GetLang("D43")
                           .arg(cancelled.written)
                           .arg(QString::fromStdString(cancelled.outputRoot)));
    window_.cancelRequested = false;
    EndBusy();
}

void WindowOutputUi::On(const output::event::Failed& failed) {
    // The progress window and the wait cursor go first, so the message box does not open under
    // them.
    host_.ProgressWindow().End();
    EndBusy();
    host_.Ask().Notice(QString::fromStdString(failed.message));
}

// Nothing is shown for this event, but Report needs an overload for it.
void WindowOutputUi::On(const output::event::Trashed& /*trashed*/) {}

void WindowOutputUi::On(const output::event::Finished& finished) {
    // Files that failed are listed while the window is still busy, before the closing line
    // appears.
    if (!finished.failures.empty()) {
        QStringList details;
        for (const std::string& file : finished.failures) {
            details << QString::fromStdString(file);
        }
        host_.Ask().Notice({QString::fromStdString(i18n::Text("E801")), details});
    }
    const double seconds = finished.seconds;
    const int written = finished.written;
    const int titles = finished.titles;
    // Released before the result is shown. With 8 of 10 titles written, the closing text below
    // receives 8, 10 and 2.
    EndBusy();
    // A run in which titles failed does not call itself finished.
    const QString done = written == titles
                             ? host_.GetLang("R15")
                             : host_.GetLang("D42").arg(written).arg(titles).arg(titles - written);
    // The output is flushed by now: a stick may be taken away.
    const QString removable =
        finished.removable ? QLatin1Char(' ') + host_.GetLang("E2821") : QString();
    // Adding 0.5 before the cast rounds to the nearest second: 61.5 becomes 62, where the cast
    // alone would give 61.
    host_.ProgressWindow().Finish(
        done + QStringLiteral(" (") + host_.GetLang("R16") + QLatin1Char(' ') +
        QString::fromStdString(album::FormatClock(static_cast<std::int64_t>(seconds + 0.5))) +
        QLatin1Char(')') + removable);
}
