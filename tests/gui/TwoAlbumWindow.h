#pragma once

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The real window, in English, over album "A" of 25 tagged titles 01.mp3 ... 25.mp3 and album
// "B" of one untagged title, both in the folder "music".
class TwoAlbumWindow : public ::testing::Test {
protected:
    TwoAlbumWindow() {
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
        const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 4).Bytes();
        std::filesystem::create_directories(dir.File("music/A"));
        std::filesystem::create_directories(dir.File("music/B"));
        for (int n = 1; n <= 25; ++n) {
            const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
            dir.Write("music/A/" + number + ".mp3",
                      audio + Id3v1Block("Song " + number, "Artist", "Album", "2001", "", n, 0));
        }
        dir.Write("music/B/only.mp3", audio);
    }

    // Opens the window with the folder on its command line; empty opens it without one.
    void Start(const std::string& folder) {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{folder.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{folder}},
                             0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    TempDir dir;
    std::unique_ptr<TForm1> form;
};
