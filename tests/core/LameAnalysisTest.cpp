// Files made by an independent encoder: the analysis must find what the encoder was asked
// to make. The files and expected.txt come from tests/fixtures/make-lame-fixtures.sh.

#include "core/mpgtools/TMPEGAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Expected {
    std::string name;
    int version, layer, sampleRate, bitRate, mode, seconds, xing;
};

std::string FixtureDir() {
    const char* dir = std::getenv("LUMORA_LAME_FIXTURES");
    return dir != nullptr ? dir : "";
}

std::vector<Expected> ReadExpected() {
    std::vector<Expected> all;
    std::ifstream in(FixtureDir() + "/expected.txt");
    Expected e;
    while (in >> e.name >> e.version >> e.layer >> e.sampleRate >> e.bitRate >> e.mode >>
           e.seconds >> e.xing) {
        all.push_back(e);
    }
    return all;
}

TEST(LameFiles, AnalysisAgreesWithTheEncoder) {
    const std::vector<Expected> files = ReadExpected();
    ASSERT_GE(files.size(), 5u) << "no fixtures in '" << FixtureDir() << "'";
    for (const Expected& e : files) {
        SCOPED_TRACE(e.name);
        TMPEGAudio audio;
        audio.Data.FileName = FixtureDir() + "/" + e.name;
        ASSERT_EQ(audio.Load(), 0);
        EXPECT_EQ(audio.Data.Version, e.version);
        EXPECT_EQ(audio.Data.Layer, e.layer);
        EXPECT_EQ(audio.Data.SampleRate, e.sampleRate);
        EXPECT_EQ(audio.Data.BitRate, e.bitRate);
        EXPECT_EQ(audio.Data.Mode, e.mode);
        // The encoder adds a few milliseconds of padding to the signal's length.
        EXPECT_NEAR(audio.Data.Duration, e.seconds, 1);
        EXPECT_EQ(audio.FirstFrameOffset, 0);
        EXPECT_FALSE(audio.IsTagged());
    }
}

} // namespace
