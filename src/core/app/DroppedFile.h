#pragma once

#include <string>

namespace app {

// What a file or folder dropped onto the window is to the program: a folder to load as a
// collection, a project to open, a picture for the cover or the background, or nothing it
// takes. Decided by what the path is on disk and by its name's ending, in any case.
enum class DropKind { Nothing, Folder, Project, Picture };

DropKind KindOfDrop(const std::string& path);

} // namespace app
