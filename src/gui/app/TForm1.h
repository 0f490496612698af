#pragma once

#include "core/album/AlbumList.h"
#include "core/album/CollectionRules.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/album/WorkState.h"
#include "core/app/CommandLine.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"
#include "gui/app/CommandHost.h"
#include "gui/app/MenuWiring.h"
#include "page/PageModel.h"
#include "page/player/TMPEGPlayer.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSize>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QTimer;
class QTranslator;
class QMenu;
class PageWidget;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TFileDialogForm;
class TColorDialog;
class TMsgDlg;
class TInputBx;
class ScannerLibrary;
class PictureCommands;
class EditCommands;
class ColourCommands;
class ProjectCommands;
class WindowQuestions;

// What the program entry hands the main window: where its files are and what the command
// line said.
struct StartOptions {
    std::string settingsFile;
    std::string languageFile;
    CommandLine commandLine;
    int splashSeconds = 2; // how long the splash stays at start; 0 shows none
    // Ends the program's message loop with an exit code.
    std::function<void(int)> quit = [](int code) { QCoreApplication::exit(code); };
};

// The main window: the 704 x 576 page (shown larger when the user asks) under a menu bar.
// It owns the settings file, the language, the session with the collection and its page,
// the flags of long operations and the dialogs, turns every key press into a click on a menu
// item, and is what its commands work on through CommandHost.
class TForm1 : public QMainWindow, public CommandHost {
    Q_OBJECT
public:
    static constexpr int kPageWidth = 704;
    static constexpr int kPageHeight = 576;

    explicit TForm1(StartOptions options, QWidget* parent = nullptr);
    ~TForm1() override;

    // The rest of what the commands reach through CommandHost.
    WindowState State() override;
    session::Session& Session() override { return session_; }
    void SetItemChecked(const std::string& name, bool checked) override;
    bool IsItemChecked(const std::string& name) const override;
    session::Questions& Ask() override;
    session::BusyScope Busy() override { return session::BusyScope(Ready); }
    TForm3& ProgressWindow() override { return *Form3; }
    QWidget* DialogParent() override { return this; }
    ScannerLibrary* PictureScanner() override { return Scanner.get(); }

    // The one lookup of every text shown, in the language in use.
    QString GetLang(const std::string& key) const override;
    // Asks, when the collection or the colours hold work that would be lost, whether to save
    // it (as a project; the colours into the settings), drop it, or stay. True when the
    // caller may go on.
    bool MayDropWork();
    // The page's colours as they stand are held (stored, or a scheme's): only a change after
    // this asks before it is lost.
    void HoldColours() override;

    // Folders and pictures that could not be read were left out of a load; says which, once.
    void ShowLoadErrors(const std::vector<std::string>& messages) override;
    // One message alone, or several as the details of the heading's text.
    void ShowMessages(const std::vector<std::string>& messages, const char* headingKey);
    i18n::Translator Translator() const;

    // Menu items by component name.
    QAction* Item(const std::string& name) const;
    QMenu* Menu(const std::string& name) const;
    // Runs the item's command when the item is enabled (hidden items included).
    void ClickItem(const std::string& name);
    void SetItemEnabled(const std::string& name, bool enabled);
    bool IsItemEnabled(const std::string& name) const;
    // Connects a command to its item (tests put their own in its place).
    void SetHandler(const std::string& name, std::function<void()> handler);
    // Every menu item's command and what its check mark shows, and the commands of the keys
    // that have no item.
    static const std::vector<MenuWiring>& Wiring();

    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void TranslateMenus();
    void TranslateInfoCaptions();
    void EnableAlbumCommands(bool on) override;

    void Sprachen1Click();
    void Info2Click();
    void Exit1Click();

    // The collection: choosing and reading a folder.
    void MP3Dir1Click();
    void LoadMP3Dir(const std::string& folder);

