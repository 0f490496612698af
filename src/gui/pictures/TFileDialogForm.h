#pragma once

#include "core/i18n/LanguageFile.h"
#include "page/PictureFiles.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShowEvent;
class QTreeWidget;
class QTreeWidgetItem;
class TMsgDlg;

// The program's own file dialog, for projects, colour schemes and pictures: a list of places
// above a folder tree (left), the files of the current folder that match the file type chosen
// above them (middle) with the name field below, the open-or-save and cancel buttons, and a
// 200 x 200 preview on the right that only the picture modes show. Made once and reused; it
// remembers the chosen file, the mode and the file type between calls.
//
// The name field also takes a path, full or relative to the folder shown ("~" is the home
// folder): a folder opens, a file is chosen. In the open modes a name that names no file
// keeps the dialog open with a message. A proposed name of another kind than the file types
// (a project name in the picture dialog) is not proposed.
//
// Keys: the dialog opens with the focus in the name field. Enter there is the open-or-save
// button, Enter in the file list chooses the file, Enter in the folder tree opens the folder,
// Esc cancels.
class TFileDialogForm : public QDialog {
    Q_OBJECT

public:
    enum Mode { Open = 0, Save = 1, OpenPicture = 2, SavePicture = 4 };

    TFileDialogForm(i18n::Translator getLang, QWidget* mainWindow);

    // Shows the dialog modally in the start folder (the home folder when that does not exist)
    // with the file types of `filter` ("JPEG|*.jpg|Bitmap|*.bmp": description and mask in
    // turn). True when a file was chosen; SelectedFile then names it.
    bool Execute(const QString& startFolder, int mode, const QString& filter);

    // The path chosen last. Callers set it before a call to propose a name: its name part
    // starts in the name field.
    QString SelectedFile;

    // Preselects entry `index` (from 0) of the next call's filter, which then stays selected
    // instead of the first; a preselection the filter does not have is ignored.
    void PreselectFilter(int index);
    // The filter entry selected when the dialog closed (0 = first).
    int FilterIndex() const { return filterIndex_; }

    // The folder the dialog shows, without a trailing "/" (except the root "/").
    const QString& CurrentDir() const { return currentDir_; }
    void SetCurrentDir(const QString& folder);

    QComboBox* DriveComboBox1;      // places: "/", the home folder, the mounted volumes
    QTreeWidget* DirectoryListBox1; // chain down to the current folder and its sub-folders
    QComboBox* FilterComboBox1;     // file types; the item data is the mask
    QListWidget* FileListBox1;      // files of the current folder that match the mask
    QLineEdit* Edit1;               // the file name
    QPushButton* Button1;           // open or save
    QPushButton* Button2;           // cancel
    QLabel* Image1;                 // the preview, 200 x 200, stretched

public Q_SLOTS:
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void FillPlaces();
    void FillFolders();
    void FillFiles();
    // Fills the file types; the caller fills the file list.
    void SetFilter(const QString& filter);
    void PlaceChosen(int index);
    void FolderOpened(QTreeWidgetItem* item);
    void FileSelected(QListWidgetItem* item);
    void NameTyped(const QString& text);
    void ShowPreview(const QString& path);
    // The place of the places list that the folder lies in.
    QString PlaceOf(const QString& folder) const;
    // The file of the current folder with that name: the exact name, else the one that
    // differs only in case; empty when there is none.
    QString ExistingFile(const QString& name) const;
    bool SaveMode() const { return mode_ == Save || mode_ == SavePicture; }
    // The name part of SelectedFile when its extension fits one of the file types.
    QString ProposedName() const;
    // The existing file at a typed path: exact, else differing only in case in its folder.
    static QString ExistingFileAt(const QString& path);
    void Tell(const char* key, const QString& name);

    i18n::Translator getLang_;
    QWidget* mainWindow_;
    page::FilePictureLoader pictures_;
    TMsgDlg* notice_;
    QString currentDir_;
    QStringList places_;
    int mode_ = Open;
    int preselected_ = -1;
    int filterIndex_ = 0;
    bool result_ = false;
    // Set while the list follows the name field, so the field is not written back.
    bool followingName_ = false;
};
