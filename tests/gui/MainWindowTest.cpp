// The main window as a user meets it: first start, the stored position, the command line,
// keys, translated menus, and the ways out.

#include "core/app/KeyDispatch.h"
#include "core/app/MenuTable.h"
#include "core/config/IniFile.h"
#include "gui/app/MenuWiring.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TForm6.h"
#include "gui/dialogs/TMsgDlg.h"

#include "support/ModalHelper.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;

// Gives a test its own folder with a copy of the language file and no settings file, which is the
// state of a first start. Tests that want a later start write lumora.ini before they make the
// window. The copy may be changed or removed without touching the real language file.
class MainWindow : public ::testing::Test {
protected:
    MainWindow() { fs::copy_file(LUMORA_LANGUAGE_FILE, dir.File("language.cfg")); }

    // Builds the window without showing it. The language question, the command line and the
    // start-up notices are met in show(), so a test can set up callbacks and handlers between the
    // two. The exit function refers to the fixture and records the code instead of ending the test
    // program.
    std::unique_ptr<TForm1> MakeForm(std::vector<std::string> arguments = {}) {
        StartOptions options{dir.File("lumora.ini"), dir.File("language.cfg"),
                             CommandLine{std::move(arguments)}, 0,
                             [this](int code) { exitCodes.push_back(code); }};
        return std::make_unique<TForm1>(std::move(options));
    }

    // Stores a chosen language so that start-up does not ask.
    void ChooseLanguage(const std::string& name) {
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", name);
    }

    // The keys of a section of the settings file, as they stand.
    std::vector<std::string> ConfigLines() {
        // Splits the whole file, section headers included. "[Config]\nLayout=1\n" has its line
        // ends at 8 and 17: the first pass takes 0 to 8, the second 9 to 17, and start is then 18,
        // the size, so the last line end adds no empty line.
        std::vector<std::string> lines;
        std::string text = ReadFileBytes(dir.File("lumora.ini"));
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            // Without a further line end, `end` is npos and the length is far too large; substr
            // cuts it at the end of the text, so an unfinished last line is kept too.
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    TempDir dir;
    std::vector<int> exitCodes; // what the window asked the message loop to end with
};

TEST_F(MainWindow, FirstRunAsksForTheLanguageAndStoresOnlyWhatItMust) {
    auto form = MakeForm();
    // The callback is set before show(), because show() opens the language dialog and does not
    // return until it is closed. Accepting without a choice takes the preselected language.
    WhenModalShows([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
    form->show();

    EXPECT_EQ(form->LanguageName, "Deutsch");
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->centralWidget()->size(), QSize(704, 576));
    EXPECT_EQ(form->Menu("File1")->title(), form->GetLang("M1"));
    // The part after the tab is the shortcut as the menu displays it. Its key names follow the
    // language as well: Strg here, Ctrl in English.
    EXPECT_EQ(form->Item("Projektladen1")->text(),
              form->GetLang("M11") + QStringLiteral("\tStrg+L"));
    EXPECT_EQ(form->Item("Nummernbreite1")->text(), form->GetLang("M610") + QStringLiteral(" (3)"));
    EXPECT_EQ(form->Page.Element(QStringLiteral("MP3InfoF1")).text, form->GetLang("I1"));
    // There is no settings file yet, so these marks are the defaults of the settings behind them.
    EXPECT_TRUE(form->Item("BMPspeichern1")->isChecked());
    EXPECT_TRUE(form->Item("JPGspeichern1")->isChecked());
    EXPECT_TRUE(form->Item("SongtitelMP3Tag1")->isChecked());
    EXPECT_TRUE(form->Item("Bildladen1")->isChecked());
    EXPECT_TRUE(form->Item("SpeichernNr")->isChecked());
    EXPECT_FALSE(form->Item("OutputMP3Dir")->isChecked());
    EXPECT_TRUE(form->Item("AusgabeDir1")->isEnabled());
    // No collection is loaded, so there is no project to save.
    EXPECT_FALSE(form->Item("Projektspeichern1")->isEnabled());
    EXPECT_FALSE(form->Item("Titeleinfgen1")->isVisible());

    form->close();
    // The file is compared line by line, in order. A default written without need, such as one of
    // the marks above, would show as an extra line.
    EXPECT_EQ(ConfigLines(), (std::vector<std::string>{"[Config]", "Layout=1", "Language=Deutsch",
                                                       "WinTop=10", "WinLeft=10"}));
}

TEST_F(MainWindow, ClosingTheLanguageDialogKeepsTheSelectedLanguage) {
    auto form = MakeForm();
    // Closing the dialog stands for leaving it by the title bar, where the test above accepts it.
    // Both must end with a language.
    WhenModalShows([](QWidget* dialog) { dialog->close(); });
    form->show();
    EXPECT_EQ(form->LanguageName, "Deutsch");
    // The file is read while the window is still open: the language is stored at the choice, not
    // at the end of the program.
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadString("Config", "Language", ""), "Deutsch");
}

TEST_F(MainWindow, APositionOffTheScreenPutsTheWindowAtTenTen) {
    ChooseLanguage("English");
    // One bad coordinate is enough: the negative top discards the left of 500 as well, and the
    // window goes to (10, 10) instead of (500, 10).
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "WinLeft", 500);
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "WinTop", -5);
    auto form = MakeForm();
    form->show();
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->Item("Projektladen1")->text(),
              form->GetLang("M11") + QStringLiteral("\tCtrl+L"));
}

