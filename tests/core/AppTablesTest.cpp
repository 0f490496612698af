// The application's tables: settings with their defaults, the menu bar with its captions and
// shortcut texts, and the keys that reach the menu items.

#include "core/app/CommandLine.h"
#include "core/app/KeyDispatch.h"
#include "core/app/MenuTable.h"
#include "core/app/ProgramFolders.h"
#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "core/config/IniFile.h"
#include "core/i18n/LanguageKeys.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The file named here does not exist yet, so each value read comes from the settings table and not
// from disk. The mix of ReadInteger, ReadText and ReadBool also fixes which reading each setting
// is meant for. Changing a default in the table means changing it here too.
TEST(SettingsTable, DefaultsOfAFreshFile) {
    TempDir dir;
    const SettingsFile settings(dir.File("lumora.ini"));
    EXPECT_EQ(settings.ReadInteger(Setting::WinTop), -1);
    EXPECT_EQ(settings.ReadText(Setting::Language), "XxX");
    EXPECT_TRUE(settings.ReadBool(Setting::WantBMP));
    // This one is read as a switch in spite of its name; the folder text is in MP3Path, checked
    // further down.
    EXPECT_FALSE(settings.ReadBool(Setting::OutMP3Path));
    EXPECT_EQ(settings.ReadInteger(Setting::JPGQuality), 75);
    // The same setting is read as the integer 3 in the range test below, so its default must work
    // both as text and as a number.
    EXPECT_EQ(settings.ReadText(Setting::NoWidth), "3");
    EXPECT_EQ(settings.ReadInteger(Setting::OverScanHeight), 516);
    EXPECT_EQ(settings.ReadInteger(Setting::CollectionRules), 2); // today's files
    EXPECT_TRUE(settings.ReadBool(Setting::ReopenAtStart));
    EXPECT_FALSE(settings.ReadBool(Setting::KeepFileTimes));
    EXPECT_EQ(settings.ReadInteger(Setting::VideoSize), 1080);
    EXPECT_EQ(settings.ReadText(Setting::VideoAudio), "aac");
    EXPECT_EQ(settings.ReadInteger(Setting::Marker), 0xFF0000);
    EXPECT_EQ(settings.ReadInteger(Setting::UserColor1), 12345678);
    EXPECT_EQ(settings.ReadInteger(Setting::UserColor16), 0);
    // The home folder differs between machines, so the expected text is computed at run time
    // instead of being written out.
    EXPECT_EQ(settings.ReadText(Setting::MP3Path), SettingsFile::HomeFolder());
    // The closing slash is a rule of HomeFolder: the next expectation appends "Lumora/" directly,
    // and without the slash the two names would run together.
    EXPECT_EQ(SettingsFile::HomeFolder().back(), '/');
    // Output without a chosen folder goes into a folder of its own in the home folder.
    EXPECT_EQ(settings.ReadText(Setting::OutPath), SettingsFile::HomeFolder() + "Lumora/");
    EXPECT_FALSE(std::filesystem::exists(dir.File("lumora.ini"))); // reading writes nothing
}

// Walks the whole table once and checks both ways of reaching a row: by section and key, as in the
// file, and by id, as in the code.
TEST(SettingsTable, EveryKeyOnceInItsSection) {
    std::set<std::string> seen;
    for (const SettingInfo& info : SettingsTable()) {
        // The section is part of the name, so the same key may stand in two sections but not twice
        // in one.
        EXPECT_TRUE(seen.insert(std::string(info.section) + "/" + info.key).second) << info.key;
        // Compares addresses, not contents: InfoOf has to return the table's own row. Two rows
        // sharing an id would fail here, because InfoOf can return only one of them. The loop
        // variable must stay a reference, since a copy would have another address.
        EXPECT_EQ(&InfoOf(info.id), &info);
    }
    // The total is 68 different section and key pairs. A new or removed setting has to change this
    // sum, which makes an accidental loss of a row visible.
    EXPECT_EQ(seen.size(), 33u + 13u + 16u + 6u);
}

