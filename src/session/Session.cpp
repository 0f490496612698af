/*
 * Drives one collection and the page that shows it, from reading to output options. LoadFolder and
 * LoadProject read into local values first and touch the session only on success; both end in
 * Show, which swaps the albums in, rebuilds the content and repeats the layout in use. Albums,
 * content and view are shared state: the view works on the same two members throughout, so they
 * are assigned to, not replaced by other objects. Content reaches the page model only through
 * page::ApplyContent, so a step that changes the content has to be followed by it.
 */
#include "session/Session.h"

#include "core/album/ProjectFile.h"
#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "core/colours/ElementColours.h"
#include "page/PageFill.h"

#include <QString>

#include <utility>

namespace session {

// The view is given the members albums_ and content_, which the class declares before view_ and
// which are therefore constructed by then. Keep that order of declaration.
Session::Session(PageView::Options viewOptions)
    : view_(albums_, content_, std::move(viewOptions)) {}

bool Session::LoadFolder(const FolderLoad& load) {
    // Reading starts with the first file; whatever ends the load ends it.
    struct Reading {
        // A reference to loading_, so the destructor clears the flag on each way out, an exception
        // from the loader included.
        bool& loading;
        ~Reading() { loading = false; }
    } reading{loading_};
    // A copy, so that only started is wrapped; the caller's other callbacks go to the loader as
    // they are.
    album::LoadCallbacks callbacks = load.callbacks;
    callbacks.started = [this, &load](int total) {
        loading_ = true;
        if (load.callbacks.started) {
            load.callbacks.started(total);
        }
    };
    std::optional<AlbumList> loaded =
        album::LoadCollection(load.folder, pictures_, callbacks, load.rules);
    // Cleared before Replace, not left to the guard: ApplyLayout, which Replace reaches through
    // Show, skips showing the first page while loading_ is set.
    loading_ = false; // the first page is shown once the folder is read
    if (!loaded) {
        return false;
    }
    Replace(std::move(*loaded), load.rules);
    return true;
}

core::Result<std::vector<std::string>> Session::LoadProject(const std::string& path,
                                                            album::CollectionRules rules) {
    std::string error;
    std::optional<album::LoadedProject> project = album::LoadProject(path, pictures_, error, rules);
    if (!project) {
        return core::Result<std::vector<std::string>>::Failure(error);
    }
    Show(std::move(project->albums), std::nullopt, rules);
    // Show took only the albums out of the project, so the picture errors are still there to hand
    // over. The move is written out because a member of a local is not moved by itself on return.
    return std::move(project->pictureErrors);
}

void Session::Replace(AlbumList albums, std::optional<album::CollectionRules> readWith) {
    Show(std::move(albums), readWith, readWith.value_or(album::CollectionRules::Today));
}

void Session::Show(AlbumList albums, std::optional<album::CollectionRules> readWith,
                   album::CollectionRules shownWith) {
    albums_ = std::move(albums);
    albums_.CurrentAlbum = 0;
    readWith_ = readWith;
    // Both switches are set before the first page is shown. Under any rules but today's they are
    // off.
    content_.AlbumArtists = shownWith == album::CollectionRules::Today;
    content_.ElideTexts = shownWith == album::CollectionRules::Today;
    if (albums_.IsEmpty()) {
        // Nothing to show: the page as it is before any collection, in the layout in use.
        const int rows = content_.TitlesPerPage;
        // Resetting the content also puts the two switches set above back to their defaults; only
        // the row count is carried over, because it belongs to the layout and not to the
        // collection.
        content_ = PageContent{};
        content_.TitlesPerPage = rows;
        page::ApplyContent(page_, content_);
        work_.Clear();
        return;
    }
    view_.ShowFirstPage();
    // The layout measures the page's texts (the numbers' width places the columns after
    // them): the new ones must be on it.
    page::ApplyContent(page_, content_);
    if (layout_) {
        ApplyLayout(*layout_);
    }
    // Held last, once the albums are in place and shown, so the collection as it now stands is
    // what later work is measured against.
    work_.Held(albums_);
}

PageSetupReport Session::ApplyPageSettings(const SettingsFile& settings, const PageSetup& setup) {
    PageSetupReport report;
    page::ApplyPageSettings(page_, settings);
    if (setup.lastScheme) {
        const std::string folder = settings.ReadText(Setting::ColorPath);
        const colours::SchemeList list = colours::ListColourSchemes(folder);
        // Entries named as schemes that are no files (a FIFO) are no schemes: the page goes
        // on without them, but they are named.
        if (std::string unusable = list.Message(folder); !unusable.empty()) {
            report.notices.push_back(std::move(unusable));
        }
        const int scheme =
            colours::SchemeIndex(list.schemes, settings.ReadText(Setting::LastScheme));
        // A negative index means the last scheme is not in the folder's list; the page then keeps
        // the colours just taken from the settings.
        if (scheme >= 0) {
            const colours::SchemeColours colours =
                colours::ReadScheme(list.schemes[static_cast<std::size_t>(scheme)]);
            // Applied before the error is looked at, so a scheme read only in part still gives the
            // page the colours it has.
            page::ApplySchemeColours(page_, colours.colours);
            if (!colours.error.empty()) {
                report.errors.push_back(colours.error);
            }
        }
    }
    page_.ClearStartTexts();
    if (setup.infoCaptions) {
        ShowInfoCaptions(setup.infoCaptions);
    }
    // A collection already shown keeps its texts on the page.
    if (!albums_.IsEmpty()) {
        page::ApplyContent(page_, content_);
    }
    return report;
}

// A title of another format has the same panel: its heading, format and channels say so,
// its bit and sample rates are named as an MP3 title's.
void Session::ShowInfoCaptions(const i18n::Translator& texts) {
    static const std::array<const char*, page::PageModel::kInfoCaptions> kMpegKeys = {
        "I1", "I2", "I3", "I4", "I5"};
    static const std::array<const char*, page::PageModel::kInfoCaptions> kOtherKeys = {
        "E2751", "E2752", "E2753", "I4", "I5"};
    page::PageModel::InfoCaptions mpeg;
    page::PageModel::InfoCaptions other;
    for (std::size_t n = 0; n < mpeg.size(); ++n) {
        mpeg[n] = QString::fromStdString(texts(kMpegKeys[n]));
        other[n] = QString::fromStdString(texts(kOtherKeys[n]));
        // The page counts its caption fields from 1, the arrays from 0: n = 0 fills field 1 with
        // the text of "I1".
        page_.MP3InfoF(static_cast<int>(n) + 1).text = mpeg[n];
    }
    page_.SetInfoCaptions(mpeg, other);
}

Layout Session::LayoutFrom(const SettingsFile& settings, std::optional<int> number) {
    Layout layout;
    layout.number = number.value_or(settings.ReadInteger(Setting::Layout));
    if (!IsLayout(layout.number)) {
        layout.number = 1;
    }
    layout.switches = {settings.ReadBool(Setting::ShowNumber), settings.ReadBool(Setting::ShowTime),
                       settings.ReadBool(Setting::MP3Info)};
    return layout;
}

int Session::ApplyLayout(const Layout& layout) {
    if (!IsLayout(layout.number)) {
        return 0;
    }
    // A copy is needed: Show passes *layout_ itself, which is overwritten below.
    Layout applied = layout;
    // With layout 4 a wish for the panel is stored as false, so CurrentLayout tells what is really
    // shown.
    applied.switches.mp3Info = layout.switches.mp3Info && layout.number < 4;
    // The row count has to be in the content before ShowFirstPage fills a page by it.
    content_.TitlesPerPage = page::ApplyLayout(page_, applied.number, applied.switches);
    layout_ = applied;
    content_.SelectedRow = 1;
    if (!albums_.IsEmpty() && !loading_) {
        view_.ShowFirstPage();
    }
    page::ApplyContent(page_, content_);
    return content_.TitlesPerPage;
}

void Session::ShowInfoPanel(bool visible) {
    page::ShowInfoPanel(page_, visible);
    if (layout_) {
        // Recorded so that the next Show, which applies layout_ again, does not undo the user's
        // choice.
        layout_->switches.mp3Info = visible && layout_->number < 4;
    }
}

void Session::HoldColours() {
    heldColours_.clear();
    for (const Setting key : page::PageModel::ColourKeys()) {
        // Stored by position in ColourKeys, without the key; ColoursChanged walks the same list in
        // the same order.
        heldColours_.push_back(page_.Colour(key));
    }
}

bool Session::ColoursChanged() const {
    if (heldColours_.empty()) {
        return false; // never held: nothing was changed
    }
    std::size_t i = 0;
    for (const Setting key : page::PageModel::ColourKeys()) {
        // The size is tested first, so a key beyond the held colours counts as a change and is
        // never read out of range.
        if (i >= heldColours_.size() || page_.Colour(key) != heldColours_[i]) {
            return true;
        }
        ++i;
    }
    return false;
}

album::CollectionRules Session::RulesFrom(const SettingsFile& settings) {
    return app::Read<album::CollectionRules>(settings);
}

PageView::Options Session::ViewOptionsFrom(const SettingsFile& settings) {
    return {[&settings] { return settings.ReadInteger(Setting::NoWidth); },
            [&settings] { return app::Read<app::TitleSource>(settings) == app::TitleSource::Tag; }};
}

output::OutputOptions Session::OutputOptions(const SettingsFile& settings,
                                             const OutputChoices& choices) const {
    output::OutputOptions options;
    options.inPlace = choices.inPlace.value_or(settings.ReadBool(Setting::OutMP3Path));
    // Depends on inPlace, decided just above. In place, a folder given in the choices is ignored.
    options.outputRoot = options.inPlace
                             ? output::CollectionRoot(albums_)
                             : choices.outputFolder.value_or(settings.ReadText(Setting::OutPath));
    // The choice can only switch a picture kind off: with WantBMP false, noBmp = false still gives
    // no BMP.
    options.wantBmp = !choices.noBmp && settings.ReadBool(Setting::WantBMP);
    options.wantJpg = !choices.noJpg && settings.ReadBool(Setting::WantJPG);
    options.jpgQuality = choices.jpgQuality.value_or(settings.ReadInteger(Setting::JPGQuality));
    options.naming = choices.naming.value_or(app::Read<output::Naming>(settings));
    options.video = choices.video.value_or(app::ReadVideoFiles(settings));
    options.videoSize = choices.videoSize.value_or(app::Read<output::VideoSize>(settings));
    options.videoAudio = choices.videoAudio.value_or(app::Read<output::VideoAudio>(settings));
    options.mp3Quality = app::Read<output::Mp3Quality>(settings);
    // The other way round: the choice can only switch this on.
    options.keepLogoSource = choices.keepLogoSource || settings.ReadBool(Setting::KeepLogoSource);
    options.toolsInProcess = settings.ReadBool(Setting::ToolsInProcess);
    options.playlists = choices.playlists.value_or(app::ReadSwitch(settings, Setting::Playlists));
    options.jobs = choices.jobs;
    options.programDir = choices.programDir;
    options.searchPath = choices.searchPath;
    options.texts = choices.texts;
    return options;
}

} // namespace session
