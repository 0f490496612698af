/*
 * Runs TMPEGAudio and its AudioFileReader on files built by the tests and checks the state that an
 * analysis leaves behind. A name goes in either through Data.FileName followed by Load, or through
 * SetFileName, which analyses at once. Success gives 0; for a refused file the open error handler
 * is asked and its answer, cancel, ignore or retry, decides what happens next. The default handler
 * is shared by all objects, so the test that replaces it also puts it back.
 */
#include "core/mpgtools/AudioFileReader.h"
#include "support/AudioFixture.h"
#include "support/Mp3Builder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Bit rate index 9 of MPEG-1 Layer III means 128 kbit/s, the value expected in Data.BitRate below.
const FrameHeader k128 = Mpeg1Layer3(9, 0, 0);

TEST(TMPEGAudioDefaults, NewObjectHasTheUnknownTextsAndAnswersCancel) {
    TMPEGAudio audio;
    EXPECT_EQ(audio.UnknownArtist, "Unknown Artist");
    EXPECT_EQ(audio.UnknownTitle, "Unknown Title");
    EXPECT_EQ(audio.FirstFrameOffset, 0);
    audio.Data.FileName = "/no/such/folder/song.mp3";
    EXPECT_EQ(audio.Load(), TMPEGAudio::kCancel);
}

TEST(TMPEGAudioDefaults, TheDefaultHandlerCanBeReplacedForNewObjects) {
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kIgnore; });
    TMPEGAudio audio;
    // Set back before Load runs: the object must still answer Ignore, so it takes its handler when
    // it is constructed, not when the error occurs. This also restores Cancel for later tests.
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; });
    audio.Data.FileName = "/no/such/folder/song.mp3";
    EXPECT_EQ(audio.Load(), TMPEGAudio::kIgnore);
}

using TMPEGAudioLoad = AudioFixture;

// The message goes into Data.Title only; Title() still gives the unknown text, because no tag was
// read.
TEST_F(TMPEGAudioLoad, MissingFileIsNamedInTheTitleAndTheAnswerIsReturned) {
    audio.Data.FileName = dir.File("song.mp3");
    answers = {TMPEGAudio::kIgnore};
    EXPECT_EQ(audio.Load(), TMPEGAudio::kIgnore);
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_EQ(handlerCalls[0].Title, "[not found: song.mp3]");
    EXPECT_EQ(audio.Data.Title, "[not found: song.mp3]");
    EXPECT_EQ(audio.Title(), "Unknown Title");

    // The title is cut to the 30 characters of an ID3v1 field: "[not found: " takes 12 and "a much
    // longer name" 18, so the rest of the name and the closing bracket are lost.
    audio.Data.FileName = dir.File("a much longer name of a song.mp3");
    EXPECT_EQ(audio.Load(), TMPEGAudio::kCancel);
    EXPECT_EQ(audio.Data.Title, "[not found: a much longer name");
}

TEST_F(TMPEGAudioLoad, RetryAnalysesTheFileAgain) {
    const std::string file = dir.File("later.mp3");
    // Creates the missing file before it answers Retry, so the second attempt succeeds. One
    // recorded call shows that the handler is asked once per failure and not again after success.
    audio.OnOpenError = [&](const TMPEGFileInfo& info) {
        handlerCalls.push_back(info);
        dir.Write("later.mp3", Mp3Builder().Frames(k128, 3).Bytes());
        return TMPEGAudio::kRetry;
    };
    audio.SetFileName(file);
    EXPECT_EQ(handlerCalls.size(), 1u);
    EXPECT_TRUE(audio.IsValid());
    EXPECT_EQ(audio.Data.BitRate, 128);
    EXPECT_EQ(audio.Data.Title, "later.mp3");
}

TEST_F(TMPEGAudioLoad, ADirectoryOrAFifoIsNotAFile) {
    fs::create_directory(dir.File("folder.mp3"));
    audio.Data.FileName = dir.File("folder.mp3");
    EXPECT_EQ(audio.Load(), TMPEGAudio::kCancel);
    EXPECT_EQ(audio.Data.Title, "[not found: folder.mp3]");

    // A FIFO without a writer is refused at once instead of waiting for one for ever.
    ASSERT_EQ(mkfifo(dir.File("pipe.mp3").c_str(), 0600), 0);
    audio.Data.FileName = dir.File("pipe.mp3");
    EXPECT_EQ(audio.Load(), TMPEGAudio::kCancel);
    EXPECT_EQ(audio.Data.Title, "[not found: pipe.mp3]");
    // After a refused load WriteTag must fail too. Opening a FIFO for writing can also block,
    // until a reader comes.
    EXPECT_EQ(audio.WriteTag(), -1);
}

