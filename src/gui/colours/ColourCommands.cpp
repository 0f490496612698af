/*
 * Carries out the colour commands on the session's page and has the host refresh it. Loading,
 * stepping and the search at start all end in ApplyScheme, which reads a scheme file and paints
 * the page with it. They share the list of schemes and the index of the one in use; ApplyScheme
 * changes neither, so its callers set the index. Stepping does nothing until FindColourSchemes has
 * filled the list.
 */
#include "gui/colours/ColourCommands.h"

#include "core/album/PageContent.h"
#include "core/colours/ElementColours.h"
#include "core/i18n/Texts.h"
#include "gui/dialogs/FolderTree.h"
#include "page/PageFill.h"
#include "page/PageModel.h"
#include "page/SettingColour.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

const QString kSchemeFilter = QStringLiteral("%1|*.lrf");

} // namespace

ColourCommands::ColourCommands(CommandHost& host)
    : host_(host)
    , window_(host.State())
    , session_(host.Session()) {}

void ColourCommands::PickColour(Setting key) {
    const std::optional<QColor> colour = host_.Ask().Colour(session_.Page().Colour(key));
    if (!colour) {
        return;
    }
    session_.Page().SetColour(key, *colour, session_.Content().TitlesPerPage);
    host_.RefreshPage();
}

void ColourCommands::StoreColours() {
    for (Setting key : page::PageModel::ColourKeys()) {
        window_.settings.WriteInteger(key, page::SettingFromColour(session_.Page().Colour(key)));
    }
    // The settings now hold the page's colours, as a scheme's file does after ApplyScheme.
    host_.HoldColours();
}

// Only reads the folder setting; the callers store the new folder once a file is chosen, so a
// cancel leaves the setting as it was.
std::optional<QString> ColourCommands::ChooseScheme(session::FileQuestion::Purpose purpose) {
    const std::optional<session::ChosenFile> chosen = host_.Ask().File({
        .purpose = purpose,
        .startFolder = dialogs::StartFolder(window_.settings.ReadText(Setting::ColorPath)),
        .filter = kSchemeFilter.arg(host_.GetLang("E902")),
    });
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->path;
}

void ColourCommands::SaveScheme() {
    const std::optional<QString> path = ChooseScheme(session::FileQuestion::Purpose::Save);
    if (!path) {
        return;
    }
    // A no to overwriting ends here, before the folder setting or the file is touched.
    if (QFileInfo::exists(*path) && !host_.Ask().YesNo(host_.GetLang("D141"))) {
        host_.Ask().Notice(host_.GetLang("D161"));
        return;
    }
    window_.settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(*path));
    std::string error;
    // The folder is stored by now, so the next file question starts there even when writing fails.
    if (!colours::WriteScheme(path->toStdString(), page::PageColours(session_.Page()), error)) {
        host_.Ask().Notice(
            QString::fromStdString(i18n::Text("E403", {path->toStdString(), error})));
        return;
    }
    host_.Ask().Notice(host_.GetLang("D151"));
}

void ColourCommands::LoadScheme() {
    if (const std::optional<QString> path = ChooseScheme(session::FileQuestion::Purpose::Open)) {
        window_.settings.WriteText(Setting::ColorPath, dialogs::FolderOfFile(*path));
        ApplyScheme(path->toStdString());
    }
    // Chosen or not, the scheme in use is the file chosen last when it is one of the list:
    // after a cancel that is the file last chosen for anything (a picture, a project).
    currentScheme_ = colours::SchemeIndex(schemeFiles_, host_.Ask().LastFile().toStdString());
}

std::string ColourCommands::CurrentSchemeFile() const {
    // The range check covers both -1 and an empty list.
    return currentScheme_ >= 0 && currentScheme_ < static_cast<int>(schemeFiles_.size())
               ? schemeFiles_[static_cast<std::size_t>(currentScheme_)]
               : std::string();
}

void ColourCommands::ApplyScheme(const std::string& path) {
    const colours::SchemeColours scheme = colours::ReadScheme(path);
    // Applied also when reading stopped at an error; the refresh comes before the notice about it.
    page::ApplySchemeColours(session_.Page(), scheme.colours);
    host_.HoldColours(); // a scheme's colours are held by its file
    host_.RefreshPage();
    if (!scheme.error.empty()) {
        host_.Ask().Notice(QString::fromStdString(scheme.error));
    }
}

// Without a scheme found at start there is nothing to step to.
void ColourCommands::StepScheme(int step) {
    const int count = static_cast<int>(schemeFiles_.size());
    if (count == 0) {
        return;
    }
    // From no scheme, next gives the first and previous the last.
    int index = currentScheme_ + step;
    // Wraps at both ends. With three schemes, next from 2 gives 3 and so 0, previous from 0 gives
    // -1 and so 2; with none in use, previous gives -1 - 1 = -2 and so 2 as well.
    index = index >= count ? 0 : index < 0 ? count - 1 : index;
    currentScheme_ = index;
    ApplyScheme(schemeFiles_[static_cast<std::size_t>(currentScheme_)]);
}

void ColourCommands::SetPageTextBold(bool bold) {
    page::SetPageTextBold(session_.Page(), bold);
    host_.RefreshPage();
}

void ColourCommands::FindColourSchemes() {
    const std::string folder = window_.settings.ReadText(Setting::ColorPath);
    colours::SchemeList list = colours::ListColourSchemes(folder);
    schemeFiles_ = std::move(list.schemes);
    if (const std::string unusable = list.Message(folder); !unusable.empty()) {
        host_.Ask().Notice(QString::fromStdString(unusable));
    }
    // A last scheme that is not in the list gives -1, and the page keeps the colours it has.
    currentScheme_ =
        colours::SchemeIndex(schemeFiles_, window_.settings.ReadText(Setting::LastScheme));
    if (currentScheme_ >= 0) {
        ApplyScheme(schemeFiles_[static_cast<std::size_t>(currentScheme_)]);
    }
}
