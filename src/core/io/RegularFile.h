#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QFile;

// Opening a file by name for reading. A FIFO, a device or a socket named where a file is
// expected would make a plain open wait for a writer for ever, and reading it would never
// end: every file the program reads by name is opened without waiting and refused unless it
// is a regular file.
namespace io {

// A file descriptor for reading path, or -1 with the reason in error. The descriptor blocks
// again once it is known to be a regular file.
int OpenRegularFile(const std::string& path, std::string& error);

// Opens file (which must not be open) on path as OpenRegularFile does; the QFile owns the
// descriptor from then on. False with the reason when the path is no regular file or cannot
// be opened.
bool OpenRegular(QFile& file, const std::string& path, std::string& error);

// The whole content of a regular file of at most maxBytes bytes; nothing, with the reason,
// when it cannot be read, is no regular file or is larger.
std::optional<std::string> ReadRegularFile(const std::string& path, std::int64_t maxBytes,
                                           std::string& error);

} // namespace io
