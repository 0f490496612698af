#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TInputBx;
class TMsgDlg;
class QShowEvent;
class QTreeWidget;
class QTreeWidgetItem;

// The folder chooser. A list of places ("/" and the home folder) picks where to start; the
// folder list below shows the chain of folders from that place down to the current folder
// and the sub-folders of the current folder, and opening an entry (double-click or Enter)
// makes it the current folder. The path field shows the highlighted folder and takes a typed
// or pasted path ("~" is the home folder, a relative path lies below the current folder);
// Enter there opens it. "New folder" makes a folder below the highlighted one. OK chooses the
// highlighted folder, or the path typed into the field; a typed folder that does not exist
// is offered to be made. Problems show above the buttons; the dialog stays open. It grows
// to hold its texts and a long path. The caller sets the window title before Execute; the dialog
// is made once and reused.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    TForm2(i18n::Translator getLang, QWidget* mainWindow);

    // Opens at the start folder, or at the home folder when that does not exist. True when
    // a folder was chosen; it is then in ChosenDir.
    bool Execute(const QString& startFolder);

    // The chosen folder, without a trailing "/" except for the root "/"; empty until OK.
    QString ChosenDir;

    QComboBox* DriveComboBox1;
    QTreeWidget* DirectoryListBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* PathEdit;
    QPushButton* NewFolderButton;
    QLabel* ProblemLabel;

    // The folder the list is open at.
    const QString& CurrentDir() const { return currentDir_; }
    void SetCurrentDir(const QString& folder);

public Q_SLOTS:
    void FormShow();
    void Button1Click();
    void Button2Click();
    void NewFolderClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceChosen(int index);
    void EntryOpened(QTreeWidgetItem* item);
    // The place of the places list that the folder lies in.
    QString PlaceOf(const QString& folder) const;
    void FillList();
    // The folder OK takes: the typed path when the field was edited, else the highlighted one.
    QString ChosenFolder() const;
    void PathEntered();
    // True when the folder is there, or was missing and the user had it made; otherwise the
    // problem is shown.
    bool FolderThere(const QString& folder);
    void ShowHighlighted();
    // Shows the problem, or hides the line when it is empty.
    void ShowProblem(const QString& text);
    QString Lang(const char* key) const;

    i18n::Translator getLang_;
    QWidget* mainWindow_;
    TInputBx* nameBox_;
    TMsgDlg* question_;
    QString currentDir_;
    bool result_ = false;
};
