/*
 * Lets the user choose a folder from a list of places, a tree or a typed path, and make missing
 * ones. The tree is built around currentDir_, and SetCurrentDir changes it and brings place, tree
 * and path field into line. The path field repeats the highlighted entry until the user edits it;
 * from then on its text decides what OK takes. Execute resets the state and runs the dialog, and
 * Button1Click leaves the answer in ChosenDir and result_.
 */
#include "gui/dialogs/TForm2.h"

#include "core/text/Utf8Path.h"
#include "gui/dialogs/DialogText.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>
#include <utility>

using dialogs::CleanFolder;
using dialogs::HomeFolder;
using dialogs::kFolderPathRole;
using dialogs::kRootFolder;

namespace {

constexpr QSize kLeastSize(251, 268);
// The path field shows a path of this many characters whole.
constexpr int kPathChars = 60;

} // namespace

// The name box and the question box are given the member getLang_, as the parameter has been moved
// from by then. Members are initialised in the order of their declaration, so getLang_ must be
// declared before both.
TForm2::TForm2(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , DriveComboBox1(new QComboBox(this))
    , DirectoryListBox1(new QTreeWidget(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , PathEdit(new QLineEdit(this))
    , NewFolderButton(new QPushButton(this))
    , ProblemLabel(new QLabel(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow)
    , nameBox_(new TInputBx(getLang_, this))
    , question_(new TMsgDlg(getLang_, this)) {
    setModal(true);
    // The size the dialog always had is its least; it grows to hold its texts and the path.
    setMinimumSize(kLeastSize);

    DriveComboBox1->setEditable(false);
    // The path is stored as the item's data too, where SetCurrentDir finds the place and
    // PlaceChosen reads it.
    DriveComboBox1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), kRootFolder,
                            kRootFolder);
    const QString home = HomeFolder();
    // A home folder that is the root itself would otherwise be listed twice.
    if (home != kRootFolder) {
        DriveComboBox1->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon), home, home);
    }

    // The field holds a path of kPathChars characters: its hint for 17 "x" less those.
    const QFontMetrics metrics(PathEdit->font());
    PathEdit->setMinimumWidth(PathEdit->sizeHint().width() -
                              metrics.horizontalAdvance(QString(17, u'x')) +
                              metrics.horizontalAdvance(QString(kPathChars, u'0')));
    dialogs::SetUpFolderTree(*DirectoryListBox1);
    DirectoryListBox1->setMinimumHeight(160);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setTextFormat(Qt::PlainText);
    ProblemLabel->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewFolderButton);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(4);
    column->addWidget(DriveComboBox1);
    column->addWidget(PathEdit);
    column->addWidget(DirectoryListBox1, 1);
    column->addWidget(ProblemLabel);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    // No button takes Enter: Enter in the folder list opens the folder, Enter in the path
    // field goes to the path. Esc is Cancel.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    NewFolderButton->setAutoDefault(false);
    setTabOrder(DriveComboBox1, PathEdit);
    setTabOrder(PathEdit, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, NewFolderButton);
    setTabOrder(NewFolderButton, Button1);
    setTabOrder(Button1, Button2);

    // activated is sent only for a choice by the user, so setCurrentIndex in SetCurrentDir does
    // not lead back into PlaceChosen.
    connect(DriveComboBox1, &QComboBox::activated, this, &TForm2::PlaceChosen);
    connect(DirectoryListBox1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { EntryOpened(item); });
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(NewFolderButton, &QPushButton::clicked, this, &TForm2::NewFolderClick);
    connect(PathEdit, &QLineEdit::returnPressed, this, &TForm2::PathEntered);
    // Moving the highlight also replaces a path typed but not yet entered.
    connect(DirectoryListBox1, &QTreeWidget::currentItemChanged, this,
            [this] { ShowHighlighted(); });
}

bool TForm2::Execute(const QString& startFolder) {
    // Cleared first, so that after a cancel no folder of an earlier run is left in ChosenDir.
    ChosenDir.clear();
    result_ = false;
    ShowProblem(QString());
    const bool exists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    SetCurrentDir(exists ? startFolder : QDir::homePath());
    // The texts decide the size, so they are set before the dialog is sized and placed.
    FormShow();
    adjustSize();

    dialogs::CentreOnWindow(this, mainWindow_);
    // The return value of exec() is not needed: only Button1Click sets result_, and Esc leaves it
    // false.
    exec();
    return result_;
}

void TForm2::SetCurrentDir(const QString& folder) {
    // Set before the rest, because PlaceOf, FillList and ShowHighlighted all go by it.
    currentDir_ = CleanFolder(folder);
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(PlaceOf(currentDir_)));
    FillList();
    // Called directly, so that the path field is right even if filling the tree reports no change
    // of the current item.
    ShowHighlighted();
}

void TForm2::FormShow() {
    Button1->setText(Lang("B1"));
    Button2->setText(Lang("B2"));
    NewFolderButton->setText(Lang("E2401"));
    PathEdit->setToolTip(Lang("E2402"));
    DirectoryListBox1->setFocus();
}

void TForm2::Button1Click() {
    const QString folder = ChosenFolder();
    // FolderThere may offer to make the folder. When it answers false the dialog stays open with
    // the problem shown.
    if (!FolderThere(folder)) {
        return;
    }
    ChosenDir = CleanFolder(folder);
    result_ = true;
    accept();
}

QString TForm2::ChosenFolder() const {
    // True only after an edit by the user, as setText clears the mark. An edited path goes before
    // the highlighted entry, even if Enter was never pressed in the field.
    if (PathEdit->isModified()) {
        return dialogs::TypedPath(PathEdit->text(), currentDir_);
    }
    const QTreeWidgetItem* item = DirectoryListBox1->currentItem();
    return item != nullptr ? item->data(0, kFolderPathRole).toString() : currentDir_;
}

