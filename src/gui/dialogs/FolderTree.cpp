/*
 * Provides the path rules and the tree display for choosing folders. Paths are joined and cleaned
 * as "/"-separated text, and each tree item carries its full path under kFolderPathRole, so a
 * caller can read a folder from an item without walking up the tree. SetUpFolderTree prepares the
 * widget once, and FillFolderTree rebuilds its contents for each new current folder.
 */
#include "gui/dialogs/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

namespace dialogs {

QString CleanFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString JoinFolder(const QString& folder, const QString& name) {
    // The root already ends in "/", so "/" and "home" give "/home"; the general case would give
    // "//home".
    return folder == kRootFolder ? kRootFolder + name : folder + u'/' + name;
}

QString HomeFolder() {
    return CleanFolder(QDir::homePath());
}

QString StartFolder(const std::string& stored) {
    const QString folder = QString::fromStdString(stored);
    // The test for empty comes first because QDir takes an empty path as the current directory,
    // which exists.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

std::string FolderOfFile(const QString& path) {
    return QFileInfo(path).absolutePath().toStdString() + "/";
}

QString TypedPath(const QString& typed, const QString& base) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text == u'~' || text.startsWith(QStringLiteral("~/"))) {
        // mid(1) drops only the "~", so "~/x" becomes the home folder followed by "/x". A name
        // such as "~x" does not get here and is taken below base.
        return QDir::cleanPath(QDir::homePath() + text.mid(1));
    }
    if (QDir::isAbsolutePath(text)) {
        return QDir::cleanPath(text);
    }
    // Cleaning also resolves "..": "../c" typed with the base "/a/b" gives "/a/c".
    return QDir::cleanPath(JoinFolder(base, text));
}

bool IsHidden(const QString& name) {
    return name.startsWith(u'.');
}

void SetUpFolderTree(QTreeWidget& tree) {
    tree.setHeaderHidden(true);
    tree.setRootIsDecorated(false);
    tree.setItemsExpandable(false);
    tree.setExpandsOnDoubleClick(false);
    tree.setIndentation(10);
    tree.setStyleSheet(QStringLiteral("QTreeView::branch { image: none; }"));
    tree.setUniformRowHeights(true);
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// place has to be folder itself or one of the folders above it, written the same way, since its
// length alone decides where the chain of names begins.
void FillFolderTree(QTreeWidget& tree, const QString& place, const QString& folder) {
    tree.clear();
    const QStyle* look = tree.style();
    const QIcon open = look->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = look->standardIcon(QStyle::SP_DirClosedIcon);

    auto* item = new QTreeWidgetItem(&tree, QStringList{place});
    item->setIcon(0, open);
    item->setData(0, kFolderPathRole, place);
    QString path = place;
    const QString below = folder.mid(place.size());
    // For the place "/a" and the folder "/a/b/c" the rest is "/b/c", giving the items b and c.
    // Skipping empty parts drops the one before the leading slash; below the root there is no such
    // slash.
    for (const QString& name : below.split(u'/', Qt::SkipEmptyParts)) {
        path = JoinFolder(path, name);
        item = new QTreeWidgetItem(item, QStringList{name});
        item->setIcon(0, open);
        item->setData(0, kFolderPathRole, path);
    }
    QTreeWidgetItem* current = item;

    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // QDir already leaves out what the platform itself counts as hidden. This check also drops
        // dot names where the platform would list them.
        if (IsHidden(name)) {
            continue;
        }
        auto* child = new QTreeWidgetItem(current, QStringList{name});
        child->setIcon(0, closed);
        child->setData(0, kFolderPathRole, JoinFolder(folder, name));
    }

    // Has to come after the items are added. The user cannot expand items in this tree, so a
    // branch left closed would stay closed.
    tree.expandAll();
    tree.setCurrentItem(current);
    tree.scrollToItem(current);
}

} // namespace dialogs