// The stored corner is that of the window's outer frame: the window is placed before it
// first appears, so the title bar stands where the frame was when the position was stored.
TEST_F(MainWindow, TheStoredCornerIsTheFramesAndAWindowOffEveryScreenIsCentred) {
    ChooseLanguage("English");
    ini::IniFile settings(dir.File("lumora.ini"));
    settings.WriteInteger("Config", "WinLeft", 120);
    settings.WriteInteger("Config", "WinTop", 100);
    {
        auto form = MakeForm();
        // Checked before show(), since a window moved after it appears would end at the same place
        // and pass the check below.
        EXPECT_EQ(form->pos(), QPoint(120, 100)) << "placed only once already on the screen";
        form->show();
        EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(120, 100));
    }
    // Only the left changes; the top is still 100. A corner beyond the right edge leads to the
    // middle of the screen, unlike the negative top of the test before, which leads to (10, 10).
    settings.WriteInteger("Config", "WinLeft", 5000);
    auto form = MakeForm();
    form->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry().topLeft()));
    // The centre of a rectangle is rounded to whole pixels, for the frame and for the screen, so a
    // small difference is allowed.
    EXPECT_NEAR(form->frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(form->frameGeometry().center().y(), screen.center().y(), 2);
}

TEST_F(MainWindow, ClosingStoresThePositionAndExitDoesNot) {
    ChooseLanguage("English");
    ini::IniFile settings(dir.File("lumora.ini"));
    settings.WriteInteger("Config", "WinLeft", 120);
    settings.WriteInteger("Config", "WinTop", 100);
    {
        auto form = MakeForm();
        form->show();
        EXPECT_EQ(form->pos(), QPoint(120, 100));
        form->move(300, 200);
        // The exit function only records the code, so the window is still there after Exit1Click
        // and is destroyed at the end of the block without having been closed.
        form->Exit1Click();
        EXPECT_EQ(exitCodes, std::vector<int>{0});
    }
    // The window stood at 300 when it ended, but the file still holds the 120 from the start:
    // leaving by the menu does not store the move.
    EXPECT_EQ(settings.ReadInteger("Config", "WinLeft", 0), 120);
    {
        auto form = MakeForm();
        form->show();
        form->move(300, 200);
        // The same move as before, this time ended by close(), which stores both coordinates.
        form->close();
    }
    EXPECT_EQ(settings.ReadInteger("Config", "WinLeft", 0), 300);
    EXPECT_EQ(settings.ReadInteger("Config", "WinTop", 0), 200);
}

