/*
 * Sorts a dropped path into folder, project, picture or nothing. KindOfDrop asks the file system
 * for the type first and looks at the ending only for regular files, never at the content.
 */
#include "core/app/DroppedFile.h"

#include "core/text/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace app {

namespace {

// Compares from the back and lowers only the name, so ending must be given in lower case.
bool EndsWith(const std::string& name, std::string_view ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), name.rbegin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

DropKind KindOfDrop(const std::string& path) {
    static constexpr std::array<std::string_view, 4> kPictures = {".jpg", ".jpeg", ".bmp", ".png"};
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(text::PathFromUtf8(path), error);
    if (error) {
        return DropKind::Nothing;
    }
    // Comes before the endings, so a folder named "x.png" is still a folder.
    if (std::filesystem::is_directory(status)) {
        return DropKind::Folder;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return DropKind::Nothing;
    }
    if (EndsWith(path, ".lrp")) {
        return DropKind::Project;
    }
    const bool picture =
        std::any_of(kPictures.begin(), kPictures.end(),
                    [&path](std::string_view ending) { return EndsWith(path, ending); });
    return picture ? DropKind::Picture : DropKind::Nothing;
}

} // namespace app