// The file is compared byte by byte while the settings object is still alive, so nothing may be
// held back until a flush or a destructor. It also fixes the format: the section header once, the
// keys in the order they were written, and false stored as 0.
TEST(SettingsTable, WritesGoToTheFileAtOnce) {
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    ASSERT_TRUE(settings.WriteBool(Setting::WantJPG, false));
    ASSERT_TRUE(settings.WriteInteger(Setting::WinLeft, -7));
    EXPECT_EQ(ReadFileBytes(settings.Path()), "[Config]\nWantJPG=0\nWinLeft=-7\n");
    // A second object on the same path does the reading, so the value has to come from the file
    // and not from anything the first object remembers.
    EXPECT_FALSE(SettingsFile(settings.Path()).ReadBool(Setting::WantJPG));
}

// A hand-edited file cannot push a number where the program would pad to gigabytes or
// overflow in rectangle arithmetic: out of range reads as the default (or, for the JPEG
// quality, as the nearer limit), and a choice with an "otherwise" keeps any value.
TEST(SettingsTable, NumbersOutOfRangeReadAsTheirDefault) {
    // One row writes the text as it stands and gives the integer that ReadInteger must make of it.
    struct Case {
        Setting setting;
        const char* stored;
        int read;
    };
    // Several rows sit right at a limit: NoWidth refuses 0 but takes 1, and Marker takes 16777215,
    // which is 0xFFFFFF, while 16777216 is one too many and falls back to 0xFF0000. JPGQuality
    // behaves differently, with 150 becoming 100 and 0 becoming 1. When a range in the table
    // changes, the rows on both sides of its edge need to move with it.
    const std::vector<Case> cases = {
        {Setting::NoWidth, "2147483647", 3},
        {Setting::NoWidth, "0", 3},
        {Setting::NoWidth, "1", 1},
        {Setting::OverScanLeft, "2147483600", 35},
        {Setting::OverScanWidth, "2147483647", 635},
        {Setting::OverScanHeight, "-5", 516},
        {Setting::OverScanTop, "576", 576},
        {Setting::WinTop, "2147483647", -1},
        {Setting::WinLeft, "-2147483648", -1},
        {Setting::WinLeft, "-5", -5}, // negative corners are placed at start, not here
        {Setting::WinTop, "1200", 1200},
        {Setting::JPGQuality, "150", 100},
        {Setting::JPGQuality, "0", 1},
        {Setting::JPGQuality, "-2147483648", 1},
        {Setting::Marker, "-1", 0xFF0000},
        {Setting::Marker, "16777216", 0xFF0000},
        {Setting::Marker, "16777215", 0xFFFFFF},
        {Setting::UserColor3, "0x7FFFFFFF", 0},
        {Setting::Layout, "7", 7}, // a layout outside 1..4 runs none
        {Setting::SongTitle, "-3", -3},
        {Setting::SaveName, "2147483647", 2147483647},
    };
    TempDir dir;
    // All rows share one file. That works because each row writes its own setting just before
    // reading it, replacing what an earlier row stored under the same key.
    SettingsFile settings(dir.File("lumora.ini"));
    for (const Case& c : cases) {
        const SettingInfo& info = InfoOf(c.setting);
        SCOPED_TRACE(std::string(info.key) + "=" + c.stored);
        // WriteText takes the number unchecked, which is what lets a row plant an out-of-range
        // value as a hand edit would. The correction happens in ReadInteger only.
        ASSERT_TRUE(settings.WriteText(c.setting, c.stored));
        EXPECT_EQ(settings.ReadInteger(c.setting), c.read);
        EXPECT_EQ(settings.ReadText(c.setting), c.stored); // the file keeps what it holds
    }
}

