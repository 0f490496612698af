#pragma once

#include <QStringList>

// The headless batch mode: loads a folder and runs the output without showing a window.
//   lumora FOLDER --output DIR [--layout 1-4] [--naming nr|nr-name] [--no-bmp] [--no-jpg]
//          [--jpg-quality Q] [--in-place] [--settings FILE] [--jobs N]
namespace batch {

// True for a batch command line: one with an option ("--..."). The window's own command
// lines (a folder, or a folder and "/A") never are.
bool IsBatchCommandLine(const QStringList& arguments);

// Runs the batch mode; the exit code of the program. Needs a QGuiApplication.
int Run(const QStringList& arguments);

} // namespace batch
