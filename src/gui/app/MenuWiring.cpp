// The main window's menu bar as it is built from the menu table, and every item's command
// and check mark from one wiring table.

#include "gui/app/MenuWiring.h"

#include "core/app/MenuTable.h"
#include "core/app/SettingChoices.h"
#include "core/colours/ElementColours.h"
#include "gui/app/TForm1.h"
#include "gui/colours/ColourCommands.h"
#include "page/PageLayouts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace {

using Step = MenuWiring::Step;
using Mark = MenuWiring::Mark;

MenuWiring Command(const char* item, Step command) {
    MenuWiring wiring;
    wiring.item = item;
    wiring.command = std::move(command);
    return wiring;
}

// A command that shows a state of the window in its item's mark.
MenuWiring WithState(const char* item, Step command) {
    MenuWiring wiring = Command(item, std::move(command));
    wiring.mark = Mark::State;
    return wiring;
}

MenuWiring Switch(const char* item, Setting setting, Step after = {}) {
    MenuWiring wiring;
    wiring.item = item;
    wiring.mark = Mark::Switch;
    wiring.setting = setting;
    wiring.after = std::move(after);
    return wiring;
}

MenuWiring Choice(const char* item, Setting setting, int value, Step after = {}) {
    MenuWiring wiring;
    wiring.item = item;
    wiring.mark = Mark::Choice;
    wiring.setting = setting;
    wiring.value = value;
    wiring.after = std::move(after);
    return wiring;
}

// A choice of a setting read as an enum: the enum names the setting and the stored value.
template <typename Value>
MenuWiring Choice(const char* item, Value value) {
    return Choice(item, app::ChoiceSetting<Value>::setting, static_cast<int>(value));
}

// A choice of two values that one item's mark shows: checked for `on`, and a click on the
// checked item chooses `off`.
template <typename Value>
MenuWiring Toggle(const char* item, Value on, Value off) {
    MenuWiring wiring = Choice(item, on);
    wiring.otherValue = static_cast<int>(off);
    return wiring;
}

// A choice whose command keeps the marks and the setting itself.
MenuWiring ChosenBy(MenuWiring choice, Step command) {
    choice.command = std::move(command);
    return choice;
}

// An item that runs a step after its mark and setting changed.
MenuWiring After(MenuWiring wiring, Step after) {
    wiring.after = std::move(after);
    return wiring;
}

MenuWiring EnabledWhile(MenuWiring wiring, const char* item, bool checked) {
    wiring.enabledWhile = MenuWiring::Condition{item, checked};
    return wiring;
}

