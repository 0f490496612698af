/*
 * Maps a pressed key and its modifiers to the name of a menu item through one constant table.
 * ItemForKey settles the keypad keys first, then turns shifted digits back into digits, and last
 * walks the table until an entry's key and modifier condition both fit. The names it returns are
 * those of the menu table in MenuTable.cpp, apart from two page text commands, so a name changed
 * there has to change here too. Nothing is stored between calls.
 */
#include "core/app/KeyDispatch.h"

#include <array>

namespace menus {
namespace {

// Conditions on Ctrl and Alt only. Plain Ctrl also accepts Alt being held, so a key that means
// something else with Alt, such as C, needs the pair CtrlNoAlt and CtrlAlt.
enum class Mod { Any, Ctrl, NoCtrl, CtrlNoAlt, CtrlAlt };

struct Binding {
    int key;
    Mod mod;
    const char* item;
};

bool Matches(Mod mod, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    switch (mod) {
    case Mod::Any:
        return true;
    case Mod::Ctrl:
        return ctrl;
    case Mod::NoCtrl:
        return !ctrl;
    case Mod::CtrlNoAlt:
        return ctrl && !alt;
    case Mod::CtrlAlt:
        return ctrl && alt;
    }
    // Reached only by a value outside the enumerators; such an entry never matches.
    return false;
}

// In the order they are compared: Ctrl+C and Ctrl+H load before they delete, the layouts'
// Ctrl+F1 comes before F1, and Ctrl+Left and Ctrl+Right come after every other key.
constexpr std::array kBindings = {
    Binding{Qt::Key_L, Mod::Ctrl, "Projektladen1"},
    Binding{Qt::Key_S, Mod::Ctrl, "Projektspeichern1"},
    Binding{Qt::Key_B, Mod::Ctrl, "SaveBitmap1"},
    Binding{Qt::Key_M, Mod::Ctrl, "MP3Dir1"},
    Binding{Qt::Key_A, Mod::Ctrl, "AusgabeDir1"},
    Binding{Qt::Key_E, Mod::Ctrl, "Titeleditieren1"},
    Binding{Qt::Key_I, Mod::Ctrl, "InterpretEditieren1"},
    Binding{Qt::Key_T, Mod::Ctrl, "Albumtitel2"},
    Binding{Qt::Key_N, Mod::Ctrl, "Startnummerndern1"},
    Binding{Qt::Key_C, Mod::CtrlNoAlt, "Coverladen1"},
    Binding{Qt::Key_C, Mod::CtrlAlt, "Coverlschen1"},
    Binding{Qt::Key_H, Mod::CtrlNoAlt, "Hintergrundbildladen1"},
    Binding{Qt::Key_H, Mod::CtrlAlt, "Hintergrundbildlschen1"},
    Binding{Qt::Key_Delete, Mod::Any, "Titellschen1"},
    Binding{Qt::Key_Insert, Mod::Any, "Titeleinfgen1"},
    Binding{Qt::Key_1, Mod::Ctrl, "Hintergrund1"},
    Binding{Qt::Key_2, Mod::Ctrl, "Overscan1"},
    Binding{Qt::Key_3, Mod::Ctrl, "CoverRahmen1"},
    Binding{Qt::Key_4, Mod::Ctrl, "Interpret1"},
    Binding{Qt::Key_5, Mod::Ctrl, "AlbumTitel1"},
    Binding{Qt::Key_6, Mod::Ctrl, "Nummer1"},
    Binding{Qt::Key_7, Mod::Ctrl, "Titel1"},
    Binding{Qt::Key_8, Mod::Ctrl, "Zeit1"},
    Binding{Qt::Key_9, Mod::Ctrl, "Auswahlbalken1"},
    Binding{Qt::Key_0, Mod::Ctrl, "Bindestriche1"},
    Binding{Qt::Key_Comma, Mod::Ctrl, "MP3InfosTitel1"},
    Binding{Qt::Key_Period, Mod::Ctrl, "Mp3Infos1"},
    Binding{Qt::Key_Minus, Mod::Ctrl, "NVSeite1"},
    Binding{Qt::Key_Y, Mod::Ctrl, "Farbenspeichern1"},
    Binding{Qt::Key_F, Mod::Ctrl, "Farbschemaladen1"},
    Binding{Qt::Key_G, Mod::Ctrl, "Farbschemaspeichern1"},
    Binding{Qt::Key_Up, Mod::Any, "Titelvor1"},
    Binding{Qt::Key_Down, Mod::Any, "NchterTitel1"},
    Binding{Qt::Key_Left, Mod::NoCtrl, "VorigeAlbumSeite1"},
    Binding{Qt::Key_Right, Mod::NoCtrl, "NchsteAlbumSeite1"},
    Binding{Qt::Key_PageUp, Mod::Any, "VorigesVerzeichnis1"},
    Binding{Qt::Key_PageDown, Mod::Any, "NchstesVerzeichnis1"},
    Binding{Qt::Key_Space, Mod::Any, "MP3abspielen1"},
    Binding{Qt::Key_F1, Mod::Ctrl, "Standard1"},
    Binding{Qt::Key_F2, Mod::Ctrl, "Layout11"},
    Binding{Qt::Key_F3, Mod::Ctrl, "Layout21"},
    Binding{Qt::Key_F4, Mod::Ctrl, "Layout31"},
    Binding{Qt::Key_F1, Mod::NoCtrl, "Info2"},
    Binding{Qt::Key_Left, Mod::Ctrl, "VorigesFarbschema1"},
    Binding{Qt::Key_Right, Mod::Ctrl, "NchstesSchema1"},
};

// Shift turns the digit keys of the main keyboard into other characters (on a US layout);
// they still stand for their digits.
int UnshiftedDigit(int key) {
    // The position in the array is the digit: ")" stands at 0, "!" at 1, "(" at 9. Ctrl+Shift+1
    // arrives as Key_Exclam, found at 1, and becomes Key_1, which the table binds to
    // "Hintergrund1".
    static constexpr std::array<int, 10> kShifted = {
        Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
        Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
        Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (std::size_t digit = 0; digit < kShifted.size(); ++digit) {
        if (kShifted[digit] == key) {
            // Relies on Qt numbering Key_0 to Key_9 consecutively.
            return Qt::Key_0 + static_cast<int>(digit);
        }
    }
    return key;
}

} // namespace

std::string ItemForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Has to come before the table search, which doesn't look at the keypad modifier: Ctrl with
    // the keypad's minus would otherwise match the entry for the main keyboard's minus.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (key == Qt::Key_Minus) {
            return "SetPageTextPlain";
        }
        if (key == Qt::Key_Plus) {
            return "SetPageTextBold";
        }
        // Digits and the rest of the keypad are no main-keyboard keys.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period ||
            key == Qt::Key_Comma) {
            // Keypad keys not caught here go on to the table, so the keypad's arrows, Insert and
            // Delete work like their counterparts.
            return {};
        }
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        key = UnshiftedDigit(key);
    }
    // The first fitting entry wins. Entries sharing a key have conditions that exclude each other:
    // Ctrl+Left fails the NoCtrl entry and goes on to "VorigesFarbschema1". A new entry for a key
    // already bound must keep to this, or its place in the table decides.
    for (const Binding& binding : kBindings) {
        if (binding.key == key && Matches(binding.mod, modifiers)) {
            return binding.item;
        }
    }
    return {};
}

} // namespace menus