// A choice reads as the program has always taken its number: the first choice only for its
// own number, the other for anything else (a missing or unreadable value is the default).
TEST(SettingChoices, StoredNumbersReadAsTheirChoice) {
    // The expected choice is the plain integer ReadChoice returns, before it is turned into an
    // enum.
    struct Case {
        Setting setting;
        const char* stored; // nullptr: not in the file
        int choice;
    };
    // Two kinds of settings are mixed here. SaveName, SongTitle, PixInput and CollectionRules have
    // an "otherwise", so SaveName=0 gives 2, while the unreadable "x" gives the default 1.
    // PageZoom and VideoSize have a fixed list, and a number outside it gives the default: a zoom
    // of 120 reads as 100, not as the nearest step, and a size of 480 reads as 1080. A zoom of 0
    // is on the list and stays 0.
    const std::vector<Case> cases = {
        {Setting::SaveName, nullptr, 1},
        {Setting::SaveName, "1", 1},
        {Setting::SaveName, "2", 2},
        {Setting::SaveName, "2147483647", 2},
        {Setting::SaveName, "0", 2},
        {Setting::SaveName, "x", 1},
        {Setting::SongTitle, nullptr, 1},
        {Setting::SongTitle, "2", 2},
        {Setting::SongTitle, "-3", 2},
        {Setting::PixInput, nullptr, 2},
        {Setting::PixInput, "1", 1},
        {Setting::PixInput, "3", 2},
        {Setting::CollectionRules, nullptr, 2},
        {Setting::CollectionRules, "1", 1},
        {Setting::CollectionRules, "9", 2},
        {Setting::CollectionRules, "-1", 2},
        {Setting::PageZoom, nullptr, 100},
        {Setting::PageZoom, "150", 150},
        {Setting::PageZoom, "0", 0},
        {Setting::PageZoom, "120", 100},
        {Setting::PageZoom, "999", 100},
        {Setting::VideoSize, nullptr, 1080},
        {Setting::VideoSize, "720", 720},
        {Setting::VideoSize, "576", 576},
        {Setting::VideoSize, "480", 1080},
        {Setting::VideoSize, "1080p", 1080},
        {Setting::Layout, "7", 7}, // no choice: the integer as it stands
    };
    for (const Case& c : cases) {
        // Building a std::string from a null pointer is undefined, so rows without a stored value
        // need the placeholder text.
        SCOPED_TRACE(std::string(InfoOf(c.setting).key) + "=" + (c.stored ? c.stored : "(none)"));
        // Each row gets a folder of its own, so a nullptr row really finds no file, whatever rows
        // ran before it.
        TempDir dir;
        SettingsFile settings(dir.File("lumora.ini"));
        if (c.stored != nullptr) {
            ASSERT_TRUE(settings.WriteText(c.setting, c.stored));
        }
        EXPECT_EQ(app::ReadChoice(settings, c.setting), c.choice);
        if (c.stored != nullptr) {
            EXPECT_EQ(settings.ReadText(c.setting), c.stored); // reading changes nothing
        }
    }
}

