/*
 * Opens a regular file as a QFile, and reads a whole one into memory under a size cap. OpenRegular
 * leaves the check of the file's kind to OpenRegularFile and passes the descriptor on;
 * ReadRegularFile builds on it, and its local QFile closes the file on every return.
 */
#include "core/io/RegularFile.h"

#include "core/i18n/Texts.h"

#include <QFile>

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Reading through QFile, apart from the plain opening, which the programs without Qt use.
namespace io {

bool OpenRegular(QFile& file, const std::string& path, std::string& error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) {
        return false;
    }
    file.setFileName(QString::fromStdString(path));
    // The descriptor becomes the QFile's only when this open succeeds, so the failure branch has
    // to close it itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString().toStdString();
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
        return false;
    }
    return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::int64_t maxBytes,
                                           std::string& error) {
    QFile file;
    if (!OpenRegular(file, path, error)) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        error = i18n::Text("E707", {std::to_string(maxBytes)});
        return std::nullopt;
    }
    // The size may change while the file is read: read to its end, but never past the cap.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    qint64 filled = 0;
    for (;;) {
        if (filled == static_cast<qint64>(bytes.size())) {
            // At the cap, one more byte tells a file of exactly maxBytes, which is accepted, from
            // a larger one.
            if (filled >= maxBytes) {
                char probe = 0;
                if (file.read(&probe, 1) > 0) {
                    error = i18n::Text("E707", {std::to_string(maxBytes)});
                    return std::nullopt;
                }
                break;
            }
            // A full buffer does not prove the end: after 10000 bytes it grows to 20000, cap
            // permitting, the next read gives 0 and the last resize trims it back to 10000.
            bytes.resize(static_cast<std::size_t>(
                std::min<qint64>(maxBytes, std::max<qint64>(4096, filled * 2))));
        }
        const qint64 got =
            file.read(bytes.data() + filled, static_cast<qint64>(bytes.size()) - filled);
        if (got < 0) {
            error = file.errorString().toStdString();
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(static_cast<std::size_t>(filled));
    return bytes;
}

} // namespace io
