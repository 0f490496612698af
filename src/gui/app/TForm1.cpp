/*
 * Runs the main window from its building to its close. The constructor builds the menus, the page,
 * the player and the dialogs; the first showing then brings in the language, the settings and the
 * folder or project to start with. Commands are looked up by item name and go through ClickItem,
 * which refuses disabled items. They change Albums and Content through View, session_ or a command
 * class, and RefreshPage carries Content into Page and asks for a repaint. Loading keeps keys and
 * navigation out while a folder is read, and MayDropWork is asked before unsaved work is replaced
 * or the program ends.
 */
#include "gui/app/TForm1.h"

#include "core/album/AlbumEditing.h"
#include "core/album/CollectionLoader.h"
#include "core/album/OtherAudio.h"
#include "core/album/TrackText.h"
#include "core/app/KeyDispatch.h"
#include "core/app/MenuTable.h"
#include "core/app/ProgramFolders.h"
#include "core/app/WindowPlacement.h"
#include "core/i18n/Texts.h"
#include "core/output/OutputNaming.h"
#include "core/text/Utf8Path.h"
#include "gui/app/LumoraLogo.h"
#include "gui/app/PageWidget.h"
#include "gui/app/WindowQuestions.h"
#include "gui/colours/ColourCommands.h"
#include "gui/colours/TColorDialog.h"
#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TForm6.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/editing/EditCommands.h"
#include "gui/output/TForm3.h"
#include "gui/output/TForm4.h"
#include "gui/output/TForm5.h"
#include "gui/output/WindowOutputUi.h"
#include "gui/pictures/PictureCommands.h"
#include "gui/pictures/SaneScannerLibrary.h"
#include "gui/pictures/ScannerLibrary.h"
#include "gui/pictures/TFileDialogForm.h"
#include "gui/project/ProjectCommands.h"
#include "output/OutputRun.h"
#include "page/PageFill.h"
#include "page/PageRenderer.h"
#include "page/SettingColour.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <array>
#include <filesystem>
#include <utility>

namespace {

// The menu items of layouts 1 to 4.
constexpr std::array<const char*, 4> kLayoutItems = {"Standard1", "Layout11", "Layout21",
                                                     "Layout31"};

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Members are initialised in the order of their declaration, not of this list. Settings and
// LanguageFile read from options, which options_ then moves away, so options_ must stay declared
// after them.
TForm1::TForm1(StartOptions options, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint)
    , Settings(options.settingsFile)
    , LanguageFile(options.languageFile)
    , options_(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    // The widget keeps a reference to Page, not a copy: a change to the model shows as soon as the
    // widget is updated.
    page_ = new PageWidget(Page, this);
    page_->setFixedSize(kPageWidth, kPageHeight);
    setCentralWidget(page_);
    ConnectPage();
    // The page alone decides the size; the menu bar comes on top of it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The window itself must be able to take the focus, or keyPressEvent would not see the command
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    Image2 = LumoraLogo();

    // The items must exist before the next calls: ApplyZoom sets the marks of the zoom items, and
    // FormCreate disables items and may hide the play command, whose pointer it uses unchecked.
    BuildMenuBar();
    ApplyZoom();
    FormCreate();
    CreateDialogs();
    // Placed before the window first exists on the screen, the stored corner is that of its
    // outer frame, title bar included, as the position stored at close is.
    PlaceWindow();
}

// Defaulted here and not in the class, because the std::unique_ptr members can be destroyed only
// where their classes are complete, and this file includes them.
TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    setWindowTitle(QStringLiteral("Lumora v1.02 - 27.05.2000"));
    CancelRequested = false;
    Loading = false;
    // The album commands stay off until LoadMP3Dir's started callback turns them on.
    EnableAlbumCommands(false);
    Ready = true;
    Content.SelectionVisible = false;
    InitPlayer();
}

// The nine dialogs, created once in this order and kept for the program's life.
void TForm1::CreateDialogs() {
    Form2 = new TForm2(Translator(), this);
    Form3 = new TForm3(Translator(), CancelRequested, this);
    Form4 = new TForm4(Translator(), Settings, this);
    // Form5 does not know the page: it reads the present frame through the first function and
    // shows a new one through the second. Nothing is written to the settings by these two.
    Form5 = new TForm5(
        Translator(), Settings, [this] { return Page.Shape2().geometry; },
        [this](const QRect& frame) {
            Page.SetFrame(frame);
            page_->update();
        },
        this);
    FileDialogForm = new TFileDialogForm(Translator(), this);
    projects_ = std::make_unique<ProjectCommands>(*this);
    ColorDialog = new TColorDialog(Translator(), Settings, this);
    MsgDlg = new TMsgDlg(Translator(), this);
    InputBx = new TInputBx(Translator(), this);
    Form6 = new TForm6(LanguageFile, this);
    // The dialogs are dereferenced here, so all five must have been created above.
    questions_ = std::make_unique<WindowQuestions>(
        WindowQuestions::Dialogs{*MsgDlg, *InputBx, *FileDialogForm, *ColorDialog, *Form2},
        Translator(), this);
    // The scanner gets the same Form3 and the same CancelRequested that Form3 itself was given, so
    // it has to come after Form3.
    Scanner = std::make_unique<SaneScannerLibrary>(Translator(), *Form3, CancelRequested);
    pictures_ = std::make_unique<PictureCommands>(*this);
    editing_ = std::make_unique<EditCommands>(*this);
    colours_ = std::make_unique<ColourCommands>(*this);
}

