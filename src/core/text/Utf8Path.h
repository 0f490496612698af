#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths in the program are UTF-8 texts; these convert to and from the file system's own
// path type without going through a local code page.
namespace text {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    const std::u8string chars(utf8.begin(), utf8.end());
    return std::filesystem::path(chars);
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string chars = path.u8string();
    return std::string(chars.begin(), chars.end());
}

} // namespace text
