#include "gui/colours/ColourCommands.h"

#include "core/colours/ElementColours.h"
#include "core/i18n/Texts.h"
#include "gui/app/TForm1.h"
#include "gui/colours/TColorDialog.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/pictures/TFileDialogForm.h"
#include "page/PageFill.h"
#include "page/SettingColour.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSchemeFilter = QStringLiteral("%1|*.lrf");

} // namespace

ColourCommands::ColourCommands(TForm1& form)
    : form_(form) {}

void ColourCommands::PickColour(Setting key) {
    if (!form_.ColorDialog->Execute(form_.Page.Colour(key))) {
        return;
    }
    form_.Page.SetColour(key, form_.ColorDialog->SelectedColor, form_.Content.TitlesPerPage);
    form_.RefreshPage();
}

void ColourCommands::StoreColours() {
    for (Setting key : page::PageModel::ColourKeys()) {
        form_.Settings.WriteInteger(key, page::SettingFromColour(form_.Page.Colour(key)));
    }
    form_.HoldColours();
}

QString ColourCommands::SchemeFolder() const {
    return dialogs::StartFolder(form_.Settings.ReadText(Setting::ColorPath));
}

void ColourCommands::SaveScheme() {
    TFileDialogForm& dialog = *form_.FileDialogForm;
    if (!dialog.Execute(SchemeFolder(), TFileDialogForm::Save,
                        kSchemeFilter.arg(form_.GetLang("E902")))) {
        return;
    }
    const QString path = dialog.SelectedFile;
    if (QFileInfo::exists(path) && !form_.MsgDlg->Execute(form_.GetLang("D141"), 1)) {
        form_.MsgDlg->Execute(form_.GetLang("D161"), 0);
        return;
    }
    form_.Settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(path));
    std::string error;
    if (!colours::WriteScheme(path.toStdString(), page::PageColours(form_.Page), error)) {
        form_.MsgDlg->Execute(
            QString::fromStdString(i18n::Text("E403", {path.toStdString(), error})), 0);
        return;
    }
    form_.MsgDlg->Execute(form_.GetLang("D151"), 0);
}

void ColourCommands::LoadScheme() {
    TFileDialogForm& dialog = *form_.FileDialogForm;
    if (dialog.Execute(SchemeFolder(), TFileDialogForm::Open,
                       kSchemeFilter.arg(form_.GetLang("E902")))) {
        form_.Settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(dialog.SelectedFile));
        ApplyScheme(dialog.SelectedFile.toStdString());
    }
    // Chosen or not, the scheme in use is the dialog's file when it is one of the list.
    form_.CurrentScheme =
        colours::SchemeIndex(form_.SchemeFiles, dialog.SelectedFile.toStdString());
}

void ColourCommands::ApplyScheme(const std::string& path) {
    const colours::SchemeColours scheme = colours::ReadScheme(path);
    page::ApplySchemeColours(form_.Page, scheme.colours);
    form_.HoldColours(); // a scheme's colours are held by its file
    form_.RefreshPage();
    if (!scheme.error.empty()) {
        form_.MsgDlg->Execute(QString::fromStdString(scheme.error), 0);
    }
}

// Without a scheme found at start there is nothing to step to.
void ColourCommands::StepScheme(int step) {
    const int count = static_cast<int>(form_.SchemeFiles.size());
    if (count == 0) {
        return;
    }
    // From no scheme, next gives the first and previous the last.
    int index = form_.CurrentScheme + step;
    index = index >= count ? 0 : index < 0 ? count - 1 : index;
    form_.CurrentScheme = index;
    ApplyScheme(form_.SchemeFiles[static_cast<std::size_t>(form_.CurrentScheme)]);
}

void ColourCommands::SetPageTextBold(bool bold) {
    page::SetPageTextBold(form_.Page, bold);
    form_.RefreshPage();
}

void ColourCommands::FindColourSchemes() {
    form_.SchemeFiles = colours::FindColourSchemes(form_.Settings.ReadText(Setting::ColorPath));
    form_.CurrentScheme =
        colours::SchemeIndex(form_.SchemeFiles, form_.Settings.ReadText(Setting::LastScheme));
    if (form_.CurrentScheme >= 0) {
        ApplyScheme(form_.SchemeFiles[static_cast<std::size_t>(form_.CurrentScheme)]);
    }
}
