#include "core/io/RegularFile.h"

#include "core/i18n/Texts.h"
#include "core/text/Utf8Path.h"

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

} // namespace io
