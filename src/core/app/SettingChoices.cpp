#include "core/app/SettingChoices.h"

#include <QString>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace app {
namespace {

struct Choices {
    Setting setting;
    std::vector<int> values; // the stored numbers of its choices
    int otherwise;           // what any other number reads as
};

// Each setting's "otherwise" is the branch the program has always taken for a number that
// is not the first choice.
const std::array<Choices, 7> kChoices = {{
    {Setting::SaveName, {1, 2}, static_cast<int>(output::Naming::NumberName)},
    {Setting::SongTitle, {1, 2}, static_cast<int>(TitleSource::FileName)},
    {Setting::PixInput, {1, 2}, static_cast<int>(PictureSource::File)},
    {Setting::CollectionRules, {1, 2}, static_cast<int>(album::CollectionRules::Today)},
    // The zoom of the window's View items in percent, 0 fitting the page to the screen; any
    // other zoom shows the page at its own size.
    {Setting::PageZoom, {100, 150, 200, 0}, 100},
    // A quality the encoder does not offer reads as the default, constant 192 kbit/s.
    {Setting::Mp3Quality,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 128, 160, 192, 256, 320},
     static_cast<int>(output::kDefaultMp3Quality)},
    // A picture size the output does not make reads as the default, 1920 x 1080.
    {Setting::VideoSize,
     {static_cast<int>(output::VideoSize::Hd1080), static_cast<int>(output::VideoSize::Hd720),
      static_cast<int>(output::VideoSize::Sd576)},
     static_cast<int>(output::kDefaultVideoSize)},
}};

// The choices stored by name: each name with the number it stands for.
struct NamedChoices {
    Setting setting;
    std::vector<std::pair<const char*, int>> names;
    int otherwise; // what any other text reads as
};

const std::array<NamedChoices, 1> kNamedChoices = {{
    {Setting::VideoAudio,
     {{"aac", static_cast<int>(output::VideoAudio::Aac)},
      {"mp3", static_cast<int>(output::VideoAudio::CopyMp3)}},
     static_cast<int>(output::kDefaultVideoAudio)},
}};

const NamedChoices* NamedChoicesOf(Setting setting) {
    for (const NamedChoices& choices : kNamedChoices) {
        if (choices.setting == setting) {
            return &choices;
        }
    }
    return nullptr;
}

} // namespace

int ReadChoice(const SettingsFile& settings, Setting setting) {
    if (const NamedChoices* named = NamedChoicesOf(setting)) {
        const QString stored = QString::fromStdString(settings.ReadText(setting));
        for (const auto& [name, choice] : named->names) {
            if (stored.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                return choice;
            }
        }
        return named->otherwise;
    }
    const int stored = settings.ReadInteger(setting);
    for (const Choices& choices : kChoices) {
        if (choices.setting == setting) {
            const bool named = std::find(choices.values.begin(), choices.values.end(), stored) !=
                               choices.values.end();
            return named ? stored : choices.otherwise;
        }
    }
    return stored;
}

bool WriteChoice(SettingsFile& settings, Setting setting, int choice) {
    if (const NamedChoices* named = NamedChoicesOf(setting)) {
        for (const auto& [name, number] : named->names) {
            if (number == choice) {
                return settings.WriteText(setting, name);
            }
        }
        return false;
    }
    return settings.WriteInteger(setting, choice);
}

bool ReadSwitch(const SettingsFile& settings, Setting setting) {
    if (setting == Setting::Playlists && !settings.Holds(setting)) {
        return Read<album::CollectionRules>(settings) == album::CollectionRules::Today;
    }
    return settings.ReadBool(setting);
}

output::VideoFiles ReadVideoFiles(const SettingsFile& settings) {
    if (!settings.ReadBool(Setting::WantVideo)) {
        return output::VideoFiles::None;
    }
    return settings.ReadBool(Setting::VideoPerAlbum) ? output::VideoFiles::Albums
                                                     : output::VideoFiles::Titles;
}

bool WriteVideoFiles(SettingsFile& settings, output::VideoFiles files) {
    if (files == output::VideoFiles::None) {
        return settings.WriteBool(Setting::WantVideo, false);
    }
    return settings.WriteBool(Setting::WantVideo, true) &&
           settings.WriteBool(Setting::VideoPerAlbum, files == output::VideoFiles::Albums);
}

} // namespace app
