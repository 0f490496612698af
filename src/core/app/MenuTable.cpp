/*
 * Builds the menu bar once as constant data and answers questions about it by walking that data.
 * The builder puts literal entries and small flag-setting helpers together into nested vectors,
 * which MenuBar keeps for the rest of the program. FindItem and CaptionKeys go through the bar in
 * menu order, while ShortcutText works on a single item handed to it. Captions and key names stay
 * language keys here; only ShortcutText turns some of them into text, through the translator it is
 * given. CaptionKeys has to name every key looked up that way, so the two must change together.
 */
#include "core/app/MenuTable.h"

namespace menus {
namespace {

using S = Shortcut;

// The empty name is what marks a separator. It must be an empty text and not a null pointer,
// because IsSeparator reads its first character.
MenuItem Separator() {
    return {"", "", ""};
}

// Takes the item by value and returns the changed copy, so it can wrap an entry inside the table
// or another helper: Album(Checkable({...})) sets both flags. Entries left unwrapped, such as
// "Projektladen1", keep albumCommand false and need no loaded collection.
MenuItem Album(MenuItem item) {
    item.albumCommand = true;
    return item;
}

MenuItem Checkable(MenuItem item) {
    item.checkable = true;
    return item;
}

// Position and caption key are independent: "VorigesFarbschema1" with M318 stands before
// "NchstesSchema1" with M317. Moving an entry therefore keeps its translation, while changing its
// key breaks the link to the language texts. Entries that stop after the caption key, such as
// "Ansicht100", get Shortcut::None and an empty key from the defaults in MenuItem.
std::vector<Menu> BuildMenuBar() {
    // Made apart from the table because hidden has no helper like Album or Checkable. The item is
    // still an ordinary entry of its menu: FindItem returns it, and CaptionKeys lists both M210
    // and INS.
    MenuItem insert{"Titeleinfgen1", "Titel einfügen", "M210", S::Name, "INS"};
    insert.hidden = true;
    return {
        {"File1",
         "&Datei",
         "M1",
         {
             {"Projektladen1", "Projekt laden", "M11", S::Ctrl, "L"},
             Album({"Projektspeichern1", "Projekt speichern", "M12", S::Ctrl, "S"}),
             Separator(),
             Album({"SaveBitmap1", "Ausgabe erzeugen", "M13", S::Ctrl, "B"}),
             {"MP3Dir1", "MP3 Dir", "M14", S::Ctrl, "M"},
             {"AusgabeDir1", "Ausgabe Dir", "M15", S::Ctrl, "A"},
             Separator(),
             {"Exit1", "Exit", "M16", S::Alt, "F4"},
         }},
        {"Bearbeiten1",
         "&Bearbeiten",
         "M2",
         {
             Album({"Titeleditieren1", "Titel editieren", "M21", S::Ctrl, "E"}),
             Album({"InterpretEditieren1", "Interpret editieren", "M22", S::Ctrl, "I"}),
             Album({"Albumtitel2", "Albumtitel editieren", "M23", S::Ctrl, "T"}),
             Album({"Startnummerndern1", "Startnummer ändern", "M24", S::Ctrl, "N"}),
             Album({"Coverladen1", "Cover laden", "M25", S::Ctrl, "C"}),
             Album({"Coverlschen1", "Cover löschen", "M26", S::CtrlAlt, "C"}),
             Album({"Hintergrundbildladen1", "Hintergrundbild laden", "M27", S::Ctrl, "H"}),
             Album({"Hintergrundbildlschen1", "Hintergrundbild löschen", "M28", S::CtrlAlt, "H"}),
             Album({"Titellschen1", "Titel löschen", "M29", S::Name, "DEL"}),
             insert,
         }},
        {"Farben1",
         "&Farben",
         "M3",
         {
             {"Hintergrund1", "Hintergrund", "M31", S::Ctrl, "1"},
             {"Overscan1", "Overscan", "M32", S::Ctrl, "2"},
             {"CoverRahmen1", "Cover Rahmen", "M33", S::Ctrl, "3"},
             {"Interpret1", "Interpret", "M34", S::Ctrl, "4"},
             {"AlbumTitel1", "Album Titel", "M35", S::Ctrl, "5"},
             {"Nummer1", "Nummer", "M36", S::Ctrl, "6"},
             {"Titel1", "Titel", "M37", S::Ctrl, "7"},
             {"Zeit1", "Zeit", "M38", S::Ctrl, "8"},
             {"Auswahlbalken1", "Auswahlbalken", "M39", S::Ctrl, "9"},
             {"Bindestriche1", "Bindestriche", "M310", S::Ctrl, "0"},
             {"MP3InfosTitel1", "MP3 Infos Titel", "M311", S::Ctrl, ","},
             {"Mp3Infos1", "Mp3 Infos", "M312", S::Ctrl, "."},
             {"NVSeite1", "N./V. Seite", "M313", S::Ctrl, "-"},
             Separator(),
             {"Farbenspeichern1", "Farben speichern", "M314", S::Ctrl, "Y"},
             Separator(),
             {"Farbschemaladen1", "Farbschema laden", "M315", S::Ctrl, "F"},
             {"Farbschemaspeichern1", "Farbschema speichern", "M316", S::Ctrl, "G"},
             Separator(),
             {"VorigesFarbschema1", "Voriges Farbschema", "M318", S::CtrlName, "LEFT"},
             {"NchstesSchema1", "Nächstes Farbschema", "M317", S::CtrlName, "RIGHT"},
         }},
        {"Navigation1",
         "&Navigation",
         "M4",
         {
             Album({"Titelvor1", "Voriger Titel", "M41", S::Name, "UP"}),
             Album({"NchterTitel1", "Nächster Titel", "M42", S::Name, "DOWN"}),
             Album({"VorigeAlbumSeite1", "Vorige Album Seite", "M43", S::Name, "LEFT"}),
             Album({"NchsteAlbumSeite1", "Nächste Album Seite", "M44", S::Name, "RIGHT"}),
             Album({"VorigesVerzeichnis1", "Voriges Verzeichnis", "M45", S::Name, "PAGEUP"}),
             Album({"NchstesVerzeichnis1", "Nächstes Verzeichnis", "M46", S::Name, "PAGEDOWN"}),
             Album(Checkable({"MP3abspielen1", "MP3 abspielen", "M47", S::Name, "SPACE"})),
         }},
        {"Layouts1",
         "&Layouts",
         "M5",
         {
             Checkable({"Standard1", "Layout 1", "M51", S::Ctrl, "F1"}),
             Checkable({"Layout11", "Layout 2", "M52", S::Ctrl, "F2"}),
             Checkable({"Layout21", "Layout 3", "M53", S::Ctrl, "F3"}),
             Checkable({"Layout31", "Layout 4", "M54", S::Ctrl, "F4"}),
             Separator(),
             Checkable({"Ansicht100", "Ansicht 100 %", "M55"}),
             Checkable({"Ansicht150", "Ansicht 150 %", "M56"}),
             Checkable({"Ansicht200", "Ansicht 200 %", "M57"}),
             Checkable({"AnsichtEinpassen", "Ansicht: Bildschirm füllen", "M58"}),
         }},
        {"Einstellungen1",
         "&Einstellungen",
         "M6",
         {
             Checkable({"BMPspeichern1", "BMP speichern", "M61"}),
             Checkable({"JPGspeichern1", "JPG speichern", "M62"}),
             {"JPGQualitt1", "JPG Qualität", "M63"},
             Checkable({"VideoMP4", "Video (MP4)", "M620"}),
             Checkable({"VideoJeAlbum", "Video: eine Datei je Album", "M621"}),
             Checkable({"VideoAAC", "Video: Ton als AAC", "M622"}),
             Checkable({"Video1080", "Video: 1920 × 1080", "M624"}),
             Checkable({"Video720", "Video: 1280 × 720", "M625"}),
             Checkable({"Video576", "Video: 704 × 576 für SD-Abspielgeräte", "M626"}),
             Checkable({"Wiedergabelisten1", "Wiedergabelisten (M3U8)", "M640"}),
             Separator(),
             Checkable({"Bildscannen1", "Bild scannen", "M64"}),
             Checkable({"Bildladen1", "Bild laden", "M65"}),
             Separator(),
             Checkable({"SongtitelMP3Tag1", "Songtitel -> MP3Tag", "M66"}),
             Checkable({"SongtitelDateiname1", "Songtitel -> Dateiname", "M67"}),
             Checkable(
                 {"DateizeitenBehalten", "Dateizeiten beim Schreiben der Tags behalten", "M623"}),
             Checkable({"OutputMP3Dir", "MP3 Verzeichnis = Ausgabeverzeichnis", "M616"}),
             Separator(),
             Checkable({"SpeichernNr", "Speichern - Nr", "M68"}),
             Checkable({"SpeichernNrName", "Speichern - Nr-Name", "M69"}),
             Separator(),
             Checkable({"RegelnHeute1", "Sammlung lesen: heutige Dateien", "M617"}),
             Checkable({"RegelnKlassisch1", "Sammlung lesen: klassisch", "M618"}),
             Checkable({"Wiederoeffnen1", "Beim Start wieder öffnen", "M619"}),
             Separator(),
             {"Nummernbreite1", "Ziffern Nummer (1)", "M610"},
             Checkable({"MP3Infosanzeigen1", "MP3 Infos anzeigen", "M611"}),
             Checkable({"Nummernanzeigen1", "Nummern anzeigen", "M614"}),
             Checkable({"Zeitanzeigen1", "Zeit anzeigen", "M615"}),
             {"OsREinstellen1", "Overscan Rahmen einstellen", "M612"},
             Separator(),
             {"Sprachen1", "Sprachen", "M613"},
         }},
        {"Info1",
         "&Info",
         "M7",
         {
             {"Info2", "Info", "M71", S::Fixed, "F1"},
         }},
    };
}

} // namespace

const std::vector<Menu>& MenuBar() {
    // Built on the first call and never changed afterwards. The pointers FindItem hands out point
    // into these vectors, so they stay valid only as long as nothing adds, removes or reorders
    // items at run time.
    static const std::vector<Menu> menuBar = BuildMenuBar();
    return menuBar;
}

const MenuItem* FindItem(const std::string& name) {
    for (const Menu& menu : MenuBar()) {
        for (const MenuItem& item : menu.items) {
            // Compares the characters, with case, not the pointers. Without the separator test an
            // empty name would match the first separator; with it, an empty name gives nullptr.
            // Menu names are not searched, so "Info1" finds nothing while "Info2" finds the item.
            if (!item.IsSeparator() && name == item.name) {
                return &item;
            }
        }
    }
    return nullptr;
}

std::string ShortcutText(const MenuItem& item, const i18n::Translator& getLang) {
    // Lambdas, so that the language texts are looked up only for the shortcuts that use them. If
    // the language gives "Strg" for "Ctrl" and "Alt" for "Alt", the item "Coverlschen1" becomes
    // "Strg+Alt+C".
    const auto ctrl = [&] { return getLang("Ctrl") + "+"; };
    const auto alt = [&] { return getLang("Alt") + "+"; };
    switch (item.shortcut) {
    case Shortcut::None:
        return {};
    case Shortcut::Ctrl:
        return ctrl() + item.key;
    case Shortcut::CtrlAlt:
        return ctrl() + alt() + item.key;
    case Shortcut::Alt:
        return alt() + item.key;
    case Shortcut::CtrlName:
        // Here the key is itself a language key, such as LEFT. In the Ctrl, CtrlAlt, Alt and Fixed
        // cases it is shown as it stands.
        return ctrl() + getLang(item.key);
    case Shortcut::Name:
        return getLang(item.key);
    case Shortcut::Fixed:
        return item.key;
    }
    // Reached only by a value outside the enumerators, since each of them returns above. A new
    // enumerator needs its own case, or its items show no shortcut text.
    return {};
}

std::vector<std::string> CaptionKeys() {
    // ShortcutText looks these two up by literal, and no item carries them as its key, so the loop
    // below would not find them.
    std::vector<std::string> keys = {"Ctrl", "Alt"};
    for (const Menu& menu : MenuBar()) {
        keys.emplace_back(menu.captionKey);
        for (const MenuItem& item : menu.items) {
            if (item.IsSeparator()) {
                continue;
            }
            keys.emplace_back(item.captionKey);
            // The same two kinds whose key ShortcutText passes to the translator: "Titellschen1"
            // adds M29 and DEL, "Projektladen1" only M11. A key name used by two items is added
            // twice, as LEFT is by "VorigesFarbschema1" and "VorigeAlbumSeite1", so the result can
            // hold duplicates.
            if (item.shortcut == Shortcut::Name || item.shortcut == Shortcut::CtrlName) {
                keys.emplace_back(item.key);
            }
        }
    }
    return keys;
}

} // namespace menus
