/*
 * Runs a modal dialog in which the user picks a file to open or names one to save. Execute sets up
 * the mode, the file types, the proposed name and the places, in that order, then SetCurrentDir
 * shows a folder and exec waits for the user. Every change of folder goes through SetCurrentDir,
 * which stores currentDir_ and refills the tree and the file list from it. The list and the name
 * field follow each other, with followingName_ breaking the circle. Button1Click turns the name
 * into SelectedFile and sets result_; done clears result_ on any other way out.
 */
#include "gui/pictures/TFileDialogForm.h"

#include "gui/dialogs/DialogText.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TMsgDlg.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

using dialogs::CleanFolder;
using dialogs::IsHidden;
using dialogs::JoinFolder;
const QString& kRoot = dialogs::kRootFolder;

// Layout: the narrow width ends just left of the preview, which only the picture modes show.
constexpr int kNarrowWidth = 330;
// Room for the 200 pixel preview and a margin of 5: 330 + 200 + 5 = 535. Execute shows the preview
// only for a look of exactly this width.
constexpr int kWideWidth = 535;
constexpr int kColumnLeft = 160; // the file column: filter, files, name and buttons
// Holds both buttons at their designed size: 80 + 5 + 80 = 165.
constexpr int kColumnWidth = 165;
constexpr int kButtonTop = 265;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;
// Leaves 5 below the buttons, which end at 265 + 25 = 290, level with the folder tree (32 + 258).
constexpr int kHeight = 295;

// What a mode changes in the dialog. The caption and button are text keys, which Execute looks up
// on each call.
struct ModeLook {
    int mode;
    const char* caption;
    const char* button;
    int width;
};

constexpr ModeLook kModes[] = {
    {TFileDialogForm::Open, "R27", "B4", kNarrowWidth},
    {TFileDialogForm::Save, "R28", "B5", kNarrowWidth},
    {TFileDialogForm::OpenPicture, "R29", "B4", kWideWidth},
    {TFileDialogForm::SavePicture, "R30", "B5", kWideWidth},
};

// A mode the table does not know is the plain open mode.
const ModeLook& LookOf(int mode) {
    // Searched by value rather than indexed, since the mode numbers have a gap: SavePicture is 4
    // but sits at index 3.
    for (const ModeLook& look : kModes) {
        if (look.mode == mode) {
            return look;
        }
    }
    return kModes[0];
}

// True for the place itself and for what lies below it. The added '/' keeps neighbours apart:
// "/mnt/ab" starts with "/mnt/a" but not with "/mnt/a/". The root is tested on its own, because
// "/" plus '/' would match no clean path.
bool IsWithin(const QString& folder, const QString& place) {
    return place == kRoot || folder == place || folder.startsWith(place + u'/');
}

// Mounts that hold no user files: kernel interfaces, device and runtime folders.
bool IsPseudoVolume(const QStorageInfo& volume) {
    static const QStringList kSystemFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                               QStringLiteral("/dev"), QStringLiteral("/run")};
    static const QList<QByteArray> kPseudoTypes = {
        "proc",    "sysfs",   "devtmpfs",    "devpts",    "cgroup",    "cgroup2", "securityfs",
        "debugfs", "tracefs", "mqueue",      "hugetlbfs", "pstore",    "bpf",     "configfs",
        "fusectl", "autofs",  "binfmt_misc", "nsfs",      "rpc_pipefs"};
    const QString root = volume.rootPath();
    for (const QString& system : kSystemFolders) {
        if (IsWithin(root, system)) {
            return true;
        }
    }
    // The type catches kernel file systems mounted outside those four folders, such as a proc at
    // "/srv/box/proc".
    return kPseudoTypes.contains(volume.fileSystemType());
}

// The masks of one file type ("*.jpg;*.jpeg"), matched without regard to case.
QList<QRegularExpression> MaskPatterns(const QString& mask) {
    // A pattern has to match the whole name, so "*.jpg" takes "a.JPG" but not "a.jpg.bak". An
    // empty mask gives no patterns and so matches nothing, which is why SetFilter and FillFiles
    // put "*" in its place.
    QList<QRegularExpression> patterns;
    for (const QString& part : mask.split(u';', Qt::SkipEmptyParts)) {
        patterns << QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(part.trimmed()),
            QRegularExpression::CaseInsensitiveOption);
    }
    return patterns;
}

