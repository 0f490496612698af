// The session that the window and the batch mode drive, over a small collection: the ways a
// collection comes in and what each leaves on the page, what a failed load leaves, the page
// from the settings, the layouts, and the output options from the settings and a front end's
// choices.

#include "session/Session.h"

#include "core/album/CollectionLoader.h"
#include "core/album/ProjectFile.h"
#include "core/app/SettingsFile.h"
#include "core/colours/ElementColours.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"
#include "page/SettingColour.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::CollectionRules;
using session::Session;

// Album "A" of 25 tagged titles, album "B" of one untagged title, and album "Deep/Inner" two
// folder levels down, which only today's rules reach.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 4).Bytes();
        fs::create_directories(dir.File("music/A"));
        fs::create_directories(dir.File("music/B"));
        fs::create_directories(dir.File("music/Deep/Inner"));
        for (int n = 1; n <= 25; ++n) {
            const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
            dir.Write("music/A/" + number + ".mp3",
                      audio + Id3v1Block("Song " + number, "Artist", "Album", "2001", "", n, 0));
        }
        dir.Write("music/B/only.mp3", audio);
        dir.Write("music/Deep/Inner/deep.mp3", audio);
    }

    std::string Music() const { return dir.File("music") + "/"; }

    TempDir dir;
    SettingsFile settings{dir.File("lumora.ini")};
    Session session{Session::ViewOptionsFrom(settings)};
};

// Whichever way a collection comes in, the page shows the first page of its first album,
// arranged again around the new numbers, and the collection counts as held.
TEST_F(SessionTest, EveryWayInShowsTheFirstPageAroundTheLayoutAndHoldsTheWork) {
    settings.WriteInteger(Setting::NoWidth, 1); // numbers "1", narrower than the page's "001"
    const std::string project = dir.File("saved.lrp");
    {
        Session saved(Session::ViewOptionsFrom(settings));
        ASSERT_TRUE(saved.LoadFolder({.folder = Music()}));
        std::string error;
        ASSERT_TRUE(album::SaveProject(saved.Albums(), project, error)) << error;
    }
    const std::vector<std::pair<const char*, std::function<void(Session&)>>> ways = {
        {"a folder", [&](Session& s) { ASSERT_TRUE(s.LoadFolder({.folder = Music()})); }},
        {"a project", [&](Session& s) { ASSERT_TRUE(s.LoadProject(project).Ok()); }},
        {"a collection replaced",
         [&](Session& s) {
             page::FilePictureLoader pictures;
             std::optional<AlbumList> albums =
                 album::LoadCollection(Music(), pictures, {}, CollectionRules::Today);
             ASSERT_TRUE(albums);
             albums->CurrentAlbum = 1; // the page starts at the first album all the same
             s.Replace(std::move(*albums));
         }},
    };
    for (const auto& [way, bringIn] : ways) {
        SCOPED_TRACE(way);
        Session s(Session::ViewOptionsFrom(settings));
        ASSERT_EQ(s.ApplyLayout({3, {true, true, true}}), 11); // on the empty page
        bringIn(s);

        EXPECT_EQ(s.Albums().AlbumCount(), 3);
        EXPECT_EQ(s.Albums().CurrentAlbum, 0);
        const PageContent& content = s.Content();
        EXPECT_EQ(content.TitlesPerPage, 11);
        EXPECT_EQ(content.SelectedRow, 1);
        EXPECT_EQ(content.Rows[0].Number, "1");
        EXPECT_EQ(content.Rows[0].Title, "Song 01");
        EXPECT_EQ(content.Rows[10].Title, "Song 11");
        EXPECT_EQ(content.Rows[11].Title, "");
        EXPECT_TRUE(content.NextPageVisible);
        // The page model shows the content, the hyphens placed after the new numbers.
        const page::PageModel& page = s.Page();
        EXPECT_EQ(page.Title(1).text, QStringLiteral("Song 01"));
        EXPECT_EQ(page.Number(1).text, QStringLiteral("1"));
        EXPECT_EQ(page.Hyphen(1).Left(), page.Number(1).Left() + page.Number(1).Width() + 2);

        EXPECT_FALSE(s.Work().Changed(s.Albums()));
        s.Albums().Tracks[0][0].Title = "Edited";
        EXPECT_TRUE(s.Work().Changed(s.Albums()));
    }
}

