/*
 * Climbs from a path to its nearest existing folder, takes the device number from stat and looks
 * that up in sysfs, where the device's attributes and the parts of its resolved path decide.
 * Whatever cannot be found out on the way counts as not removable.
 */
#include "core/io/RemovableMedium.h"

#include "core/text/Utf8Path.h"

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace fs = std::filesystem;

namespace io {
namespace {

bool FileSaysOne(const fs::path& file) {
    std::ifstream in(file);
    char c = '0';
    return in.get(c) && c == '1';
}

} // namespace

bool IsRemovableDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
    std::error_code error;
    // Major 8, minor 1 gives /sys/dev/block/8:1, a link; only its resolved path shows the bus that
    // the loop below looks for.
    const fs::path link =
        fs::path(sysRoot) / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    fs::path device = fs::canonical(link, error);
    if (error) {
        return false;
    }
    // A partition's attributes are its disk's, one level up.
    if (fs::exists(device / "partition", error)) {
        device = device.parent_path();
    }
    if (device.filename().string().starts_with("loop")) {
        return false;
    }
    if (FileSaysOne(device / "removable")) {
        return true;
    }
    // A USB disk that calls itself fixed is still taken away.
    for (const fs::path& part : device) {
        if (part.string().starts_with("usb")) {
            return true;
        }
    }
    return false;
}

bool OnRemovableMedium(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    fs::path folder = text::PathFromUtf8(path);
    std::error_code error;
    // The output may not exist yet. The root is its own parent, so the last test ends the climb
    // there.
    while (!folder.empty() && !fs::exists(folder, error) && folder.has_parent_path() &&
           folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || ::major(info.st_dev) == 0) {
        return false;
    }
    return IsRemovableDevice(::major(info.st_dev), ::minor(info.st_dev));
#endif
}

} // namespace io