// The extension a saved file gets from the mask: "*.jpg" gives ".jpg"; a mask without a
// plain extension ("*", "*.*") gives none.
QString MaskExtension(const QString& mask) {
    // Only the first mask counts: "*.jpg;*.jpeg" gives ".jpg".
    const QString first = mask.section(u';', 0, 0).trimmed();
    const int dot = first.lastIndexOf(u'.');
    if (dot < 0) {
        return {};
    }
    const QString extension = first.mid(dot);
    if (extension.size() < 2 || extension.contains(u'*') || extension.contains(u'?')) {
        return {};
    }
    return extension;
}

// The name with its extension replaced; a name without one gets it.
QString WithExtension(const QString& name, const QString& extension) {
    if (extension.isEmpty()) {
        return name;
    }
    // Only a dot past the first character of the file name starts an extension. With ".jpg",
    // "/a.b/photo" has its last dot at 2, before nameStart 5, and becomes "/a.b/photo.jpg";
    // ".notes" has it right at nameStart 0 and becomes ".notes.jpg".
    const int nameStart = name.lastIndexOf(u'/') + 1;
    const int dot = name.lastIndexOf(u'.');
    const QString base = dot > nameStart ? name.left(dot) : name;
    return base + extension;
}

} // namespace

// Builds the controls once; texts, final button widths and list contents wait for Execute. The
// dialog is the parent of its controls and deletes them. notice_ is made from getLang_ rather than
// from the parameter, which has been moved from by then, so getLang_ must stay declared before
// notice_.
TFileDialogForm::TFileDialogForm(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , DriveComboBox1(new QComboBox(this))
    , DirectoryListBox1(new QTreeWidget(this))
    , FilterComboBox1(new QComboBox(this))
    , FileListBox1(new QListWidget(this))
    , Edit1(new QLineEdit(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , Image1(new QLabel(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow)
    , notice_(new TMsgDlg(getLang_, this)) {
    setObjectName(QStringLiteral("TFileDialogForm"));
    setModal(true);
    setFixedSize(kNarrowWidth, kHeight);

    DriveComboBox1->setGeometry(5, 5, 150, 22);
    DirectoryListBox1->setGeometry(5, 32, 150, 258);
    FilterComboBox1->setGeometry(160, 5, 165, 22);
    FileListBox1->setGeometry(160, 32, 165, 198);
    Edit1->setGeometry(160, 235, 165, 22);
    Button1->setGeometry(kColumnLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Button2->setGeometry(kColumnLeft + kButtonWidth + kButtonGap, kButtonTop, kButtonWidth,
                         kButtonHeight);
    Image1->setGeometry(kNarrowWidth, 32, 200, 200);

    dialogs::SetUpFolderTree(*DirectoryListBox1);

    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox1->setUniformItemSizes(true);

    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    Image1->setFocusPolicy(Qt::NoFocus);

    // Enter belongs to the control that has the focus (open a folder, choose a file), so no
    // button is the default; the event filter gives the focused button Enter as well.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    Button1->installEventFilter(this);
    Button2->installEventFilter(this);

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, FilterComboBox1);
    setTabOrder(FilterComboBox1, FileListBox1);
    setTabOrder(FileListBox1, Edit1);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    // activated comes only from the user, so FillPlaces and SetCurrentDir can change this box
    // without starting another change of folder.
    connect(DriveComboBox1, &QComboBox::activated, this, &TFileDialogForm::PlaceChosen);
    connect(DirectoryListBox1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { FolderOpened(item); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { FillFiles(); });
    connect(FileListBox1, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { FileSelected(item); });
    connect(FileListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The item may already be current while the field holds something else, such as
        // "PHOTO.JPG" typed for "photo.jpg", so the name is written again before it is used.
        Edit1->setText(item->text());
        Button1Click();
    });
    // textEdited is not sent for setText, so names the dialog writes itself do not come back
    // through NameTyped.
    connect(Edit1, &QLineEdit::textEdited, this, &TFileDialogForm::NameTyped);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFileDialogForm::Button1Click);
    connect(Button1, &QPushButton::clicked, this, &TFileDialogForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFileDialogForm::Button2Click);
}

bool TFileDialogForm::Execute(const QString& startFolder, int mode, const QString& filter) {
    const ModeLook& look = LookOf(mode);
    // Taken from the row found, so an unknown mode also counts as Open in SaveMode and
    // FileSelected.
    mode_ = look.mode;
    result_ = false;
    setWindowTitle(dialogs::LangText(getLang_, look.caption));
    Button1->setText(dialogs::LangText(getLang_, look.button));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    // The buttons keep their designed width unless their texts need more; the dialog then
    // widens by what they take beyond the file column.
    const int button1 = std::max(kButtonWidth, dialogs::TextRoom(Button1));
    const int button2 = std::max(kButtonWidth, dialogs::TextRoom(Button2));
    Button1->setGeometry(kColumnLeft, kButtonTop, button1, kButtonHeight);
    Button2->setGeometry(kColumnLeft + button1 + kButtonGap, kButtonTop, button2, kButtonHeight);
    // For example, buttons of 100 and 80 take 185 with the gap, 20 more than the column, so the
    // narrow dialog becomes 350 wide. The preview can keep its place, since it ends at 232, above
    // the buttons at 265.
    const int beyond = std::max(0, button1 + kButtonGap + button2 - kColumnWidth);
    setFixedSize(look.width + beyond, kHeight);
    Image1->setVisible(look.width == kWideWidth);
    Image1->clear();

    // The file types first: the folder's file list and the proposed name need them.
    SetFilter(filter);
    Edit1->setText(ProposedName());
    // Has to come before SetCurrentDir, which looks up the folder's place in this list.
    FillPlaces();
    const bool exists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    SetCurrentDir(exists ? startFolder : QDir::homePath());

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    return result_;
}

void TFileDialogForm::PreselectFilter(int index) {
    // Held until the next SetFilter, which checks it against the entries it has built and then
    // forgets it.
    preselected_ = index;
}

void TFileDialogForm::SetCurrentDir(const QString& folder) {
    // Stored first, since the steps below read it.
    currentDir_ = CleanFolder(folder);
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(PlaceOf(currentDir_)));
    FillFolders();
    FillFiles();
}

// Decides in turn: a folder opens, a save name is completed, an open name has to name a file, and
// an empty open name falls back on the list's current item. The message branches return without
// calling done, so the dialog stays. Whatever reaches the end closes it, and an empty SelectedFile
// then counts as cancelled.
void TFileDialogForm::Button1Click() {
    const QString name = Edit1->text().trimmed();
    const QString typed = dialogs::TypedPath(name, currentDir_);
    // A folder, by its name or its path, opens; the dialog stays.
    if (!name.isEmpty() && QFileInfo(typed).isDir()) {
        SetCurrentDir(typed);
        Edit1->clear();
        return;
    }
    if (SaveMode()) {
        // The target folder has to exist already; none is created here.
        if (!name.isEmpty() && !QFileInfo(QFileInfo(typed).absolutePath()).isDir()) {
            Tell("E2403", QFileInfo(typed).absolutePath());
            return;
        }
        const QString mask = FilterComboBox1->currentData().toString();
        // The selected type's extension replaces the typed one: with "*.jpg", "scan.bmp" becomes
        // "scan.jpg", while "*" leaves the name alone. Whether that file already exists is not
        // asked here, so the question of overwriting belongs to the caller.
        SelectedFile = name.isEmpty() ? QString() : WithExtension(typed, MaskExtension(mask));
    } else if (!name.isEmpty()) {
        SelectedFile = ExistingFileAt(typed);
        if (SelectedFile.isEmpty()) {
            Tell("E2407", typed);
            return;
        }
    } else {
        const QListWidgetItem* item = FileListBox1->currentItem();
        SelectedFile = item != nullptr ? JoinFolder(currentDir_, item->text()) : QString();
    }
    result_ = !SelectedFile.isEmpty();
    done(result_ ? Accepted : Rejected);
}

// Puts the name in place of %1, shows the message and returns to the name field with its text
// selected, so that typing replaces it.
void TFileDialogForm::Tell(const char* key, const QString& name) {
    notice_->Execute(dialogs::LangText(getLang_, key).replace(QStringLiteral("%1"), name),
                     TMsgDlg::kInformation);
    Edit1->setFocus();
    Edit1->selectAll();
}

QString TFileDialogForm::ProposedName() const {
    const QString name = SelectedFile.isEmpty() ? QString() : QFileInfo(SelectedFile).fileName();
    const int dot = name.lastIndexOf(u'.');
    // A name without an extension, or with its only dot in front as in ".cover", shows no kind
    // that could be wrong and is kept.
    if (dot <= 0) {
        return name;
    }
    // Any of the file types will do, not just the selected one: with "JPEG|*.jpg|Bitmap|*.bmp",
    // "cover.bmp" stays and "party.lrp" gives an empty field. This is why the filter must be set
    // before.
    for (int i = 0; i < FilterComboBox1->count(); ++i) {
        for (const QRegularExpression& pattern :
             MaskPatterns(FilterComboBox1->itemData(i).toString())) {
            if (pattern.match(name).hasMatch()) {
                return name;
            }
        }
    }
    return {};
}

QString TFileDialogForm::ExistingFileAt(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    if (QFileInfo(path).isFile()) {
        return path;
    }
    const QFileInfo wanted(path);
    const QString folder = wanted.absolutePath();
    // Only the last part of the path is compared without case; the folder is looked up as typed.
    // Among several names that differ only in case, the first one listed wins.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(wanted.fileName(), Qt::CaseInsensitive) == 0) {
            return JoinFolder(folder, entry);
        }
    }
    return {};
}

