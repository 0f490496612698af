#pragma once

#include "core/app/SettingsFile.h"

#include <array>
#include <string>
#include <vector>

// The thirteen colours of the album page, one table for everything that handles them: the
// page that paints them, the colour commands that pick them, storing them in the settings
// and the scheme files. Its order is the order in which the settings store them and scheme
// files list them; a colour's default is the settings table's.
namespace colours {

struct ElementColour {
    Setting key;         // "ColorCfg" key
    const char* command; // menu item of the colour command
    // Page elements painted; the first stands for the colour unless a row family is given.
    std::array<const char*, 5> elements;
    const char* rows; // a family of row labels ("Title": Title1 ... Title19), or null
};

inline constexpr std::size_t kElementColourCount = 13;
const std::array<ElementColour, kElementColourCount>& ElementColours();
// The entry of a key or of a colour command; nullptr for one that is not a page colour.
const ElementColour* FindElementColour(Setting key);
const ElementColour* FindColourCommand(const std::string& command);

// The scheme files of a folder: the full paths of its ".lrf" files (any case; regular files
// only), sorted without regard to case.
std::vector<std::string> FindColourSchemes(const std::string& folder);

// The scheme files of a folder as FindColourSchemes finds them, and the entries named as
// schemes that are no files to read (a FIFO, a socket, a device, or a link to one): reading
// such an entry could wait for ever, so it is left out, but not without a word.
struct SchemeList {
    std::vector<std::string> schemes;
    std::vector<std::string> unusable; // full paths, sorted as the schemes are
    // The message naming the unusable entries; empty when there are none.
    std::string Message(const std::string& folder) const;
};
SchemeList ListColourSchemes(const std::string& folder);
// Index of a path in the list: the exact path, else the first compared without regard to
// case; -1 when it is not there.
int SchemeIndex(const std::vector<std::string>& schemes, const std::string& path);

// Reads the colours of a scheme file, one signed decimal line each, in table order; lines
// after the thirteenth are ignored. On a failure the colours read before it are returned
// with a message naming the file and, for a bad line, its number. A name that is no regular
// file is refused at once.
struct SchemeColours {
    std::vector<int> colours;
    std::string error; // empty when all thirteen were read
};
SchemeColours ReadScheme(const std::string& path);

// Writes a scheme file: the thirteen colours, each line ended by CR LF. It is written beside
// its name, flushed to the device and renamed over it when complete. False with a reason on
// failure of any of these steps; the old scheme stays then.
bool WriteScheme(const std::string& path, const std::vector<int>& colours, std::string& error);

} // namespace colours
