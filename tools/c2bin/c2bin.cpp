// c2bin [--] SOURCE.c NAME.bin
//
// Reads a C source that declares a picture as an unsigned char array (as mklogo writes it) and
// writes the array's bytes to NAME.bin. The source's name is matched without regard to case
// when no file has exactly that name. How the source is read:
// picturetools/CSourceReader.h.
//
// The program runs once per title, so it streams: the source is read through a window of a
// few kilobytes and the bytes go to the output in pieces.

#include "common/ToolCommandLine.h"
#include "common/ToolFiles.h"
#include "picturetools/CSourceReader.h"
#include "picturetools/PictureTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The output file, written under a temporary name and renamed onto its own when complete.
class FileOutput : public c2bin::ByteOutput {
public:
    explicit FileOutput(const fs::path& path)
        : out_(path) {}

    bool Open(std::string& error) override { return out_.Open(error); }
    void Write(const unsigned char* bytes, std::size_t size) override { out_.Write(bytes, size); }
    bool Commit(std::string& error) override { return out_.Commit(error); }

private:
    tools::AtomicFile out_;
};

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// The source file: the given name itself, or else the one file in its folder whose name
// differs from it only in the case of letters.
std::optional<fs::path> FindSource(const fs::path& given, std::string& error) {
    std::error_code ec;
    if (fs::exists(given, ec)) {
        return given;
    }
    const fs::path folder = given.parent_path();
    const std::string wanted = LowerAscii(given.filename().string());
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (LowerAscii(it->path().filename().string()) == wanted &&
            it->is_regular_file(typeError)) {
            matches.push_back(folder / it->path().filename());
        }
    }
    if (matches.empty()) {
        error = "cannot read (" + (ec ? ec.message() : std::string(std::strerror(ENOENT))) + ")";
        return std::nullopt;
    }
    if (matches.size() > 1) {
        std::sort(matches.begin(), matches.end());
        error = "no such file, and several differing only in case (" + matches[0].string() + ", " +
                matches[1].string() + ")";
        return std::nullopt;
    }
    return matches.front();
}

constexpr const char* kUsage = "Usage: c2bin [--] SOURCE.c NAME.bin\n"
                               "       c2bin -h | --help\n"
                               "       c2bin --version\n";

constexpr tools::ToolMessages kMessages{"c2bin", kUsage};

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("Reads a C source that declares a picture as an unsigned char array, as mklogo\n"
               "writes it, and writes the array's bytes to NAME.bin. When no file is named\n"
               "SOURCE.c exactly, the one file in its folder whose name differs only in the\n"
               "case of letters is read. An existing NAME.bin is replaced only once the new\n"
               "one is complete.\n"
               "\n"
               "  --          ends the options: the arguments after it are the files\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the program's version and exit\n"
               "\n"
               "Exit status:\n"
               "  0  NAME.bin was written\n"
               "  1  the source could not be read or holds no picture array, or NAME.bin\n"
               "     could not be written\n"
               "  2  a wrong command line\n",
               stdout);
}

} // namespace

int main(int argc, char** argv) {
    const tools::ToolCommandLine line = tools::ReadToolCommandLine(argc, argv);
    switch (line.ask) {
    case tools::ToolCommandLine::Ask::Help:
        PrintHelp();
        return 0;
    case tools::ToolCommandLine::Ask::Version:
        std::printf("%s\n", picturetools::VersionText("c2bin").c_str());
        return 0;
    case tools::ToolCommandLine::Ask::WrongOption:
        return kMessages.UsageError("unknown option " + line.wrongOption);
    case tools::ToolCommandLine::Ask::Run:
        break;
    }
    const std::vector<std::string>& names = line.names;
    if (names.size() != 2) {
        return kMessages.UsageError(names.size() < 2 ? "a source and an output file are needed"
                                                     : "more than two files given");
    }
    const fs::path given = names[0];
    std::string error;
    const std::optional<fs::path> sourcePath = FindSource(given, error);
    if (!sourcePath) {
        return kMessages.Fail(given.string() + ": " + error);
    }
    const std::string sourceName = sourcePath->string();
    errno = 0;
    const tools::FilePtr file(std::fopen(sourceName.c_str(), "rb"));
    if (!file) {
        return kMessages.Fail(sourceName + ": cannot read (" + tools::ErrnoText(errno) + ")");
    }

    // On any failure the temporary output is removed as it goes out of scope.
    FileOutput out(names[1]);
    error = c2bin::ConvertSource(file.get(), sourceName, out);
    if (!error.empty()) {
        return kMessages.Fail(error);
    }
    return 0;
}