// Gives nullptr for a name without an item. SetItemEnabled and FormKeyDown check for that;
// SetItemChecked, IsItemChecked and the direct uses below do not, and need the name of a built
// item.
QAction* TForm1::Item(const std::string& name) const {
    const auto found = items_.find(name);
    return found == items_.end() ? nullptr : found->second;
}

QMenu* TForm1::Menu(const std::string& name) const {
    const auto found = menus_.find(name);
    return found == menus_.end() ? nullptr : found->second;
}

// A second handler for the same name replaces the first. The name need not belong to an item:
// FormKeyDown also finds handlers for keys without one.
void TForm1::SetHandler(const std::string& name, std::function<void()> handler) {
    handlers_[name] = std::move(handler);
}

// A hidden item keeps its own enabled state: hidden but enabled, its command still runs
// when its key is pressed.
void TForm1::SetItemEnabled(const std::string& name, bool enabled) {
    if (QAction* action = Item(name)) {
        enabled_[name] = enabled;
        action->setEnabled(enabled);
    }
}

// Reads the window's own record and not the action, since Qt reports a hidden action as disabled.
// A name that SetItemEnabled has not recorded counts as disabled.
bool TForm1::IsItemEnabled(const std::string& name) const {
    const auto found = enabled_.find(name);
    return found != enabled_.end() && found->second;
}

void TForm1::SetItemChecked(const std::string& name, bool checked) {
    Item(name)->setChecked(checked);
}

bool TForm1::IsItemChecked(const std::string& name) const {
    return Item(name)->isChecked();
}

CommandHost::WindowState TForm1::State() {
    return {Settings, CancelRequested};
}

// Valid only after CreateDialogs has made questions_.
session::Questions& TForm1::Ask() {
    return *questions_;
}

// Runs a command as if its item had been chosen. The handler is called directly and the action is
// not triggered, so Qt does not turn over a check mark here; the handler has to do that. An empty
// handler is skipped, because calling an empty std::function throws.
void TForm1::ClickItem(const std::string& name) {
    if (!IsItemEnabled(name)) {
        return;
    }
    const auto handler = handlers_.find(name);
    if (handler != handlers_.end() && handler->second) {
        handler->second();
    }
}

void TForm1::EnableAlbumCommands(bool on) {
    for (const menus::Menu& menu : menus::MenuBar()) {
        for (const menus::MenuItem& item : menu.items) {
            if (item.albumCommand) {
                SetItemEnabled(item.name, on);
            }
        }
    }
}

QString TForm1::GetLang(const std::string& key) const {
    return FromUtf8(LanguageFile.Lookup(LanguageName, key));
}

// The function looks LanguageName up at each call, so dialogs made before the language is known
// can use it and follow a later change. It holds a pointer to the window and must not outlive it.
i18n::Translator TForm1::Translator() const {
    return [this](const std::string& key) { return LanguageFile.Lookup(LanguageName, key); };
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FollowScreen needs the window's native handle for its connection, and later showings must
    // not connect a second time.
    if (!shown_) {
        shown_ = true;
        FollowScreen();
    }
}

