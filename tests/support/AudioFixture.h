#pragma once

#include "core/mpgtools/TMPEGAudio.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A temporary folder and a TMPEGAudio whose open-error handler records every call and
// answers from a script (Cancel once the script runs out).
class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() {
        audio.OnOpenError = [this](const TMPEGFileInfo& info) {
            handlerCalls.push_back(info);
            if (answers.empty()) {
                return TMPEGAudio::kCancel;
            }
            const std::uint16_t answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }

    // Writes the bytes to a file of the given name and analyses it; returns Load's result.
    int Analyse(const std::string& bytes, const std::string& name = "test.mp3") {
        path = dir.Write(name, bytes);
        audio.Data.FileName = path;
        return audio.Load();
    }

    TempDir dir;
    TMPEGAudio audio;
    std::string path;
    std::vector<TMPEGFileInfo> handlerCalls;
    std::vector<std::uint16_t> answers;
};
