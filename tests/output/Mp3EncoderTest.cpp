// Titles of other formats made into the player's MP3 files: sources made by independent
// encoders (sox, flac, ffmpeg, oggenc, opusenc, lame), the MP3 files checked by ffmpeg and
// their tags and covers read back by mutagen and eyeD3.

#include "output/Mp3Encoder.h"

#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"

#include "support/TempDir.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using output::Mp3Quality;

// A Python script run with the system's Python (which has mutagen and eyeD3) on the
// arguments; its standard output.
std::string Python(const std::string& script, const std::vector<std::string>& args) {
    const TempDir dir;
    const std::string file = dir.Write("script.py", script);
    std::string command = "/usr/bin/python3 " + Quoted(file);
    for (const std::string& arg : args) {
        command += " " + Quoted(arg);
    }
    int status = 0;
    std::string output = Shell(command + " 2>" + Quoted(dir.File("errors")), &status);
    EXPECT_EQ(status, 0) << ReadFileBytes(dir.File("errors"));
    return output;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Probe(const std::string& path, const std::string& entries) {
    std::string value = Shell("ffprobe -v error -select_streams a:0 -show_entries " + entries +
                              " -of default=nw=1:nk=1 " + Quoted(path));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

double DurationOf(const std::string& path) {
    return std::stod("0" + Probe(path, "format=duration"));
}

// What ffmpeg says while decoding the whole file; nothing for a file without fault.
std::string DecodeMessages(const std::string& path) {
    return Shell("ffmpeg -v error -nostdin -i " + Quoted(path) + " -f null - 2>&1");
}

// How alike the two files sound: the correlation of their samples, both decoded by ffmpeg at
// the MP3's rate and channel count (1 the same signal, 0 nothing in common).
double Likeness(const std::string& source, const std::string& mp3, int rate, int channels) {
    const std::string output =
        Python(R"(
import subprocess, sys, array, math
def samples(path, rate, channels):
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-i', path, '-ar', rate,
                          '-ac', channels, '-f', 'f32le', '-'], capture_output=True).stdout
    return array.array('f', raw)
a = samples(sys.argv[1], sys.argv[3], sys.argv[4])
b = samples(sys.argv[2], sys.argv[3], sys.argv[4])
n = min(len(a), len(b))
ab = sum(a[i] * b[i] for i in range(n))
aa = sum(a[i] * a[i] for i in range(n))
bb = sum(b[i] * b[i] for i in range(n))
print(ab / math.sqrt(aa * bb) if aa > 0 and bb > 0 else 0)
)",
               {source, mp3, std::to_string(rate), std::to_string(channels)});
    return std::stod("0" + output);
}

// The names in a folder.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A signal by sox (a sweep, unless another is named), of a rate, channel count and sample size,
// as a WAV file. Noise is the same in every run.
std::string MakeWav(const TempDir& dir, const std::string& name, int rate, int channels,
                    int bits = 16, double seconds = 3, const char* signal = "sine 110-3520") {
    const std::string path = dir.File(name);
    Shell("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
          std::to_string(bits) + " " + Quoted(path) + " synth " + std::to_string(seconds) + " " +
          signal + " gain -4 2>&1");
    EXPECT_TRUE(fs::exists(path)) << name;
    return path;
}

struct SourceCase {
    const char* name;
    int rate; // of the WAV that the format's encoder takes
    int channels;
    int bits;
    // The format's encoder, from %i to %o.
    const char* encode;
    int mp3Rate;
    int mp3Channels;
};

std::string Substituted(std::string command, const std::string& in, const std::string& out) {
    command.replace(command.find("%i"), 2, Quoted(in));
    command.replace(command.find("%o"), 2, Quoted(out));
    return command;
}

