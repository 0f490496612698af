/*
 * Runs an outside program to its end or to a time limit and puts the outcome into words.
 * RunProgram sets at most one of timedOut, crashed and exitCode, and Describe tests for them in
 * that same order, after the case of a program that never started.
 */
#include "support/ProgramRun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

std::string ProgramRun::Describe() const {
    std::string text;
    if (!started) {
        text = "did not start";
    } else if (timedOut) {
        text = "still running at the time limit";
    } else if (crashed) {
        text = "crashed";
    } else {
        text = "exit code " + std::to_string(exitCode);
    }
    if (!errors.empty()) {
        text += "; standard error:\n" + errors;
    }
    // Output of 4000 bytes or more is left out whole, not cut; standard error is added whatever
    // its length.
    if (!output.empty() && output.size() < 4000) {
        text += "; standard output:\n" + output;
    }
    return text;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int timeoutSeconds) {
    QStringList args;
    for (const std::string& argument : arguments) {
        args << QString::fromStdString(argument);
    }
    QProcess process;
    process.start(QString::fromStdString(program), args);
    ProgramRun run;
    run.started = process.waitForStarted(10000);
    if (!run.started) {
        return run;
    }
    // Ends the program's standard input, so one that reads it meets end of file instead of waiting
    // until the limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        run.timedOut = true;
        process.kill();
        // Gives the killed process time to go, so that what it wrote before is collected below;
        // exitCode stays -1.
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        run.crashed = true;
    } else {
        run.exitCode = process.exitCode();
    }
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

bool ProgramAvailable(const std::string& program) {
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}
