#include "gui/project/ProjectCommands.h"

#include "core/album/ProjectFile.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/Texts.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/pictures/TFileDialogForm.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

const QString kProjectFilter = QStringLiteral("%1|*.lrp");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ProjectCommands::ProjectCommands(TForm1& form)
    : form_(form) {}

std::string ProjectCommands::ChooseFile(int mode, const QString& filter) {
    TFileDialogForm& dialog = *form_.FileDialogForm;
    if (!dialog.Execute(dialogs::StartFolder(form_.Settings.ReadText(Setting::ProjectPath)), mode,
                        filter)) {
        return {};
    }
    return dialog.SelectedFile.toStdString();
}

bool ProjectCommands::Save() {
    if (form_.Albums.IsEmpty() || form_.Loading) {
        return false;
    }
    const std::string path =
        ChooseFile(TFileDialogForm::Save, kProjectFilter.arg(form_.GetLang("E901")));
    if (path.empty()) {
        return false;
    }
    if (QFileInfo::exists(FromUtf8(path)) && !form_.MsgDlg->Execute(form_.GetLang("D101"), 1)) {
        Notice(form_.GetLang("D61"));
        return false;
    }
    form_.Settings.WriteText(Setting::ProjectPath, dialogs::FolderOfFile(FromUtf8(path)));
    std::string error;
    if (!album::SaveProject(form_.Albums, path, error)) {
        Notice(FromUtf8(i18n::Text("E214", {path, error})));
        return false;
    }
    form_.Work.Held(form_.Albums);
    form_.Settings.WriteText(Setting::LastOpen, path);
    Notice(form_.GetLang("D51"));
    return true;
}

void ProjectCommands::Load() {
    // A folder being read would replace the project's collection when it is done.
    if (form_.Loading) {
        return;
    }
    const std::string path =
        ChooseFile(TFileDialogForm::Open, kProjectFilter.arg(form_.GetLang("E901")));
    if (path.empty()) {
        return;
    }
    form_.Settings.WriteText(Setting::ProjectPath, dialogs::FolderOfFile(FromUtf8(path)));
    LoadFrom(path);
}

bool ProjectCommands::LoadFrom(const std::string& path) {
    std::string error;
    std::optional<album::LoadedProject> project = album::LoadProject(path, pictures_, error);
    if (!project) {
        Notice(FromUtf8(error));
        return false;
    }

    // The titles come from the file as they were saved: no MP3 file is read.
    form_.Albums = std::move(project->albums);
    form_.Albums.CurrentAlbum = 0;
    form_.EnableAlbumCommands(true);
    form_.View.ShowFirstPage();
    // The layout measures the page's texts: the new ones must be on it.
    form_.RefreshPage();
    form_.ReapplyLayout();
    form_.Ready = true;
    form_.RefreshPage();
    form_.Work.Held(form_.Albums);
    form_.Settings.WriteText(Setting::LastOpen, path);
    // Pictures that could not be read were left out; say which, once.
    form_.ShowLoadErrors(project->pictureErrors);
    return true;
}

void ProjectCommands::Notice(const QString& text) {
    form_.MsgDlg->Execute(text, 0);
}