// Every format becomes a whole MP3 of the shape it should have, lasting as long as its
// source and sounding like it.
TEST(Mp3Encoder, EveryFormatBecomesAWholeMp3) {
    const std::vector<SourceCase> cases = {
        {"title.flac", 44100, 2, 16, "flac -s -f %i -o %o", 44100, 2},
        {"hires.flac", 96000, 2, 24, "flac -s -f %i -o %o", 48000, 2},
        {"aac.m4a", 48000, 2, 16, "ffmpeg -v error -nostdin -i %i -c:a aac -b:a 160k %o", 48000, 2},
        {"alac.m4a", 44100, 2, 16, "ffmpeg -v error -nostdin -i %i -c:a alac %o", 44100, 2},
        {"title.ogg", 44100, 2, 16, "oggenc -Q %i -o %o", 44100, 2},
        {"title.opus", 44100, 2, 16, "opusenc --quiet %i %o", 48000, 2},
        {"mono.wav", 22050, 1, 16, "cp %i %o", 44100, 1},
        {"surround.wav", 48000, 6, 24, "cp %i %o", 48000, 2},
        {"low.mp3", 32000, 1, 16, "lame --quiet -b 64 %i %o", 48000, 1},
    };
    const output::Mp3Encoder encoder(output::kDefaultMp3Quality, {});
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string wav = MakeWav(dir, "made.wav", c.rate, c.channels, c.bits);
        const std::string source = dir.File(c.name);
        Shell(Substituted(c.encode, wav, source) + " 2>&1");
        ASSERT_TRUE(fs::exists(source));
        const std::string target = dir.File("0001.mp3");

        const output::Mp3Result made = encoder.Convert(source, target, {});

        ASSERT_TRUE(made) << made.Error().message;
        EXPECT_EQ(made->sampleRate, c.mp3Rate);
        EXPECT_EQ(made->channels, c.mp3Channels);
        EXPECT_EQ(made->bytes, fs::file_size(target));
        EXPECT_EQ(Probe(target, "stream=codec_name,sample_rate,channels"),
                  "mp3\n" + std::to_string(c.mp3Rate) + "\n" + std::to_string(c.mp3Channels));
        EXPECT_NEAR(DurationOf(target), DurationOf(source), 0.1);
        EXPECT_EQ(DecodeMessages(target), "");
        EXPECT_GT(Likeness(source, target, c.mp3Rate, c.mp3Channels), 0.99);
    }
}

// Each quality gives its own kind of stream, and the LAME tag gives the playing time of a
// variable rate as well as of a constant one.
TEST(Mp3Encoder, QualityChoicesGiveTheirRates) {
    struct Case {
        Mp3Quality quality;
        const char* mode; // as mutagen reads it from the LAME tag
        int kbps;         // of a constant rate
    };
    const std::vector<Case> cases = {
        {Mp3Quality::Constant128, "CBR", 128},
        {Mp3Quality::Constant320, "CBR", 320},
        {Mp3Quality::Variable0, "VBR", 0},
        {Mp3Quality::Variable6, "VBR", 0},
    };
    TempDir dir;
    const std::string wav = MakeWav(dir, "made.wav", 44100, 2, 16, 5);
    const std::string source = dir.File("title.flac");
    Shell("flac -s -f " + Quoted(wav) + " -o " + Quoted(source));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        const std::string target = dir.File("0001.mp3");
        const output::Mp3Result made =
            output::Mp3Encoder(c.quality, {}).Convert(source, target, {});
        ASSERT_TRUE(made) << made.Error().message;

        std::istringstream read(Python(R"(
import sys
from mutagen.mp3 import MP3, BitrateMode
info = MP3(sys.argv[1]).info
print('VBR' if info.bitrate_mode == BitrateMode.VBR else 'CBR' if info.bitrate_mode == BitrateMode.CBR else 'other')
print(info.bitrate // 1000)
print(info.length)
print(info.encoder_info[:4])
)",
                                       {target}));
        std::string mode, encoder;
        int kbps = 0;
        double length = 0;
        read >> mode >> kbps >> length >> encoder;
        EXPECT_EQ(mode, c.mode);
        if (c.kbps > 0) {
            EXPECT_EQ(kbps, c.kbps);
        }
        EXPECT_NEAR(length, 5.0, 0.1);
        EXPECT_EQ(encoder, "LAME");
        EXPECT_NEAR(DurationOf(target), 5.0, 0.1);
        EXPECT_EQ(DecodeMessages(target), "");
    }
}

