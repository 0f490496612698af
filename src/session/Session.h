#pragma once

#include "core/Result.h"
#include "core/album/AlbumList.h"
#include "core/album/CollectionLoader.h"
#include "core/album/CollectionRules.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/album/WorkState.h"
#include "core/i18n/LanguageFile.h"
#include "core/output/OutputNaming.h"
#include "core/output/VideoFormat.h"
#include "output/OutputRun.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include <QColor>

#include <optional>
#include <string>
#include <vector>

class SettingsFile;

namespace session {

// A folder to read into the session.
struct FolderLoad {
    std::string folder = {}; // ending in "/"
    album::CollectionRules rules = album::CollectionRules::Today;
    // Progress, and what could not be read or was noticed on the way.
    album::LoadCallbacks callbacks = {};
};

// What the page takes from the settings beyond its colours and frame.
struct PageSetup {
    // Paints the page in the scheme last used (LastScheme, when it is one of the schemes in
    // ColorPath), as the window does once it has found its schemes.
    bool lastScheme = false;
    // The MPEG panel's captions in a language; without it they stay as they are.
    i18n::Translator infoCaptions = {};
};

// What setting up the page had to say.
struct PageSetupReport {
    // No failure: entries of the scheme folder that are no schemes, which were left out.
    std::vector<std::string> notices = {};
    // The last scheme could not be read wholly; the page has the colours read before.
    std::vector<std::string> errors = {};
};

// An arrangement of the page: one of the four layouts, and what it shows.
struct Layout {
    int number = 1; // 1 ... 4
    page::LayoutSwitches switches{true, true, true};
};

// What a front end decides about an output run beyond what the settings hold. What is not
// given here comes from the settings.
struct OutputChoices {
    // In place (beside the MP3 files), else into a separate folder; else the setting
    // OutMP3Path decides.
    std::optional<bool> inPlace = std::nullopt;
    // The separate output folder, else the setting OutPath.
    std::optional<std::string> outputFolder = std::nullopt;
    // No BMP or no JPEG pictures, whatever the settings want.
    bool noBmp = false;
    bool noJpg = false;
    std::optional<int> jpgQuality = std::nullopt;
    std::optional<output::Naming> naming = std::nullopt;
    std::optional<output::VideoFiles> video = std::nullopt;
    std::optional<output::VideoSize> videoSize = std::nullopt;
    std::optional<output::VideoAudio> videoAudio = std::nullopt;
    // Each logo's C source kept, whatever the settings say.
    bool keepLogoSource = false;
    // The playlists, else the setting Playlists decides.
    std::optional<bool> playlists = std::nullopt;
    int jobs = 0;                // titles written at the same time; 0 for one per core
    std::string programDir = {}; // searched first for the two tools
    std::string searchPath = {}; // then these folders (the PATH)
    i18n::Translator texts = {}; // the run's messages
};

// What a loaded collection is, below the widgets: the albums, the page that shows them (its
// content, the view that moves through them, the page model with its layout and colours),
// whether the collection holds work that no project holds, and whether the page's colours
// changed since they were held. The window and the batch mode both drive it: each only asks,
// shows and answers, and neither repeats the other's steps.
class Session {
public:
    explicit Session(PageView::Options viewOptions);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AlbumList& Albums() { return albums_; }
    const AlbumList& Albums() const { return albums_; }
    PageContent& Content() { return content_; } // holds TitlesPerPage and SelectedRow
    const PageContent& Content() const { return content_; }
    PageView& View() { return view_; }
    page::PageModel& Page() { return page_; }
    const page::PageModel& Page() const { return page_; }
    album::WorkState& Work() { return work_; }
    // Whether a folder is being read: from the load's first file until it ends. The window
    // ignores its keys meanwhile.
    bool& Loading() { return loading_; }
    bool Loading() const { return loading_; }

    // The collection of a folder in place of the one shown; false, with everything as it
    // was, when the folder holds no album.
    [[nodiscard]] bool LoadFolder(const FolderLoad& load);
    // The collection of a project file in place of the one shown, with the pictures that
    // could not be read (they were left out); the message, with everything as it was, when
    // the file is no project. No MP3 file is read. The rules in force decide its order (see
    // album::LoadProject) and how its page names artists.
    core::Result<std::vector<std::string>>
    LoadProject(const std::string& path,
                album::CollectionRules rules = album::CollectionRules::Today);
    // The one way a new collection comes in: the first page of its first album is shown, the
    // layout in use arranged again around its texts, and the collection held as it stands.
    // readWith: the rules it was read with, when it was read from a folder; the page names
    // artists by them (today's when not given).
    void Replace(AlbumList albums, std::optional<album::CollectionRules> readWith = std::nullopt);
    // The rules the collection shown was read with; none for a project or nothing loaded.
    std::optional<album::CollectionRules> ReadWith() const { return readWith_; }

    // The page as the settings decide it before it shows a collection: the element colours
    // and the television frame, the last scheme when asked, the design texts emptied, and
    // the panel's captions in a language when given. A collection already shown stays on it.
    PageSetupReport ApplyPageSettings(const SettingsFile& settings, const PageSetup& setup);
    // The five captions of the MPEG panel ("I1" ... "I5") in a language.
    void ShowInfoCaptions(const i18n::Translator& texts);

    static bool IsLayout(int number) { return number >= 1 && number <= 4; }
    // The layout the settings hold (or `number`, when given), with the columns and panel they
    // show; a number that is no layout gives layout 1.
    static Layout LayoutFrom(const SettingsFile& settings, std::optional<int> number = {});
    // Arranges the page (layout 4 has no MPEG panel) and shows the first page again from row
    // 1; returns the rows a page holds, which the content keeps. A number that is no layout
    // changes nothing and returns 0.
    int ApplyLayout(const Layout& layout);
    // Shows or hides the MPEG panel in the layout in use, which keeps it so when it is
    // arranged again.
    void ShowInfoPanel(bool visible);
    // The arrangement last applied; none before the first.
    std::optional<Layout> CurrentLayout() const { return layout_; }

    // The page's colours as they stand are held (stored, or a scheme's): only a change after
    // this counts as one.
    void HoldColours();
    // Whether a colour of the page differs from the held ones; never before they were held.
    bool ColoursChanged() const;

    // How the settings say a collection is read.
    static album::CollectionRules RulesFrom(const SettingsFile& settings);
    // The view's number width and title source as the settings hold them, read at each use.
    // The settings must outlive the view.
    static PageView::Options ViewOptionsFrom(const SettingsFile& settings);

    // An output run of the collection shown, as the settings and the front end's choices
    // decide it. In place, the output goes into the folder the collection was read from.
    output::OutputOptions OutputOptions(const SettingsFile& settings,
                                        const OutputChoices& choices) const;

private:
    // Replace, with the rules the page names artists by.
    void Show(AlbumList albums, std::optional<album::CollectionRules> readWith,
              album::CollectionRules shownWith);

    page::FilePictureLoader pictures_;
    AlbumList albums_;
    PageContent content_;
    PageView view_;
    page::PageModel page_;
    album::WorkState work_;
    std::vector<QColor> heldColours_;
    std::optional<Layout> layout_;
    std::optional<album::CollectionRules> readWith_;
    bool loading_ = false;
};

} // namespace session
