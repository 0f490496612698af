#pragma once

#include <string>

namespace io {

// Moves a file or folder to the desktop's trash, from where the user can take it back. False
// when it could not be moved there; the entry then stays where it was. trashFolder, when
// given, receives the trash that took it (the folder holding "files/<entry>").
bool MoveToTrash(const std::string& path, std::string* trashFolder = nullptr);

} // namespace io
