#include "gui/dialogs/TForm2.h"

#include "gui/dialogs/DialogText.h"
#include "gui/dialogs/FolderTree.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>

#include <utility>

using dialogs::CleanFolder;
using dialogs::HomeFolder;
using dialogs::kFolderPathRole;
using dialogs::kRootFolder;

TForm2::TForm2(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , DriveComboBox1(new QComboBox(this))
    , DirectoryListBox1(new QTreeWidget(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow) {
    setModal(true);
    setFixedSize(191, 212);

    DriveComboBox1->setGeometry(5, 5, 181, 19);
    DriveComboBox1->setEditable(false);
    DriveComboBox1->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), kRootFolder,
                            kRootFolder);
    const QString home = HomeFolder();
    if (home != kRootFolder) {
        DriveComboBox1->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon), home, home);
    }

    DirectoryListBox1->setGeometry(5, 25, 181, 156);
    dialogs::SetUpFolderTree(*DirectoryListBox1);

    Button1->setGeometry(5, 185, 75, 25);
    Button2->setGeometry(110, 185, 75, 25);
    // No button takes Enter: Enter in the folder list opens the folder. Esc is Cancel.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    connect(DriveComboBox1, &QComboBox::activated, this, &TForm2::PlaceChosen);
    connect(DirectoryListBox1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { EntryOpened(item); });
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

bool TForm2::Execute(const QString& startFolder) {
    ChosenDir.clear();
    result_ = false;
    const bool exists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    SetCurrentDir(exists ? startFolder : QDir::homePath());

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    return result_;
}

void TForm2::SetCurrentDir(const QString& folder) {
    currentDir_ = CleanFolder(folder);
    DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(PlaceOf(currentDir_)));
    FillList();
}

void TForm2::FormShow() {
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    DirectoryListBox1->setFocus();
}

void TForm2::Button1Click() {
    ChosenDir = currentDir_;
    result_ = true;
    accept();
}

void TForm2::Button2Click() {
    result_ = false;
    reject();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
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
    if (home != kRootFolder && (folder == home || folder.startsWith(home + u'/'))) {
        return home;
    }
    return kRootFolder;
}

void TForm2::FillList() {
    dialogs::FillFolderTree(*DirectoryListBox1, PlaceOf(currentDir_), currentDir_);
}