// The analysed file is handed on while still open: the bytes of its start that the analysis
// read (kept although it jumped past them, over an ID3v2 tag's size, and to the ID3v1 tag),
// and reads anywhere else. A file that failed is not handed on.
TEST_F(TMPEGAudioLoad, TheAnalysedFileIsHandedOnWhileOpen) {
    // The length 10 is given because the header contains NULs, which would end a plain literal.
    // The last two size bytes are syncsafe, seven bits each: 0x2E * 128 + 0x70 = 46 * 128 + 112 =
    // 6000. With the 10 header bytes the first frame starts at 6010.
    const std::string tagged = std::string("ID3\x04\0\0\0\0\x2E\x70", 10) + std::string(6000, 'x') +
                               Mp3Builder().Frames(k128, 3).Bytes();
    int calls = 0;
    audio.OnAnalysed = [&](mpgtools::AudioFileReader& file) {
        ++calls;
        EXPECT_EQ(file.Size(), static_cast<std::int64_t>(tagged.size()));
        const std::string_view head = file.Head();
        EXPECT_GE(head.size(), 10u);
        // How much the analysis buffered is left open, so the comparison covers just the length
        // that Head reports.
        EXPECT_EQ(head, std::string_view(tagged).substr(0, head.size()));
        std::array<std::uint8_t, 4> bytes{};
        // Offset 6008 straddles the border: two filler bytes of the tag, then the first two bytes
        // of the frame.
        ASSERT_EQ(file.ReadAt(6008, bytes.data(), bytes.size()), 4);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), tagged.substr(6008, 4));
    };
    ASSERT_EQ(Analyse(tagged), 0);
    EXPECT_EQ(audio.FirstFrameOffset, 6010);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Analyse("no audio in here"), TMPEGAudio::kCancel);
    EXPECT_EQ(calls, 1);
}

// A file over 2 GiB (a sparse one: audio at the start, a hole, the tag at the end) is read
// from its real end; the stored length keeps what its 32-bit field can hold.
TEST_F(TMPEGAudioLoad, TheTagOfAFileOverTwoGibibytesIsFoundAtItsRealEnd) {
    const std::string file = dir.Write("long.mp3", Mp3Builder().Frames(k128, 3).Bytes());
    // 2^31 + 4096 = 2147487744, which is 4097 more than a signed 32-bit field can hold; FileSize
    // keeps it exactly, while Data.FileLength stops at the maximum instead of turning negative.
    const std::int64_t size = (std::int64_t{1} << 31) + 4096;
    {
        // Opening with in as well as out keeps the audio already there; out alone would truncate
        // the file. Writing the 128-byte tag at size - 128 makes the file end exactly at size, and
        // the block closes the stream before the file is measured and loaded.
        std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(size - 128);
        out << Id3v1Block("Long Night", "Drone", "Hours", "2026", "", 0, 12);
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(file)), size);

    audio.Data.FileName = file;
    EXPECT_EQ(audio.Load(), 0);
    EXPECT_TRUE(audio.IsValid());
    EXPECT_TRUE(audio.IsTagged());
    EXPECT_EQ(audio.Title(), "Long Night");
    EXPECT_EQ(audio.Artist(), "Drone");
    EXPECT_EQ(audio.FileSize, size);
    EXPECT_EQ(audio.Data.FileLength, std::numeric_limits<std::int32_t>::max());

    // The tag is rewritten where it stands, not at the 32-bit end.
    audio.SetTitle("Longer Night");
    ASSERT_EQ(audio.WriteTag(), 0);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(file)), size);
    // A new object has to read the title from disk; the old one would only repeat what SetTitle
    // stored.
    TMPEGAudio again;
    again.Data.FileName = file;
    EXPECT_EQ(again.Load(), 0);
    EXPECT_EQ(again.Title(), "Longer Night");
}

