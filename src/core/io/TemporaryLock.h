#pragma once

#include <string>
#include <string_view>

// Every temporary file Lumora writes beside a target is locked (an exclusive flock on a
// descriptor of its writer) from its creation until it is renamed over the target or removed.
// A later run can so tell a file that a killed process left behind from one that is still
// being written, by whatever process: the lock goes with the last descriptor of its writer.
// flock locks belong to an open file, not to a process, so a second open of the same file in
// the same process does not get it either, and they work on local file systems, on FUSE
// (locally, when the file system does not lock) and on NFS. Where a file system cannot lock at
// all, its temporary files count as held: nothing is removed that is not known to be free.
namespace io {

// The characters of the six that tell one temporary name from another.
inline constexpr std::string_view kTemporaryNameChars = "abcdefghijklmnopqrstuvwxyz0123456789";

// True for exactly the names of Lumora's temporary files: ".lum", six characters of
// kTemporaryNameChars, ".part".
bool IsTemporaryName(std::string_view name);

enum class LockState {
    Taken,       // the lock is now held on the descriptor
    Held,        // another open of the file holds it
    Unsupported, // the file system cannot lock the file (errno tells why)
};

// Takes the exclusive lock of an open file without waiting.
LockState TryLockExclusive(int fd);

// Creates a new, empty temporary file beside target under a name that was free, opened with
// access (O_WRONLY or O_RDWR) and created with mode, and locks it. The descriptor, with the
// file's path in path; -1 with errno set when no file could be made. On a file system that
// cannot lock, the file is made all the same, unlocked.
int CreateLockedTemporary(const std::string& target, int access, int mode, std::string& path);

} // namespace io
