// What an earlier output left in an output folder, and what is the user's own.

#include "core/output/StaleOutput.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(StaleOutput, FindsWhatAnEarlierOutputLeftAndNothingOfTheUsers) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* folder :
         {"0001", "0002", "0003-Old", "0004", "0005/inner", "2024-Photos", "Photos", "123"}) {
        fs::create_directories(fs::path(out) / folder);
    }
    for (const char* file :
         {// The output root: this run's title, an earlier one with its picture names in
          // another case, one named by number and name, one of five digits.
          "0001.bin", "0001.mp3", "0002.bin", "0002.BMP", "0002.jpg", "0002.Mp3",
          "0003-Old Song.bin", "0003-Old Song.mp3", "12345.bin", "12345.mp3",
          // The user's: no ".bin" beside it, too few digits, not named by number.
          "2023-report.jpg", "123.bin", "123.mp3", "notes.txt", "0099.txt",
          // An album folder this run writes into, with an earlier title and a picture.
          "0001/0003.bin", "0001/0003.mp3", "0001/0004.bin", "0001/0004.jpg", "0001/cover.jpg",
          // An earlier album folder; one with a stranger in it; folders that are the user's.
          "0002/0005.bin", "0002/0005.mp3", "0004/0006.bin", "0004/0006.mp3", "0004/Thumbs.db",
          "0004/.lumab12cd.part", "2024-Photos/0001.jpg", "Photos/0001.bin", "123/0001.bin"}) {
        dir.Write("out/" + std::string(file), "x");
    }
    const std::set<std::string> written = {
        out,           out + "/0001.bin",      out + "/0001.mp3",
        out + "/0001", out + "/0001/0003.bin", out + "/0001/0003.mp3"};

    const output::StaleOutput stale = output::FindStaleOutput(out + "/", written);
    EXPECT_EQ(stale.entries,
              (std::vector<std::string>{
                  out + "/0001/0004.bin", out + "/0001/0004.jpg", out + "/0002", out + "/0002.BMP",
                  out + "/0002.Mp3", out + "/0002.bin", out + "/0002.jpg", out + "/0003-Old",
                  out + "/0003-Old Song.bin", out + "/0003-Old Song.mp3", out + "/0004/0006.bin",
                  out + "/0004/0006.mp3", out + "/12345.bin", out + "/12345.mp3"}));
    // The strangers in an earlier album folder are named and stay.
    EXPECT_EQ(stale.strangers,
              (std::vector<std::string>{out + "/0004/.lumab12cd.part", out + "/0004/Thumbs.db"}));
    // The same without the trailing "/"; nothing in a folder that does not exist.
    EXPECT_EQ(output::FindStaleOutput(out, written).entries.size(), 14u);
    EXPECT_TRUE(output::FindStaleOutput(dir.File("nowhere"), {}).entries.empty());
}

// Videos of an earlier output go with its titles: a title's beside its logo, an album's
// named by its folder's number. Other videos are the user's.
TEST(StaleOutput, VideosOfAnEarlierOutput) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* file :
         {"0001.bin", "0001.mp4", "0002.mp4", "0003/0003.bin", "0003/0003.mp4", "0003/0004.bin",
          "0003/0004.MP4", "0004-Jazz/0005.bin", "0004-Jazz/0004.mp4", "0005/0006.bin",
          "0005/0001.mp4", "Videos/0001.mp4"}) {
        fs::create_directories(fs::path(dir.File("out/" + std::string(file))).parent_path());
        dir.Write("out/" + std::string(file), "x");
    }
    const output::StaleOutput stale = output::FindStaleOutput(out, {out});
    EXPECT_EQ(stale.entries,
              (std::vector<std::string>{out + "/0001.bin", out + "/0001.mp4", out + "/0003",
                                        out + "/0004-Jazz", out + "/0005/0006.bin"}));
    EXPECT_EQ(stale.strangers, (std::vector<std::string>{out + "/0005/0001.mp4"}));
}

} // namespace
