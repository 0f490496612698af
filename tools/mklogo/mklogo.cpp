// mklogo [--] NAME.bmp
//
// Turns a 704 x 576 24-bit uncompressed BMP into "e2logo.c" in the current folder: a C source
// holding the picture in the player's format, planar YCbCr 4:2:0 (BT.601 limited range), the
// Y plane (704 x 576 bytes), then Cb (352 x 288), then Cr (352 x 288). Each chroma sample is
// the colour of the mean RGB of its 2 x 2 block of pixels.
//
// The program runs once per title, so it stays lean: the BMP is read a band of rows at a time,
// the Y plane is written out as it is converted (only the chroma planes are held), and the
// output text is formatted by hand from a table into a buffer written whenever full. The
// conversion and the text are those of the picture tools library (picturetools/).

#include "common/ToolCommandLine.h"
#include "common/ToolFiles.h"
#include "picturetools/BmpReader.h"
#include "picturetools/LogoSourceWriter.h"
#include "picturetools/PictureTools.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kOutputName = "e2logo.c";

constexpr const char* kUsage = "Usage: mklogo [--] NAME.bmp\n"
                               "       mklogo -h | --help\n"
                               "       mklogo --version\n";

constexpr tools::ToolMessages kMessages{"mklogo", kUsage};

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("Turns a 704 x 576 24-bit uncompressed BMP into e2logo.c in the current folder:\n"
               "a C source whose unsigned char array holds the picture in the TV player's\n"
               "format, planar YCbCr 4:2:0 (ITU-R BT.601, limited range), the Y plane, then\n"
               "Cb, then Cr. An existing e2logo.c is replaced only once the new one is\n"
               "complete.\n"
               "\n"
               "  --          ends the options: the argument after it is the file\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the program's version and exit\n"
               "\n"
               "Exit status:\n"
               "  0  e2logo.c was written\n"
               "  1  the BMP could not be read or is not one mklogo takes, or e2logo.c could\n"
               "     not be written\n"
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
        std::printf("%s\n", picturetools::VersionText("mklogo").c_str());
        return 0;
    case tools::ToolCommandLine::Ask::WrongOption:
        return kMessages.UsageError("unknown option " + line.wrongOption);
    case tools::ToolCommandLine::Ask::Run:
        break;
    }
    const std::vector<std::string>& names = line.names;
    if (names.size() != 1) {
        return kMessages.UsageError(names.empty() ? "no BMP file given"
                                                  : "more than one BMP file given");
    }
    const std::string& inputName = names.front();
    errno = 0;
    const tools::FilePtr file(std::fopen(inputName.c_str(), "rb"));
    if (!file) {
        return kMessages.Fail(inputName + ": cannot read (" + tools::ErrnoText(errno) + ")");
    }
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(inputName, ec);
    // The output is opened first, so that the Y plane can be written as it is converted; a
    // BMP found wrong on the way leaves no output behind.
    std::string error;
    tools::AtomicFile out(kOutputName);
    if (!out.Open(error)) {
        return kMessages.Fail(error);
    }
    picturetools::LogoSourceWriter source(
        [&out](const char* text, std::size_t size) { out.Write(text, size); }, inputName);
    std::vector<unsigned char> chroma;
    error = mklogo::ReadBmp(
        file.get(), ec ? UINTMAX_MAX : fileSize,
        [&source](const unsigned char* rows, std::size_t size) { source.Bytes(rows, size); },
        chroma);
    if (!error.empty()) {
        return kMessages.Fail(inputName + ": " + error);
    }
    source.Bytes(chroma.data(), chroma.size());
    source.End();
    if (!out.Commit(error)) {
        return kMessages.Fail(error);
    }
    return 0;
}