// Files of 0, 4 and 5 bytes, the last two starting like a real frame header. They return 0 without
// asking the handler, yet FileLength stays 0 and the title is "[notag]", not the file name that a
// valid untagged file gets.
TEST_F(TMPEGAudioLoad, TinyFilesAreNoErrorButHoldNothing) {
    for (const std::string& bytes : {std::string(), std::string("\xFF\xFB\x90\x00", 4),
                                     std::string("\xFF\xFB\x90\x00\x00", 5)}) {
        EXPECT_EQ(Analyse(bytes), 0);
        EXPECT_FALSE(audio.IsValid());
        EXPECT_EQ(audio.Data.FileLength, 0);
        EXPECT_EQ(audio.Data.Title, "[notag]");
        EXPECT_EQ(audio.Data.FileName, path);
    }
    EXPECT_TRUE(handlerCalls.empty());
}

// A reader takes over the buffers the thread's last reader left: what it reads is its own
// file's bytes, also while another reader is open.
TEST_F(TMPEGAudioLoad, ReadersOneAfterAnotherAndAtOnceReadTheirOwnFiles) {
    // The three files use separate character ranges (a to g, A to G, 0 to 6), so a byte from
    // another file's buffer shows up. The period of 7 also reveals a block read from an offset
    // wrong by a power of two.
    const auto bytesOf = [](char first) {
        std::string bytes(70000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(first + i % 7);
        }
        return bytes;
    };
    const auto readAll = [](mpgtools::AudioFileReader& reader) {
        std::string bytes(static_cast<std::size_t>(reader.Size()), '\0');
        // The reader may have moved already, as outer has by one byte, so reading starts over from
        // the beginning.
        reader.Seek(0);
        reader.ReadExact(bytes.data(), bytes.size());
        return bytes;
    };
    const std::string a = bytesOf('a');
    const std::string b = bytesOf('A');
    const std::string c = bytesOf('0').substr(0, 100);
    mpgtools::AudioFileReader outer;
    ASSERT_EQ(outer.Open(dir.Write("a.mp3", a)), 0);
    char first = 0;
    outer.ReadExact(&first, 1);
    // The rounds read 70000, 100 and again 70000 bytes. The short file in the middle would expose
    // leftovers of the longer one in a reused buffer, while outer stays open with its own data.
    for (int round = 0; round < 3; ++round) {
        mpgtools::AudioFileReader inner;
        ASSERT_EQ(inner.Open(dir.Write("b.mp3", round == 1 ? c : b)), 0);
        EXPECT_EQ(inner.Head(),
                  std::string_view(round == 1 ? c : b).substr(0, inner.Head().size()));
        EXPECT_EQ(readAll(inner), round == 1 ? c : b);
    }
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(readAll(outer), a);
    outer.Close();
    EXPECT_TRUE(outer.Head().empty());
}

TEST_F(TMPEGAudioLoad, RelativeNameIsExpandedToTheFullPath) {
    dir.Write("relative.mp3", Mp3Builder().Frames(k128, 3).Bytes());
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    // The folder "sub" is not created here, so the name has to be simplified as text; the system
    // could not walk through it. The working directory is put back before the checks, which
    // therefore need the stored name to be absolute.
    audio.SetFileName("./sub/../relative.mp3");
    fs::current_path(before);
    EXPECT_EQ(audio.FileName(), dir.File("relative.mp3"));
    EXPECT_TRUE(audio.IsValid());
}

TEST_F(TMPEGAudioLoad, ANewFileNameStartsFromResetData) {
    ASSERT_EQ(Analyse(Mp3Builder().Frames(k128, 3).Id3v1("t", "a", "b", "2000", "c", 4, 5).Bytes(),
                      "one.mp3"),
              0);
    ASSERT_TRUE(audio.IsTagged());
    ASSERT_EQ(Analyse(Mp3Builder().Frames(k128, 3).Bytes(), "two.mp3"), 0);
    EXPECT_FALSE(audio.IsTagged());
    // Track 4 and genre 5 of the first file must not leak into the second; 0 and 255 are the
    // values for none.
    EXPECT_EQ(audio.Data.Track, 0);
    EXPECT_EQ(audio.Data.Genre, 255);
    EXPECT_EQ(audio.Data.Title, "two.mp3");
}

} // namespace