void TFileDialogForm::Button2Click() {
    result_ = false;
    reject();
}

void TFileDialogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example after minimising; they must not
    // move the focus or selection the user left.
    if (!event->spontaneous()) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

bool TFileDialogForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                // The key is used up here, so the button and the dialog do not handle it a second
                // time.
                button->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFileDialogForm::done(int result) {
    // Esc and the close box arrive here without passing a button.
    if (result != Accepted) {
        result_ = false;
    }
    // Recorded on closing by any button or key, so FilterIndex is also current after a cancel. An
    // empty filter leaves the box at -1, which becomes 0.
    filterIndex_ = std::max(0, FilterComboBox1->currentIndex());
    QDialog::done(result);
}

// Lists the root, the home folder if it is another one, then the remaining volumes sorted by path,
// each place once. Execute rebuilds the list on every call, so volumes mounted since the last one
// appear.
void TFileDialogForm::FillPlaces() {
    places_ = {kRoot};
    const QString home = CleanFolder(QDir::homePath());
    if (home != kRoot) {
        places_ << home;
    }
    QStringList volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || IsPseudoVolume(volume)) {
            continue;
        }
        const QString root = CleanFolder(volume.rootPath());
        // Single files mounted into a container are no places.
        if (QFileInfo(root).isDir() && !places_.contains(root) && !volumes.contains(root)) {
            volumes << root;
        }
    }
    volumes.sort();
    places_ << volumes;

    const QStyle* look = style();
    DriveComboBox1->clear();
    for (const QString& place : std::as_const(places_)) {
        const auto icon = place == kRoot  ? QStyle::SP_DriveHDIcon
                          : place == home ? QStyle::SP_DirHomeIcon
                                          : QStyle::SP_DriveNetIcon;
        DriveComboBox1->addItem(look->standardIcon(icon), place, place);
    }
}