// Each enum is stored as the number the settings file has always held for it.
TEST(SettingChoices, EnumsAreStoredAsTheirNumbers) {
    // For each enum the default is read first, while the file has nothing for it, and only then is
    // a value written. The type given to Read, or passed to Write, selects the setting, so no
    // setting is named in those calls.
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    // Fetches the raw text from the file, so a pair of matching mistakes in Read and Write cannot
    // cancel out unnoticed.
    const auto stored = [&](Setting setting) { return settings.ReadText(setting); };

    EXPECT_EQ(app::Read<output::Naming>(settings), output::Naming::Number);
    ASSERT_TRUE(app::Write(settings, output::Naming::NumberName));
    EXPECT_EQ(stored(Setting::SaveName), "2");
    EXPECT_EQ(app::Read<output::Naming>(settings), output::Naming::NumberName);

    EXPECT_EQ(app::Read<app::TitleSource>(settings), app::TitleSource::Tag);
    ASSERT_TRUE(app::Write(settings, app::TitleSource::FileName));
    EXPECT_EQ(stored(Setting::SongTitle), "2");
    ASSERT_TRUE(app::Write(settings, app::TitleSource::Tag));
    EXPECT_EQ(stored(Setting::SongTitle), "1");

    EXPECT_EQ(app::Read<app::PictureSource>(settings), app::PictureSource::File);
    ASSERT_TRUE(app::Write(settings, app::PictureSource::Scanner));
    EXPECT_EQ(stored(Setting::PixInput), "1");
    EXPECT_EQ(app::Read<app::PictureSource>(settings), app::PictureSource::Scanner);

    EXPECT_EQ(app::Read<album::CollectionRules>(settings), album::CollectionRules::Today);
    ASSERT_TRUE(app::Write(settings, album::CollectionRules::Classic));
    EXPECT_EQ(stored(Setting::CollectionRules), "1");
    EXPECT_EQ(app::Read<album::CollectionRules>(settings), album::CollectionRules::Classic);
    // An unlisted number goes through the typed Read just as it does through ReadChoice: 5 is not
    // 1, so it gives NumberName.
    ASSERT_TRUE(settings.WriteText(Setting::SaveName, "5"));
    EXPECT_EQ(app::Read<output::Naming>(settings), output::Naming::NumberName);
}

// The videos' audio is stored by its name, read in any case; a name the program does not
// know, and a file without one, read as AAC. The switch VideoAac of earlier versions reads
// as nothing: on, it asked for what is now the default, and off was only its own default.
TEST(SettingChoices, VideoAudioByNameAndTheOldSwitch) {
    using output::VideoAudio;
    // Holds keys by their names in the file and not as Setting values, so a row can also plant a
    // key the settings code no longer acts on. An empty list stands for a file without either key.
    struct Case {
        std::vector<std::pair<const char*, const char*>> stored;
        VideoAudio audio;
    };
    // The stored "1" gives AAC because only names count here, unlike the numbered choices above.
    // In the rows with both keys VideoAudio alone decides: VideoAac=1 beside VideoAudio=mp3 still
    // gives CopyMp3.
    const std::vector<Case> cases = {
        {{}, VideoAudio::Aac},
        {{{"VideoAudio", "mp3"}}, VideoAudio::CopyMp3},
        {{{"VideoAudio", "MP3"}}, VideoAudio::CopyMp3},
        {{{"VideoAudio", "Aac"}}, VideoAudio::Aac},
        {{{"VideoAudio", "1"}}, VideoAudio::Aac},
        {{{"VideoAudio", "opus"}}, VideoAudio::Aac},
        {{{"VideoAac", "1"}}, VideoAudio::Aac},
        {{{"VideoAac", "0"}}, VideoAudio::Aac},
        {{{"VideoAac", "1"}, {"VideoAudio", "mp3"}}, VideoAudio::CopyMp3},
        {{{"VideoAac", "0"}, {"VideoAudio", "aac"}}, VideoAudio::Aac},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Writes through the plain ini layer, below SettingsFile, because that takes any key name.
        ini::IniFile ini(dir.File("lumora.ini"));
        std::string trace;
        for (const auto& [key, value] : c.stored) {
            ini.WriteString("Config", key, value);
            trace += std::string(key) + "=" + value + " ";
        }
        SCOPED_TRACE(trace);
        const SettingsFile settings(ini.Path());
        EXPECT_EQ(app::Read<VideoAudio>(settings), c.audio);
    }

    // From here on the writing side is checked, in a new file.
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    ASSERT_TRUE(app::Write(settings, VideoAudio::CopyMp3));
    ASSERT_TRUE(app::Write(settings, output::VideoSize::Sd576));
    // The two video settings are stored differently: the audio as its name, the size as its number
    // of lines.
    EXPECT_EQ(ReadFileBytes(settings.Path()), "[Config]\nVideoAudio=mp3\nVideoSize=576\n");
    EXPECT_EQ(app::Read<VideoAudio>(settings), VideoAudio::CopyMp3);
    EXPECT_EQ(app::Read<output::VideoSize>(settings), output::VideoSize::Sd576);
    // WriteChoice is given the enum's integer but still has to store the name, so both ways of
    // writing leave the same text in the file.
    ASSERT_TRUE(app::WriteChoice(settings, Setting::VideoAudio, static_cast<int>(VideoAudio::Aac)));
    EXPECT_EQ(settings.ReadText(Setting::VideoAudio), "aac");
    EXPECT_FALSE(app::WriteChoice(settings, Setting::VideoAudio, 7)); // no such choice
    // The refused write must leave the earlier value in place, neither clearing it nor storing the
    // 7.
    EXPECT_EQ(settings.ReadText(Setting::VideoAudio), "aac");
}

