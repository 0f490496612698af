// lumora-info [--json] FILE...
// Prints, for every file, what Lumora's analysis finds in it: one line of text, or one
// JSON object per line with --json. Exits with 1 when any file could not be analysed.

#include "app/info/InfoLine.h"
#include "app/info/InfoTexts.h"
#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char* kUsage = "Usage: lumora-info [--json] [--] FILE...\n"
                               "       lumora-info -h | --help\n"
                               "       lumora-info --version\n";

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("Prints the MPEG audio facts and the ID3v1 tag of each MP3 file as Lumora's\n"
               "analysis finds them, one line per file, then its ID3v2 tag (version, title,\n"
               "artist, album, embedded pictures) and the title, artist and album the page\n"
               "shows for it when today's files are read.\n"
               "\n"
               "  --json      one JSON object per line (default: a line of text); bytes of a\n"
               "              name or tag that are not valid UTF-8 are shown as U+FFFD\n"
               "  --          ends the options: every argument after it is a file\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the program's version and exit\n"
               "\n"
               "In the text lines, a backslash and control characters in a file name are\n"
               "escaped (\\\\, \\n, \\r, \\t, \\xNN), so every file takes exactly one line.\n"
               "A file that cannot be analysed gets no facts: its name and the reason go to\n"
               "standard error, and with --json its line is {\"file\":NAME,\"error\":REASON}.\n"
               "\n"
               "Exit status:\n"
               "  0  every file was analysed\n"
               "  1  a file could not be analysed\n"
               "  2  a wrong command line\n",
               stdout);
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "lumora-info: %s\n%sTry 'lumora-info --help' for more information.\n",
                 error.c_str(), kUsage);
    return 2;
}

// Why the analysis of a file failed: the system's reason when it cannot be opened, else that
// it holds no MPEG audio frame.
std::string FailureReason(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error) {
        return error.message();
    }
    if (status.type() == fs::file_type::directory) {
        return std::strerror(EISDIR);
    }
    if (status.type() != fs::file_type::regular) {
        return "not an ordinary file";
    }
    errno = 0;
    std::FILE* opened = std::fopen(file.c_str(), "rb");
    if (opened == nullptr) {
        return std::strerror(errno != 0 ? errno : EIO);
    }
    std::fclose(opened);
    return "no MPEG audio frame found";
}

} // namespace

int main(int argc, char* argv[]) {
    bool json = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--json") {
            json = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            PrintHelp();
            return 0;
        } else if (!optionsEnded && arg == "--version") {
            std::printf("lumora-info (Lumora) %s\n", LUMORA_VERSION);
            return 0;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + info::Printable(arg));
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        return UsageError("no file given");
    }

    info::UseEnglishTexts();
    bool anyFailed = false;
    TMPEGAudio audio;
    // No one to ask here: a file that cannot be analysed is reported and skipped.
    audio.OnOpenError = [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; };
    tags::Id3v2Tag id3v2;
    info::ReadId3v2WithAnalysis(audio, id3v2);
    info::TagFactsReader facts;
    // The lines gather in one buffer that goes out in large writes; on a terminal each line
    // shows as soon as its file is analysed.
    const std::size_t outputBytes = IsTerminal(stdout) ? 0 : std::size_t{1} << 20;
    std::string output;
    output.reserve(outputBytes + 4096);
    const auto writeOutput = [&output] {
        std::fwrite(output.data(), 1, output.size(), stdout);
        output.clear();
    };
    for (const std::string& file : files) {
        audio.Data.FileName = file;
        id3v2 = {};
        // A file too short to scan has no frame either, like one that holds tags only; a tag
        // too costly to read is refused, not shown in part.
        const bool analysed = audio.Load() == 0 && audio.Data.Layer != 0;
        if (!analysed || !id3v2.refusal.empty()) {
            anyFailed = true;
            const std::string reason = !analysed ? FailureReason(file)
                                                 : i18n::Text("E2601", {id3v2.refusal});
            // The lines before it come first where both are one stream.
            writeOutput();
            std::fflush(stdout);
            std::fprintf(stderr, "lumora-info: %s: %s\n", info::Printable(file).c_str(),
                         reason.c_str());
            if (json) {
                info::AppendJsonErrorLine(output, file, reason);
            }
        } else if (json) {
            info::AppendJsonLine(output, file, audio, facts.Read(file, audio, std::move(id3v2)));
        } else {
            info::AppendTextLine(output, file, audio, facts.Read(file, audio, std::move(id3v2)));
        }
        if (output.size() >= outputBytes) {
            writeOutput();
        }
    }
    writeOutput();
    return anyFailed ? 1 : 0;
}