// The rules come from the setting as both front ends read it: today's reach the album two
// levels down, the classic ones do not. The load says while it reads.
TEST_F(SessionTest, AFolderIsReadByTheRulesOfTheSettings) {
    struct Case {
        std::optional<int> setting; // CollectionRules; none: missing from the file
        CollectionRules rules;
        int albums;
        int files;
    };
    const Case cases[] = {
        {std::nullopt, CollectionRules::Today, 3, 27},
        {2, CollectionRules::Today, 3, 27},
        {1, CollectionRules::Classic, 2, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or(0));
        SettingsFile caseSettings(dir.File("rules" + std::to_string(c.setting.value_or(0))));
        if (c.setting) {
            caseSettings.WriteInteger(Setting::CollectionRules, *c.setting);
        }
        Session s(Session::ViewOptionsFrom(caseSettings));
        int started = -1;
        int done = 0;
        bool loadingWhileRead = true;
        session::FolderLoad load{.folder = Music(), .rules = Session::RulesFrom(caseSettings)};
        load.callbacks.started = [&](int total) { started = total; };
        load.callbacks.fileDone = [&](int, int, double) {
            ++done;
            loadingWhileRead = loadingWhileRead && s.Loading();
        };
        ASSERT_TRUE(s.LoadFolder(load));
        EXPECT_EQ(s.Albums().AlbumCount(), c.albums);
        EXPECT_EQ(s.ReadWith(), c.rules);
        // Today's rules end a text too long for its place in "…"; the classic ones cut it.
        EXPECT_EQ(s.Content().ElideTexts, c.rules == CollectionRules::Today);
        EXPECT_EQ(started, c.files);
        EXPECT_EQ(done, c.files);
        EXPECT_TRUE(loadingWhileRead);
        EXPECT_FALSE(s.Loading());
    }
}

TEST_F(SessionTest, AFolderWithoutAlbumsLeavesTheCollectionAsItWas) {
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    session.View().NextTitle();
    fs::create_directories(dir.File("empty"));
    dir.Write("empty/notes.txt", "no music");

    EXPECT_FALSE(session.LoadFolder({.folder = dir.File("empty") + "/"}));
    EXPECT_EQ(session.Albums().AlbumCount(), 3);
    EXPECT_EQ(session.Content().SelectedRow, 2);
    EXPECT_EQ(session.ReadWith(), CollectionRules::Today);
    EXPECT_FALSE(session.Loading());
    EXPECT_FALSE(session.Work().Changed(session.Albums()));
}

TEST_F(SessionTest, NoAlbumsInPlaceOfACollectionLeaveAnEmptyPage) {
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    session.ApplyLayout({3, {true, true, true}});
    session.Replace(AlbumList{});
    EXPECT_TRUE(session.Albums().IsEmpty());
    EXPECT_EQ(session.Content().Rows[0].Title, "");
    EXPECT_FALSE(session.Content().SelectionVisible);
    EXPECT_FALSE(session.Content().NextPageVisible);
    EXPECT_EQ(session.Content().TitlesPerPage, 11);
    EXPECT_EQ(session.Page().Title(1).text, QString());
    EXPECT_EQ(session.Page().Artist().text, QString());
    EXPECT_FALSE(session.Work().Changed(session.Albums()));
}