TEST_F(MainWindow, WithoutLanguageFileTheProgramEndsAndSavesNothing) {
    // The fixture has already copied the file in its constructor, so it is taken away again before
    // the window is made.
    fs::remove(dir.File("language.cfg"));
    auto form = MakeForm();
    QString message;
    WhenModalShows([&message](QWidget* box) {
        // Qt gives the text label of its message box this object name. The text is copied before
        // the box is closed, as the box need not exist afterwards.
        message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        box->close();
    });
    form->show();
    EXPECT_TRUE(form->Terminated());
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Language.cfg not found!")));
    // The window is closed although the start failed: closing stores the position otherwise, and
    // here it must not create a settings file.
    form->close();
    EXPECT_FALSE(fs::exists(dir.File("lumora.ini")));
}

TEST_F(MainWindow, SlashAStartsPlayingOnlyAsTheSecondOfTwoArguments) {
    ChooseLanguage("English");
    struct Case {
        std::vector<std::string> arguments;
        int plays;
    };
    // The letter may be small or capital, but the number of arguments must be exactly two: with
    // "more" behind it the same switch has no effect, and the folder alone does not play.
    const Case cases[] = {
        {{LUMORA_SAMPLE_DIR, "/a"}, 1},
        {{LUMORA_SAMPLE_DIR, "/A"}, 1},
        {{LUMORA_SAMPLE_DIR, "/A", "more"}, 0},
        {{LUMORA_SAMPLE_DIR}, 0},
    };
    for (const Case& c : cases) {
        auto form = MakeForm(c.arguments);
        int plays = 0;
        // The counter takes the place of the real playback. It is set before show(), because the
        // command line is carried out there.
        form->SetHandler("MP3abspielen1", [&plays] { ++plays; });
        form->show();
        EXPECT_EQ(plays, c.plays) << c.arguments.size();
    }
}

TEST_F(MainWindow, KeysClickEnabledItemsOnly) {
    ChooseLanguage("English");
    auto form = MakeForm();
    form->show();
    std::map<std::string, int> clicks;
    for (const char* name : {"Projektspeichern1", "Projektladen1", "Titeleinfgen1",
                             "NchsteAlbumSeite1", "NchstesSchema1", "Standard1"}) {
        // The handlers replace the real commands, so a key press is counted and no dialog opens.
        // Each lambda copies its name, as the loop variable changes with the next round.
        form->SetHandler(name, [&clicks, name] { ++clicks[name]; });
    }

    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier); // disabled before a load
    // Shift held in addition does not matter: Ctrl+Shift+L clicks the same item as Ctrl+L.
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(form.get(), Qt::Key_Insert); // hidden, but enabled
    // With Ctrl the arrow goes to the next colour scheme; the plain arrow further down turns the
    // page.
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_F1, Qt::ControlModifier);
    // An entry comes into the map by a click, so the missing names are checked too:
    // Projektspeichern1 had its key pressed while disabled and must not appear.
    EXPECT_EQ(
        clicks,
        (std::map<std::string, int>{
            {"Projektladen1", 1}, {"Titeleinfgen1", 1}, {"NchstesSchema1", 1}, {"Standard1", 1}}));

    // Enables the collection's items directly, without loading a folder; the same Ctrl+S that had
    // no effect above now counts.
    form->EnableAlbumCommands(true);
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Right);
    EXPECT_EQ(clicks["Projektspeichern1"], 1);
    EXPECT_EQ(clicks["NchsteAlbumSeite1"], 1);

    // While loading, the keys are ignored even though the items are still enabled, so both counts
    // stay at 1.
    form->Loading = true;
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Right);
    EXPECT_EQ(clicks["Projektspeichern1"], 1);
    EXPECT_EQ(clicks["NchsteAlbumSeite1"], 1);
}