void TForm1::setVisible(bool visible) {
    QMainWindow::setVisible(visible);
    if (visible && isVisible() && !started_) {
        // Set before FormShow, which can open dialogs with event loops of their own: another call
        // of setVisible from there must not start the program twice. FormShow runs after the base
        // call, when the window is already visible.
        started_ = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    // Without its texts the program cannot work: say so and end, saving nothing.
    if (!LanguageFile.Exists()) {
        ShowMissingLanguageFile();
        return;
    }
    // The marks come before the layout, because ApplyLayoutCommand reads the number and time marks
    // to decide what the page shows.
    ApplyMenuChecks();
    ReapplyLayout();
    ApplyPageSettings();
    // The language comes before the command line's folder, so that the load already
    // speaks the chosen language.
    SetUpLanguage();
    const CommandLine& commandLine = options_.commandLine;
    // Any argument on the command line takes the place of reopening the last folder or project,
    // even when its folder turns out to be unusable.
    if (!commandLine.arguments.empty()) {
        // A folder that is not there gets its own message: "holds no MP3 album" would send
        // the user looking inside it.
        const std::string folder = commandLine.Folder();
        const std::string error = CommandLine::FolderError(folder);
        if (error.empty()) {
            LoadMP3Dir(folder);
        } else {
            MsgDlg->Execute(FromUtf8(i18n::Text("E102", {folder, error})), 0);
        }
    } else if (Settings.ReadBool(Setting::ReopenAtStart)) {
        ReopenLast();
    }
    // Comes after the load, since playing needs a collection: with Albums empty the play command
    // returns at once.
    if (commandLine.AutoPlay()) {
        ClickItem("MP3abspielen1");
    }
    FindColourSchemes();
    // Held after the last scheme has been applied, so that the colours set by the start itself do
    // not count as a change in ColoursChanged and bring up a question at close.
    HoldColours();
    ShowSplash();
}

void TForm1::PlaceWindow() {
    std::vector<QRect> screens; // the primary screen comes first
    for (QScreen* screen : QGuiApplication::screens()) {
        // The free area leaves out taskbars and docks, so the window is not placed beneath them.
        screens.push_back(screen->availableGeometry());
    }
    move(PlaceMainWindow(Settings.ReadInteger(Setting::WinLeft),
                         Settings.ReadInteger(Setting::WinTop), frameGeometry().size(), screens));
}

// Returns true when no language had been chosen yet and the user was asked.
bool TForm1::SetUpLanguage() {
    LanguageName = Settings.ReadText(Setting::Language);
    if (LanguageName == i18n::kNoLanguage) {
        // The language dialog's command installs the texts and translates the menus and captions
        // itself, so the steps below are left out on this way.
        Sprachen1Click();
        return true;
    }
    InstallTexts();
    TranslateMenus();
    TranslateInfoCaptions();
    return false;
}

// The messages made below the window (projects, pictures, folders) and Qt's own texts speak
// its language.
void TForm1::InstallTexts() {
    // Unlike Translator(), this function owns copies of the file and the language name. It does
    // not depend on the window, but it does not follow a change either: InstallTexts must run
    // again after each change of LanguageName.
    i18n::SetTexts([file = LanguageFile, language = LanguageName](const std::string& key) {
        return file.Lookup(language, key);
    });
    // The old translation goes first, even when no new one follows. On a change from a locale "de"
    // to "en" the return below then leaves Qt with its own English texts.
    if (qtTexts_ != nullptr) {
        QCoreApplication::removeTranslator(qtTexts_.get());
        qtTexts_.reset();
    }
    // The language's locale names Qt's translation; English is Qt's own.
    const std::string locale = LanguageFile.Lookup(LanguageName, "QtLocale");
    if (locale == i18n::kTranslationNotFound || locale.empty() || locale == "en") {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    // For the locale "de" this loads "qtbase_de" from Qt's translation folder. If that fails, the
    // translator is dropped and Qt's texts stay English.
    if (translator->load(QStringLiteral("qtbase_") + FromUtf8(locale),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        // Qt does not take ownership of an installed translator, so it is kept here until the next
        // change of language. Moving the pointer does not move the object Qt refers to.
        qtTexts_ = std::move(translator);
    }
}

// The player component words its errors in English; the window says them in its language.
QString TForm1::PlayerErrorText(const page::TMPEGError& error) const {
    // The kind of fault chooses the text, and the library's error number is filled into it.
    return FromUtf8(i18n::Fill(LanguageFile.Lookup(LanguageName, page::TextKeyOf(error.Fault)),
                               {std::to_string(error.ErrorCode)}));
}

void TForm1::ShowSplash() {
    if (options_.splashSeconds <= 0) {
        return;
    }
    ShowAbout(true, options_.splashSeconds);
}

void TForm1::ShowAbout(bool splash, int seconds) {
    ShowAboutBox(QStringLiteral("Lumora"), QStringLiteral("1.02 27.05.2000"),
                 QStringLiteral("The Lumora team"), QStringLiteral("www.lumora.example"),
                 QStringLiteral("team@lumora.example"),
                 QStringLiteral("Translation by ") + GetLang("TransName"), Image2, splash, seconds,
                 this);
}

void TForm1::ShowMissingLanguageFile() {
    // Set before the message box, whose event loop could deliver a close: closeEvent then neither
    // asks about unsaved work nor stores the position.
    terminated_ = true;
    QMessageBox::critical(this, QStringLiteral("Lumora"),
                          QStringLiteral("Language.cfg not found!\n\n"
                                         "Lumora didn't run without Language.cfg\n"
                                         "closing Lumora..."));
    options_.quit(1);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A scan still running is cancelled, not waited for.
    if (pictures_ != nullptr) {
        pictures_->CancelScan();
    }
    // Exit1Click has already asked when exiting_ is set, and with terminated_ there is nothing to
    // save. In the other cases a "stay" answer, or a save that did not succeed, keeps the window
    // open.
    if (!terminated_ && !exiting_ && !MayDropWork()) {
        event->ignore();
        return;
    }
    if (!terminated_ && !exiting_) {
        FormClose();
    }
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose() {
    Settings.WriteInteger(Setting::WinTop, y());
    Settings.WriteInteger(Setting::WinLeft, x());
    // With no scheme file in use, the one stored earlier stays.
    if (const std::string scheme = colours_->CurrentSchemeFile(); !scheme.empty()) {
        Settings.WriteText(Setting::LastScheme, scheme);
    }
}

// Ends the program at once; the window's position is not stored on this way out.
void TForm1::Exit1Click() {
    if (!MayDropWork()) {
        return;
    }
    // Keeps a close event that arrives while the program ends from asking the same question again.
    exiting_ = true;
    options_.quit(0);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event->key(), event->modifiers());
    QMainWindow::keyPressEvent(event);
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // LoadMP3Dir processes events while it reads, so keys do arrive during a load and must not
    // start commands on a half-read collection.
    if (Loading) {
        return;
    }
    const std::string name = menus::ItemForKey(key, modifiers);
    if (name.empty()) {
        return;
    }
    // A key that belongs to an item goes through ClickItem, so a disabled item does not answer its
    // key either.
    if (Item(name) != nullptr) {
        ClickItem(name);
        return;
    }
    // The keypad's minus and plus have commands without menu items.
    const auto handler = handlers_.find(name);
    // Called directly, because ClickItem would refuse these names: SetItemEnabled records no state
    // for a name without an item.
    if (handler != handlers_.end() && handler->second) {
        handler->second();
    }
}

void TForm1::TranslateMenus() {
    const i18n::Translator getLang = Translator();
    for (const menus::Menu& menu : menus::MenuBar()) {
        Menu(menu.name)->setTitle(GetLang(menu.captionKey));
        for (const menus::MenuItem& item : menu.items) {
            if (item.IsSeparator()) {
                continue;
            }
            const std::string shortcut = menus::ShortcutText(item, getLang);
            QString caption = GetLang(item.captionKey);
            if (!shortcut.empty()) {
                // Qt sets what follows the tab in the menu's shortcut column. It is text only; the
                // key itself is handled in FormKeyDown.
                caption += QLatin1Char('\t') + FromUtf8(shortcut);
            }
            Item(item.name)->setText(caption);
        }
    }
    // This caption also shows the stored width, ending in " (2)" for a width of 2. It must follow
    // the loop, which has just set the plain caption.
    Item("Nummernbreite1")
        ->setText(GetLang("M610") + QStringLiteral(" (") +
                  QString::number(Settings.ReadInteger(Setting::NoWidth)) + QStringLiteral(")"));
}

void TForm1::TranslateInfoCaptions() {
    session_.ShowInfoCaptions(Translator());
}

void TForm1::Sprachen1Click() {
    Form6->LanguageName = FromUtf8(LanguageName);
    Form6->exec();
    // The dialog's result is not looked at: whatever name Form6 holds after it closes becomes the
    // language and is stored. LanguageName must be set before InstallTexts and the translations,
    // which read it.
    LanguageName = Form6->LanguageName.toStdString();
    Settings.WriteText(Setting::Language, LanguageName);
    InstallTexts();
    TranslateMenus();
    TranslateInfoCaptions();
    RefreshPage(); // the panel's captions are part of the page
}

void TForm1::Info2Click() {
    ShowAbout(false, 0);
}

// The decoder library's start; the play command is hidden when it cannot start.
void TForm1::InitPlayer() {
    Timer1 = new QTimer(this);
    // Ten looks a second keep the clock in the title bar steady and notice the end of a title
    // quickly. The timer runs only after StartSelectedTitle has started it.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    try {
        MPEGPlayer1.InitLibrary();
    } catch (const page::TMPEGError&) {
        // Hiding alone does not stop the key, since the item's recorded state may still be
        // enabled; MP3abspielen1Click therefore checks the visibility too.
        Item("MP3abspielen1")->setVisible(false);
    }
}

// Opens and plays the selected title and starts the timer. It returns false when no title is
// selected, without a message, or when the player fails, after showing the error. The check mark
// is left to the callers, which also clean up after a failure.
bool TForm1::StartSelectedTitle() {
    const int track = View.SelectedTrack();
    if (track < 0) {
        return false;
    }
    const TrackRecord& record = Albums.Current()[static_cast<std::size_t>(track)];
    try {
        MPEGPlayer1.SetStreamName(record.AlbumDir + record.FileName);
        MPEGPlayer1.Open();
        MPEGPlayer1.Play();
    } catch (const page::TMPEGError& error) {
        MsgDlg->Execute(PlayerErrorText(error), 0);
        return false;
    }
    Timer1->start();
    return true;
}

void TForm1::MP3abspielen1Click() {
    QAction* item = Item("MP3abspielen1");
    if (!item->isVisible() || !Ready || Albums.IsEmpty()) {
        return;
    }
    // The item's check mark is the window's record of whether a title is playing; StopPlayback and
    // ReplayIfPlaying go by it as well.
    if (item->isChecked()) {
        StopPlayback();
    } else if (StartSelectedTitle()) {
        item->setChecked(true);
    }
}

// Does nothing while nothing plays, so callers need not check first.
void TForm1::StopPlayback() {
    QAction* item = Item("MP3abspielen1");
    if (!item->isChecked()) {
        return;
    }
    Timer1->stop();
    try {
        MPEGPlayer1.Close();
    } catch (const page::TMPEGError&) {
        // Stopping goes on whatever the library says.
    }
    setWindowTitle(QStringLiteral("Lumora"));
    item->setChecked(false);
}

// Called after the selection has moved: the old stream is closed and the title now selected
// starts, with mark and timer left on. If it cannot start, the playing state is cleared here, as
// StopPlayback would do, without closing the stream a second time.
void TForm1::ReplayIfPlaying() {
    QAction* item = Item("MP3abspielen1");
    if (!item->isChecked()) {
        return;
    }
    try {
        MPEGPlayer1.Close();
    } catch (const page::TMPEGError&) {
    }
    if (!StartSelectedTitle()) {
        Timer1->stop();
        setWindowTitle(QStringLiteral("Lumora"));
        item->setChecked(false);
    }
}

void TForm1::Timer1Timer() {
    try {
        // At the end of a title the mark is still set, so the step to the next title reaches
        // ReplayIfPlaying through OnCollection, and StartSelectedTitle starts the timer again.
        if (MPEGPlayer1.CheckPlayEnd()) {
            Timer1->stop();
            ClickItem("NchterTitel1");
            return;
        }
        // The position counts in thousandths of a second: 125000 gives 125 seconds, shown as
        // 02:05. The minutes run from 00 to 59.
        const int seconds = MPEGPlayer1.CurrentPos() / 1000;
        setWindowTitle(QStringLiteral("Lumora - MP3Play: ") +
                       FromUtf8(album::PadNumber(seconds / 60 % 60, 2) + ":" +
                                album::PadNumber(seconds % 60, 2)));
    } catch (const page::TMPEGError& error) {
        // Stopped before the message is shown, or the timer would go on firing behind the dialog
        // and report the same error again.
        StopPlayback();
        MsgDlg->Execute(PlayerErrorText(error), 0);
    }
}

// Colours of the page and its labels and the frame from the settings, and the page emptied
// of its design texts.
void TForm1::ApplyPageSettings() {
    // The window paints its last scheme once it has found its schemes, and its captions
    // once its language is known.
    session_.ApplyPageSettings(Settings, {});
    RefreshPage();
}

// Lists the colour-scheme files and applies the one last in use.
void TForm1::FindColourSchemes() {
    colours_->FindColourSchemes();
}

// Hands over functions instead of values, so the view sees a new number width or title source at
// its next question without being told of the change.
PageView::Options TForm1::PageViewOptions() {
    return {[this] { return Settings.ReadInteger(Setting::NoWidth); },
            [this] { return Item("SongtitelMP3Tag1")->isChecked(); }};
}

// The step that makes a change of Content visible: a command that alters Content and does not come
// here leaves the old page on the screen. The update only schedules the painting, so several calls
// in a row cost one repaint.
void TForm1::RefreshPage() {
    page::ApplyContent(Page, Content);
    page_->update();
}

QImage TForm1::RenderPage() const {
    return page::RenderPage(Page);
}

void TForm1::MP3Dir1Click() {
    Form2->setWindowTitle(GetLang("R10"));
    if (Form2->Execute(ChooserStart(Setting::MP3Path))) {
        std::string folder = Form2->ChosenDir.toStdString();
        // The stored folder ends in a slash, so "/music/a" becomes "/music/a/".
        if (folder.empty() || folder.back() != '/') {
            folder += '/';
        }
        // The choice is remembered even if the user then decides to keep the present work and
        // nothing is loaded.
        Settings.WriteText(Setting::MP3Path, folder);
        if (MayDropWork()) {
            LoadMP3Dir(folder);
        }
    }
    ReapplyLayout();
}

QString TForm1::ChooserStart(Setting stored) const {
    const QString storedFolder = FromUtf8(Settings.ReadText(stored));
    // The output folder starts from its own stored place while that still exists. Otherwise, and
    // for the music folder in any case, the chooser starts at the root of the loaded collection,
    // and failing that at what StartFolder makes of the stored one.
    if (stored == Setting::OutPath && !storedFolder.isEmpty() && QFileInfo(storedFolder).isDir()) {
        return storedFolder;
    }
    const QString collection = FromUtf8(output::CollectionRoot(Albums));
    if (!collection.isEmpty() && QFileInfo(collection).isDir()) {
        return collection;
    }
    return dialogs::StartFolder(Settings.ReadText(stored));
}

// Replaces the collection with the one in the folder, without asking about unsaved work: callers
// that may have some ask MayDropWork first. The callbacks refer to local variables here, so they
// are good only until LoadFolder returns.
void TForm1::LoadMP3Dir(const std::string& folder) {
    StopPlayback();
    QElapsedTimer clock;
    std::vector<std::string> loadErrors;
    // The three time labels are looked up once per load, not once per file.
    const std::array<std::string, 3> labels = {
        GetLang("R12").toStdString(), GetLang("R13").toStdString(), GetLang("R14").toStdString()};
    const auto progressLine = [&labels](double elapsed, double remaining) {
        return QString::fromStdString(output::ProgressLine(labels, elapsed, remaining));
    };
    album::LoadCallbacks callbacks;
    // The window is busy from the first file read to the end of the load.
    std::optional<session::BusyScope> busy;
    callbacks.started = [&](int total) {
        busy.emplace(Busy());
        EnableAlbumCommands(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Form3->Begin(GetLang("R33"), progressLine(0, 0), total, false);
        clock.start();
    };
    // The window shows the progress some twenty times a second and after the last file:
    // showing it after every file cost several times the reading of the file.
    constexpr qint64 kShowEveryMs = 50;
    // Starts one interval in the past, so the first file is shown at once: at 0 ms the difference
    // is 0 - (-50) = 50, which is not below 50.
    qint64 shownAt = -kShowEveryMs;
    callbacks.fileDone = [&](int processed, int total, double fileSeconds) {
        const qint64 now = clock.elapsed();
        if (processed < total && now - shownAt < kShowEveryMs) {
            return;
        }
        shownAt = now;
        // The time left is the number of files to come times the seconds per file: 40 files at 0.5
        // seconds give 20.
        Form3->Step(processed, progressLine(static_cast<double>(now) / 1000.0,
                                            (total - processed) * fileSeconds));
        // Lets the window repaint and take input during the load. Other commands can be asked for
        // from here, which is why they check Loading.
        QCoreApplication::processEvents();
    };
    // Folders are listed before any picture is read, so they come first in the message.
    callbacks.pictureError = [&](const std::string& message) { loadErrors.push_back(message); };
    callbacks.folderError = [&](const std::string& message) { loadErrors.push_back(message); };
    // What the load noticed and mended on its way (leftovers removed, tags passed over) is no
    // failure: it is shown apart from what could not be read.
    std::vector<std::string> loadNotices;
    callbacks.notice = [&](const std::string& message) { loadNotices.push_back(message); };

    // A false result is taken to mean that the started callback did not run: this branch leaves
    // without the End and the restored cursor of the way below.
    if (!session_.LoadFolder({.folder = folder, .rules = Rules(), .callbacks = callbacks})) {
        // The folder is named, and audio of kinds that are not read is named with it.
        QString text = GetLang("D111") + QStringLiteral("\r") + QString::fromStdString(folder);
        const std::string others = album::OtherAudioList(album::FindOtherAudio(folder));
        if (!others.empty()) {
            // Today's rules read more kinds than the classic reading's MP3 files alone.
            const char* key = Rules() == album::CollectionRules::Today ? "E2754" : "E2406";
            text += QStringLiteral("\r\r") + QString::fromStdString(i18n::Text(key, {others}));
        }
        MsgDlg->Execute(text, 0);
        ShowLoadErrors(loadErrors);
        ShowMessages(loadNotices, "E2651");
        return;
    }
    Form3->End();
    // Qt stacks override cursors, so the one set in the started callback needs exactly one
    // restore.
    QApplication::restoreOverrideCursor();

    // Written only after a successful load, so ReopenLast is not sent to a folder that held
    // nothing.
    Settings.WriteText(Setting::LastOpen, folder);
    // The busy state ends before the page is refreshed and the messages are shown, so the window
    // is free again while the user reads them.
    busy.reset();
    RefreshPage();
    ShowLoadErrors(loadErrors);
    ShowMessages(loadNotices, "E2651");
}

void TForm1::ShowLoadErrors(const std::vector<std::string>& messages) {
    ShowMessages(messages, "E104");
}

// No message shows nothing, a single one is shown as it is, and several are listed as details
// under the heading.
void TForm1::ShowMessages(const std::vector<std::string>& messages, const char* headingKey) {
    if (messages.empty()) {
        return;
    }
    if (messages.size() == 1) {
        MsgDlg->Execute(FromUtf8(messages.front()), 0);
        return;
    }
    QStringList details;
    for (const std::string& message : messages) {
        details << FromUtf8(message);
    }
    MsgDlg->Execute(FromUtf8(i18n::Text(headingKey)), 0, details);
}

void TForm1::ReapplyLayout() {
    const int layout = Settings.ReadInteger(Setting::Layout);
    // A stored number that is no layout is ignored. The layouts count from 1 and the items from 0,
    // so layout 3 clicks kLayoutItems[2], "Layout21".
    if (session::Session::IsLayout(layout)) {
        ClickItem(kLayoutItems[static_cast<std::size_t>(layout - 1)]);
    }
}

void TForm1::ApplyLayoutCommand(int layout) {
    StopPlayback();
    QAction* mp3Info = Item("MP3Infosanzeigen1");
    // Layouts 1 to 3 take the MP3 info mark from its setting. Layout 4 clears and disables it but
    // leaves the setting alone, so going back to one of the others restores the user's choice.
    if (layout < 4) {
        mp3Info->setChecked(Settings.ReadBool(Setting::MP3Info));
        SetItemEnabled("MP3Infosanzeigen1", true);
    } else {
        SetItemEnabled("MP3Infosanzeigen1", false);
        mp3Info->setChecked(false);
    }
    // Reads the marks, so it must follow the change of the MP3 info mark above.
    session_.ApplyLayout({layout,
                          {Item("Nummernanzeigen1")->isChecked(),
                           Item("Zeitanzeigen1")->isChecked(), mp3Info->isChecked()}});
    // Leaves exactly one layout marked: for layout 2 that is index 1, "Layout11".
    for (int i = 0; i < 4; ++i) {
        Item(kLayoutItems[static_cast<std::size_t>(i)])->setChecked(i + 1 == layout);
    }
    Settings.WriteInteger(Setting::Layout, layout);
    RefreshPage();
}

void TForm1::Nummernbreite1Click() {
    const QString current = QString::number(Settings.ReadInteger(Setting::NoWidth));
    const QString text =
        InputBx->Execute(GetLang("R23"), GetLang("R24") + QStringLiteral(" (1..3)"), current);
    int width = 0;
    // Text that is no number and numbers outside 1 to 3 are refused before anything is stored.
    if (!album::ParseDecimal(text.toStdString(), width) || width < 1 || width > 3) {
        MsgDlg->Execute(GetLang("D11"), 0);
        return;
    }
    // Stored before the page is numbered again, because the view reads the width from the settings
    // through PageViewOptions.
    Settings.WriteInteger(Setting::NoWidth, width);
    Item("Nummernbreite1")
        ->setText(GetLang("M610") + QStringLiteral(" (") + QString::number(width) +
                  QStringLiteral(")"));
    if (!Albums.IsEmpty()) {
        // The layout measures the first number, so the page holds the new numbers first.
        View.ShowFirstPage();
        RefreshPage();
        ReapplyLayout();
    }
}

// The common way of the six navigation commands, which differ only in the PageView step they pass.
// The replay follows the step, since it plays whatever title is selected by then.
void TForm1::OnCollection(void (PageView::*step)()) {
    if (Albums.IsEmpty() || Loading) {
        return;
    }
    (View.*step)();
    ReplayIfPlaying();
    RefreshPage();
}

void TForm1::Titelvor1Click() {
    OnCollection(&PageView::PrevTitle);
}

void TForm1::NchterTitel1Click() {
    OnCollection(&PageView::NextTitle);
}

void TForm1::VorigeAlbumSeite1Click() {
    OnCollection(&PageView::PrevPage);
}

void TForm1::NchsteAlbumSeite1Click() {
    OnCollection(&PageView::NextPage);
}

void TForm1::VorigesVerzeichnis1Click() {
    OnCollection(&PageView::PrevAlbum);
}

void TForm1::NchstesVerzeichnis1Click() {
    OnCollection(&PageView::NextAlbum);
}

QRect TForm1::StoredFrame() const {
    return page::StoredFrame(Settings);
}

void TForm1::SaveBitmap1Click() {
    if (Albums.IsEmpty() || Loading) {
        return;
    }
    const output::OutputOptions options = session_.OutputOptions(
        Settings,
        {.programDir =
             ProgramFolders::Of(QCoreApplication::applicationDirPath().toStdString()).tools,
         .searchPath = qEnvironmentVariable("PATH").toStdString(),
         .texts = [this](const std::string& key) { return GetLang(key).toStdString(); }});

    WindowOutputUi ui(*this);
    // The run works on the window's own collection, view and page, not on copies, and redraws the
    // window through the function given. The refresh after it shows the state the run leaves
    // behind.
    output::OutputRun run(Albums, View, Content, Page, [this] { RefreshPage(); });
    run.Run(options, ui, ui);
    RefreshPage();
}

void TForm1::ReopenLast() {
    const std::string last = Settings.ReadText(Setting::LastOpen);
    if (last.empty()) {
        return;
    }
    std::error_code error;
    const std::filesystem::path path = text::PathFromUtf8(last);
    // The ending decides between project and folder, in any case of letters: "a.LRP" is a project.
    // A bare ".lrp" is not, because a name must stand before the ending.
    const bool project =
        last.size() > 4 && QString::fromStdString(last.substr(last.size() - 4))
                                   .compare(QStringLiteral(".lrp"), Qt::CaseInsensitive) == 0;
    // These forms report through error instead of throwing, so a path that cannot be examined
    // counts as gone.
    if (project ? !std::filesystem::is_regular_file(path, error)
                : !std::filesystem::is_directory(path, error)) {
        // Gone since: a short note, and the empty start.
        MsgDlg->Execute(FromUtf8(i18n::Text("E2503", {last})), 0);
        // Cleared so that the note does not return at each start.
        Settings.WriteText(Setting::LastOpen, "");
        return;
    }
    if (project) {
        projects_->LoadFrom(last);
    } else {
        LoadMP3Dir(last);
    }
}

void TForm1::HoldColours() {
    session_.HoldColours();
}

bool TForm1::ColoursChanged() const {
    return session_.ColoursChanged();
}

// True means the caller may go on and replace the work or end the program; false means it must
// leave everything as it is. Without changes there is no question. The collection and the colours
// are asked about together, but only what has changed is saved.
bool TForm1::MayDropWork() {
    // While a load is running the collection is not compared, being only partly read.
    const bool collection = !Loading && Work.Changed(Albums);
    const bool colours = ColoursChanged();
    if (!collection && !colours) {
        return true;
    }
    QString text;
    if (collection) {
        text = GetLang("E2501");
    }
    if (colours) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + GetLang("E2504");
    }
    // Save, discard, or stay.
    const session::Answer answer = questions_->YesNoCancel(text, GetLang("B5"), GetLang("E2502"));
    if (answer == session::Answer::No) {
        return true;
    }
    if (answer == session::Answer::Cancel) {
        return false;
    }
    // A save that fails or is given up counts as staying, so the work is not lost; the colours are
    // then not stored either.
    if (collection && !projects_->Save()) {
        return false;
    }
    if (colours) {
        colours_->StoreColours();
    }
    return true;
}

album::CollectionRules TForm1::Rules() const {
    return session::Session::RulesFrom(Settings);
}

void TForm1::AusgabeDir1Click() {
    Form2->setWindowTitle(GetLang("R25"));
    if (Form2->Execute(ChooserStart(Setting::OutPath))) {
        std::string folder = Form2->ChosenDir.toStdString();
        // Takes off all slashes at the end before one is added: "/out//" becomes "/out/", and the
        // root "/" becomes empty and then "/" again.
        while (!folder.empty() && folder.back() == '/') {
            folder.pop_back();
        }
        Settings.WriteText(Setting::OutPath, folder + "/");
    }
}

void TForm1::JPGQualitt1Click() {
    Form4->Execute();
}

void TForm1::OsREinstellen1Click() {
    Form5->Execute();
}

// A double-click on a picture runs the command of its menu item, so it does nothing while
// that command is disabled (the cover answers only while a collection is loaded). The header
// labels and the start number answer at all times; their commands do nothing without a title
// to act on. A title row is selected and then edited.
void TForm1::PageDoubleClick(const QString& element, int row) {
    static const std::map<QString, std::string> kItems = {
        {QStringLiteral("Image1"), "Coverladen1"},
        {QStringLiteral("Image3"), "Hintergrundbildladen1"},
    };
    static const std::map<QString, void (TForm1::*)()> kLabels = {
        {QStringLiteral("Artist"), &TForm1::ArtistDblClick},
        {QStringLiteral("Album"), &TForm1::AlbumDblClick},
        {QStringLiteral("Number1"), &TForm1::Number1DblClick},
    };
    // The order decides where things overlap: a label wins over a title row, and a row wins over
    // the picture behind it, so a double-click on a title above the background edits the title.
    // With no row and no listed element nothing happens.
    if (const auto label = kLabels.find(element); label != kLabels.end()) {
        (this->*label->second)();
    } else if (row > 0) {
        RowDoubleClick(row);
    } else if (const auto item = kItems.find(element); item != kItems.end()) {
        ClickItem(item->second);
    }
}

void TForm1::Farbenspeichern1Click() {
    colours_->StoreColours();
}

void TForm1::Farbschemaladen1Click() {
    colours_->LoadScheme();
}

void TForm1::Farbschemaspeichern1Click() {
    colours_->SaveScheme();
}

void TForm1::NextScheme() {
    colours_->NextScheme();
}

void TForm1::PrevScheme() {
    colours_->PrevScheme();
}

void TForm1::SetPageTextPlain() {
    colours_->SetPageTextBold(false);
}

void TForm1::SetPageTextBold() {
    colours_->SetPageTextBold(true);
}

void TForm1::TitleDblClick(int row) {
    editing_->EditTitle(row);
}

// Edits the selected row, while TitleDblClick edits the row it is given; RowDoubleClick has
// selected that row beforehand, so both ways work on the selection.
void TForm1::Titeleditieren1Click() {
    editing_->EditTitle(Content.SelectedRow);
}

void TForm1::ArtistDblClick() {
    editing_->EditArtist();
}

void TForm1::AlbumDblClick() {
    editing_->EditAlbum();
}

void TForm1::Number1DblClick() {
    editing_->EditStartNumber();
}

void TForm1::Titellschen1Click() {
    editing_->DeleteTitle();
}

void TForm1::SongtitelMP3Tag1Click() {
    editing_->ChooseTitleSource(true);
}

void TForm1::SongtitelDateiname1Click() {
    editing_->ChooseTitleSource(false);
}

void TForm1::Image1DblClick() {
    pictures_->LoadPicture(album::PictureKind::Cover);
}

void TForm1::Image3DblClick() {
    pictures_->LoadPicture(album::PictureKind::Background);
}

void TForm1::Coverlschen1Click() {
    pictures_->DeletePicture(album::PictureKind::Cover);
}

void TForm1::Hintergrundbildlschen1Click() {
    pictures_->DeletePicture(album::PictureKind::Background);
}

// The result of Save is not needed here, as nothing follows it; MayDropWork uses it to decide
// whether its caller may go on.
void TForm1::Projektspeichern1Click() {
    projects_->Save();
}

void TForm1::Projektladen1Click() {
    // Asked first, because the user may choose to save here, and the present collection must still
    // be there to be saved.
    if (!MayDropWork()) {
        return;
    }
    projects_->Load();
}