// A project holds the edited titles; no MP3 file is read for them. A file that is no project
// gives its message and leaves the collection on the page.
TEST_F(SessionTest, AProjectComesBackAsSavedAndADamagedOneChangesNothing) {
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    session.Albums().Tracks[0][0].Title = "Edited";
    const std::string project = dir.File("edited.lrp");
    std::string error;
    ASSERT_TRUE(album::SaveProject(session.Albums(), project, error)) << error;

    Session loaded(Session::ViewOptionsFrom(settings));
    const core::Result<std::vector<std::string>> result = loaded.LoadProject(project);
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_TRUE(result.Value().empty()); // no picture failed
    EXPECT_EQ(loaded.Albums().AlbumDirs, session.Albums().AlbumDirs);
    EXPECT_EQ(loaded.Content().Rows[0].Title, "Edited");
    EXPECT_EQ(loaded.ReadWith(), std::nullopt);
    EXPECT_FALSE(loaded.Work().Changed(loaded.Albums()));

    const std::string damaged = dir.Write("damaged.lrp", std::string(100, 'x'));
    const core::Result<std::vector<std::string>> refused = loaded.LoadProject(damaged);
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.Error().find(damaged), std::string::npos) << refused.Error();
    EXPECT_EQ(loaded.Albums().AlbumCount(), 3);
    EXPECT_EQ(loaded.Content().Rows[0].Title, "Edited");
    EXPECT_FALSE(loaded.Work().Changed(loaded.Albums()));
}

