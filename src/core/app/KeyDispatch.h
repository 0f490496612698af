#pragma once

#include <Qt>

#include <string>

// Turns a key press of the main window into the menu item it stands for. Only the
// modifiers a binding names are looked at: Ctrl+Shift+L loads a project as Ctrl+L does.
namespace menus {

// The component name of the item for the key, or an empty text. Keypad keys carry
// Qt::KeypadModifier; two of them stand for commands without a menu item: the keypad's
// minus and plus give "SetPageTextPlain" and "SetPageTextBold".
std::string ItemForKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace menus
