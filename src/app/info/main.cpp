// lumora-info [--json] FILE...
// Prints, for every file, what Lumora's analysis finds in it: one line of text, or one
// JSON object per line with --json. Exits with 1 when any file could not be analysed.

#include "app/info/InfoLine.h"
#include "core/mpgtools/TMPEGAudio.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs("Usage: lumora-info [--json] FILE...\n"
               "Prints the MPEG audio facts and the ID3v1 tag of each MP3 file, one line per\n"
               "file.\n"
               "\n"
               "  --json      one JSON object per line; bytes of a name or tag that are not\n"
               "              valid UTF-8 are shown as U+FFFD\n"
               "  -h, --help  show this help\n"
               "\n"
               "In the text lines, a backslash and control characters in a file name are\n"
               "escaped (\\\\, \\n, \\r, \\t, \\xNN), so every file takes exactly one line.\n"
               "Exit status: 0 when every file was analysed, 1 when one could not be, 2 for a\n"
               "wrong command line.\n",
               out);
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
            PrintUsage(stdout);
            return 0;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "lumora-info: unknown option %s\n", arg.c_str());
            PrintUsage(stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    bool anyFailed = false;
    TMPEGAudio audio;
    // No one to ask here: a file that cannot be analysed is reported and skipped.
    audio.OnOpenError = [](const TMPEGFileInfo& data) {
        std::fprintf(stderr, "lumora-info: cannot analyse %s\n",
                     info::Printable(data.FileName).c_str());
        return TMPEGAudio::kCancel;
    };
    for (const std::string& file : files) {
        audio.Data.FileName = file;
        if (audio.Load() != 0) {
            anyFailed = true;
        }
        const std::string line = json ? info::JsonLine(file, audio) : info::TextLine(file, audio);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return anyFailed ? 1 : 0;
}
