// Titles of the formats other than MP3, made and tagged by independent tools during the test
// run (tests/fixtures/make-format-fixtures.sh): their facts as the information panel shows
// them, their tags and embedded covers, the view without pictures that a load reads them
// through, and collections and projects that hold them.

#include "core/album/AlbumList.h"
#include "core/album/CollectionFiles.h"
#include "core/album/CollectionLoader.h"
#include "core/album/PictureCache.h"
#include "core/album/ProjectFile.h"
#include "core/formats/AudioFacts.h"
#include "core/formats/FactTexts.h"
#include "core/formats/FormatTag.h"
#include "core/formats/PictureFreeView.h"
#include "core/formats/TitleRead.h"
#include "core/mpgtools/TMPEGAudio.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::CollectionRules;
using album::LoadCallbacks;

std::string Fixture(const std::string& name) {
    const char* folder = std::getenv("LUMORA_FORMAT_FIXTURES");
    return (folder != nullptr ? std::string(folder) : std::string(".")) + "/" + name;
}

AudioFormat FormatOf(const std::string& name) {
    return album::files::TitleFormatOf(name).value();
}

// A fixture title and what it must read to. The bit rate is given where it follows from the
// samples alone (uncompressed WAV); an encoder's rate is checked against the file's size.
struct Expected {
    const char* file;
    const char* version;
    const char* mode;
    const char* bitRate; // exact, or "" for a compressed format
    const char* sampleRate;
    const char* title; // "" for a file without one
    const char* artist;
    const char* album;
    const char* albumArtist;
    int track;
    int disc;
    int pictures;
    const char* cover; // the fixture whose bytes the embedded cover is, or ""
};

const std::vector<Expected> kTitles = {
    {"tagged.flac", "FLAC", "Stereo", "", "44100 Hz", "Titel FLAC \xE2\x82\xAC", "K\xC3\xBCnstler",
     "Album FLAC", "Various Artists", 3, 2, 2, "front.jpg"},
    {"last-picture.flac", "FLAC", "Stereo", "", "44100 Hz", "Last Picture", "", "", "", 0, 0, 1,
     "front.jpg"},
    {"surround.flac", "FLAC", "5.1", "", "48000 Hz", "", "", "", "", 0, 0, 0, ""},
    {"hires.flac", "FLAC", "Stereo", "", "192000Hz", "", "", "", "", 0, 0, 0, ""},
    {"untagged.flac", "FLAC", "Stereo", "", "44100 Hz", "", "", "", "", 0, 0, 0, ""},
    {"tagged.m4a", "AAC (M4A)", "Stereo", "", "44100 Hz", "Titel AAC", "AAC Artist", "AAC Album",
     "AAC Album Artist", 5, 2, 2, "front.jpg"},
    {"alac.m4a", "ALAC (M4A)", "Mono", "", "48000 Hz", "Titel ALAC", "", "", "", 0, 0, 1,
     "back.png"},
    {"tagged.ogg", "Ogg Vorbis", "Stereo", "", "44100 Hz", "Titel Vorbis", "Vorbis Artist",
     "Vorbis Album", "Vorbis Band", 7, 1, 1, "front.jpg"},
    {"tagged.opus", "Opus", "Stereo", "", "48000 Hz", "Titel Opus", "K\xC3\xBCnstlerin",
     "Album Opus", "Opus Band", 4, 1, 1, "front.jpg"},
    {"opus-named.ogg", "Opus", "Stereo", "", "48000 Hz", "Opus in Ogg", "", "", "", 0, 0, 0, ""},
    {"tagged.wav", "WAV 16-bit", "Stereo", "1.4 MBit/s", "44100 Hz", "Titel WAV", "WAV Artist",
     "WAV Album", "WAV Band", 6, 1, 1, "front.jpg"},
    {"info.wav", "WAV 24-bit", "Mono", "1.2 MBit/s", "48000 Hz", "Titel INFO", "INFO Artist",
     "INFO Album", "", 0, 0, 0, ""},
    {"float.wav", "WAV float 32", "Mono", "706 kBit/s", "22050 Hz", "", "", "", "", 0, 0, 0, ""},
};

