#include "core/app/ProgramFolders.h"

#include "core/text/Utf8Path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The install step passes the layout it installs; these are its defaults.
#ifndef LUMORA_DATA_FROM_BIN
#define LUMORA_DATA_FROM_BIN "../share/lumora"
#endif
#ifndef LUMORA_LIBRARY_FROM_BIN
#define LUMORA_LIBRARY_FROM_BIN "../lib/lumora"
#endif

const char* const kInstalledDataFolder = LUMORA_DATA_FROM_BIN;
const char* const kInstalledLibraryFolder = LUMORA_LIBRARY_FROM_BIN;
#ifdef _WIN32
const char* const kDecoderLibraryFile = "mpegdll.dll";
#else
const char* const kDecoderLibraryFile = "libmpegdll.so";
#endif

namespace {

// The folder beside the executable when it holds the file, else the installed one when that
// holds it, else the one beside. Without a trailing "/".
std::string FolderHolding(const fs::path& executableDir, const char* installed,
                          const char* fileName) {
    std::error_code error;
    const fs::path candidates[] = {executableDir, (executableDir / installed).lexically_normal()};
    for (const fs::path& folder : candidates) {
        if (fs::is_regular_file(folder / fileName, error)) {
            return text::Utf8FromPath(folder);
        }
    }
    return text::Utf8FromPath(executableDir);
}

} // namespace

ProgramFolders ProgramFolders::Of(const std::string& executableDir) {
    fs::path dir = text::PathFromUtf8(executableDir).lexically_normal();
    if (!dir.has_filename() && dir.has_relative_path()) {
        dir = dir.parent_path(); // "/usr/bin/" names the same folder as "/usr/bin"
    }
    ProgramFolders folders;
    folders.data = FolderHolding(dir, kInstalledDataFolder, "language.cfg");
    folders.library = FolderHolding(dir, kInstalledLibraryFolder, kDecoderLibraryFile);
    folders.tools = text::Utf8FromPath(dir);
    return folders;
}
