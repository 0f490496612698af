// Which files a collection takes as titles with today's rules beside the classic ones: the
// other formats by their names, links to files, and what a load names that it leaves out
// (audio of kinds no rules read, links to folders and links that lead nowhere).

#include "core/album/AlbumCovers.h"
#include "core/album/AlbumScan.h"
#include "core/album/CollectionFiles.h"
#include "core/album/CollectionLoader.h"
#include "core/album/TrackRecord.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/tags/Id3v2Tag.h"
#include "core/tags/TagWriter.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::CollectionRules;
using album::LoadCallbacks;
using album::files::TitleFormatOf;

class NoPictures : public PictureLoader {
public:
    PictureRef Load(const std::string& path, std::string& error) override {
        error = path;
        return nullptr;
    }
};

std::string SmallMp3() {
    return Mp3Builder().Frames(Mpeg1Layer3(), 3).Bytes();
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class TitleFilesTest : public ::testing::Test {
protected:
    std::string Root() const { return dir.Path().string() + "/"; }

    void Make(const std::string& name, const std::string& bytes = SmallMp3()) const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, bytes);
    }

    // The load with the rules; its notices and folder errors are kept.
    std::optional<AlbumList> Load(CollectionRules rules) {
        notices.clear();
        errors.clear();
        LoadCallbacks callbacks;
        callbacks.notice = [this](const std::string& message) { notices.push_back(message); };
        callbacks.folderError = [this](const std::string& message) { errors.push_back(message); };
        return album::LoadCollection(Root(), pictures, callbacks, rules);
    }

    std::vector<std::string> FileNames(const AlbumList& albums) const {
        std::vector<std::string> names;
        for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
            for (const TrackRecord& record : tracks) {
                names.push_back(record.SubDir + record.FileName);
            }
        }
        return names;
    }

    TempDir dir;
    NoPictures pictures;
    std::vector<std::string> notices;
    std::vector<std::string> errors;
};

TEST(TitleFormatOf, NamesTheFormatOfEveryTitleExtensionInAnyCase) {
    const std::vector<std::pair<std::string, std::optional<AudioFormat>>> cases = {
        {"a.mp3", AudioFormat::Mp3},    {"a.FLAC", AudioFormat::Flac},
        {"a.m4a", AudioFormat::Mp4},    {"a.Ogg", AudioFormat::Vorbis},
        {"a.oga", AudioFormat::Vorbis}, {"a.OPUS", AudioFormat::Opus},
        {"a.wav", AudioFormat::Wav},    {"/m/x.flac/a.wma", std::nullopt},
        {"a.flac.txt", std::nullopt},   {"flac", std::nullopt},
        {"a.aac", std::nullopt},        {"/m/cd.flac/cover", std::nullopt},
    };
    for (const auto& [name, format] : cases) {
        EXPECT_EQ(TitleFormatOf(name), format) << name;
    }
    EXPECT_TRUE(album::files::HasTitleExtension("a.flac", CollectionRules::Today));
    EXPECT_FALSE(album::files::HasTitleExtension("a.flac", CollectionRules::Classic));
    EXPECT_EQ(album::files::BaseNameOf("01 Song.v2.flac"), "01 Song.v2");
}