// The pages of an Ogg file before its first page of audio, whose granule position (the
// samples decoded by its end) is not 0; 0 for any other file. The headers of a short file are
// much of its size.
std::size_t OggHeaderBytes(const std::string& bytes) {
    std::size_t at = 0;
    while (bytes.compare(at, 4, "OggS") == 0 && at + 27 <= bytes.size()) {
        bool audio = false;
        for (int i = 0; i < 8; ++i) {
            audio = audio || bytes[at + 6 + static_cast<std::size_t>(i)] != 0;
        }
        if (audio) {
            return at;
        }
        std::size_t size = 27 + static_cast<unsigned char>(bytes[at + 26]);
        for (std::size_t i = 0; i < static_cast<unsigned char>(bytes[at + 26]); ++i) {
            size += static_cast<unsigned char>(bytes[at + 27 + i]);
        }
        at += size;
    }
    return 0;
}

// The rate a bit rate text shows, in kbit/s: "905 kBit/s", "1.4 MBit/s".
double Kilobits(const std::string& text) {
    const double number = std::stod(text);
    return text.find("MBit/s") != std::string::npos ? number * 1000 : number;
}

TEST(FormatFacts, EachFormatShowsItsFactsInThePanelsTerms) {
    for (const Expected& title : kTitles) {
        SCOPED_TRACE(title.file);
        const formats::TitleRead read =
            formats::ReadTitle(Fixture(title.file), FormatOf(title.file));
        ASSERT_TRUE(read.facts) << read.error;
        const formats::FactTexts texts = formats::TextsOf(*read.facts, read.format);
        EXPECT_EQ(texts.version, title.version);
        EXPECT_EQ(texts.mode, title.mode);
        EXPECT_EQ(texts.sampleRate, title.sampleRate);
        // Every signal lasts three seconds; encoders add no whole second.
        EXPECT_EQ(texts.time, "( 00:03 )");
        if (*title.bitRate != '\0') {
            EXPECT_EQ(texts.bitRate, title.bitRate);
        } else {
            // A mean rate: about the bytes of the audio over its three seconds.
            const std::string bytes = ReadFileBytes(Fixture(title.file));
            const double bySize =
                static_cast<double>(bytes.size() - OggHeaderBytes(bytes)) * 8 / 3 / 1000;
            EXPECT_NEAR(Kilobits(texts.bitRate), bySize, bySize * 0.1) << texts.bitRate;
        }
        // Each text fits its field in a record.
        EXPECT_LE(texts.version.size(), 13u);
        EXPECT_LE(texts.mode.size(), 12u);
        EXPECT_LE(texts.bitRate.size(), 10u);
        EXPECT_LE(texts.sampleRate.size(), 8u);
    }
}

TEST(FormatFacts, TextsForRatesAndChannelsBeyondTheCommonOnes) {
    formats::AudioFacts facts;
    facts.codec = "flac";
    facts.sampleRate = 176400;
    facts.channels = 10;
    facts.bitRate = 12'345'000;
    facts.seconds = 3725.9;
    const formats::FactTexts texts = formats::TextsOf(facts, AudioFormat::Flac);
    EXPECT_EQ(texts.sampleRate, "176400Hz");
    EXPECT_EQ(texts.mode, "10 channels");
    EXPECT_EQ(texts.bitRate, "12 MBit/s");
    EXPECT_EQ(texts.time, "( 62:05 )");
    facts.bitRate = 999'400;
    EXPECT_EQ(formats::TextsOf(facts, AudioFormat::Flac).bitRate, "999 kBit/s");
    facts.bitRate = 999'600;
    EXPECT_EQ(formats::TextsOf(facts, AudioFormat::Flac).bitRate, "1.0 MBit/s");
    facts.channels = 4;
    facts.lfeChannels = 1;
    EXPECT_EQ(formats::TextsOf(facts, AudioFormat::Flac).mode, "3.1");
    const formats::FactTexts unread = formats::UnreadTexts(AudioFormat::Mp4);
    EXPECT_EQ(unread.version, "M4A");
    EXPECT_EQ(unread.bitRate, "0 kBit/s");
    EXPECT_EQ(unread.sampleRate, "0 Hz");
    EXPECT_EQ(unread.time, "( 00:00 )");
}