// The texts, numbers and cover come back from the ID3v2.3 tag as they went in, through two
// readers, and the ID3v1 tag holds what fits it.
TEST(Mp3Encoder, TagsAndCoverReadBack) {
    TempDir dir;
    const std::string source = MakeWav(dir, "title.wav", 44100, 2);
    const std::string cover = dir.File("cover.jpg");
    Shell("ffmpeg -v error -nostdin -f lavfi -i color=c=red:s=64x48 -frames:v 1 " + Quoted(cover));
    output::Mp3Tags tags;
    tags.title = "Ärger über Tōkyō - 東京の夜 und ein sehr langer Titel";
    tags.artist = "Motörhead";
    tags.album = "Café Sonnenschein";
    tags.albumArtist = "Various Artists";
    tags.track = 3;
    tags.trackCount = 12;
    tags.disc = 2;
    tags.discCount = 2;
    tags.cover = ReadFileBytes(cover);
    ASSERT_FALSE(tags.cover.empty());
    const std::string target = dir.File("0003.mp3");
    ASSERT_TRUE(output::Mp3Encoder(output::kDefaultMp3Quality, {}).Convert(source, target, tags));

    const std::string mutagen = Python(R"(
import sys
from mutagen.id3 import ID3, ParseID3v1
tag = ID3(sys.argv[1], translate=False)
print(tag.version)
for key in ('TIT2', 'TPE1', 'TALB', 'TPE2', 'TRCK', 'TPOS'):
    print(key, tag[key].text[0])
pictures = tag.getall('APIC')
print(len(pictures), pictures[0].mime, int(pictures[0].type), pictures[0].data == open(sys.argv[2], 'rb').read())
v1 = ParseID3v1(open(sys.argv[1], 'rb').read()[-128:])
print('v1', v1['TIT2'].text[0], '|', v1['TPE1'].text[0], '|', v1['TALB'].text[0], '|', v1['TRCK'].text[0])
)",
                                       {target, cover});
    EXPECT_EQ(mutagen,
              "(2, 3, 0)\n"
              "TIT2 " +
                  tags.title +
                  "\n"
                  "TPE1 Motörhead\n"
                  "TALB Café Sonnenschein\n"
                  "TPE2 Various Artists\n"
                  "TRCK 3/12\n"
                  "TPOS 2/2\n"
                  "1 image/jpeg 3 True\n"
                  "v1 Ärger über T?ky? - ???? und ei | Motörhead | Café Sonnenschein | 3\n");

    const std::string eyed3 = Python(R"(
import sys, eyed3
eyed3.log.setLevel('ERROR')
tag = eyed3.load(sys.argv[1]).tag
print(tag.version, tag.title, '|', tag.artist, '|', tag.album, '|', tag.album_artist)
print(tuple(tag.track_num), tuple(tag.disc_num), len(tag.images), tag.images[0].picture_type,
      tag.images[0].image_data == open(sys.argv[2], 'rb').read())
)",
                                     {target, cover});
    EXPECT_EQ(eyed3, "(2, 3, 0) " + tags.title +
                         " | Motörhead | Café Sonnenschein | Various Artists\n"
                         "(3, 12) (2, 2) 1 3 True\n");

    // Without texts, numbers or cover the tags hold no frame at all.
    ASSERT_TRUE(output::Mp3Encoder(output::kDefaultMp3Quality, {}).Convert(source, target, {}));
    EXPECT_EQ(Python(R"(
import sys
from mutagen.id3 import ID3
print(sorted(ID3(sys.argv[1]).keys()))
)",
                     {target}),
              "[]\n");
    EXPECT_EQ(DecodeMessages(target), "");
}

// A source that is no whole audio is named with what is wrong with it, and nothing is
// written: the file that stood at the target stays as it was.
TEST(Mp3Encoder, DamagedSourceGivesItsReasonAndNoFile) {
    const auto overwrite = [](const std::string& path, double from, std::size_t size) {
        std::string bytes = ReadFileBytes(path);
        std::mt19937 random(7);
        const auto at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * from);
        for (std::size_t i = at; i < at + size && i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(random());
        }
        WriteBytes(path, bytes);
    };
    const auto cut = [](const std::string& path, double keep) {
        fs::resize_file(
            path, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(path)) * keep));
    };
    // Two whole pages taken out of the middle of an Ogg stream: what is left reads and decodes
    // without a fault, with a jump in its time stamps.
    const auto dropPages = [](const std::string& path) {
        const std::string bytes = ReadFileBytes(path);
        std::vector<std::size_t> pages;
        for (std::size_t at = bytes.find("OggS"); at != std::string::npos;
             at = bytes.find("OggS", at + 4)) {
            pages.push_back(at);
        }
        ASSERT_GE(pages.size(), 6u);
        const std::size_t from = pages[pages.size() / 2];
        const std::size_t to = pages[pages.size() / 2 + 2];
        WriteBytes(path, bytes.substr(0, from) + bytes.substr(to));
    };
    struct Case {
        const char* name;
        const char* encode; // the good file from the WAV, %i to %o
        std::function<void(const std::string& path)> damage;
        const char* key; // of the message
    };
    const char* flac = "flac -s -f %i -o %o";
    const std::vector<Case> cases = {
        {"zeros.flac", flac, [](const std::string& p) { WriteBytes(p, std::string(65536, '\0')); },
         "E2731"},
        {"gone.flac", flac, [](const std::string& p) { fs::remove(p); }, "E2731"},
        {"picture.flac",
         "ffmpeg -v error -nostdin -f lavfi -i color=c=red:s=64x48 -frames:v 1 "
         "-f image2pipe -c:v png %o #%i",
         [](const std::string&) {}, "E2732"},
        {"middle.flac", flac, [&](const std::string& p) { overwrite(p, 0.5, 20000); }, "E2734"},
        {"gap.ogg", "oggenc -Q %i -o %o", dropPages, "E2735"},
        {"cut.flac", flac, [&](const std::string& p) { cut(p, 0.6); }, "E2736"},
        {"cut.m4a", "ffmpeg -v error -nostdin -i %i -c:a aac -movflags +faststart %o",
         [&](const std::string& p) { cut(p, 0.6); }, "E2736"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string wav = MakeWav(dir, "made.wav", 44100, 2, 16, 3, "pinknoise");
        const std::string source = dir.File(c.name);
        Shell(Substituted(c.encode, wav, source) + " 2>&1");
        fs::remove(wav);
        c.damage(source);
        const std::string target = dir.File("0001.mp3");
        WriteBytes(target, "the old file");
        const std::set<std::string> before = Entries(dir.Path());

        const output::Mp3Result made =
            output::Mp3Encoder(output::kDefaultMp3Quality, {}).Convert(source, target, {});

        ASSERT_FALSE(made);
        EXPECT_FALSE(made.Error().cancelled);
        // Without texts a message is its key and the names it holds, the source first.
        EXPECT_EQ(made.Error().message.rfind(std::string(c.key) + " " + source, 0), 0u)
            << made.Error().message;
        EXPECT_EQ(Entries(dir.Path()), before);
        EXPECT_EQ(ReadFileBytes(target), "the old file");
    }
}

