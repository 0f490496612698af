#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command line of a picture tool: file names, "--help" / "-h", "--version", and "--"
// before names that start with "-".
namespace tools {

struct ToolCommandLine {
    enum class Ask { Run, Help, Version, WrongOption };
    Ask ask = Ask::Run;
    std::vector<std::string> names; // for Run
    std::string wrongOption;        // for WrongOption
};

// How a tool reports on standard error: every message starts with its name.
struct ToolMessages {
    const char* name;
    const char* usage; // the "Usage: ..." lines

    // A failure while running; the exit status 1.
    int Fail(const std::string& message) const {
        std::fprintf(stderr, "%s: %s\n", name, message.c_str());
        return 1;
    }

    // A wrong command line, with the usage; the exit status 2.
    int UsageError(const std::string& error) const {
        std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", name,
                     error.c_str(), usage, name);
        return 2;
    }
};

inline ToolCommandLine ReadToolCommandLine(int argc, char** argv) {
    ToolCommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded) {
            line.names.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            line.ask = ToolCommandLine::Ask::Help;
            return line;
        } else if (arg == "--version") {
            line.ask = ToolCommandLine::Ask::Version;
            return line;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            line.ask = ToolCommandLine::Ask::WrongOption;
            line.wrongOption = arg;
            return line;
        } else {
            line.names.push_back(arg);
        }
    }
    return line;
}

} // namespace tools