// What the window shows of its page, as painted on the screen.
QImage ShownPage(TForm1& form) {
    // Repaints that are still waiting are carried out first; otherwise the picture could show the
    // state before the last change.
    QCoreApplication::processEvents();
    QWidget* page = form.centralWidget();
    const QImage window = form.screen()->grabWindow(form.winId()).toImage();
    // The grab covers the whole window, so the page is cut out at its place below the menu bar.
    // Comparing two QImages takes in their format, hence the conversion to a fixed one.
    return window.copy(QRect(page->mapTo(&form, QPoint(0, 0)), page->size()))
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(MainWindow, ChoosingALanguageRepaintsThePanelCaptions) {
    ChooseLanguage("English");
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Screen and rendering must agree before the change too; only then does a difference at the
    // end point to the change of language.
    EXPECT_EQ(ShownPage(*form), form->RenderPage());

    // Set before the item is triggered, as the trigger opens the dialog and waits for it to close.
    WhenModalShows([](QWidget* dialog) {
        auto* languages = qobject_cast<TForm6*>(dialog);
        languages->ComboBox1->setCurrentText(QStringLiteral("Deutsch"));
        languages->Button1->click();
    });
    form->Item("Sprachen1")->trigger();
    ASSERT_EQ(form->LanguageName, "Deutsch");
    // The model is checked apart from the screen: if this holds and the next check fails, the
    // texts were changed but not painted.
    EXPECT_EQ(form->Page.Element(QStringLiteral("MP3InfoF2")).text, form->GetLang("I2"));
    EXPECT_EQ(ShownPage(*form), form->RenderPage()) << "the old captions are still on the screen";
}

// The platform's boxes (the cancel question, the open error) have Qt's buttons: they speak the
// window's language too, and English again once it is chosen.
TEST_F(MainWindow, QtsOwnButtonsSpeakTheWindowsLanguage) {
    // The box is built but not shown: its buttons get their texts when they are made, from the
    // translation installed at that moment. A new box is therefore needed for each check.
    const auto yesText = [] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Lumora"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry);
        return std::make_pair(box.button(QMessageBox::Yes)->text(),
                              box.button(QMessageBox::Retry)->text());
    };
    // Taken before a main window exists, so it holds Qt's own texts to compare with at the end.
    const auto english = yesText();
    ChooseLanguage("Deutsch");
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(yesText(), std::make_pair(QStringLiteral("&Ja"), QStringLiteral("Wiederholen")));

    WhenModalShows([](QWidget* dialog) {
        auto* languages = qobject_cast<TForm6*>(dialog);
        languages->ComboBox1->setCurrentText(QStringLiteral("English"));
        languages->Button1->click();
    });
    form->Item("Sprachen1")->trigger();
    ASSERT_EQ(form->LanguageName, "English");
    // Equality with the texts from the beginning shows that nothing of the German translation
    // stays in effect.
    EXPECT_EQ(yesText(), english);
}