// The video is two switches: on or off, and its form while on, which stays when it is off.
TEST(SettingChoices, VideoFilesFromTwoSwitches) {
    // VideoPerAlbum holds the form and WantVideo the on and off. Setting the form alone still
    // reads as None; Albums appears only once WantVideo is on as well.
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    EXPECT_EQ(app::ReadVideoFiles(settings), output::VideoFiles::None);
    ASSERT_TRUE(settings.WriteBool(Setting::VideoPerAlbum, true));
    EXPECT_EQ(app::ReadVideoFiles(settings), output::VideoFiles::None);
    ASSERT_TRUE(settings.WriteBool(Setting::WantVideo, true));
    EXPECT_EQ(app::ReadVideoFiles(settings), output::VideoFiles::Albums);

    ASSERT_TRUE(app::WriteVideoFiles(settings, output::VideoFiles::Titles));
    EXPECT_EQ(app::ReadVideoFiles(settings), output::VideoFiles::Titles);
    ASSERT_TRUE(app::WriteVideoFiles(settings, output::VideoFiles::Albums));
    ASSERT_TRUE(app::WriteVideoFiles(settings, output::VideoFiles::None));
    // Writing None puts only WantVideo to 0 and leaves VideoPerAlbum at 1. That is why switching
    // WantVideo back on below gives Albums again and not Titles. VideoPerAlbum stands first
    // because it was the first key written, and later writes keep its place.
    EXPECT_EQ(ReadFileBytes(settings.Path()), "[Config]\nVideoPerAlbum=1\nWantVideo=0\n");
    ASSERT_TRUE(settings.WriteBool(Setting::WantVideo, true));
    EXPECT_EQ(app::ReadVideoFiles(settings), output::VideoFiles::Albums);
}

// The playlists are on for today's files and off for the classic reading while the file does
// not hold the switch; once it does, it counts under both readings.
TEST(SettingChoices, PlaylistsFollowTheRulesUntilChosen) {
    // ReadSwitch differs from a plain table default in that the value of an absent Playlists key
    // depends on another setting, CollectionRules.
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    EXPECT_TRUE(app::ReadSwitch(settings, Setting::Playlists)) << "today's files by default";
    // Reading must not store the derived value. If it did, the switch would count as chosen, and
    // the change to Classic on the next line could no longer turn it off.
    EXPECT_FALSE(settings.Holds(Setting::Playlists));
    ASSERT_TRUE(app::Write(settings, album::CollectionRules::Classic));
    EXPECT_FALSE(app::ReadSwitch(settings, Setting::Playlists));
    // Each stored value is tested against the reading that would give the opposite: true under
    // Classic, which alone means off, and later false under Today, which alone means on.
    ASSERT_TRUE(settings.WriteBool(Setting::Playlists, true));
    EXPECT_TRUE(settings.Holds(Setting::Playlists));
    EXPECT_TRUE(app::ReadSwitch(settings, Setting::Playlists));
    ASSERT_TRUE(app::Write(settings, album::CollectionRules::Today));
    ASSERT_TRUE(settings.WriteBool(Setting::Playlists, false));
    EXPECT_FALSE(app::ReadSwitch(settings, Setting::Playlists));
    // Every other switch reads as it always did.
    EXPECT_EQ(app::ReadSwitch(settings, Setting::WantBMP), settings.ReadBool(Setting::WantBMP));
}

