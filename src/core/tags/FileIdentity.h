#pragma once

#include <sys/stat.h>

#include <string>

// What makes a music file itself beyond its bytes, kept when its tags are written into a new
// file that replaces it: owner and group, mode, extended attributes (the POSIX ACL among
// them), and, when asked, its access and modification times.
namespace tags {

// Gives the new file at temporary the owner and group, mode and every extended attribute of
// the old file open as fd (info: its stat). False when one of them cannot be kept: a writer
// who is not the superuser cannot give a file to someone else.
bool CopyIdentity(int fd, const struct stat& info, const std::string& temporary);

// Gives the file at path (not following a link) the access and modification times of info.
void KeepTimes(const std::string& path, const struct stat& info);
// The same for a file open as fd.
void KeepTimes(int fd, const struct stat& info);

// The file a path names: the one a symbolic link points to, which is the one written.
std::string RealFile(const std::string& path);

} // namespace tags
