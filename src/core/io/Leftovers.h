#pragma once

#include <string>
#include <vector>

// The temporary files that writes killed half-way (a crash, a power cut, a killed window) left
// beside their targets. Lumora's writers lock theirs while they write them (TemporaryLock.h),
// so one that no process holds is a leftover, and is removed.
namespace io {

// Removes from folder (not below it) the leftovers of Lumora's writers: regular files named
// exactly as its temporary files (IsTemporaryName) that no process holds locked. Links,
// folders and every other name stay, and so do the files of a file system that cannot lock.
// The messages name each file removed, and each one that could not be removed with the reason;
// a folder that cannot be read gives none (its listing reports it).
std::vector<std::string> RemoveLeftovers(const std::string& folder);

} // namespace io