void TFileDialogForm::FillFolders() {
    dialogs::FillFolderTree(*DirectoryListBox1, PlaceOf(currentDir_), currentDir_);
}

void TFileDialogForm::FillFiles() {
    const QString mask = FilterComboBox1->currentData().toString();
    // The mask is empty when the filter had no entries, and then every name matches.
    const QList<QRegularExpression> patterns =
        MaskPatterns(mask.isEmpty() ? QStringLiteral("*") : mask);
    const QFileInfoList entries =
        QDir(currentDir_)
            .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    // Filling the list must not overwrite the name the caller proposed.
    const QSignalBlocker quiet(FileListBox1);
    FileListBox1->clear();
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool matches = std::any_of(
            patterns.begin(), patterns.end(),
            [&name](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
        if (matches && !IsHidden(name)) {
            FileListBox1->addItem(name);
        }
    }
    // With nothing current, an empty name in an open mode cannot fall back on a file the user
    // never picked. FileSelected does not run while the signals are blocked, so the preview has to
    // be cleared by hand.
    FileListBox1->setCurrentItem(nullptr);
    // The preview belongs to the selected file, and the selection is gone.
    Image1->clear();
}

void TFileDialogForm::SetFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    // Otherwise a changing index would call FillFiles while currentDir_ is still the folder of the
    // previous call.
    const QSignalBlocker quiet(FilterComboBox1);
    FilterComboBox1->clear();
    // Parts come in pairs: "JPEG|*.jpg|Bitmap|*.bmp" gives entries at i = 0 and i = 2. A trailing
    // '|' leaves an empty pair, which is dropped.
    for (int i = 0; i < parts.size(); i += 2) {
        // A description without a mask lists every file.
        const QString mask = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (!parts[i].isEmpty() || !mask.isEmpty()) {
            FilterComboBox1->addItem(parts[i], mask.isEmpty() ? QStringLiteral("*") : mask);
        }
    }
    const bool valid = preselected_ >= 0 && preselected_ < FilterComboBox1->count();
    FilterComboBox1->setCurrentIndex(valid ? preselected_ : 0);
    preselected_ = -1;
}