// The page before it shows anything: the stored colours and frame, the design texts gone,
// the last scheme over the colours when asked, and the panel's captions in a language.
TEST_F(SessionTest, ThePageTakesTheSettingsAndTheLastScheme) {
    const QColor stored(255, 0, 0);
    const QColor scheme(0, 255, 0);
    struct Case {
        const char* name;
        bool lastScheme;
        const char* lastName; // LastScheme, in the case's scheme folder
        bool brokenScheme;    // Broken.lrf holds no colour
        bool fifo;            // a FIFO named Stuck.lrf stands among the schemes
        QColor title;
        std::size_t notices;
        std::size_t errors;
    };
    const Case cases[] = {
        {"no scheme asked for", false, "Green.lrf", false, false, stored, 0, 0},
        {"the last scheme", true, "Green.lrf", false, false, scheme, 0, 0},
        {"the last scheme named in another case", true, "GREEN.LRF", false, false, scheme, 0, 0},
        {"a last scheme that is gone", true, "Gone.lrf", false, false, stored, 0, 0},
        {"a scheme that cannot be read", true, "Broken.lrf", true, false, stored, 0, 1},
        {"a FIFO among the schemes", true, "Green.lrf", false, true, scheme, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folderName = "schemes" + std::to_string(++n);
        const std::string folder = dir.File(folderName) + "/";
        fs::create_directories(folder);
        std::string error;
        ASSERT_TRUE(colours::WriteScheme(
            folder + "Green.lrf",
            std::vector<int>(colours::kElementColourCount, page::SettingFromColour(scheme)),
            error));
        if (c.brokenScheme) {
            dir.Write(folderName + "/Broken.lrf", "not a colour\r\n");
        }
        if (c.fifo) {
            ASSERT_EQ(mkfifo((folder + "Stuck.lrf").c_str(), 0600), 0);
        }
        SettingsFile caseSettings(dir.File("page" + std::to_string(n) + ".ini"));
        caseSettings.WriteInteger(Setting::Title, page::SettingFromColour(stored));
        caseSettings.WriteInteger(Setting::OverScanLeft, 10);
        caseSettings.WriteInteger(Setting::OverScanTop, 20);
        caseSettings.WriteInteger(Setting::OverScanWidth, 600);
        caseSettings.WriteInteger(Setting::OverScanHeight, 500);
        caseSettings.WriteText(Setting::ColorPath, folder);
        caseSettings.WriteText(Setting::LastScheme, folder + c.lastName);

        Session s(Session::ViewOptionsFrom(caseSettings));
        const session::PageSetupReport report = s.ApplyPageSettings(
            caseSettings, {.lastScheme = c.lastScheme,
                           .infoCaptions = [](const std::string& key) { return "in " + key; }});
        const page::PageModel& page = s.Page();
        EXPECT_EQ(page.Colour(Setting::Title), c.title);
        EXPECT_EQ(page.Shape2().geometry, QRect(10, 20, 600, 500));
        EXPECT_EQ(page.Number(1).text, QString());
        EXPECT_EQ(page.Artist().text, QString());
        EXPECT_EQ(page.MP3InfoF(1).text, QStringLiteral("in I1"));
        EXPECT_EQ(page.MP3InfoF(5).text, QStringLiteral("in I5"));
        ASSERT_EQ(report.notices.size(), c.notices);
        ASSERT_EQ(report.errors.size(), c.errors);
        if (c.notices > 0) {
            EXPECT_NE(report.notices[0].find("Stuck.lrf"), std::string::npos);
        }
        if (c.errors > 0) {
            EXPECT_NE(report.errors[0].find("Broken.lrf"), std::string::npos);
        }
    }
}

TEST_F(SessionTest, WithoutALanguageThePanelKeepsItsCaptions) {
    const QString design = page::PageModel().MP3InfoF(1).text;
    session.ApplyPageSettings(settings, {});
    EXPECT_EQ(session.Page().MP3InfoF(1).text, design);
}

// Only layouts 1 to 4 arrange the page; each shows the first page again from row 1, and
// layout 4 never shows the MPEG panel.
TEST_F(SessionTest, OnlyTheFourLayoutsArrangeThePage) {
    struct Case {
        int number;
        page::LayoutSwitches switches;
        int rows; // returned; 0 for no layout
        bool panel;
    };
    const Case cases[] = {
        {1, {true, true, true}, 19, true},     {2, {true, true, false}, 19, false},
        {3, {true, true, true}, 11, true},     {4, {true, true, true}, 19, false},
        {0, {true, true, true}, 0, false},     {5, {true, true, true}, 0, false},
        {-1, {false, false, false}, 0, false},
    };
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        session.View().NextTitle();
        const int rowBefore = session.Content().SelectedRow;
        const int rowsBefore = session.Content().TitlesPerPage;
        const std::optional<session::Layout> layoutBefore = session.CurrentLayout();

        EXPECT_EQ(session.ApplyLayout({c.number, c.switches}), c.rows);
        if (c.rows == 0) {
            EXPECT_EQ(session.Content().SelectedRow, rowBefore);
            EXPECT_EQ(session.Content().TitlesPerPage, rowsBefore);
            ASSERT_TRUE(session.CurrentLayout());
            EXPECT_EQ(session.CurrentLayout()->number, layoutBefore->number);
            continue;
        }
        EXPECT_EQ(session.Content().TitlesPerPage, c.rows);
        EXPECT_EQ(session.Content().SelectedRow, 1);
        EXPECT_EQ(session.Content().Rows[0].Title, "Song 01");
        EXPECT_EQ(session.Page().MP3InfoF(1).visible, c.panel);
        EXPECT_EQ(session.Page().MP3InfoV(1).visible, c.panel);
        ASSERT_TRUE(session.CurrentLayout());
        EXPECT_EQ(session.CurrentLayout()->number, c.number);
        EXPECT_EQ(session.CurrentLayout()->switches.mp3Info, c.panel);
    }
}

// The panel shown or hidden on its own stays so when a new collection is arranged again.
TEST_F(SessionTest, ThePanelStaysAsItWasSetWhenTheLayoutIsArrangedAgain) {
    session.ApplyLayout({1, {true, true, true}});
    session.ShowInfoPanel(false);
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    EXPECT_FALSE(session.Page().MP3InfoF(1).visible);
    EXPECT_FALSE(session.Page().MP3InfoV(1).visible);

    session.ShowInfoPanel(true);
    session.Replace(AlbumList(session.Albums()));
    EXPECT_TRUE(session.Page().MP3InfoF(1).visible);
}