    // The page: the layouts and the commands that rearrange it.
    void Layout11Click() { ApplyLayoutCommand(1); }
    void Layout21Click() { ApplyLayoutCommand(2); }
    void Layout31Click() { ApplyLayoutCommand(3); }
    void Layout41Click() { ApplyLayoutCommand(4); }
    void ReapplyLayout() override;
    void Nummernbreite1Click();
    // The switches and choices of the menus: each click turns its setting over as the
    // wiring table says, like a click on the item.
    void Nummernanzeigen1Click() { ClickItem("Nummernanzeigen1"); }
    void Zeitanzeigen1Click() { ClickItem("Zeitanzeigen1"); }
    void MP3Infosanzeigen1Click() { ClickItem("MP3Infosanzeigen1"); }

    // Output and its settings.
    void SaveBitmap1Click();
    void BMPspeichern1Click() { ClickItem("BMPspeichern1"); }
    void JPGspeichern1Click() { ClickItem("JPGspeichern1"); }
    void SpeichernNrClick() { ClickItem("SpeichernNr"); }
    void SpeichernNrNameClick() { ClickItem("SpeichernNrName"); }
    void OutputMP3DirClick() { ClickItem("OutputMP3Dir"); }
    // Opens again what was open at the end of the last session: the last project, else the
    // last folder.
    void ReopenLast();
    bool ColoursChanged() const;
    // How the next load reads a collection.
    album::CollectionRules Rules() const override;
    void AusgabeDir1Click();
    void JPGQualitt1Click();
    void OsREinstellen1Click();
    // The television frame as the settings hold it.
    QRect StoredFrame() const;

    // Cover and background pictures, from files or the scanner.
    void Image1DblClick();
    void Image3DblClick();
    void Coverlschen1Click();
    void Hintergrundbildlschen1Click();
    void Bildscannen1Click() { ClickItem("Bildscannen1"); }
    void Bildladen1Click() { ClickItem("Bildladen1"); }
    // A double-click on the page: on an element with a command of its own, else on a title
    // row (0 for none), else on a picture.
    void PageDoubleClick(const QString& element, int row = 0);

    // The mouse on the page and what is dropped on it.
    void RowClick(int row);
    void RowDoubleClick(int row);
    void WheelTurn(int notches, bool albums);
    void RowMenu(int row, QPoint screenPoint);
    void DropPath(const std::string& path, const QString& element);
    // View: the page shown at 100, 150 or 200 percent, or fitted to the screen (0), as the
    // settings hold it.
    void ApplyZoom();

    // Colours: storing them, schemes, bold and plain texts (the thirteen colour commands are
    // wired from the colour table).
    void Farbenspeichern1Click();
    void Farbschemaladen1Click();
    void Farbschemaspeichern1Click();
    void NextScheme();
    void PrevScheme();
    // The colour commands, which hold the schemes found at start and the one in use.
    const ColourCommands& Colours() const { return *colours_; }
    void SetPageTextPlain();
    void SetPageTextBold();

    // Editing the collection and where the titles come from.
    void TitleDblClick(int row);
    void Titeleditieren1Click();
    void ArtistDblClick();
    void AlbumDblClick();
    void Number1DblClick();
    void Titellschen1Click();
    void SongtitelMP3Tag1Click();
    void SongtitelDateiname1Click();
    // Project files: the edited collection saved and loaded again.
    void Projektspeichern1Click();
    void Projektladen1Click();

    // Navigation commands.
    void Titelvor1Click();
    void NchterTitel1Click();
    void VorigeAlbumSeite1Click();
    void NchsteAlbumSeite1Click();
    void VorigesVerzeichnis1Click();
    void NchstesVerzeichnis1Click();

    // Playback: stopped before the page changes under it, restarted after navigation.
    void MP3abspielen1Click();
    void StopPlayback() override;
    void ReplayIfPlaying();
    void Timer1Timer();

    // Draws the page from the collection's current state.
    void RefreshPage() override;
    // The page as the television shows it.
    QImage RenderPage() const;