TEST_F(MainWindow, MenuCaptionsFollowTheLanguageFile) {
    // Replaces the copied language file by a short one, so that the keys left out show what the
    // menu does with a missing text.
    dir.Write("language.cfg", "[Deutsch]\nCtrl=Strg\nAlt=Alt\nM11=Projekt laden\nM26=Cover "
                              "löschen\nM1=&Datei\nDEL=Entf\nM610=Ziffern\n");
    ChooseLanguage("deutsch"); // sections are found without regard to case
    ini::IniFile(dir.File("lumora.ini")).WriteInteger("Config", "NoWidth", 2);
    auto form = MakeForm();
    form->show();
    EXPECT_EQ(form->Menu("File1")->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(form->Item("Projektladen1")->text(), QStringLiteral("Projekt laden\tStrg+L"));
    EXPECT_EQ(form->Item("Coverlschen1")->text(), QStringLiteral("Cover löschen\tStrg+Alt+C"));
    // Caption and key name are looked up separately: the caption is missing, while DEL is there
    // and gives "Entf".
    EXPECT_EQ(form->Item("Titellschen1")->text(), QStringLiteral("Translation not found\tEntf"));
    EXPECT_EQ(form->Item("Sprachen1")->text(), QStringLiteral("Translation not found"));
    // The number in brackets is the stored NoWidth of 2; without a stored value the first test
    // sees 3.
    EXPECT_EQ(form->Item("Nummernbreite1")->text(), QStringLiteral("Ziffern (2)"));
    // The short file has no entry for F1, yet its name appears as it is, without the notice for a
    // missing text.
    EXPECT_EQ(form->Item("Info2")->text(), QStringLiteral("Translation not found\tF1"));
}

TEST_F(MainWindow, F1ShowsTheAboutBoxUntilItIsClosed) {
    ChooseLanguage("English");
    auto form = MakeForm();
    form->show();
    QString shown;
    WhenModalShows([&shown](QWidget* box) {
        shown = box->objectName();
        box->close();
    });
    // Shift does not keep F1 from opening the box, whereas Ctrl+F1 belongs to another item. The
    // key press returns once the callback has closed the box.
    QTest::keyClick(form.get(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(shown, QStringLiteral("AboutBox"));
}

// Every menu item is wired once and does something (only the hidden insert item has no
// action); a check mark shows a setting, or for playback the window's state, and an item
// without a mark shows none. The rest of the table are the keys without items.
TEST(MenuWiringTable, EveryItemOnceAndEveryMarkWithWhatItShows) {
    using Mark = MenuWiring::Mark;
    std::map<std::string, const MenuWiring*> wired;
    for (const MenuWiring& wiring : TForm1::Wiring()) {
        EXPECT_TRUE(wired.emplace(wiring.item, &wiring).second) << wiring.item << " twice";
    }
    // Gathers, for each setting, the values that its choice items store. A failed insert below
    // means that two items store the same value, so that both would be marked at once.
    std::map<Setting, std::set<int>> choices;
    for (const menus::Menu& menu : menus::MenuBar()) {
        for (const menus::MenuItem& item : menu.items) {
            if (item.IsSeparator()) {
                continue;
            }
            SCOPED_TRACE(item.name);
            const auto found = wired.find(item.name);
            // Entries found are taken out at the end of the round, so this also fails for an item
            // that stands in the menu bar twice.
            ASSERT_NE(found, wired.end());
            const MenuWiring& wiring = *found->second;
            EXPECT_EQ(wiring.mark != Mark::None, item.checkable);
            // A switch or a choice acts by storing its setting and needs no command. A mark of
            // another kind only displays something, so such an item needs a command to count as
            // acting.
            const bool acts =
                wiring.command || wiring.mark == Mark::Switch || wiring.mark == Mark::Choice;
            EXPECT_EQ(acts, !item.hidden);
            if (wiring.mark == Mark::Choice) {
                EXPECT_TRUE(choices[wiring.setting].insert(wiring.value).second);
                // One item can stand for two values of its setting; the second must be as unique
                // as the first.
                if (wiring.otherValue) {
                    EXPECT_TRUE(choices[wiring.setting].insert(*wiring.otherValue).second);
                }
            }
            // An item that depends on another follows that item's check mark, so the other must
            // exist and be able to carry one.
            if (wiring.enabledWhile) {
                const menus::MenuItem* other = menus::FindItem(wiring.enabledWhile->item);
                ASSERT_NE(other, nullptr);
                EXPECT_TRUE(other->checkable);
            }
            wired.erase(found);
        }
    }
    for (const auto& [setting, values] : choices) {
        // A choice with a single value could not be changed by its items.
        EXPECT_GE(values.size(), 2u) << InfoOf(setting).key;
    }
    std::set<std::string> keysOnly;
    for (const auto& [name, wiring] : wired) {
        keysOnly.insert(name);
    }
    // What is left over has no menu item. It must be exactly the entries for minus and plus on the
    // number pad.
    EXPECT_EQ(keysOnly,
              (std::set<std::string>{menus::ItemForKey(Qt::Key_Minus, Qt::KeypadModifier),
                                     menus::ItemForKey(Qt::Key_Plus, Qt::KeypadModifier)}));
}

// The marks of every check-mark item.
std::map<std::string, bool> Marks(TForm1& form) {
    // Reads the marks from the live window by the menu table, so a new item with a mark appears
    // here by itself and must be added to the expected map.
    std::map<std::string, bool> marks;
    for (const menus::Menu& menu : menus::MenuBar()) {
        for (const menus::MenuItem& item : menu.items) {
            if (item.checkable) {
                marks[item.name] = form.Item(item.name)->isChecked();
            }
        }
    }
    return marks;
}

// The marks show a settings file written before, numbers that name no choice included; what
// the clicks store, the next start shows again.
TEST_F(MainWindow, CheckMarksShowTheSettingsAndClicksStoreThem) {
    ini::IniFile ini(dir.File("lumora.ini"));
    // Several numbers name no choice and fall to one that exists: SongTitle -3 marks the file
    // name, SaveName 7 number with name, CollectionRules 9 today's rules and PageZoom 120 the 100
    // view. Layout counts differently from the item names: 3 marks Layout21.
    const std::vector<std::pair<const char*, const char*>> before = {
        {"Language", "English"}, {"ReopenAtStart", "0"},   {"WantBMP", "0"},
        {"WantVideo", "1"},      {"VideoAac", "1"},        {"PixInput", "1"},
        {"SongTitle", "-3"},     {"KeepFileTimes", "1"},   {"OutMP3Path", "1"},
        {"SaveName", "7"},       {"CollectionRules", "9"}, {"MP3Info", "0"},
        {"ShowTime", "0"},       {"PageZoom", "120"},      {"Layout", "3"},
        {"VideoSize", "576"},
    };
    for (const auto& [key, value] : before) {
        ini.WriteString("Config", key, value);
    }
    auto form = MakeForm();
    form->show();
    // Holds the full set of marks, including those whose keys are not in the file, such as
    // JPGspeichern1, which show their defaults.
    std::map<std::string, bool> expected = {
        {"Standard1", false},          {"Layout11", false},          {"Layout21", true},
        {"Layout31", false},           {"Ansicht100", true},         {"Ansicht150", false},
        {"Ansicht200", false},         {"AnsichtEinpassen", false},  {"MP3abspielen1", false},
        {"BMPspeichern1", false},      {"JPGspeichern1", true},      {"VideoMP4", true},
        {"VideoJeAlbum", false},       {"VideoAAC", true},           {"Video1080", false},
        {"Video720", false},           {"Video576", true},           {"Bildscannen1", true},
        {"Bildladen1", false},         {"SongtitelMP3Tag1", false},  {"SongtitelDateiname1", true},
        {"DateizeitenBehalten", true}, {"OutputMP3Dir", true},       {"SpeichernNr", false},
        {"SpeichernNrName", true},     {"RegelnHeute1", true},       {"RegelnKlassisch1", false},
        {"Wiederoeffnen1", false},     {"MP3Infosanzeigen1", false}, {"Nummernanzeigen1", true},
        {"Zeitanzeigen1", false},      {"Wiedergabelisten1", true},
    };
    EXPECT_EQ(Marks(*form), expected);
    // Output beside the music is on (OutMP3Path 1), so there is no output folder to choose. The
    // item comes back once the click below stores 0.
    EXPECT_FALSE(form->Item("AusgabeDir1")->isEnabled());
    EXPECT_TRUE(form->Item("VideoJeAlbum")->isEnabled());

    struct Click {
        const char* item;
        const char* key;
        const char* stored;
        std::vector<const char*> turned; // the marks that change with it
    };
    // The order matters, as the clicks build on each other. VideoAAC and Video720 come before
    // VideoMP4, which turns video off and disables them: a disabled action ignores trigger().
    const std::vector<Click> clicks = {
        {"BMPspeichern1", "WantBMP", "1", {"BMPspeichern1"}},
        {"VideoAAC", "VideoAudio", "mp3", {"VideoAAC"}},
        {"Video720", "VideoSize", "720", {"Video720", "Video576"}},
        {"VideoMP4", "WantVideo", "0", {"VideoMP4"}},
        {"Bildladen1", "PixInput", "2", {"Bildladen1", "Bildscannen1"}},
        {"SongtitelMP3Tag1", "SongTitle", "1", {"SongtitelMP3Tag1", "SongtitelDateiname1"}},
        {"OutputMP3Dir", "OutMP3Path", "0", {"OutputMP3Dir"}},
        {"SpeichernNr", "SaveName", "1", {"SpeichernNr", "SpeichernNrName"}},
        // The playlists follow the rules until the switch is stored.
        {"RegelnKlassisch1",
         "CollectionRules",
         "1",
         {"RegelnKlassisch1", "RegelnHeute1", "Wiedergabelisten1"}},
        {"Wiedergabelisten1", "Playlists", "1", {"Wiedergabelisten1"}},
        {"Wiederoeffnen1", "ReopenAtStart", "1", {"Wiederoeffnen1"}},
        {"Zeitanzeigen1", "ShowTime", "1", {"Zeitanzeigen1"}},
        {"Ansicht150", "PageZoom", "150", {"Ansicht150", "Ansicht100"}},
        {"Layout31", "Layout", "4", {"Layout31", "Layout21"}},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.item);
        form->Item(click.item)->trigger();
        EXPECT_EQ(ini.ReadString("Config", click.key, ""), click.stored);
        // Only the marks listed are turned over, then the whole map is compared, so a click that
        // changes another mark as well is found. Video720, for instance, turns itself on and
        // Video576 off.
        for (const char* item : click.turned) {
            expected[item] = !expected[item];
        }
        EXPECT_EQ(Marks(*form), expected);
    }
    EXPECT_TRUE(form->Item("AusgabeDir1")->isEnabled());
    EXPECT_FALSE(form->Item("VideoJeAlbum")->isEnabled());
    EXPECT_FALSE(form->Item("VideoAAC")->isEnabled());
    EXPECT_FALSE(form->Item("Video720")->isEnabled());

    form->close();
    // The second window knows the clicks from the file alone, so equal marks show that they were
    // stored completely. The first is closed before, as closing still writes to the same file.
    form = MakeForm();
    form->show();
    EXPECT_EQ(Marks(*form), expected);

    // The handlers of the switches and choices are the clicks on their items.
    form->BMPspeichern1Click();
    // The first click in the list had turned BMP on, so calling the handler once more turns it off
    // and stores 0.
    EXPECT_EQ(ini.ReadString("Config", "WantBMP", ""), "0");
    EXPECT_FALSE(form->Item("BMPspeichern1")->isChecked());
    form->SpeichernNrNameClick();
    // The item was marked at the start for the invalid 7; chosen by a click it stores its own
    // value, 2.
    EXPECT_EQ(ini.ReadString("Config", "SaveName", ""), "2");
    EXPECT_TRUE(form->Item("SpeichernNrName")->isChecked());
    EXPECT_FALSE(form->Item("SpeichernNr")->isChecked());
}

// With a collection loaded the folder chooser opens at its folder; the output folder opens
// where it is while it is there.
TEST_F(MainWindow, TheFolderChooserOpensAtTheLoadedCollection) {
    ChooseLanguage("English");
    ini::IniFile ini(dir.File("lumora.ini"));
    // The stored music folder exists but is not the collection's, so a chooser that went by the
    // setting would open in the wrong place and be noticed.
    ini.WriteString("Config", "MP3Path", dir.Path().string() + "/");
    fs::create_directories(dir.File("out"));
    // Brought to the form without a trailing slash or doubled parts, so that the comparison is
    // about the folder and not its spelling.
    const QString collection = QDir::cleanPath(QStringLiteral(LUMORA_SAMPLE_DIR));
    const QString out = QString::fromStdString(dir.File("out"));
    const struct {
        const char* item;
        std::string storedOut;
        QString expected;
    } cases[] = {
        {"MP3Dir1", "", collection},
        {"AusgabeDir1", dir.File("out") + "/", out},
        {"AusgabeDir1", dir.File("gone") + "/", collection},
    };
    auto form = MakeForm({LUMORA_SAMPLE_DIR});
    form->show();
    // The cases rest on a loaded collection, so the test stops here if the folder from the command
    // line was not read.
    ASSERT_FALSE(form->Albums.IsEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item + c.storedOut);
        // Stored while the window is running: the folder is looked up at the click, not once at
        // the start. "out" was created above, "gone" was not, so the last case falls back to the
        // collection.
        form->Settings.WriteText(Setting::OutPath, c.storedOut);
        QString opened;
        WhenModalShows([&form, &opened](QWidget*) {
            // The folder is noted before the button ends the dialog, and ClickItem below does not
            // return until then.
            opened = form->Form2->CurrentDir();
            form->Form2->Button2->click();
        });
        form->ClickItem(c.item);
        EXPECT_EQ(opened, c.expected);
    }
}

// The notices of the start-up (a folder on the command line that is not there, folders the
// classic reading passes over) stand over the main window, which is up when they show.
TEST_F(MainWindow, StartUpNoticesShowOverTheWindowOnceItIsUp) {
    ChooseLanguage("English");
    // The value 1 is what the item for the classic rules stores.
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "CollectionRules", "1");
    const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 6).Bytes();
    // Both files are playable, so they differ in depth alone: Album lies directly in the folder,
    // Tiefer one level further down inside Band. The classic reading passes over the second and
    // names it in the notice.
    for (const char* name : {"music/Album/01.mp3", "music/Band/Tiefer/01.mp3"}) {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, audio);
    }
    const struct {
        const char* what;
        std::string folder;
        const char* says;
    } cases[] = {
        {"a missing folder", dir.File("missing"), "missing"},
        {"deeper folders, classic reading", dir.File("music"), "Tiefer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = MakeForm({c.folder});
        bool shown = false;
        WhenModalShows([&form, &shown, &c](QWidget* box) {
            shown = true;
            EXPECT_EQ(box->parentWidget(), form.get());
            ASSERT_NE(form->windowHandle(), nullptr);
            EXPECT_TRUE(form->windowHandle()->isVisible());
            // The two notices may use different parts of the message dialog, a label or a longer
            // text field, so the expected word is accepted in either.
            EXPECT_TRUE(form->MsgDlg->Label1->text().contains(QString::fromUtf8(c.says)) ||
                        form->MsgDlg->Memo1->toPlainText().contains(QString::fromUtf8(c.says)));
            form->MsgDlg->Button1->click();
        });
        form->show();
        // The checks above run inside the callback; without a notice none of them would run, and
        // the test would pass.
        EXPECT_TRUE(shown);
    }
}

TEST_F(MainWindow, TheNineDialogsExistFromTheStart) {
    // The window is not shown here, so no language is asked for, though none is stored. The
    // dialogs and the title must come from the constructor.
    auto form = MakeForm();
    EXPECT_NE(form->Form2, nullptr);
    EXPECT_NE(form->Form3, nullptr);
    EXPECT_NE(form->Form4, nullptr);
    EXPECT_NE(form->Form5, nullptr);
    EXPECT_NE(form->FileDialogForm, nullptr);
    EXPECT_NE(form->ColorDialog, nullptr);
    EXPECT_NE(form->MsgDlg, nullptr);
    EXPECT_NE(form->InputBx, nullptr);
    EXPECT_NE(form->Form6, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumora v1.02 - 27.05.2000"));
}

} // namespace