// The user's words come from the language file.
TEST(Mp3Encoder, MessagesAreTheLanguageFilesTexts) {
    TempDir dir;
    const std::string source = dir.Write("empty.ogg", "");
    const i18n::LanguageFile file(LUMORA_LANGUAGE_FILE);
    const output::Mp3Encoder encoder(output::kDefaultMp3Quality, [&](const std::string& key) {
        return file.Lookup("English", key);
    });
    const output::Mp3Result made = encoder.Convert(source, dir.File("0001.mp3"), {});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.Error().message.rfind(
                  source + " cannot be converted to MP3: it cannot be read as audio (", 0),
              0u)
        << made.Error().message;
}

// Cancel stops between packets and leaves nothing behind.
TEST(Mp3Encoder, CancelLeavesNoFile) {
    TempDir dir;
    const std::string wav = MakeWav(dir, "made.wav", 44100, 2);
    const std::string source = dir.File("title.flac");
    Shell("flac -s -f " + Quoted(wav) + " -o " + Quoted(source));
    const std::string target = dir.File("0001.mp3");
    WriteBytes(target, "the old file");
    const std::set<std::string> before = Entries(dir.Path());
    int asked = 0;
    const output::Mp3Result made =
        output::Mp3Encoder(output::kDefaultMp3Quality, {}).Convert(source, target, {}, [&] {
            return ++asked > 10;
        });
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.Error().cancelled);
    EXPECT_EQ(asked, 11);
    EXPECT_EQ(Entries(dir.Path()), before);
    EXPECT_EQ(ReadFileBytes(target), "the old file");
}

// The setting holds a constant rate as its kbit/s and a variable one as its level; anything
// else, and a file without it, reads as the default.
TEST(Mp3QualitySetting, StoredNumbersReadAsTheirQuality) {
    const std::vector<std::pair<const char*, Mp3Quality>> cases = {
        {nullptr, Mp3Quality::Constant192}, {"320", Mp3Quality::Constant320},
        {"128", Mp3Quality::Constant128},   {"0", Mp3Quality::Variable0},
        {"9", Mp3Quality::Variable9},       {"200", Mp3Quality::Constant192},
        {"10", Mp3Quality::Constant192},    {"-2", Mp3Quality::Constant192},
        {"V2", Mp3Quality::Constant192},
    };
    for (const auto& [stored, quality] : cases) {
        SCOPED_TRACE(stored != nullptr ? stored : "(none)");
        TempDir dir;
        SettingsFile settings(dir.File("lumora.ini"));
        if (stored != nullptr) {
            ASSERT_TRUE(settings.WriteText(Setting::Mp3Quality, stored));
        }
        EXPECT_EQ(app::Read<Mp3Quality>(settings), quality);
    }
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    ASSERT_TRUE(app::Write(settings, Mp3Quality::Variable2));
    EXPECT_EQ(settings.ReadText(Setting::Mp3Quality), "2");
    EXPECT_EQ(app::Read<Mp3Quality>(settings), Mp3Quality::Variable2);
}

} // namespace