    // True once the program has decided to end without running (no language file).
    bool Terminated() const { return terminated_; }

    SettingsFile Settings;
    i18n::LanguageFile LanguageFile;
    std::string LanguageName;
    bool Ready = true;
    bool CancelRequested = false;

private:
    // The collection and its page; the members below name its parts as the window always
    // has. Declared before them, so that it is made first.
    session::Session session_{PageViewOptions()};

public:
    AlbumList& Albums = session_.Albums();
    PageContent& Content = session_.Content(); // holds TitlesPerPage and SelectedRow
    PageView& View = session_.View();
    page::PageModel& Page = session_.Page();
    // Whether the collection on screen holds work that no project holds.
    album::WorkState& Work = session_.Work();
    bool& Loading = session_.Loading(); // a folder is being read
    page::TMPEGPlayer MPEGPlayer1;
    QTimer* Timer1 = nullptr;
    QPixmap Image2; // the logo the about box shows

    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TFileDialogForm* FileDialogForm = nullptr;
    TColorDialog* ColorDialog = nullptr;
    TMsgDlg* MsgDlg = nullptr;
    TInputBx* InputBx = nullptr;
    TForm6* Form6 = nullptr;
    // The scanner the picture commands use; tests put a scripted one in its place.
    std::unique_ptr<ScannerLibrary> Scanner;

    // The first showing runs the start-up (FormShow) once the window is on the screen, so
    // that the boxes it shows stand over the window and not before it.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // The menu bar from the menu table, every item connected from the wiring table.
    void BuildMenuBar();
    void RunItem(const MenuWiring& wiring);
    // The one step of every switch and choice that has no command of its own.
    void TurnOver(const MenuWiring& wiring);
    // The item's check mark from the setting it shows.
    void ShowMark(const MenuWiring& wiring);
    // The items that answer only while another item's mark stands one way.
    void ShowEnabled();
    void ConnectPage();
    void FollowScreen();
    void CreateDialogs();
    // Every check mark from the setting it shows.
    void ApplyMenuChecks();
    void PlaceWindow();
    bool SetUpLanguage();
    void InstallTexts();
    QString PlayerErrorText(const page::TMPEGError& error) const;
    void ShowSplash();
    // The about box with the program's name, version and the translator's name.
    void ShowAbout(bool splash, int seconds);
    void ShowMissingLanguageFile();
    // Where the folder chooser opens: the folder the loaded collection was read from, else
    // the stored folder (else the home folder). The output folder opens where it is, when it
    // is there.
    QString ChooserStart(Setting stored) const;

    // Steps of start-up that the colours and the player fill.
    void InitPlayer();
    void ApplyPageSettings();
    void FindColourSchemes();
    // Plays the selected title; a player error is shown and leaves playback stopped.
    bool StartSelectedTitle();

    PageView::Options PageViewOptions();
    void ApplyLayoutCommand(int layout);
    // Runs a command on the collection when one is loaded and not being read.
    void OnCollection(void (PageView::*step)());

    StartOptions options_;
    std::map<std::string, QAction*> items_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, bool> enabled_;
    std::map<std::string, std::function<void()>> handlers_;
    PageWidget* page_ = nullptr;
    std::unique_ptr<PictureCommands> pictures_;
    std::unique_ptr<EditCommands> editing_;
    // Qt's own texts (the buttons of the platform's boxes, the edit fields' menus) in the
    // window's language.
    std::unique_ptr<QTranslator> qtTexts_;
    std::unique_ptr<ColourCommands> colours_;
    // The commands' questions, asked with the dialogs above.
    std::unique_ptr<WindowQuestions> questions_;
    std::unique_ptr<ProjectCommands> projects_;
    bool shown_ = false;
    bool started_ = false;
    // The window's frame as it was known when the page was last sized.
    QSize fittedFrame_;
    bool terminated_ = false;
    bool exiting_ = false;
};