TEST(FormatTags, EachFormatsTagAndEmbeddedCoverAreRead) {
    for (const Expected& title : kTitles) {
        SCOPED_TRACE(title.file);
        const formats::TitleRead read =
            formats::ReadTitle(Fixture(title.file), FormatOf(title.file));
        EXPECT_EQ(read.tag.title, title.title);
        EXPECT_EQ(read.tag.artist, title.artist);
        EXPECT_EQ(read.tag.album, title.album);
        EXPECT_EQ(read.tag.albumArtist, title.albumArtist);
        EXPECT_EQ(read.tag.trackNumber, title.track);
        EXPECT_EQ(read.tag.discNumber, title.disc);
        EXPECT_EQ(read.tag.pictures, title.pictures);
        // A load keeps no picture's bytes; a cover that is drawn is read then, the front
        // cover before any other.
        EXPECT_TRUE(read.tag.cover.empty());
        const formats::FormatTag withCover =
            formats::ReadFormatTag(Fixture(title.file), read.format, true);
        EXPECT_EQ(withCover.cover, *title.cover != '\0' ? ReadFileBytes(Fixture(title.cover)) : "");
    }
}

// A load reads the titles through a view that leaves their pictures out. Whatever it reads
// there must be what TagLib and FFmpeg read from the whole file.
TEST(PictureFreeView, GivesTheSameTagsAndFactsAsTheWholeFile) {
    for (const Expected& title : kTitles) {
        SCOPED_TRACE(title.file);
        const std::string path = Fixture(title.file);
        const formats::TitleRead viewed = formats::ReadTitle(path, FormatOf(title.file));
        const formats::FormatTag whole = formats::ReadFormatTag(path, viewed.format, false);
        EXPECT_EQ(viewed.tag.title, whole.title);
        EXPECT_EQ(viewed.tag.artist, whole.artist);
        EXPECT_EQ(viewed.tag.album, whole.album);
        EXPECT_EQ(viewed.tag.albumArtist, whole.albumArtist);
        EXPECT_EQ(viewed.tag.trackNumber, whole.trackNumber);
        EXPECT_EQ(viewed.tag.discNumber, whole.discNumber);
        EXPECT_EQ(viewed.tag.pictures, whole.pictures);

        formats::TitleFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path, error)) << error;
        const std::optional<formats::AudioFacts> facts =
            formats::ReadAudioFacts(file, viewed.format, error);
        ASSERT_TRUE(facts && viewed.facts) << error;
        EXPECT_EQ(viewed.facts->codec, facts->codec);
        EXPECT_EQ(viewed.facts->sampleRate, facts->sampleRate);
        EXPECT_EQ(viewed.facts->channels, facts->channels);
        EXPECT_DOUBLE_EQ(viewed.facts->seconds, facts->seconds);
        // The pictures lie among the headers: the audio after them is the same.
        EXPECT_EQ(viewed.facts->bitRate, facts->bitRate);
    }
}

