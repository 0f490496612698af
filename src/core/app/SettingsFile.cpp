#include "core/app/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <stdexcept>

namespace {

using T = SettingType;

// The page is 704 x 576 pixels; the overscan frame lies on it.
constexpr int kPageWidth = 704;
constexpr int kPageHeight = 576;
// Window corners as the window system can place them (16-bit coordinates), so that arithmetic
// on a stored position can never overflow.
constexpr int kLeastCoordinate = -32768;
constexpr int kMostCoordinate = 32767;
// Colours are 0x00BBGGRR.
constexpr int kMostColour = 0xFFFFFF;

std::vector<SettingInfo> BuildTable() {
    std::vector<SettingInfo> table = {
        {Setting::WinTop, "Config", "WinTop", T::Integer, -1, "", kLeastCoordinate,
         kMostCoordinate},
        {Setting::WinLeft, "Config", "WinLeft", T::Integer, -1, "", kLeastCoordinate,
         kMostCoordinate},
        {Setting::LastScheme, "Config", "LastScheme", T::Text, 0, ""},
        {Setting::Language, "Config", "Language", T::Text, 0, "XxX"},
        {Setting::WantBMP, "Config", "WantBMP", T::Bool, 1, ""},
        {Setting::WantJPG, "Config", "WantJPG", T::Bool, 1, ""},
        // A quality is 1 to 100; the quality dialog's track bar and the JPEG encoder both hold
        // a larger or smaller one at the nearer limit.
        {Setting::JPGQuality, "Config", "JPGQuality", T::Integer, 75, "", 1, 100, true},
        {Setting::PixInput, "Config", "PixInput", T::Integer, 2, ""},
        {Setting::SongTitle, "Config", "SongTitle", T::Integer, 1, ""},
        {Setting::SaveName, "Config", "SaveName", T::Integer, 1, ""},
        {Setting::Layout, "Config", "Layout", T::Integer, 1, ""},
        {Setting::MP3Info, "Config", "MP3Info", T::Bool, 1, ""},
        {Setting::ShowNumber, "Config", "ShowNumber", T::Bool, 1, ""},
        {Setting::ShowTime, "Config", "ShowTime", T::Bool, 1, ""},
        {Setting::OutMP3Path, "Config", "OutMP3Path", T::Bool, 0, ""},
        {Setting::NoWidth, "Config", "NoWidth", T::Integer, 3, "", 1, 3},
        {Setting::OverScanLeft, "Config", "OverScanLeft", T::Integer, 35, "", 0, kPageWidth},
        {Setting::OverScanTop, "Config", "OverScanTop", T::Integer, 35, "", 0, kPageHeight},
        {Setting::OverScanWidth, "Config", "OverScanWidth", T::Integer, 635, "", 0, kPageWidth},
        {Setting::OverScanHeight, "Config", "OverScanHeight", T::Integer, 516, "", 0, kPageHeight},
        // How collections are read: 2 today's files (ID3v2, covers beside and inside the files,
        // albums at every folder level), 1 the classic reading (ID3v1, the classic picture
        // names, one folder level).
        {Setting::CollectionRules, "Config", "CollectionRules", T::Integer, 2, "", 1, 2},
        // What was open at the end of the last session (a project, else a folder), opened again
        // at the start when ReopenAtStart is on.
        {Setting::ReopenAtStart, "Config", "ReopenAtStart", T::Bool, 1, ""},
        {Setting::LastOpen, "Config", "LastOpen", T::Text, 0, ""},
        // How large the window shows the page, in percent; 0 fits it to the screen. The page
        // itself and every output stay 704 x 576.
        {Setting::PageZoom, "Config", "PageZoom", T::Integer, 100, "", 0, 200},
        // Video files of the output (H.264 with the titles' audio in MP4): whether to write
        // them, and one per album instead of one per title.
        {Setting::WantVideo, "Config", "WantVideo", T::Bool, 0, ""},
        {Setting::VideoPerAlbum, "Config", "VideoPerAlbum", T::Bool, 0, ""},
        // The videos' picture by its height: 1080 (1920 x 1080), 720 (1280 x 720), or 576
        // (704 x 576, the page itself, for standard-definition players).
        {Setting::VideoSize, "Config", "VideoSize", T::Integer, 1080, ""},
        // The videos' audio: "aac", or "mp3" for the MP3 frames as they are. The switch
        // VideoAac of earlier versions is no longer read: on, it asked for AAC, which is now
        // the default; off, it was only its own default and asked for nothing.
        {Setting::VideoAudio, "Config", "VideoAudio", T::Text, 0, "aac"},
        // Each title's logo also as the C source of the picture tool, beside its files.
        {Setting::KeepLogoSource, "Config", "KeepLogoSource", T::Bool, 0, ""},
        // The program's own picture tools convert inside the output run (1); 0 starts them as
        // programs for every title, as tools of another make always are.
        {Setting::ToolsInProcess, "Config", "ToolsInProcess", T::Bool, 1, ""},
        // A file whose tags are written keeps its access and modification times.
        {Setting::KeepFileTimes, "Config", "KeepFileTimes", T::Bool, 0, ""},
        // The quality of the MP3 files made from titles of other formats: a constant rate in
        // kbit/s (128, 160, 192, 256, 320), or LAME's variable rate at its level 0 to 9.
        {Setting::Mp3Quality, "Config", "Mp3Quality", T::Integer, 192, "", 0, 320},
        // The output's ".m3u8" playlists. Missing, they follow the collection rules: on for
        // today's files, off for the classic reading (app::ReadSwitch).
        {Setting::Playlists, "Config", "Playlists", T::Bool, 1, ""},
        // Colours are 0x00BBGGRR, red in the low byte.
        {Setting::Marker, "ColorCfg", "Marker", T::Integer, 16711680, "", 0, kMostColour},
        {Setting::BackGround, "ColorCfg", "BackGround", T::Integer, 0, "", 0, kMostColour},
        {Setting::PixFrame, "ColorCfg", "PixFrame", T::Integer, 12632256, "", 0, kMostColour},
        {Setting::OverScan, "ColorCfg", "OverScan", T::Integer, 0, "", 0, kMostColour},
        {Setting::Artist, "ColorCfg", "Artist", T::Integer, 16711935, "", 0, kMostColour},
        {Setting::Album, "ColorCfg", "Album", T::Integer, 65280, "", 0, kMostColour},
        {Setting::MP3InfoF, "ColorCfg", "MP3InfoF", T::Integer, 32768, "", 0, kMostColour},
        {Setting::MP3InfoV, "ColorCfg", "MP3InfoV", T::Integer, 16776960, "", 0, kMostColour},
        {Setting::PageSign, "ColorCfg", "PageSign", T::Integer, 12632256, "", 0, kMostColour},
        {Setting::Number, "ColorCfg", "Number", T::Integer, 65535, "", 0, kMostColour},
        {Setting::Title, "ColorCfg", "Title", T::Integer, 16776960, "", 0, kMostColour},
        {Setting::Time, "ColorCfg", "Time", T::Integer, 255, "", 0, kMostColour},
        {Setting::Hyphen, "ColorCfg", "Hyphen", T::Integer, 12632256, "", 0, kMostColour},
    };
    // The colour picker's sixteen user colours. The first one's default is a sentinel that
    // means none were stored yet.
    static const char* const kUserColourKeys[] = {
        "UserColor1",  "UserColor2",  "UserColor3",  "UserColor4",  "UserColor5",  "UserColor6",
        "UserColor7",  "UserColor8",  "UserColor9",  "UserColor10", "UserColor11", "UserColor12",
        "UserColor13", "UserColor14", "UserColor15", "UserColor16"};
    for (int i = 0; i < 16; ++i) {
        table.push_back({static_cast<Setting>(static_cast<int>(Setting::UserColor1) + i),
                         "ColorCfg", kUserColourKeys[i], T::Integer, i == 0 ? 12345678 : 0, "", 0,
                         kMostColour});
    }
    for (const auto& [id, key] :
         {std::pair{Setting::MP3Path, "MP3Path"}, std::pair{Setting::OutPath, "OutPath"},
          std::pair{Setting::ProjectPath, "ProjectPath"},
          std::pair{Setting::ColorPath, "ColorPath"}, std::pair{Setting::PixPath, "PixPath"},
          std::pair{Setting::HPixPath, "HPixPath"}}) {
        // Output goes into a folder of its own, never loose into the home folder.
        table.push_back({id, "Path", key, T::Folder, 0, id == Setting::OutPath ? "Lumora" : ""});
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].id) != i) {
            throw std::logic_error("the settings table is out of order");
        }
    }
    return table;
}

} // namespace

