#pragma once

#include <cstddef>
#include <cstdint>

// Reading and writing a whole block at a place in an open file, however many calls the system
// takes for it (a read or write may do only part, or be interrupted by a signal).
namespace io {

// All size bytes at offset at into data; false with errno set, EIO when the file ends first.
bool ReadAt(int fd, char* data, std::size_t size, std::int64_t at);
// All size bytes of data at offset at; false with errno set, ENOSPC when the device takes none.
bool WriteAt(int fd, const char* data, std::size_t size, std::int64_t at);

} // namespace io
