#pragma once

#include "core/config/IniFile.h"

#include <climits>
#include <string>
#include <vector>

// Every setting of the program, one table: section, key, type and default. Readers and
// writers name a setting by its entry, so a default is written down once.
enum class Setting {
    // "Config"
    WinTop,
    WinLeft,
    LastScheme,
    Language,
    WantBMP,
    WantJPG,
    JPGQuality,
    PixInput,
    SongTitle,
    SaveName,
    Layout,
    MP3Info,
    ShowNumber,
    ShowTime,
    OutMP3Path,
    NoWidth,
    OverScanLeft,
    OverScanTop,
    OverScanWidth,
    OverScanHeight,
    CollectionRules,
    ReopenAtStart,
    LastOpen,
    PageZoom,
    WantVideo,
    VideoPerAlbum,
    VideoSize,
    VideoAudio,
    KeepLogoSource,
    ToolsInProcess,
    KeepFileTimes,
    Mp3Quality,
    Playlists,
    // "ColorCfg"
    Marker,
    BackGround,
    PixFrame,
    OverScan,
    Artist,
    Album,
    MP3InfoF,
    MP3InfoV,
    PageSign,
    Number,
    Title,
    Time,
    Hyphen,
    UserColor1,
    UserColor2,
    UserColor3,
    UserColor4,
    UserColor5,
    UserColor6,
    UserColor7,
    UserColor8,
    UserColor9,
    UserColor10,
    UserColor11,
    UserColor12,
    UserColor13,
    UserColor14,
    UserColor15,
    UserColor16,
    // "Path"
    MP3Path,
    OutPath,
    ProjectPath,
    ColorPath,
    PixPath,
    HPixPath,
};

enum class SettingType { Text, Integer, Bool, Folder };

struct SettingInfo {
    Setting id;
    const char* section;
    const char* key;
    SettingType type;
    int number;       // default of integers and booleans
    const char* text; // default of texts; of folders, a folder in the home folder ("" the
                      // home folder itself)
    // The values an integer may take; a value read outside them reads as the default. The
    // full range where the program handles any value (a choice with an "otherwise").
    int least = INT_MIN;
    int most = INT_MAX;
    // Out of range reads as the nearer limit instead of the default.
    bool nearest = false;
};

// The whole table, in the order above.
const std::vector<SettingInfo>& SettingsTable();
const SettingInfo& InfoOf(Setting setting);

// The program's settings file, read and written through at once, without a cache.
class SettingsFile {
public:
    explicit SettingsFile(std::string path);

    // "<program name>.ini" beside the executable when that folder may be written, else
    // lumora.ini in the user's configuration folder (XDG_CONFIG_HOME).
    static std::string DefaultPath(const std::string& executablePath);

    const std::string& Path() const { return ini_.Path(); }

    std::string ReadText(Setting setting) const; // any setting, as it stands in the file
    // An integer within the setting's range; the default when it is missing, no number or
    // out of range.
    int ReadInteger(Setting setting) const;
    bool ReadBool(Setting setting) const;
    // Whether the file holds the setting, so that a default that depends on other settings
    // can be told from a value the user chose.
    bool Holds(Setting setting) const;

    bool WriteText(Setting setting, const std::string& value);
    bool WriteInteger(Setting setting, int value);
    bool WriteBool(Setting setting, bool value);

    // The default folder: the user's home folder, ending in "/".
    static std::string HomeFolder();

private:
    ini::IniFile ini_;
};
