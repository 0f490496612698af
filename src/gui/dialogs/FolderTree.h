#pragma once

#include <QString>
#include <Qt>

#include <string>

class QTreeWidget;

// Folders as the folder chooser and the file dialog show them: a tree from a place ("/", the
// home folder, a volume) down to the current folder, with its sub-folders below it.
namespace dialogs {

// The role of a tree item that holds its folder's full path.
inline constexpr int kFolderPathRole = Qt::UserRole;
inline const QString kRootFolder = QStringLiteral("/");

// An absolute folder name without a trailing "/" (the root stays "/").
QString CleanFolder(const QString& folder);
QString JoinFolder(const QString& folder, const QString& name);
QString HomeFolder();
// The folder a dialog starts in: the stored one when it exists, else the home folder.
QString StartFolder(const std::string& stored);
// The folder of a chosen file as the settings store folders: ending in one "/".
std::string FolderOfFile(const QString& path);
// A path as a user types or pastes it, made absolute and clean: "~" and "~/..." start at the
// home folder, anything not absolute is taken below base. Empty for an empty text.
QString TypedPath(const QString& typed, const QString& base);
// Hidden entries are those whose names start with a dot, on every platform.
bool IsHidden(const QString& name);

// A tree that never folds: the chain down to the current folder, each step indented, and the
// sub-folders below it; long names scroll sideways instead of being cut off.
void SetUpFolderTree(QTreeWidget& tree);

// Fills the tree with the chain of folders from place down to folder (shown open) and the
// visible sub-folders of folder (shown closed), and selects folder.
void FillFolderTree(QTreeWidget& tree, const QString& place, const QString& folder);

} // namespace dialogs