// The info panel shown or hidden as its item's mark says.
void ShowInfoPanel(TForm1& form) {
    form.Session().ShowInfoPanel(form.IsItemChecked("MP3Infosanzeigen1"));
    form.RefreshPage();
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

const std::vector<MenuWiring>& TForm1::Wiring() {
    static const std::vector<MenuWiring> table = [] {
        std::vector<MenuWiring> wiring = {
            Command("Projektladen1", &TForm1::Projektladen1Click),
            Command("Projektspeichern1", &TForm1::Projektspeichern1Click),
            Command("SaveBitmap1", &TForm1::SaveBitmap1Click),
            Command("MP3Dir1", &TForm1::MP3Dir1Click),
            // In place, the output goes beside the collection: there is no folder to choose.
            EnabledWhile(Command("AusgabeDir1", &TForm1::AusgabeDir1Click), "OutputMP3Dir", false),
            Command("Exit1", &TForm1::Exit1Click),

            Command("Titeleditieren1", &TForm1::Titeleditieren1Click),
            Command("InterpretEditieren1", &TForm1::ArtistDblClick),
            Command("Albumtitel2", &TForm1::AlbumDblClick),
            Command("Startnummerndern1", &TForm1::Number1DblClick),
            Command("Coverladen1", &TForm1::Image1DblClick),
            Command("Coverlschen1", &TForm1::Coverlschen1Click),
            Command("Hintergrundbildladen1", &TForm1::Image3DblClick),
            Command("Hintergrundbildlschen1", &TForm1::Hintergrundbildlschen1Click),
            Command("Titellschen1", &TForm1::Titellschen1Click),
            // Hidden, and without an action; its key reaches it all the same.
            Command("Titeleinfgen1", {}),

            // (The thirteen colour commands follow from the colour table below.)
            Command("Farbenspeichern1", &TForm1::Farbenspeichern1Click),
            Command("Farbschemaladen1", &TForm1::Farbschemaladen1Click),
            Command("Farbschemaspeichern1", &TForm1::Farbschemaspeichern1Click),
            Command("VorigesFarbschema1", &TForm1::PrevScheme),
            Command("NchstesSchema1", &TForm1::NextScheme),
            // The keypad's minus and plus, which have no items.
            Command("SetPageTextPlain", &TForm1::SetPageTextPlain),
            Command("SetPageTextBold", &TForm1::SetPageTextBold),

            Command("Titelvor1", &TForm1::Titelvor1Click),
            Command("NchterTitel1", &TForm1::NchterTitel1Click),
            Command("VorigeAlbumSeite1", &TForm1::VorigeAlbumSeite1Click),
            Command("NchsteAlbumSeite1", &TForm1::NchsteAlbumSeite1Click),
            Command("VorigesVerzeichnis1", &TForm1::VorigesVerzeichnis1Click),
            Command("NchstesVerzeichnis1", &TForm1::NchstesVerzeichnis1Click),
            WithState("MP3abspielen1", &TForm1::MP3abspielen1Click),

            // A layout's command measures the page anew, marks its item and stores it.
            ChosenBy(Choice("Standard1", Setting::Layout, 1), &TForm1::Layout11Click),
            ChosenBy(Choice("Layout11", Setting::Layout, 2), &TForm1::Layout21Click),
            ChosenBy(Choice("Layout21", Setting::Layout, 3), &TForm1::Layout31Click),
            ChosenBy(Choice("Layout31", Setting::Layout, 4), &TForm1::Layout41Click),
            // The zoom in percent; 0 fits the page to the screen.
            Choice("Ansicht100", Setting::PageZoom, 100, &TForm1::ApplyZoom),
            Choice("Ansicht150", Setting::PageZoom, 150, &TForm1::ApplyZoom),
            Choice("Ansicht200", Setting::PageZoom, 200, &TForm1::ApplyZoom),
            Choice("AnsichtEinpassen", Setting::PageZoom, 0, &TForm1::ApplyZoom),

            Switch("BMPspeichern1", Setting::WantBMP),
            Switch("JPGspeichern1", Setting::WantJPG),
            Command("JPGQualitt1", &TForm1::JPGQualitt1Click),
            // The video's form, audio and picture size are choices of a video: they answer only
            // while it is on.
            Switch("VideoMP4", Setting::WantVideo),
            EnabledWhile(Switch("VideoJeAlbum", Setting::VideoPerAlbum), "VideoMP4", true),
            EnabledWhile(Toggle("VideoAAC", output::VideoAudio::Aac, output::VideoAudio::CopyMp3),
                         "VideoMP4", true),
            EnabledWhile(Choice("Video1080", output::VideoSize::Hd1080), "VideoMP4", true),
            EnabledWhile(Choice("Video720", output::VideoSize::Hd720), "VideoMP4", true),
            EnabledWhile(Choice("Video576", output::VideoSize::Sd576), "VideoMP4", true),
            Switch("Wiedergabelisten1", Setting::Playlists),
            Choice("Bildscannen1", app::PictureSource::Scanner),
            Choice("Bildladen1", app::PictureSource::File),
            // The page's titles are read anew by the command.
            ChosenBy(Choice("SongtitelMP3Tag1", app::TitleSource::Tag),
                     &TForm1::SongtitelMP3Tag1Click),
            ChosenBy(Choice("SongtitelDateiname1", app::TitleSource::FileName),
                     &TForm1::SongtitelDateiname1Click),
            Switch("DateizeitenBehalten", Setting::KeepFileTimes),
            Switch("OutputMP3Dir", Setting::OutMP3Path),
            Choice("SpeichernNr", output::Naming::Number),
            Choice("SpeichernNrName", output::Naming::NumberName),
            // The rules apply from the next load on; the collection on screen stays as it was
            // read.
            // The playlists' default follows the rules, so their mark is shown anew.
            After(Choice("RegelnHeute1", album::CollectionRules::Today), &TForm1::ApplyMenuChecks),
            After(Choice("RegelnKlassisch1", album::CollectionRules::Classic),
                  &TForm1::ApplyMenuChecks),
            Switch("Wiederoeffnen1", Setting::ReopenAtStart),
            Command("Nummernbreite1", &TForm1::Nummernbreite1Click),
            // The fourth layout has no info panel.
            EnabledWhile(Switch("MP3Infosanzeigen1", Setting::MP3Info, ShowInfoPanel), "Layout31",
                         false),
            // Numbers and times change the widths the layout measures.
            Switch("Nummernanzeigen1", Setting::ShowNumber, &TForm1::ReapplyLayout),
            Switch("Zeitanzeigen1", Setting::ShowTime, &TForm1::ReapplyLayout),
            Command("OsREinstellen1", &TForm1::OsREinstellen1Click),
            Command("Sprachen1", &TForm1::Sprachen1Click),

            Command("Info2", &TForm1::Info2Click),
        };
        // The thirteen colour commands are one routine, driven by the colour table.
        for (const colours::ElementColour& colour : colours::ElementColours()) {
            wiring.push_back(Command(colour.command, [key = colour.key](TForm1& form) {
                form.colours_->PickColour(key);
            }));
        }
        return wiring;
    }();
    return table;
}

void TForm1::BuildMenuBar() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    for (const menus::Menu& menu : menus::MenuBar()) {
        QMenu* qmenu = menuBar()->addMenu(FromUtf8(menu.designCaption));
        qmenu->setObjectName(FromUtf8(menu.name));
        menus_[menu.name] = qmenu;
        for (const menus::MenuItem& item : menu.items) {
            if (item.IsSeparator()) {
                qmenu->addSeparator();
                continue;
            }
            QAction* action = qmenu->addAction(FromUtf8(item.designCaption));
            action->setObjectName(FromUtf8(item.name));
            action->setCheckable(item.checkable);
            action->setVisible(!item.hidden);
            const std::string name = item.name;
            items_[name] = action;
            enabled_[name] = true;
            connect(action, &QAction::triggered, this, [this, action, name] {
                // The command itself decides about its check mark.
                if (action->isCheckable()) {
                    action->setChecked(!action->isChecked());
                }
                ClickItem(name);
            });
        }
    }
    for (const MenuWiring& wiring : Wiring()) {
        SetHandler(wiring.item, [this, &wiring] { RunItem(wiring); });
    }
}