void TFileDialogForm::PlaceChosen(int index) {
    SetCurrentDir(DriveComboBox1->itemData(index).toString());
}

void TFileDialogForm::FolderOpened(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    // Copied out of the item, since SetCurrentDir refills the tree the item belongs to.
    const QString folder = item->data(0, dialogs::kFolderPathRole).toString();
    // A folder removed since the tree was filled just refreshes it.
    SetCurrentDir(QFileInfo(folder).isDir() ? folder : currentDir_);
}

void TFileDialogForm::FileSelected(QListWidgetItem* item) {
    // Losing the selection leaves the typed name alone.
    if (item != nullptr && !followingName_) {
        Edit1->setText(item->text());
    }
    if (mode_ == OpenPicture) {
        ShowPreview(item != nullptr ? JoinFolder(currentDir_, item->text()) : QString());
    }
}

// Selects the listed file that the typed name stands for, or none. Typing "PHOTO.JPG" can select
// "photo.jpg" while the field keeps the typed letters; the preview still follows, because
// FileSelected runs either way.
void TFileDialogForm::NameTyped(const QString& text) {
    const QString path = ExistingFile(text.trimmed());
    const QString name = QFileInfo(path).fileName();
    // A file can exist and yet be absent from the list, when the selected mask does not match it;
    // nothing is selected then.
    const QList<QListWidgetItem*> found = FileListBox1->findItems(name, Qt::MatchExactly);
    followingName_ = true;
    FileListBox1->setCurrentItem(path.isEmpty() || found.isEmpty() ? nullptr : found.first());
    followingName_ = false;
}

void TFileDialogForm::ShowPreview(const QString& path) {
    Image1->clear();
    if (path.isEmpty()) {
        return;
    }
    // An unreadable picture just leaves the preview empty.
    std::string error;
    // The preview has the cover's size.
    const PictureRef picture =
        pictures_.LoadAs(path.toStdString(), album::PictureKind::Cover, error);
    const QImage image = page::ImageOf(picture);
    if (!image.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(image));
    }
}

QString TFileDialogForm::PlaceOf(const QString& folder) const {
    // The deepest place that holds the folder.
    QString best = kRoot;
    // The places that hold the folder are all beginnings of its path, so the longest is the
    // deepest: "/home/user/music" lies in "/" and in "/home/user", and the second wins.
    for (const QString& place : places_) {
        if (IsWithin(folder, place) && place.size() > best.size()) {
            best = place;
        }
    }
    return best;
}

QString TFileDialogForm::ExistingFile(const QString& name) const {
    // Paths are resolved only by Button1Click; while one is being typed, no file is selected.
    if (name.isEmpty() || name.contains(u'/')) {
        return {};
    }
    const QString exact = JoinFolder(currentDir_, name);
    // The exact name goes first, because "a.jpg" and "A.jpg" can lie side by side.
    if (QFileInfo(exact).isFile()) {
        return exact;
    }
    const QStringList entries = QDir(currentDir_).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return JoinFolder(currentDir_, entry);
        }
    }
    return {};
}