// Enter moves the tree to the typed folder and leaves the dialog open; an empty field does
// nothing.
void TForm2::PathEntered() {
    const QString folder = dialogs::TypedPath(PathEdit->text(), currentDir_);
    if (folder.isEmpty()) {
        return;
    }
    if (!FolderThere(folder)) {
        return;
    }
    ShowProblem(QString());
    SetCurrentDir(folder);
}

// True when the folder exists or has just been made at the user's wish; otherwise the reason is
// left in the problem label.
bool TForm2::FolderThere(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        return true;
    }
    // Serves twice: as the first part of the question and, if nothing is to be made, as the
    // problem shown.
    const QString missing = Lang("E2403").replace(QStringLiteral("%1"), folder);
    // Something else under that name cannot become a folder; a missing one may be made.
    if (info.exists() || !question_->Execute(missing + u'\r' + Lang("E2851"), TMsgDlg::kQuestion)) {
        ShowProblem(missing);
        return false;
    }
    std::error_code error;
    // Makes the missing folders in between too: for /a/b/c with only /a there, both b and c. The
    // form with an error code reports a failure without throwing.
    std::filesystem::create_directories(text::PathFromUtf8(folder.toStdString()), error);
    if (error) {
        ShowProblem(Lang("E2405")
                        .replace(QStringLiteral("%1"), folder)
                        .replace(QStringLiteral("%2"), QString::fromStdString(error.message())));
        return false;
    }
    ShowProblem(QString());
    return true;
}

void TForm2::ShowHighlighted() {
    const QTreeWidgetItem* item = DirectoryListBox1->currentItem();
    PathEdit->setText(item != nullptr ? item->data(0, kFolderPathRole).toString() : currentDir_);
    // The field repeats the tree again, so ChosenFolder goes by the highlighted entry until the
    // next edit.
    PathEdit->setModified(false);
}

void TForm2::NewFolderClick() {
    const QTreeWidgetItem* item = DirectoryListBox1->currentItem();
    // The new folder goes into the highlighted one, which need not be the folder the tree is built
    // around.
    const QString parent =
        item != nullptr ? item->data(0, kFolderPathRole).toString() : currentDir_;
    const QString name =
        nameBox_
            ->Execute(Lang("E2401"), Lang("E2404").replace(QStringLiteral("%1"), parent), QString())
            .trimmed();
    // A name of nothing but spaces is empty after trimming and ends here without a message.
    if (name.isEmpty()) {
        return;
    }
    std::error_code error;
    // A slash would reach beyond the parent folder, and the two dot names already stand for
    // folders. The refusal is put as an error code, so that it is reported like a failure of the
    // file system.
    if (name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else {
        const QString path = dialogs::JoinFolder(parent, name);
        // create_directory returns false without an error when the folder is already there, so
        // that case is turned into an error of its own. Unlike in FolderThere only one level is
        // made.
        if (!std::filesystem::create_directory(text::PathFromUtf8(path.toStdString()), error) &&
            !error) {
            error = std::make_error_code(std::errc::file_exists);
        }
    }
    if (error) {
        ShowProblem(Lang("E2405")
                        .replace(QStringLiteral("%1"), name)
                        .replace(QStringLiteral("%2"), QString::fromStdString(error.message())));
        return;
    }
    ShowProblem(QString());
    // The new folder is shown among its brothers, highlighted, so that OK takes it.
    SetCurrentDir(parent);
    // Built with the cleaned parent, so that it compares equal to the full path stored with the
    // tree item.
    const QString made = dialogs::JoinFolder(CleanFolder(parent), name);
    QTreeWidgetItemIterator it(DirectoryListBox1);
    for (; *it != nullptr; ++it) {
        if ((*it)->data(0, kFolderPathRole).toString() == made) {
            // Changing the current item runs ShowHighlighted, which puts the new path in the
            // field.
            DirectoryListBox1->setCurrentItem(*it);
            break;
        }
    }
    DirectoryListBox1->setFocus();
}

void TForm2::ShowProblem(const QString& text) {
    // A long path wraps after its slashes instead of being cut.
    ProblemLabel->setText(dialogs::Breakable(text));
    // The tool tip keeps the text without the added break characters. An empty text hides the
    // label.
    ProblemLabel->setToolTip(text);
    ProblemLabel->setVisible(!text.isEmpty());
}

QString TForm2::Lang(const char* key) const {
    return dialogs::LangText(getLang_, key);
}

void TForm2::Button2Click() {
    result_ = false;
    reject();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Texts and focus are set at a showing by the program, not when the window system shows the
    // window again.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TForm2::PlaceChosen(int index) {
    SetCurrentDir(DriveComboBox1->itemData(index).toString());
}

void TForm2::EntryOpened(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    const QString folder = item->data(0, kFolderPathRole).toString();
    // A folder removed since the list was filled just refreshes the list.
    SetCurrentDir(QFileInfo(folder).isDir() ? folder : currentDir_);
}

QString TForm2::PlaceOf(const QString& folder) const {
    const QString home = HomeFolder();
    // The added slash keeps a folder that merely begins alike apart: with the home /home/a,
    // /home/a/b belongs to it but /home/ab to the root. This counts on folder having no trailing
    // slash, which CleanFolder sees to.
    if (home != kRootFolder && (folder == home || folder.startsWith(home + u'/'))) {
        return home;
    }
    return kRootFolder;
}

void TForm2::FillList() {
    dialogs::FillFolderTree(*DirectoryListBox1, PlaceOf(currentDir_), currentDir_);
}