TEST(PictureFreeView, LeavesOutEveryPictureOfAFlacOrM4aFileAndKeepsTheRest) {
    const struct {
        const char* file;
        int pictures;
        std::int64_t pictureBytes; // at least, besides their framing
    } cases[] = {
        {"tagged.flac", 2, 225 + 94}, {"last-picture.flac", 1, 225}, {"tagged.m4a", 2, 225 + 94},
        {"alac.m4a", 1, 94},          {"untagged.flac", 0, 0},       {"tagged.ogg", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        formats::TitleFile file;
        std::string error;
        ASSERT_TRUE(file.Open(Fixture(c.file), error)) << error;
        EXPECT_EQ(formats::LeaveOutPictures(file, FormatOf(c.file)), c.pictures);
        EXPECT_EQ(file.HasView(), c.pictures > 0);
        EXPECT_LE(file.Size(), file.FileSize() - c.pictureBytes);
        if (c.pictures > 0) {
            // Seen through the view, the file holds no pictures.
            EXPECT_EQ(formats::ReadFormatTag(file, FormatOf(c.file), true).pictures, 0);
        }
        // The audio at the end is the file's own.
        std::string viewEnd(64, '\0');
        std::string fileEnd(64, '\0');
        ASSERT_EQ(file.ReadAt(file.Size() - 64, viewEnd.data(), 64), 64);
        const std::string whole = ReadFileBytes(Fixture(c.file));
        EXPECT_EQ(viewEnd, whole.substr(whole.size() - 64));
    }
}

// Headers cut short or with a byte gone wrong give no view, or one inside the file: the
// readers never read beyond it, and a file cut short holds no more pictures than the whole.
TEST(PictureFreeView, DamagedHeadersNeverLeadItAstray) {
    const TempDir dir;
    for (const char* name : {"tagged.flac", "tagged.m4a", "alac.m4a"}) {
        SCOPED_TRACE(name);
        const std::string whole = ReadFileBytes(Fixture(name));
        const AudioFormat format = FormatOf(name);
        const int pictures = formats::ReadTitle(Fixture(name), format).tag.pictures;
        const std::size_t headers = std::min<std::size_t>(whole.size(), 6000);
        for (std::size_t at = 0; at < headers; at += 37) {
            std::string flipped = whole;
            flipped[at] = static_cast<char>(~flipped[at]);
            for (const std::string& bytes : {whole.substr(0, at), flipped}) {
                const std::string path = dir.Write(std::string("damaged-") + name, bytes);
                formats::TitleFile file;
                std::string error;
                ASSERT_TRUE(file.Open(path, error)) << error;
                const int leftOut = formats::LeaveOutPictures(file, format);
                EXPECT_LE(file.Size(), file.FileSize()) << at;
                const formats::TitleRead read = formats::ReadTitle(path, format);
                if (bytes.size() < whole.size()) {
                    EXPECT_LE(leftOut, pictures) << at;
                    EXPECT_LE(read.tag.pictures, pictures) << at;
                }
            }
        }
    }
}

TEST(FormatFacts, AFileThatIsNotItsFormatHasNoFacts) {
    const TempDir dir;
    for (const char* name : {"damaged.flac", "damaged.m4a", "damaged.ogg", "damaged.wav"}) {
        SCOPED_TRACE(name);
        const formats::TitleRead read =
            formats::ReadTitle(dir.Write(name, std::string(4096, 'x')), FormatOf(name));
        EXPECT_FALSE(read.facts);
        EXPECT_FALSE(read.error.empty());
        EXPECT_EQ(read.tag.pictures, 0);
    }
    // Cut short after its headers, a FLAC file still tells what it is.
    const std::string whole = ReadFileBytes(Fixture("untagged.flac"));
    const formats::TitleRead cut = formats::ReadTitle(
        dir.Write("cut.flac", whole.substr(0, whole.size() / 4)), AudioFormat::Flac);
    ASSERT_TRUE(cut.facts) << cut.error;
    EXPECT_EQ(cut.facts->sampleRate, 44100);
}

// A picture stand-in that keeps the bytes it was decoded from.
class BytesPicture : public Picture {
public:
    explicit BytesPicture(std::string from)
        : bytes(std::move(from)) {}
    std::string bytes;
};

// Decodes no picture file; an embedded picture becomes its bytes, and is counted.
class EmbeddedOnlyLoader : public PictureLoader {
public:
    PictureRef Load(const std::string& path, std::string& error) override {
        error = path;
        return nullptr;
    }
    album::BytesDecoder EmbeddedDecoder() const override {
        return [decoded = decoded](const std::string& bytes, const std::string&, album::PictureKind,
                                   std::string&) -> PictureRef {
            ++*decoded;
            return std::make_shared<BytesPicture>(bytes);
        };
    }
    std::shared_ptr<std::atomic<int>> decoded = std::make_shared<std::atomic<int>>(0);
};

std::string DecodedBytes(const PictureRef& picture) {
    const auto* decoded =
        dynamic_cast<const BytesPicture*>(picture != nullptr ? picture->Decoded() : nullptr);
    return decoded != nullptr ? decoded->bytes : std::string();
}

class FormatCollection : public ::testing::Test {
protected:
    std::string Root() const { return dir.Path().string() + "/"; }

    void Copy(const std::string& fixture, const std::string& name) const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        fs::copy_file(Fixture(fixture), dir.File(name));
    }

    void Mp3(const std::string& name) const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, Mp3Builder().Frames(Mpeg1Layer3(), 3).Bytes());
    }

    std::optional<AlbumList> Load(CollectionRules rules = CollectionRules::Today) {
        return album::LoadCollection(Root(), pictures, {}, rules);
    }

    static std::vector<std::string> Names(const std::vector<TrackRecord>& tracks) {
        std::vector<std::string> names;
        for (const TrackRecord& record : tracks) {
            names.push_back(record.FileName);
        }
        return names;
    }

    TempDir dir;
    EmbeddedOnlyLoader pictures;
};

