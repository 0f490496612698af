#include "core/io/RegularFile.h"

#include "core/i18n/Texts.h"
#include "core/text/Utf8Path.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace io {
namespace {

std::string Reason(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

} // namespace

#ifdef _WIN32

int OpenRegularFile(const std::string& path, std::string& error) {
    const int fd = ::_wopen(text::PathFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        error = Reason(errno);
        return -1;
    }
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        error = i18n::Text("E706");
        ::_close(fd);
        return -1;
    }
    return fd;
}

#else

int OpenRegularFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = Reason(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = Reason(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = i18n::Text("E706");
        ::close(fd);
        return -1;
    }
    // Of the flags that F_SETFL sets (append, non-blocking, direct, no access time), the open
    // above set only O_NONBLOCK: clearing them all takes no look at them first.
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

#endif

bool OpenRegular(QFile& file, const std::string& path, std::string& error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) {
        return false;
    }
    file.setFileName(QString::fromStdString(path));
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
            if (filled >= maxBytes) {
                char probe = 0;
                if (file.read(&probe, 1) > 0) {
                    error = i18n::Text("E707", {std::to_string(maxBytes)});
                    return std::nullopt;
                }
                break;
            }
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
