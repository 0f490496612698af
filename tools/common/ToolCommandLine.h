#pragma once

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
