#pragma once

#include <string>

// Where the running program finds the files it ships with. In the build tree everything lies
// beside the executable; an installed program keeps its data and its decoder library in
// folders of their own, found from the executable's folder by the install layout
// (<prefix>/bin, <prefix>/share/lumora, <prefix>/lib/lumora by default), so an installed tree
// works wherever its prefix is.
struct ProgramFolders {
    std::string data;    // language.cfg
    std::string library; // the decoder library
    std::string tools;   // mklogo and c2bin, installed beside the programs

    // The folders for an executable in executableDir: beside it where the file is there,
    // else the installed folder where the file is there; beside it when neither holds it
    // (a missing file is then reported where the build tree would have it).
    static ProgramFolders Of(const std::string& executableDir);

    std::string LanguageFile() const { return data + "/language.cfg"; }
};

// The installed data and library folders, relative to the installed programs' folder.
extern const char* const kInstalledDataFolder;
extern const char* const kInstalledLibraryFolder;
// The decoder library's file name on this platform.
extern const char* const kDecoderLibraryFile;
