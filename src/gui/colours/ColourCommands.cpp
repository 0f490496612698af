#include "gui/colours/ColourCommands.h"

#include "core/album/PageContent.h"
#include "core/colours/ElementColours.h"
#include "core/i18n/Texts.h"
#include "gui/colours/TColorDialog.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/pictures/TFileDialogForm.h"
#include "page/PageFill.h"
#include "page/PageModel.h"
#include "page/SettingColour.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

const QString kSchemeFilter = QStringLiteral("%1|*.lrf");

} // namespace

ColourCommands::ColourCommands(CommandHost& host)
    : host_(host)
    , window_(host.State()) {}

void ColourCommands::PickColour(Setting key) {
    if (!host_.ColourDialog().Execute(window_.page.Colour(key))) {
        return;
    }
    window_.page.SetColour(key, host_.ColourDialog().SelectedColor, window_.content.TitlesPerPage);
    host_.RefreshPage();
}

void ColourCommands::StoreColours() {
    for (Setting key : page::PageModel::ColourKeys()) {
        window_.settings.WriteInteger(key, page::SettingFromColour(window_.page.Colour(key)));
    }
    host_.HoldColours();
}

QString ColourCommands::SchemeFolder() const {
    return dialogs::StartFolder(window_.settings.ReadText(Setting::ColorPath));
}

void ColourCommands::SaveScheme() {
    TFileDialogForm& dialog = host_.FileDialog();
    if (!dialog.Execute(SchemeFolder(), TFileDialogForm::Save,
                        kSchemeFilter.arg(host_.GetLang("E902")))) {
        return;
    }
    const QString path = dialog.SelectedFile;
    if (QFileInfo::exists(path) && !host_.MessageDialog().Execute(host_.GetLang("D141"), 1)) {
        host_.MessageDialog().Execute(host_.GetLang("D161"), 0);
        return;
    }
    window_.settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(path));
    std::string error;
    if (!colours::WriteScheme(path.toStdString(), page::PageColours(window_.page), error)) {
        host_.MessageDialog().Execute(
            QString::fromStdString(i18n::Text("E403", {path.toStdString(), error})), 0);
        return;
    }
    host_.MessageDialog().Execute(host_.GetLang("D151"), 0);
}

void ColourCommands::LoadScheme() {
    TFileDialogForm& dialog = host_.FileDialog();
    if (dialog.Execute(SchemeFolder(), TFileDialogForm::Open,
                       kSchemeFilter.arg(host_.GetLang("E902")))) {
        window_.settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(dialog.SelectedFile));
        ApplyScheme(dialog.SelectedFile.toStdString());
    }
    // Chosen or not, the scheme in use is the dialog's file when it is one of the list.
    window_.currentScheme =
        colours::SchemeIndex(window_.schemeFiles, dialog.SelectedFile.toStdString());
}

void ColourCommands::ApplyScheme(const std::string& path) {
    const colours::SchemeColours scheme = colours::ReadScheme(path);
    page::ApplySchemeColours(window_.page, scheme.colours);
    host_.HoldColours(); // a scheme's colours are held by its file
    host_.RefreshPage();
    if (!scheme.error.empty()) {
        host_.MessageDialog().Execute(QString::fromStdString(scheme.error), 0);
    }
}

// Without a scheme found at start there is nothing to step to.
void ColourCommands::StepScheme(int step) {
    const int count = static_cast<int>(window_.schemeFiles.size());
    if (count == 0) {
        return;
    }
    // From no scheme, next gives the first and previous the last.
    int index = window_.currentScheme + step;
    index = index >= count ? 0 : index < 0 ? count - 1 : index;
    window_.currentScheme = index;
    ApplyScheme(window_.schemeFiles[static_cast<std::size_t>(window_.currentScheme)]);
}

void ColourCommands::SetPageTextBold(bool bold) {
    page::SetPageTextBold(window_.page, bold);
    host_.RefreshPage();
}

void ColourCommands::FindColourSchemes() {
    const std::string folder = window_.settings.ReadText(Setting::ColorPath);
    colours::SchemeList list = colours::ListColourSchemes(folder);
    window_.schemeFiles = std::move(list.schemes);
    if (const std::string unusable = list.Message(folder); !unusable.empty()) {
        host_.MessageDialog().Execute(QString::fromStdString(unusable), 0);
    }
    window_.currentScheme =
        colours::SchemeIndex(window_.schemeFiles, window_.settings.ReadText(Setting::LastScheme));
    if (window_.currentScheme >= 0) {
        ApplyScheme(window_.schemeFiles[static_cast<std::size_t>(window_.currentScheme)]);
    }
}
