#pragma once

#include <QStringList>

#include <cstdio>

// The program's command lines and the headless batch mode:
//   lumora [FOLDER [/A]]                       the window, loading FOLDER at start
//   lumora FOLDER --output DIR [OPTION]...     the batch mode: loads the folder and writes
//   lumora FOLDER --in-place [OPTION]...       the output without showing a window
//   lumora -h | --help                         the help
//   lumora --version
namespace batch {

enum class Mode { Window, Batch, Help, Version };

// What a command line asks for. Any argument that starts with "-" makes it a batch command
// line; the window's own command lines (a folder, or a folder and "/A") never do.
Mode ModeOf(const QStringList& arguments);

// Every form of the command line, each option with its default, and the exit codes.
void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);

// Runs the batch mode; the exit code of the program. A wrong command line is refused before
// the off-screen application that draws the pages starts on argc and argv.
int Run(int& argc, char** argv, const QStringList& arguments);

} // namespace batch
