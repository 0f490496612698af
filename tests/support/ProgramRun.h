#pragma once

#include <string>
#include <vector>

// A program run to its end, or stopped when it takes too long: players that wait for data that
// never comes hang rather than fail, so every outside reader of a test runs with a limit.
struct ProgramRun {
    bool started = false;
    bool timedOut = false; // killed at the limit
    bool crashed = false;
    int exitCode = -1; // when it ended by itself
    std::string output;
    std::string errors;
    bool Succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    // What went wrong, for a test's message.
    std::string Describe() const;
};

// Starts the program with an argument list (no shell: paths need no quoting).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int timeoutSeconds = 60);

// Whether a program of that name is on the search path.
bool ProgramAvailable(const std::string& program);
