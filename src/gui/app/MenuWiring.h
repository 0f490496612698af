#pragma once

#include "core/app/SettingsFile.h"

#include <functional>
#include <optional>
#include <string>

class TForm1;

// The wiring of one item of the main window's menus, or of a key that has no item: the
// command it runs and, for an item with a check mark, what the mark shows. The window
// connects every item from one table of these, sets every mark from the settings with it,
// and turns its switches and choices over with one routine.
struct MenuWiring {
    using Step = std::function<void(TForm1&)>;

    // What an item's check mark shows.
    enum class Mark {
        None,   // the item has no check mark
        Switch, // a setting that is on or off
        Choice, // one value of a setting that several items choose between
        State,  // a state of the window that the command itself shows (playback)
    };

    // An item's mark standing one way.
    struct Condition {
        const char* item;
        bool checked;
    };

    std::string item;
    // What a click runs. Empty for a switch or a choice: the click turns the switch over, or
    // chooses the item's value, writes the setting and runs `after`. A choice with a command
    // of its own leaves the marks and the setting to it.
    Step command;
    Mark mark = Mark::None;
    Setting setting = Setting::WinTop; // the setting a switch or a choice shows
    int value = 0;                     // a choice's stored value
    // Of a choice of two shown by one item: the value a click on the checked item chooses.
    std::optional<int> otherValue;
    Step after; // what follows a change of the setting
    // The item answers only while this holds.
    std::optional<Condition> enabledWhile;
};
