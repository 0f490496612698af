/*
 * Creates and removes a test's private folder, and reads and writes whole files as raw bytes.
 * Failed creation throws; failed removal is ignored, as a destructor must not throw.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The name must be relative: joining an absolute path would replace the folder.
std::string TempDir::File(std::string_view name) const {
    return (path_ / name).string();
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BecomeOrdinaryUser() {
    // The group changes first, because after setuid the process may no longer change it. Failure
    // ends the child at once with status 90.
    if (geteuid() == 0 && (setgid(kOrdinaryUserId) != 0 || setuid(kOrdinaryUserId) != 0)) {
        std::_Exit(90);
    }
}
