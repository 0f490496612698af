#include "core/io/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace io {

// Qt takes a data folder that is missing, or cannot be made, for a trash in the current
// folder, moves the entry there and says it succeeded; so the data folder is made first, and
// without it nothing is moved.
bool MoveToTrash(const std::string& path, std::string* trashFolder) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) {
        return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(path), &inTrash) ||
        (!inTrash.isEmpty() && !QDir::isAbsolutePath(inTrash))) {
        return false;
    }
    if (trashFolder != nullptr) {
        *trashFolder = QFileInfo(QFileInfo(inTrash).absolutePath()).absolutePath().toStdString();
    }
    return true;
}

} // namespace io
