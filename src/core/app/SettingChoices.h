#pragma once

#include "core/album/CollectionRules.h"
#include "core/app/SettingsFile.h"
#include "core/output/Mp3Quality.h"
#include "core/output/OutputNaming.h"
#include "core/output/VideoFormat.h"

// The settings that hold one of a few choices by number, read and written as the choice.
// Each enum's numbers are the values the file stores, so a file written before reads the
// same. A number that names none of a setting's choices reads as the choice the program has
// always taken for "any other value"; the file keeps what it holds until a choice is written.
// A few newer settings store their choice by a name instead ("aac"), read without regard to
// case; the enum's numbers are then the program's alone.
namespace app {

// Where the page's titles come from: the tag, or the file name.
enum class TitleSource { Tag = 1, FileName = 2 };
// Where a cover or background picture comes from: the scanner, or a file.
enum class PictureSource { Scanner = 1, File = 2 };

// The setting that stores each kind of choice.
template <typename Choice>
struct ChoiceSetting;
template <>
struct ChoiceSetting<output::Naming> {
    static constexpr Setting setting = Setting::SaveName;
};
template <>
struct ChoiceSetting<TitleSource> {
    static constexpr Setting setting = Setting::SongTitle;
};
template <>
struct ChoiceSetting<PictureSource> {
    static constexpr Setting setting = Setting::PixInput;
};
template <>
struct ChoiceSetting<album::CollectionRules> {
    static constexpr Setting setting = Setting::CollectionRules;
};
template <>
struct ChoiceSetting<output::Mp3Quality> {
    static constexpr Setting setting = Setting::Mp3Quality;
};
template <>
struct ChoiceSetting<output::VideoSize> {
    static constexpr Setting setting = Setting::VideoSize;
};
template <>
struct ChoiceSetting<output::VideoAudio> {
    static constexpr Setting setting = Setting::VideoAudio;
};

// The number of the choice in force: the number stored when it names one of the setting's
// choices (of a setting stored by name, the number of the name stored), else the one that
// stands for anything else. A setting that is no choice reads as its integer.
int ReadChoice(const SettingsFile& settings, Setting setting);

// Stores the choice of that number: as the number, or as its name for a setting stored by
// name. A setting that is no choice stores the integer.
bool WriteChoice(SettingsFile& settings, Setting setting, int choice);

template <typename Choice>
Choice Read(const SettingsFile& settings) {
    return static_cast<Choice>(ReadChoice(settings, ChoiceSetting<Choice>::setting));
}

template <typename Choice>
bool Write(SettingsFile& settings, Choice choice) {
    return WriteChoice(settings, ChoiceSetting<Choice>::setting, static_cast<int>(choice));
}

// A switch as it is in force: its value in the file, else its default. The default of
// Playlists follows the collection rules: on for today's files, off for the classic reading.
bool ReadSwitch(const SettingsFile& settings, Setting setting);

// The video files of an output, kept in two switches: WantVideo, and VideoPerAlbum for the
// form a video takes when on. Writing None turns the video off and keeps its form for when it
// is turned on again.
output::VideoFiles ReadVideoFiles(const SettingsFile& settings);
bool WriteVideoFiles(SettingsFile& settings, output::VideoFiles files);

} // namespace app
