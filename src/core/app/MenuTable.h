#pragma once

#include "core/i18n/LanguageFile.h"

#include <string>
#include <vector>

// The main window's menu bar as data: seven menus, their items in order, the caption key
// and shortcut text of each item. The window builds its menus from it, translates their
// captions with it, and the key handler finds items in it by name.
namespace menus {

// How the shortcut text after an item's caption is built.
enum class Shortcut {
    None,     // no shortcut text
    Ctrl,     // Ctrl text + key
    CtrlAlt,  // Ctrl text + Alt text + key
    Alt,      // Alt text + key
    CtrlName, // Ctrl text + the language text of the key name (LEFT, RIGHT)
    Name,     // the language text of the key name alone (UP, DEL, ...)
    Fixed,    // the key text as it stands (F1)
};

struct MenuItem {
    const char* name;          // component name; empty for a separator
    const char* designCaption; // the caption before any translation
    const char* captionKey;    // language key of the caption
    Shortcut shortcut = Shortcut::None;
    const char* key = "";      // the key letter, digit or key-name key of the shortcut text
    bool albumCommand = false; // needs a loaded collection
    bool checkable = false;    // carries a check mark
    bool hidden = false;

    bool IsSeparator() const { return name[0] == '\0'; }
};

struct Menu {
    const char* name;
    const char* designCaption;
    const char* captionKey;
    std::vector<MenuItem> items;
};

// The seven menus in menu-bar order.
const std::vector<Menu>& MenuBar();

// The item of that component name, or nullptr.
const MenuItem* FindItem(const std::string& name);

// The text shown after the tab of an item's caption, empty for items without one: the
// language's texts of "Ctrl", "Alt" and the key names, joined with "+".
std::string ShortcutText(const MenuItem& item, const i18n::Translator& getLang);

// Every language key the menu bar looks up: menu and item captions, key names.
std::vector<std::string> CaptionKeys();

} // namespace menus