// The layout a front end starts with: the one asked for, else the setting's, and layout 1
// for a number that is none; the columns and the panel as the settings show them.
TEST_F(SessionTest, TheLayoutFromTheSettings) {
    struct Case {
        int setting;
        std::optional<int> asked;
        int number;
    };
    const Case cases[] = {
        {2, std::nullopt, 2}, {9, std::nullopt, 1}, {0, std::nullopt, 1}, {2, 4, 4}};
    settings.WriteBool(Setting::ShowNumber, false);
    settings.WriteBool(Setting::ShowTime, true);
    settings.WriteBool(Setting::MP3Info, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        settings.WriteInteger(Setting::Layout, c.setting);
        const session::Layout layout = Session::LayoutFrom(settings, c.asked);
        EXPECT_EQ(layout.number, c.number);
        EXPECT_FALSE(layout.switches.showNumbers);
        EXPECT_TRUE(layout.switches.showTimes);
        EXPECT_FALSE(layout.switches.mp3Info);
    }
}

TEST_F(SessionTest, ColoursChangeOnlyAgainstTheHeldOnes) {
    EXPECT_FALSE(session.ColoursChanged()); // never held
    session.Page().SetColour(Setting::Title, QColor(1, 2, 3));
    EXPECT_FALSE(session.ColoursChanged());

    session.HoldColours();
    EXPECT_FALSE(session.ColoursChanged());
    session.Page().SetColour(Setting::Title, QColor(4, 5, 6));
    EXPECT_TRUE(session.ColoursChanged());
    session.Page().SetColour(Setting::Title, QColor(1, 2, 3));
    EXPECT_FALSE(session.ColoursChanged()); // changed back
}

