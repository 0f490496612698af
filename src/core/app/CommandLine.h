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
};
