#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A private temporary folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Full path of a name inside the folder.
    std::string File(std::string_view name) const;

    // Writes bytes to a file inside the folder and returns its full path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The superuser may read and write any file, so tests of files that a user may not read or
// write run their check, inside EXPECT_EXIT's child process, as this ordinary user.
inline constexpr unsigned kOrdinaryUserId = 65534;
// In the child: gives up the superuser's rights (nothing to do for anyone else).
void BecomeOrdinaryUser();