// The output run as the settings decide it, with what a front end decides over them: the
// window takes the settings as they are, the batch mode's command line overrides them.
TEST_F(SessionTest, TheOutputOptionsComeFromTheSettingsAndTheFrontEndsChoices) {
    ASSERT_TRUE(session.LoadFolder({.folder = Music()}));
    struct Expected {
        bool inPlace = false;
        std::string outputRoot = {}; // "": the setting OutPath
        bool wantBmp = true;
        bool wantJpg = true;
        int jpgQuality = 75;
        output::Naming naming = output::Naming::Number;
        output::VideoFiles video = output::VideoFiles::None;
        output::VideoSize videoSize = output::VideoSize::Hd1080;
        output::VideoAudio videoAudio = output::VideoAudio::Aac;
        bool keepLogoSource = false;
        bool toolsInProcess = true;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<Setting, const char*>> settings; // as the file holds them
        session::OutputChoices choices;
        Expected expected;
    };
    const std::vector<std::pair<Setting, const char*>> everythingOn = {
        {Setting::JPGQuality, "40"},    {Setting::SaveName, "2"},
        {Setting::WantVideo, "1"},      {Setting::VideoPerAlbum, "1"},
        {Setting::VideoSize, "576"},    {Setting::VideoAudio, "mp3"},
        {Setting::KeepLogoSource, "1"}, {Setting::ToolsInProcess, "0"},
        {Setting::OutMP3Path, "1"},
    };
    const std::string music = Music();
    const std::vector<Case> cases = {
        {"the defaults", {}, {}, {}},
        {"in place by the setting",
         {{Setting::OutMP3Path, "1"}},
         {},
         {.inPlace = true, .outputRoot = music}},
        {"a separate folder asked for over the setting",
         {{Setting::OutMP3Path, "1"}},
         {.inPlace = false, .outputFolder = "/out/"},
         {.outputRoot = "/out/"}},
        {"in place asked for, a folder given too",
         {},
         {.inPlace = true, .outputFolder = "/out/"},
         {.inPlace = true, .outputRoot = music}},
        {"a folder given, the setting's place kept",
         {},
         {.outputFolder = "/out/"},
         {.outputRoot = "/out/"}},
        {"pictures the settings leave out",
         {{Setting::WantBMP, "0"}, {Setting::WantJPG, "0"}},
         {},
         {.wantBmp = false, .wantJpg = false}},
        {"pictures the choices leave out", {}, {.noBmp = true}, {.wantBmp = false}},
        {"JPEG pictures the choices leave out", {}, {.noJpg = true}, {.wantJpg = false}},
        {"everything the settings can choose",
         everythingOn,
         {},
         {.inPlace = true,
          .outputRoot = music,
          .jpgQuality = 40,
          .naming = output::Naming::NumberName,
          .video = output::VideoFiles::Albums,
          .videoSize = output::VideoSize::Sd576,
          .videoAudio = output::VideoAudio::CopyMp3,
          .keepLogoSource = true,
          .toolsInProcess = false}},
        {"the choices over the settings",
         everythingOn,
         {.inPlace = false,
          .outputFolder = "/out/",
          .jpgQuality = 90,
          .naming = output::Naming::Number,
          .video = output::VideoFiles::Titles,
          .videoSize = output::VideoSize::Hd720,
          .videoAudio = output::VideoAudio::Aac},
         {.outputRoot = "/out/",
          .jpgQuality = 90,
          .video = output::VideoFiles::Titles,
          .videoSize = output::VideoSize::Hd720,
          .keepLogoSource = true,
          .toolsInProcess = false}},
        {"a video per album only with video on",
         {{Setting::WantVideo, "0"}, {Setting::VideoPerAlbum, "1"}},
         {},
         {}},
        {"a video per title",
         {{Setting::WantVideo, "1"}},
         {},
         {.video = output::VideoFiles::Titles}},
        {"MP3 audio and the logo's source asked for",
         {},
         {.videoAudio = output::VideoAudio::CopyMp3, .keepLogoSource = true},
         {.videoAudio = output::VideoAudio::CopyMp3, .keepLogoSource = true}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile caseSettings(dir.File("output" + std::to_string(++n) + ".ini"));
        for (const auto& [setting, value] : c.settings) {
            caseSettings.WriteText(setting, value);
        }
        session::OutputChoices choices = c.choices;
        choices.jobs = 3;
        choices.programDir = "/program/";
        choices.searchPath = "/bin:/usr/bin";
        choices.texts = [](const std::string& key) { return "text " + key; };

        const output::OutputOptions options = session.OutputOptions(caseSettings, choices);
        const Expected& e = c.expected;
        EXPECT_EQ(options.inPlace, e.inPlace);
        EXPECT_EQ(options.outputRoot,
                  e.outputRoot.empty() ? caseSettings.ReadText(Setting::OutPath) : e.outputRoot);
        EXPECT_EQ(options.wantBmp, e.wantBmp);
        EXPECT_EQ(options.wantJpg, e.wantJpg);
        EXPECT_EQ(options.jpgQuality, e.jpgQuality);
        EXPECT_EQ(options.naming, e.naming);
        EXPECT_EQ(options.video, e.video);
        EXPECT_EQ(options.videoSize, e.videoSize);
        EXPECT_EQ(options.videoAudio, e.videoAudio);
        EXPECT_EQ(options.keepLogoSource, e.keepLogoSource);
        EXPECT_EQ(options.toolsInProcess, e.toolsInProcess);
        // What only the front end knows passes through as it is.
        EXPECT_EQ(options.jobs, 3);
        EXPECT_EQ(options.programDir, "/program/");
        EXPECT_EQ(options.searchPath, "/bin:/usr/bin");
        ASSERT_TRUE(options.texts);
        EXPECT_EQ(options.texts("E802"), "text E802");
    }
}

} // namespace
