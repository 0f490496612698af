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
#include "page/PageModel.h"
#include "page/player/TMPEGPlayer.h"

#include <QColor>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPixmap>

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
// It owns the settings file, the language, the flags of long operations and the dialogs,
// turns every key press into a click on a menu item, and is what its commands work on
// through CommandHost.
class TForm1 : public QMainWindow, public CommandHost {
    Q_OBJECT
public:
    static constexpr int kPageWidth = 704;
    static constexpr int kPageHeight = 576;

    explicit TForm1(StartOptions options, QWidget* parent = nullptr);
    ~TForm1() override;

    // The rest of what the commands reach through CommandHost.
    WindowState State() override;
    void SetItemChecked(const std::string& name, bool checked) override;
    bool IsItemChecked(const std::string& name) const override;
    session::Questions& Ask() override;
    session::BusyScope Busy() override { return session::BusyScope(Ready); }
    TMsgDlg& MessageDialog() override { return *MsgDlg; }
    TForm2& FolderDialog() override { return *Form2; }
    TForm3& ProgressWindow() override { return *Form3; }
    QWidget* DialogParent() override { return this; }
    ScannerLibrary* PictureScanner() override { return Scanner.get(); }

    // The one lookup of every text shown, in the language in use.
    QString GetLang(const std::string& key) const override;
    // Whether the collection on screen holds work that no project holds.
    album::WorkState Work;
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
    // Connects a command to its item; later parts of the program register theirs here.
    void SetHandler(const std::string& name, std::function<void()> handler);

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
    void Nummernanzeigen1Click();
    void Zeitanzeigen1Click();
    void MP3Infosanzeigen1Click();
    void Nummernbreite1Click();

    // Output and its settings.
    void SaveBitmap1Click();
    void BMPspeichern1Click();
    void JPGspeichern1Click();
    // "Video (MP4)", one file per album, the audio as AAC: each turns its setting over.
    void VideoClick(Setting setting);
    void ShowVideoChoice();
    void SpeichernNrClick();
    void SpeichernNrNameClick();
    void ChooseRules(album::CollectionRules rules);
    void ReopenAtStartClick();
    // Opens again what was open at the end of the last session: the last project, else the
    // last folder.
    void ReopenLast();
    bool ColoursChanged() const;
    // How the next load reads a collection.
    album::CollectionRules Rules() const override;
    void OutputMP3DirClick();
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
    void Bildscannen1Click();
    void Bildladen1Click();
    // A double-click on the page: on an element with a command of its own, else on a title
    // row (0 for none), else on a picture.
    void PageDoubleClick(const QString& element, int row = 0);

    // The mouse on the page and what is dropped on it.
    void RowClick(int row);
    void RowDoubleClick(int row);
    void WheelTurn(int notches, bool albums);
    void RowMenu(int row, QPoint screenPoint);
    void DropPath(const std::string& path, const QString& element);
    // View: the page shown at 100, 150 or 200 percent, or fitted to the screen (0).
    void ChooseZoom(int percent);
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
    bool Loading = false;
    bool CancelRequested = false;
    AlbumList Albums;
    PageContent Content; // holds TitlesPerPage and SelectedRow
    PageView View{Albums, Content, PageViewOptions()};
    page::PageModel Page;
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void BuildMenuBar();
    void ConnectPage();
    void FollowScreen();
    void CreateDialogs();
    void ApplyMenuChecks();
    void PlaceWindow();
    bool SetUpLanguage();
    void InstallTexts();
    QString PlayerErrorText(const page::TMPEGError& error) const;
    void ShowSplash();
    // The about box with the program's name, version and the translator's name.
    void ShowAbout(bool splash, int seconds);
    void ShowMissingLanguageFile();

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
    std::vector<QColor> heldColours_;
    std::unique_ptr<ColourCommands> colours_;
    // The commands' questions, asked with the dialogs above.
    std::unique_ptr<WindowQuestions> questions_;
    std::unique_ptr<ProjectCommands> projects_;
    bool shown_ = false;
    bool terminated_ = false;
    bool exiting_ = false;
};