// The album listing takes the other formats and links to files with today's rules only; the
// classic rules list exactly the MP3 files they always did.
TEST_F(TitleFilesTest, TodaysRulesListEveryFormatAndLinksToFiles) {
    for (const char* name : {"a.mp3", "b.FLAC", "c.m4a", "d.ogg", "e.oga", "f.opus", "g.wav",
                             "h.wma", ".hidden.flac", "notes.txt"}) {
        Make(name);
    }
    fs::create_directory(dir.File("folder.flac"));
    const TempDir elsewhere;
    elsewhere.Write("linked.mp3", SmallMp3());
    fs::create_symlink(elsewhere.File("linked.mp3"), dir.File("linked.mp3"));
    fs::create_symlink(elsewhere.File("gone.mp3"), dir.File("dangling.mp3"));

    EXPECT_EQ(Sorted(album::ListTitleFiles(Root(), CollectionRules::Today)),
              (std::vector<std::string>{"a.mp3", "b.FLAC", "c.m4a", "d.ogg", "e.oga", "f.opus",
                                        "g.wav", "linked.mp3"}));
    EXPECT_EQ(Sorted(album::ListTitleFiles(Root(), CollectionRules::Classic)),
              std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(Sorted(album::AlbumFolder(Root(), CollectionRules::Today).Mp3Files()),
              Sorted(album::ListTitleFiles(Root(), CollectionRules::Today)));
    EXPECT_EQ(album::AlbumFolder(Root()).Mp3Files(), std::vector<std::string>{"a.mp3"});
}

TEST_F(TitleFilesTest, AFolderOfOtherFormatsIsAnAlbumOnlyWithTodaysRules) {
    Make("Artist/Album/01 One.flac", "not really flac");
    Make("Solo/x.m4a", "not really m4a");
    const album::FoundAlbums today = album::FindAlbums(Root(), CollectionRules::Today);
    EXPECT_EQ(today.subDirs, (std::vector<std::string>{"Artist/Album/", "Solo/"}));
    EXPECT_TRUE(album::FindAlbums(Root(), CollectionRules::Classic).dirs.empty());
}

// A linked MP3 file is a title like its target, found and read through the link, and a tag
// write through the link changes the target and leaves the link a link.
TEST_F(TitleFilesTest, ALinkedMp3FileIsATitleAndWritesGoToItsTarget) {
    Make("Album/01 Own.mp3");
    const TempDir elsewhere;
    const std::string target = elsewhere.Write("target.mp3", SmallMp3());
    const std::string link = dir.File("Album/02 Linked.mp3");
    fs::create_symlink(target, link);

    const auto albums = Load(CollectionRules::Today);
    ASSERT_TRUE(albums);
    EXPECT_EQ(FileNames(*albums),
              (std::vector<std::string>{"Album/01 Own.mp3", "Album/02 Linked.mp3"}));
    EXPECT_EQ(albums->Tracks[0][1].VersionInfo, "1.0 Layer III");
    EXPECT_TRUE(notices.empty()) << ::testing::PrintToString(notices);

    tags::TagEdit edit;
    edit.title = "Through the link";
    const tags::TagWriteResult written = tags::WriteTags(link, edit);
    ASSERT_TRUE(written.written) << written.error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(tags::ReadId3v2(target, false).title, "Through the link");

    // The classic rules keep to ordinary files, as they always did.
    const auto classic = Load(CollectionRules::Classic);
    ASSERT_TRUE(classic);
    EXPECT_EQ(FileNames(*classic), std::vector<std::string>{"Album/01 Own.mp3"});
}

// Links to folders stay unfollowed, and each is named: the loop and the music elsewhere as
// before (among the folders not read), the others as notices; a link named as a title that
// leads to no file is named too.
TEST_F(TitleFilesTest, LinksThatAreNoTitlesAreNamed) {
    Make("A/x.mp3");
    fs::create_directory_symlink(dir.Path(), dir.File("A/loop"));
    fs::create_directory_symlink(dir.File("A"), dir.File("again"));
    const TempDir elsewhere;
    elsewhere.Write("y.flac", "flac elsewhere");
    fs::create_directory(elsewhere.Path() / "empty");
    fs::create_directory_symlink(elsewhere.Path(), dir.File("music elsewhere"));
    fs::create_directory_symlink(elsewhere.Path() / "empty", dir.File("no music"));
    fs::create_symlink(elsewhere.File("gone.flac"), dir.File("A/gone.flac"));

    const auto albums = Load(CollectionRules::Today);
    ASSERT_TRUE(albums);
    EXPECT_EQ(FileNames(*albums), std::vector<std::string>{"A/x.mp3"});
    const auto count = [](const std::vector<std::string>& messages, const std::string& text) {
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(count(errors, Root() + "A/loop"), 1);
    EXPECT_EQ(count(errors, Root() + "music elsewhere"), 1);
    EXPECT_EQ(notices.size(), 3u) << ::testing::PrintToString(notices);
    EXPECT_EQ(count(notices, "Did not follow the link " + Root() + "again to the folder " + Root() +
                                 "A; " + Root() + "A is read under its own name"),
              1);
    EXPECT_EQ(count(notices, Root() + "no music to the folder"), 1);
    EXPECT_EQ(count(notices, "holds no titles"), 1);
    EXPECT_EQ(count(notices, "The link " + Root() + "A/gone.flac leads to no file"), 1);
}

// Audio that no rules read is named after the load with its kind, counted over the whole
// collection; the classic rules say nothing of it, as before.
TEST_F(TitleFilesTest, AudioOfKindsNotReadIsNamedWithTheirCounts) {
    Make("A/x.mp3");
    Make("A/y.wma", "wma");
    Make("A/z.WMA", "wma");
    Make("A/deeper/w.ape", "ape");
    Make("B/only.wma", "wma");
    Make("A/.hidden.ape", "ape");
    Make("A/cover.jpg", "jpg");

    ASSERT_TRUE(Load(CollectionRules::Today));
    EXPECT_EQ(notices, std::vector<std::string>{
                           "Audio files of kinds that Lumora does not read were left out: 3 WMA, "
                           "1 APE"});
    ASSERT_TRUE(Load(CollectionRules::Classic));
    EXPECT_TRUE(notices.empty()) << ::testing::PrintToString(notices);
}

// An output in place leaves the player's "0007.mp3" beside a title of another format, now
// "0007.flac", with its "0007.bin": that MP3 file is the title's copy, not a title of its own.
TEST_F(TitleFilesTest, ThePlayersCopyBesideATitleOfAnotherFormatIsNoTitle) {
    for (const char* name :
         {"0007.flac", "0007.mp3", "0007.bin", "0008.mp3", "0008.bin", "0009.mp3", "0009.wav"}) {
        Make(name);
    }
    EXPECT_EQ(Sorted(album::AlbumFolder(Root(), CollectionRules::Today).Mp3Files()),
              (std::vector<std::string>{"0007.flac", "0008.mp3", "0009.mp3", "0009.wav"}));
}

// A project holds titles of every format by their file names; the name gives the format.
TEST(TrackPaths, AProjectRecordMayNameATitleOfEveryFormat) {
    TrackRecord record;
    record.AlbumDir = "/m/a/";
    record.SubDir = "a/";
    for (const auto& [name, format] :
         std::vector<std::pair<std::string, AudioFormat>>{{"x.mp3", AudioFormat::Mp3},
                                                          {"x.Flac", AudioFormat::Flac},
                                                          {"x.m4a", AudioFormat::Mp4},
                                                          {"x.oga", AudioFormat::Vorbis},
                                                          {"x.opus", AudioFormat::Opus},
                                                          {"x.WAV", AudioFormat::Wav}}) {
        record.FileName = name;
        std::string problem;
        EXPECT_TRUE(CheckTrackPaths(record, problem)) << name << ": " << problem;
        const TrackBytes bytes = SerializeTrack(record);
        EXPECT_EQ(DeserializeTrack({bytes.data(), bytes.size()}).Format, format) << name;
        std::string unused;
        EXPECT_EQ(DeserializeCheckedTrack({bytes.data(), bytes.size()}, unused)->Format, format)
            << name;
    }
}

} // namespace
