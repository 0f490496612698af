#pragma once

#include <string>
#include <vector>

// The window's command line: a folder to load, and "/A" (any case) as the second of
// exactly two arguments to start playing.
struct CommandLine {
    std::vector<std::string> arguments; // without the program name

    // The folder to load, ending in "/"; empty without arguments.
    std::string Folder() const;
    bool AutoPlay() const;

    // Why a folder named on a command line cannot be loaded at all: the system's text for a
    // path that does not exist or is no folder ("No such file or directory", "Not a
    // directory"); empty for a folder.
    static std::string FolderError(const std::string& folder);
};
