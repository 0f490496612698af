/*
 * Interprets the window's arguments: the folder to load, whether to start playing, and why a
 * folder cannot be loaded. Folder only works on the text and the current directory; FolderError is
 * what asks the file system.
 */
#include "core/app/CommandLine.h"

#include "core/text/Utf8Path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string CommandLine::Folder() const {
    if (arguments.empty()) {
        return {};
    }
    // The collection records full paths: a folder given relative to the current one (and
    // "." or ".." steps in it) is made absolute once, here.
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(text::PathFromUtf8(arguments.front()), error);
    // With "/m" as current directory, "x/../y" becomes "/m/y/". The steps are resolved in the text
    // alone, without following links. If no absolute path can be formed, the argument is used as
    // given.
    std::string folder = error || arguments.front().empty()
                             ? arguments.front()
                             : text::Utf8FromPath(absolute.lexically_normal());
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool CommandLine::AutoPlay() const {
    if (arguments.size() != 2) {
        return false;
    }
    std::string second = arguments[1];
    std::transform(second.begin(), second.end(), second.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return second == "/A";
}

std::string CommandLine::FolderError(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(text::PathFromUtf8(folder), error);
    if (error) {
        return error.message();
    }
    // A missing path may be reported through error or by the type alone; both ways return a text.
    if (status.type() == fs::file_type::not_found) {
        return std::strerror(ENOENT);
    }
    if (status.type() != fs::file_type::directory) {
        return std::strerror(ENOTDIR);
    }
    return {};
}