TEST_F(FormatCollection, AnAlbumMixesMp3AndOtherFormats) {
    Mp3("Album/01 First.mp3");
    Copy("tagged.flac", "Album/02 Second.flac");
    Copy("tagged.m4a", "Album/03 Third.m4a");

    const auto albums = Load();
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->Tracks.size(), 1u);
    const std::vector<TrackRecord>& tracks = albums->Tracks[0];
    // The tagged titles by disc and track (2/3, 2/5), the MP3 title without numbers after them.
    EXPECT_EQ(Names(tracks),
              (std::vector<std::string>{"02 Second.flac", "03 Third.m4a", "01 First.mp3"}));
    EXPECT_EQ(tracks[2].Format, AudioFormat::Mp3);
    EXPECT_EQ(tracks[2].VersionInfo, "1.0 Layer III");
    EXPECT_EQ(tracks[2].Title, "First"); // from its name, as before

    const TrackRecord& flac = tracks[0];
    EXPECT_EQ(flac.Format, AudioFormat::Flac);
    EXPECT_EQ(flac.Title, "Titel FLAC \xE2\x82\xAC");
    EXPECT_EQ(flac.Artist, "K\xC3\xBCnstler");
    EXPECT_EQ(flac.Album, "Album FLAC");
    EXPECT_EQ(flac.AlbumArtist, "Various Artists");
    EXPECT_EQ(flac.TrackNumber, 3);
    EXPECT_EQ(flac.DiscNumber, 2);
    EXPECT_EQ(flac.BaseName, "02 Second");
    EXPECT_EQ(flac.VersionInfo, "FLAC");
    EXPECT_EQ(flac.ModeInfo, "Stereo");
    EXPECT_EQ(flac.SampleRateInfo, "44100 Hz");
    EXPECT_EQ(flac.TimeText, "( 00:03 )");
    EXPECT_EQ(flac.RunningNumber, 1);
    EXPECT_EQ(flac.TrackNo, 1);
    EXPECT_EQ(tracks[1].VersionInfo, "AAC (M4A)");
    EXPECT_EQ(tracks[1].Format, AudioFormat::Mp4);

    // The classic reading keeps to the MP3 file, exactly as before.
    const auto classic = Load(CollectionRules::Classic);
    ASSERT_TRUE(classic);
    EXPECT_EQ(Names(classic->Tracks[0]), std::vector<std::string>{"01 First.mp3"});
}

TEST_F(FormatCollection, AFolderOfM4aTitlesIsAnAlbum) {
    Copy("tagged.m4a", "Solo/01.m4a");
    Copy("alac.m4a", "Solo/02.m4a");
    const auto albums = Load();
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->AlbumDirs, std::vector<std::string>{Root() + "Solo/"});
    ASSERT_EQ(albums->Tracks[0].size(), 2u);
    // The tagged title's numbers may put it first: the ALAC title is found by its name.
    const TrackRecord& alac = albums->Tracks[0][albums->Tracks[0][0].FileName == "02.m4a" ? 0 : 1];
    EXPECT_EQ(alac.FileName, "02.m4a");
    EXPECT_EQ(alac.VersionInfo, "ALAC (M4A)");
    // A title without artist or album takes them from the names, as an MP3 title does.
    EXPECT_EQ(alac.Album, "Solo");
    EXPECT_EQ(alac.Artist, "Unknown Artist");
    EXPECT_FALSE(Load(CollectionRules::Classic));
}