void TForm1::RunItem(const MenuWiring& wiring) {
    if (wiring.command) {
        wiring.command(*this);
    } else if (wiring.mark == Mark::Switch || wiring.mark == Mark::Choice) {
        TurnOver(wiring);
    }
}

// A switch turns over from its mark; a choice marks its item alone among the items of its
// setting (a checked item of a choice of two chooses the other value). The setting is
// written at once.
void TForm1::TurnOver(const MenuWiring& wiring) {
    if (wiring.mark == Mark::Switch) {
        const bool on = !IsItemChecked(wiring.item);
        SetItemChecked(wiring.item, on);
        Settings.WriteBool(wiring.setting, on);
    } else {
        const int chosen =
            wiring.otherValue && IsItemChecked(wiring.item) ? *wiring.otherValue : wiring.value;
        for (const MenuWiring& other : Wiring()) {
            if (other.mark == Mark::Choice && other.setting == wiring.setting) {
                SetItemChecked(other.item, other.value == chosen);
            }
        }
        app::WriteChoice(Settings, wiring.setting, chosen);
    }
    ShowEnabled();
    if (wiring.after) {
        wiring.after(*this);
    }
}

void TForm1::ShowMark(const MenuWiring& wiring) {
    if (wiring.mark == Mark::Switch) {
        SetItemChecked(wiring.item, app::ReadSwitch(Settings, wiring.setting));
    } else if (wiring.mark == Mark::Choice) {
        SetItemChecked(wiring.item, app::ReadChoice(Settings, wiring.setting) == wiring.value);
    }
}

void TForm1::ShowEnabled() {
    for (const MenuWiring& wiring : Wiring()) {
        if (wiring.enabledWhile) {
            SetItemEnabled(wiring.item, IsItemChecked(wiring.enabledWhile->item) ==
                                            wiring.enabledWhile->checked);
        }
    }
}

void TForm1::ApplyMenuChecks() {
    for (const MenuWiring& wiring : Wiring()) {
        ShowMark(wiring);
    }
    ShowEnabled();
}