// No executable is created, so the answer rests on the path passed in and on the folder being
// writable.
TEST(SettingsTable, FileBesideAWritableExecutable) {
    TempDir dir;
    EXPECT_EQ(SettingsFile::DefaultPath(dir.File("lumora")), dir.File("lumora.ini"));
}

TEST(SettingsTable, FileInTheConfigFolderBesideAReadOnlyExecutable) {
    // An installed program: its folder belongs to someone else.
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path bin = dir.Path() / "bin";
    const fs::path config = dir.Path() / "config";
    fs::create_directories(bin);
    fs::create_directories(config);
    // The check runs under another user, who must be able to pass through the temporary folder to
    // reach the two folders inside it.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // All bits are cleared first, and then only reading and entering are given back, so no write
    // bit is left for anyone.
    fs::permissions(bin, fs::perms::all, fs::perm_options::remove);
    fs::permissions(bin,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    // The settings folder below this one has to be created by the other user, so it must be
    // writable for everyone.
    fs::permissions(config, fs::perms::all, fs::perm_options::add);
    // Has to be set before the child process starts, because the child takes over the environment
    // as it is at that moment.
    const ScopedEnv xdg("XDG_CONFIG_HOME", config.string());

    // The body runs in a child process, so the change of user ends with it and the remaining tests
    // keep their rights. The change is needed because permission bits do not hold back root, for
    // whom the bin folder would still count as writable.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            const std::string path = SettingsFile::DefaultPath((bin / "lumora").string());
            std::_Exit(path == (config / "lumora/lumora.ini").string() &&
                               fs::is_directory(config / "lumora")
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ProgramFoldersTest, BesideTheExecutableOrInTheInstalledFolders) {
    namespace fs = std::filesystem;
    const std::string data = kInstalledDataFolder; // "../share/lumora" by default
    const std::string library = kInstalledLibraryFolder;
    struct Case {
        const char* name;
        std::vector<std::string> files; // relative to the executable's folder
        std::string data;               // the folders expected, relative to the same
        std::string library;
    };
    // The last row makes language.cfg a folder by putting a file x inside it, so finding the name
    // is not enough: it has to be a regular file. With nothing found at all, both folders fall
    // back to the executable's own.
    const Case cases[] = {
        {"the build tree", {"language.cfg", kDecoderLibraryFile, "mklogo"}, ".", "."},
        {"installed", {data + "/language.cfg", library + "/" + kDecoderLibraryFile}, data, library},
        {"neither", {}, ".", "."},
        {"both: the files beside win",
         {"language.cfg", kDecoderLibraryFile, data + "/language.cfg",
          library + "/" + kDecoderLibraryFile},
         ".",
         "."},
        {"a folder of the file's name", {data + "/language.cfg/x"}, ".", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path bin = dir.Path() / "usr/bin";
        // Must exist before the files are made, because the installed paths climb out of it with
        // "..", which the file system can only resolve from a real folder.
        fs::create_directories(bin);
        for (const std::string& file : c.files) {
            fs::create_directories((bin / file).parent_path());
            // Only the presence of the files matters, so one character is enough content.
            std::ofstream(bin / file) << "x";
        }
        // Turns a row's relative folder into the exact text expected. With the default data
        // folder, usr/bin/../share/lumora becomes usr/share/lumora, so ProgramFolders has to
        // return paths without "..".
        const auto folder = [&bin](const std::string& relative) {
            return relative == "." ? bin.string() : (bin / relative).lexically_normal().string();
        };
        // A trailing "/" names the same folder.
        for (const std::string& executableDir : {bin.string(), bin.string() + "/"}) {
            const ProgramFolders found = ProgramFolders::Of(executableDir);
            EXPECT_EQ(found.data, folder(c.data));
            EXPECT_EQ(found.library, folder(c.library));
            // The tools folder is the executable's own in every row, including those without the
            // mklogo file.
            EXPECT_EQ(found.tools, bin.string());
            // The path is formed even where no language file exists, as in the "neither" row.
            EXPECT_EQ(found.LanguageFile(), folder(c.data) + "/language.cfg");
        }
    }
}

// The arguments do not include the program's name: the first one is already the folder.
TEST(CommandLineTest, FolderAndAutoPlay) {
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
        bool autoPlay;
    };
    // The folder comes out absolute, cleaned up and with one closing slash, so
    // /music/../old/./songs gives /old/songs/, and a relative name is taken from the current
    // folder. Without arguments it stays empty. Autoplay needs /a in either case as the second
    // argument, and a third argument turns it off again.
    const Case cases[] = {
        {{}, "", false},
        {{"/music"}, "/music/", false},
        {{"/music/", "/a"}, "/music/", true},
        {{"/music", "/A"}, "/music/", true},
        {{"/music", "/A", "x"}, "/music/", false},
        {{"/music", "/B"}, "/music/", false},
        {{"/music/../old/./songs"}, "/old/songs/", false},
        {{"music"}, std::filesystem::current_path().string() + "/music/", false},
    };
    for (const Case& c : cases) {
        const CommandLine line{c.arguments};
        EXPECT_EQ(line.Folder(), c.folder);
        EXPECT_EQ(line.AutoPlay(), c.autoPlay);
    }
}

// Checks one direction only: each caption needs a known key, while the language file may know keys
// that no menu uses.
TEST(MenuTable, CaptionKeysAreKnownToTheLanguageFile) {
    const std::vector<std::string>& known = i18n::LanguageKeys();
    for (const std::string& key : menus::CaptionKeys()) {
        EXPECT_NE(std::find(known.begin(), known.end(), key), known.end()) << key;
    }
}

TEST(MenuTable, ShortcutTexts) {
    const i18n::Translator german = [](const std::string& key) -> std::string {
        if (key == "Ctrl") {
            return "Strg";
        }
        return key == "LEFT" ? "Links" : "<" + key + ">";
    };
    const auto text = [&](const char* name) {
        // The result of FindItem is dereferenced at once, so the names used below must exist in
        // the menu table.
        return menus::ShortcutText(*menus::FindItem(name), german);
    };
    EXPECT_EQ(text("Projektladen1"), "Strg+L");
    EXPECT_EQ(text("Coverlschen1"), "Strg+<Alt>+C");
    EXPECT_EQ(text("Exit1"), "<Alt>+F4");
    EXPECT_EQ(text("VorigesFarbschema1"), "Strg+Links");
    EXPECT_EQ(text("Titellschen1"), "<DEL>");
    EXPECT_EQ(text("NVSeite1"), "Strg+-");
    EXPECT_EQ(text("Standard1"), "Strg+F1");
    // An item without a shortcut gives an empty text, not a lone plus sign or a placeholder.
    EXPECT_EQ(text("BMPspeichern1"), "");
    EXPECT_EQ(text("Info2"), "F1");
}

TEST(MenuTable, EveryItemHasOneNameAndTheInsertItemIsHidden) {
    std::set<std::string> names;
    for (const menus::Menu& menu : menus::MenuBar()) {
        for (const menus::MenuItem& item : menu.items) {
            // Separators are left out because they are not looked up by name. For the other items
            // a repeated name would make FindItem and ItemForKey ambiguous, as both work with
            // names.
            if (!item.IsSeparator()) {
                EXPECT_TRUE(names.insert(item.name).second) << item.name;
            }
        }
    }
    EXPECT_EQ(menus::MenuBar().size(), 7u);
    // Hidden does not mean unreachable: the Insert key still leads to this item in the key test
    // below.
    EXPECT_TRUE(menus::FindItem("Titeleinfgen1")->hidden);
    EXPECT_EQ(menus::FindItem("nothing"), nullptr);
}

TEST(KeyDispatch, KeysReachTheirItems) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // An empty item means that the key reaches nothing.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string item;
    };
    // Extra modifiers are ignored unless the fuller combination has an item of its own: Ctrl+Alt+L
    // still loads as Ctrl+L does, but Ctrl+Alt+C goes to a different item than Ctrl+C. Ctrl itself
    // is not optional, so L alone gives nothing. Ctrl+Shift+1 can arrive from Qt as the
    // exclamation mark and must still reach the item of Ctrl+1. The keypad is kept apart: its
    // minus gives SetPageTextPlain with or without Ctrl, while Ctrl and the main minus give
    // NVSeite1, and Ctrl with the keypad's 1 gives nothing.
    const Case cases[] = {
        {Qt::Key_L, ctrl, "Projektladen1"},
        {Qt::Key_L, ctrl | shift, "Projektladen1"},
        {Qt::Key_L, ctrlAlt, "Projektladen1"},
        {Qt::Key_L, none, ""},
        {Qt::Key_C, ctrl, "Coverladen1"},
        {Qt::Key_C, ctrlAlt, "Coverlschen1"},
        {Qt::Key_H, ctrl, "Hintergrundbildladen1"},
        {Qt::Key_H, ctrlAlt, "Hintergrundbildlschen1"},
        {Qt::Key_Left, none, "VorigeAlbumSeite1"},
        {Qt::Key_Left, ctrl, "VorigesFarbschema1"},
        {Qt::Key_Right, shift, "NchsteAlbumSeite1"},
        {Qt::Key_Right, ctrl, "NchstesSchema1"},
        {Qt::Key_F1, none, "Info2"},
        {Qt::Key_F1, shift, "Info2"},
        {Qt::Key_F1, ctrl, "Standard1"},
        {Qt::Key_F4, ctrl, "Layout31"},
        {Qt::Key_F4, none, ""},
        {Qt::Key_Up, shift, "Titelvor1"},
        {Qt::Key_Down, ctrlAlt, "NchterTitel1"},
        {Qt::Key_Space, none, "MP3abspielen1"},
        {Qt::Key_Delete, none, "Titellschen1"},
        {Qt::Key_Insert, none, "Titeleinfgen1"},
        {Qt::Key_1, ctrl, "Hintergrund1"},
        {Qt::Key_Exclam, ctrl | shift, "Hintergrund1"},
        {Qt::Key_0, ctrl, "Bindestriche1"},
        {Qt::Key_1, ctrl | keypad, ""},
        {Qt::Key_Minus, ctrl, "NVSeite1"},
        {Qt::Key_Minus, keypad, "SetPageTextPlain"},
        {Qt::Key_Minus, ctrl | keypad, "SetPageTextPlain"},
        {Qt::Key_Plus, keypad, "SetPageTextBold"},
        {Qt::Key_Comma, ctrl, "MP3InfosTitel1"},
        {Qt::Key_Period, ctrl, "Mp3Infos1"},
        {Qt::Key_PageDown, none, "NchstesVerzeichnis1"},
        {Qt::Key_Escape, none, ""},
    };
    for (const Case& c : cases) {
        // The rows have no name, so a failure prints the key and modifiers as numbers to identify
        // the one concerned.
        EXPECT_EQ(menus::ItemForKey(c.key, c.modifiers), c.item)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
    }
}

} // namespace