const std::vector<SettingInfo>& SettingsTable() {
    static const std::vector<SettingInfo> table = BuildTable();
    return table;
}

const SettingInfo& InfoOf(Setting setting) {
    return SettingsTable()[static_cast<std::size_t>(setting)];
}

SettingsFile::SettingsFile(std::string path)
    : ini_(std::move(path)) {}

std::string SettingsFile::DefaultPath(const std::string& executablePath) {
    const QFileInfo executable(QString::fromStdString(executablePath));
    const QFileInfo folder(executable.absolutePath());
    if (folder.isDir() && folder.isWritable()) {
        return (executable.absolutePath() + QLatin1Char('/') + executable.completeBaseName() +
                QStringLiteral(".ini"))
            .toStdString();
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config + QStringLiteral("/lumora"));
    return (config + QStringLiteral("/lumora/lumora.ini")).toStdString();
}

std::string SettingsFile::HomeFolder() {
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/'))) {
        home += QLatin1Char('/');
    }
    return home.toStdString();
}

std::string SettingsFile::ReadText(Setting setting) const {
    const SettingInfo& info = InfoOf(setting);
    std::string fallback =
        info.type == SettingType::Text ? std::string(info.text) : std::to_string(info.number);
    if (info.type == SettingType::Folder) {
        fallback = HomeFolder() + info.text;
        if (fallback.back() != '/') {
            fallback += '/';
        }
    }
    return ini_.ReadString(info.section, info.key, fallback);
}

int SettingsFile::ReadInteger(Setting setting) const {
    const SettingInfo& info = InfoOf(setting);
    const int value = ini_.ReadInteger(info.section, info.key, info.number);
    if (value >= info.least && value <= info.most) {
        return value;
    }
    if (info.nearest) {
        return value < info.least ? info.least : info.most;
    }
    return info.number;
}

bool SettingsFile::ReadBool(Setting setting) const {
    const SettingInfo& info = InfoOf(setting);
    return ini_.ReadBool(info.section, info.key, info.number != 0);
}

bool SettingsFile::Holds(Setting setting) const {
    const SettingInfo& info = InfoOf(setting);
    return ini::IniContents::Load(ini_.Path()).Value(info.section, info.key).has_value();
}

bool SettingsFile::WriteText(Setting setting, const std::string& value) {
    const SettingInfo& info = InfoOf(setting);
    return ini_.WriteString(info.section, info.key, value);
}

bool SettingsFile::WriteInteger(Setting setting, int value) {
    const SettingInfo& info = InfoOf(setting);
    return ini_.WriteInteger(info.section, info.key, value);
}

bool SettingsFile::WriteBool(Setting setting, bool value) {
    const SettingInfo& info = InfoOf(setting);
    return ini_.WriteBool(info.section, info.key, value);
}