// Every format's embedded cover is counted at the load and decoded when first drawn, as an
// MP3 title's is.
TEST_F(FormatCollection, EmbeddedCoversAreDecodedWhenFirstDrawn) {
    for (const char* name :
         {"tagged.flac", "tagged.m4a", "alac.m4a", "tagged.ogg", "tagged.opus", "tagged.wav"}) {
        Copy(name, std::string("Album/") + name);
    }
    const auto albums = Load();
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->Tracks[0].size(), 6u);
    for (const TrackRecord& record : albums->Tracks[0]) {
        SCOPED_TRACE(record.FileName);
        EXPECT_EQ(record.CoverPath, record.AlbumDir + record.FileName);
        ASSERT_NE(record.Cover, nullptr);
    }
    EXPECT_LE(pictures.decoded->load(), 1); // the first page's cover may be decoded ahead
    for (const TrackRecord& record : albums->Tracks[0]) {
        SCOPED_TRACE(record.FileName);
        EXPECT_EQ(DecodedBytes(record.Cover),
                  ReadFileBytes(Fixture(record.FileName == "alac.m4a" ? "back.png" : "front.jpg")));
    }
}

TEST_F(FormatCollection, AProjectHoldsAFlacTitleWithItsEmbeddedCover) {
    Copy("tagged.flac", "Album/01 Song.flac");
    Mp3("Album/02 Other.mp3");
    const auto albums = Load();
    ASSERT_TRUE(albums);
    std::string error;
    const std::string project = dir.File("collection.lrp");
    ASSERT_TRUE(album::SaveProject(*albums, project, error)) << error;

    const auto loaded = album::LoadProject(project, pictures, error);
    ASSERT_TRUE(loaded) << error;
    const TrackRecord& flac = loaded->albums.Tracks.at(0).at(0);
    EXPECT_EQ(flac.FileName, "01 Song.flac");
    EXPECT_EQ(flac.Format, AudioFormat::Flac);
    EXPECT_EQ(flac.VersionInfo, "FLAC");
    EXPECT_EQ(flac.Title, "Titel FLAC \xE2\x82\xAC");
    EXPECT_EQ(DecodedBytes(flac.Cover), ReadFileBytes(Fixture("front.jpg")));
    EXPECT_EQ(loaded->albums.Tracks[0][1].Format, AudioFormat::Mp3);
}

// Titles read ahead on worker threads come in the order of the listing; a damaged one is
// named through the open-error handler, as a damaged MP3 file is, and kept.
TEST_F(FormatCollection, ManyTitlesLoadInOrderAndADamagedOneIsNamedAndKept) {
    constexpr int kTitles = 40;
    for (int i = 1; i <= kTitles; ++i) {
        const std::string name =
            "Album/Song " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".flac";
        if (i == 17) {
            dir.Write(name, std::string(10000, 'x'));
        } else {
            Copy("untagged.flac", name);
        }
    }
    std::vector<std::string> named;
    TMPEGAudio::SetDefaultOpenErrorHandler([&named](const TMPEGFileInfo& info) {
        named.push_back(info.FileName);
        return TMPEGAudio::kIgnore;
    });
    const auto albums = Load();
    TMPEGAudio::SetDefaultOpenErrorHandler(
        [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; });
    ASSERT_TRUE(albums);
    EXPECT_EQ(named, std::vector<std::string>{Root() + "Album/Song 17.flac"});
    const std::vector<TrackRecord>& tracks = albums->Tracks.at(0);
    ASSERT_EQ(tracks.size(), static_cast<std::size_t>(kTitles));
    for (int i = 0; i < kTitles; ++i) {
        const TrackRecord& record = tracks[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.Title, record.BaseName);
        EXPECT_EQ(record.RunningNumber, i + 1);
        EXPECT_EQ(record.VersionInfo, "FLAC");
        EXPECT_EQ(record.SampleRateInfo, i + 1 == 17 ? "0 Hz" : "44100 Hz") << record.FileName;
    }
}

} // namespace
