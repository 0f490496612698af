/*
 * Saves the album collection as a project file and loads one back, with questions and notices
 * going through the host. Save and Load get their path from ChooseFile and remember its folder for
 * the next question. Both refuse to start while the session is loading. LoadFrom reads a given
 * path without that check, so its caller has to make it, and then brings playback, commands and
 * page in line with the new collection.
 */
#include "gui/project/ProjectCommands.h"

#include "core/album/AlbumList.h"
#include "core/album/ProjectFile.h"
#include "core/album/WorkState.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/Texts.h"
#include "gui/dialogs/FolderTree.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

// Description and mask in turn, separated by '|'; ChooseFile puts the translated description in
// place of %1.
const QString kProjectFilter = QStringLiteral("%1|*.lrp");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ProjectCommands::ProjectCommands(CommandHost& host)
    : host_(host)
    , window_(host.State())
    , session_(host.Session()) {}

std::string ProjectCommands::ChooseFile(session::FileQuestion::Purpose purpose) {
    const std::optional<session::ChosenFile> chosen = host_.Ask().File({
        .purpose = purpose,
        .startFolder = dialogs::StartFolder(window_.settings.ReadText(Setting::ProjectPath)),
        .filter = kProjectFilter.arg(host_.GetLang("E901")),
    });
    // An empty path means that no file was chosen; Save and Load then stop without a notice.
    return chosen ? chosen->path.toStdString() : std::string();
}

bool ProjectCommands::Save() {
    if (session_.Albums().IsEmpty() || session_.Loading()) {
        return false;
    }
    const std::string path = ChooseFile(session::FileQuestion::Purpose::Save);
    if (path.empty()) {
        return false;
    }
    if (QFileInfo::exists(FromUtf8(path)) && !host_.Ask().YesNo(host_.GetLang("D101"))) {
        Notice(host_.GetLang("D61"));
        return false;
    }
    // Kept even when writing fails below, unlike LastOpen, which is set only once the file is
    // written.
    window_.settings.WriteText(Setting::ProjectPath, dialogs::FolderOfFile(FromUtf8(path)));
    std::string error;
    if (!album::SaveProject(session_.Albums(), path, error)) {
        Notice(FromUtf8(i18n::Text("E214", {path, error})));
        return false;
    }
    session_.Work().Held(session_.Albums());
    window_.settings.WriteText(Setting::LastOpen, path);
    const std::string cut = album::CutTextsNotice(session_.Albums());
    // A text from CutTextsNotice goes on a second line under the usual message; the save still
    // counts as done.
    Notice(cut.empty() ? host_.GetLang("D51")
                       : host_.GetLang("D51") + QLatin1Char('\n') + FromUtf8(cut));
    return true;
}

void ProjectCommands::Load() {
    // A folder being read would replace the project's collection when it is done.
    if (session_.Loading()) {
        return;
    }
    const std::string path = ChooseFile(session::FileQuestion::Purpose::Open);
    if (path.empty()) {
        return;
    }
    window_.settings.WriteText(Setting::ProjectPath, dialogs::FolderOfFile(FromUtf8(path)));
    LoadFrom(path);
}

bool ProjectCommands::LoadFrom(const std::string& path) {
    // The titles come from the file as they were saved: no MP3 file is read.
    const core::Result<std::vector<std::string>> loaded =
        host_.Session().LoadProject(path, host_.Rules());
    // A failed load returns before playback, the page or LastOpen are touched.
    if (!loaded) {
        Notice(FromUtf8(loaded.Error()));
        return false;
    }
    // The title playing belonged to the collection that was replaced.
    host_.StopPlayback();
    host_.EnableAlbumCommands(true);
    host_.RefreshPage();
    window_.settings.WriteText(Setting::LastOpen, path);
    // Pictures that could not be read were left out; say which, once.
    host_.ShowLoadErrors(loaded.Value());
    return true;
}

void ProjectCommands::Notice(const QString& text) {
    host_.Ask().Notice(text);
}
