#include "core/app/SettingChoices.h"

#include <algorithm>
#include <array>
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
const std::array<Choices, 6> kChoices = {{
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
}};

} // namespace

int ReadChoice(const SettingsFile& settings, Setting setting) {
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
