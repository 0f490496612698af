// Corrections written into the tags of MP3 files: fixtures tagged and read back with an
// independent tagger (mutagen), the audio bytes compared before and after.

#include "core/tags/TagWriter.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a Python script with mutagen; its standard output, or a failed test.
std::string Mutagen(const char* script, const std::vector<std::string>& args) {
    QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(script)};
    for (const std::string& arg : args) {
        arguments << QString::fromStdString(arg);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    python.waitForFinished(30000);
    const std::string output = python.readAllStandardOutput().toStdString();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return output;
}

// Tags a file that holds audio only: ID3v2 of a version with exactly `padding` bytes of room.
// An empty text is no frame. A picture and a comment come along, to be kept.
void TagWithMutagen(const std::string& path, int version, int padding, const std::string& title,
                    const std::string& artist, const std::string& album) {
    Mutagen(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, COMM, APIC
path, version, padding, title, artist, album = sys.argv[1:7]
tag = ID3()
for frame, value in ((TIT2, title), (TPE1, artist), (TALB, album)):
    if value:
        tag.add(frame(encoding=1, text=value))
tag.add(COMM(encoding=1, lang='deu', desc='', text='Ein Kommentar'))
tag.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='', data=bytes(range(256)) * 8))
tag.save(path, v1=0, v2_version=int(version), padding=lambda info: int(padding))
)",
            {path, std::to_string(version), std::to_string(padding), title, artist, album});
}

struct Id3v2Read {
    int version = 0; // minor version: 3 or 4; 0 without a tag
    std::string title, artist, album, comment;
    bool hasArtist = false, hasAlbum = false;
    int pictureBytes = 0;
};

Id3v2Read ReadWithMutagen(const std::string& path) {
    const std::string json = Mutagen(R"(
import sys, json
from mutagen.id3 import ID3, ID3NoHeaderError
out = {}
try:
    tag = ID3(sys.argv[1], v2_version=4)
    out['version'] = tag.version[1]
    for key, name in (('TIT2', 'title'), ('TPE1', 'artist'), ('TALB', 'album')):
        if key in tag:
            out[name] = str(tag[key])
    comments = tag.getall('COMM')
    out['comment'] = str(comments[0]) if comments else ''
    pictures = tag.getall('APIC')
    out['pictureBytes'] = len(pictures[0].data) if pictures else 0
except ID3NoHeaderError:
    out['version'] = 0
print(json.dumps(out))
)",
                                     {path});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    Id3v2Read read;
    read.version = object.value(QStringLiteral("version")).toInt();
    read.title = object.value(QStringLiteral("title")).toString().toStdString();
    read.artist = object.value(QStringLiteral("artist")).toString().toStdString();
    read.album = object.value(QStringLiteral("album")).toString().toStdString();
    read.hasArtist = object.contains(QStringLiteral("artist"));
    read.hasAlbum = object.contains(QStringLiteral("album"));
    read.comment = object.value(QStringLiteral("comment")).toString().toStdString();
    read.pictureBytes = object.value(QStringLiteral("pictureBytes")).toInt();
    return read;
}

// The bytes between the ID3v2 tag at the start (by its header's size) and the ID3v1 tag.
std::string AudioOf(const std::string& bytes) {
    std::size_t start = 0;
    if (bytes.compare(0, 3, "ID3") == 0) {
        for (int i = 6; i < 10; ++i) {
            start = start * 128 + static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        start += 10;
    }
    std::size_t end = bytes.size();
    if (end >= start + 128 && bytes.compare(end - 128, 3, "TAG") == 0) {
        end -= 128;
    }
    return bytes.substr(start, end - start);
}

std::string Id3v1Of(const std::string& bytes) {
    return bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0
               ? bytes.substr(bytes.size() - 128)
               : std::string();
}

// A field of an ID3v1 block as it stands, without its NUL padding.
std::string Field(const std::string& block, std::size_t at) {
    const std::string field = block.substr(at, 30);
    return field.substr(0, field.find('\0'));
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

std::string Audio() {
    return Mp3Builder().Frames(Mpeg1Layer3(), 20).Bytes();
}

const std::string kOldId3v1 =
    Id3v1Block("Alter Titel", "Alte Band", "Altes Album", "1999", "Kommentar v1", 7, 13);

class TagWriter : public ::testing::Test {
protected:
    std::string Make(const std::string& name, int version, int padding, bool withId3v1) {
        const std::string path = dir.Write(name, Audio());
        TagWithMutagen(path, version, padding, "Alter Titel", "Alte Band", "Altes Album");
        if (withId3v1) {
            dir.Write(name, ReadFileBytes(path) + kOldId3v1);
        }
        return path;
    }

    TempDir dir;
};

// ID3v2.3 and 2.4, with and without room: the version stays, the other frames stay, the
// audio stays; a tag that fits is written in place (same file, same size), one that grows
// gives a new file with the old one's permissions.
TEST_F(TagWriter, EachVersionKeepsItselfAndTheAudio) {
    struct Case {
        const char* name;
        int version;
        int padding;
        bool withId3v1;
        bool inPlace;
    };
    const Case cases[] = {
        {"v23-room.mp3", 3, 2000, false, true},
        {"v23-full.mp3", 3, 0, false, false},
        {"v24-room.mp3", 4, 2000, false, true},
        {"v24-full.mp3", 4, 0, false, false},
        // Two tags to change are never written in place: a kill between them would mix them.
        {"v24-room-v1.mp3", 4, 2000, true, false},
        {"v23-full-v1.mp3", 3, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.version, c.padding, c.withId3v1);
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string before = ReadFileBytes(path);
        const ino_t inode = InodeOf(path);

        tags::TagEdit edit;
        edit.artist = "Die ganz neue Band aus Köln am Rhein"; // longer than the old text
        const tags::TagWriteResult result = tags::WriteTags(path, edit);
        ASSERT_TRUE(result.written) << result.error;
        EXPECT_EQ(result.id3v1Shortened, c.withId3v1); // only a tag that is there is cut

        const std::string after = ReadFileBytes(path);
        EXPECT_EQ(AudioOf(after), AudioOf(before));
        EXPECT_EQ(InodeOf(path) == inode, c.inPlace);
        if (c.inPlace) {
            EXPECT_EQ(after.size(), before.size());
        }
        EXPECT_EQ(fs::status(path).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const Id3v2Read read = ReadWithMutagen(path);
        EXPECT_EQ(read.version, c.version);
        EXPECT_EQ(read.artist, "Die ganz neue Band aus Köln am Rhein");
        EXPECT_EQ(read.title, "Alter Titel");
        EXPECT_EQ(read.album, "Altes Album");
        EXPECT_EQ(read.comment, "Ein Kommentar");
        EXPECT_EQ(read.pictureBytes, 2048);
        const std::string id3v1 = Id3v1Of(after);
        if (c.withId3v1) {
            // Only the edited field changes; year, comment, track and genre keep their bytes.
            std::string expected = kOldId3v1;
            expected.replace(33, 30, "Die ganz neue Band aus K\xF6ln am");
            EXPECT_EQ(id3v1, expected);
        } else {
            EXPECT_EQ(id3v1, "");
        }
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".lum", 0), 0u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, std::size(cases));
}

// ID3v2 takes every text whole; ID3v1 what Windows-1252 and 30 characters hold, and says so.
TEST_F(TagWriter, Id3v1HoldsWhatItCanAndSaysWhenItCouldNot) {
    struct Case {
        const char* what;
        int version;
        std::string title;
        std::string id3v1Title;
        bool shortened;
    };
    const Case cases[] = {
        {"Japanese in 2.3 (UTF-16)", 3, "夜に駆ける", "?????", true},
        {"Japanese in 2.4 (UTF-8)", 4, "夜に駆ける", "?????", true},
        {"forty characters", 4, "A title of forty characters, far too lon",
         "A title of forty characters, f", true},
        {"Windows-1252 characters", 3, "Café – Straße €",
         "Caf\xE9 \x96 Stra\xDF"
         "e \x80",
         false},
        {"thirty characters exactly", 3, std::string(30, 'x'), std::string(30, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Make("song.mp3", c.version, 100, true);
        const std::string audio = AudioOf(ReadFileBytes(path));
        tags::TagEdit edit;
        edit.title = c.title;
        const tags::TagWriteResult result = tags::WriteTags(path, edit);
        ASSERT_TRUE(result.written) << result.error;
        EXPECT_EQ(result.id3v1Shortened, c.shortened);
        const std::string after = ReadFileBytes(path);
        EXPECT_EQ(AudioOf(after), audio);
        const Id3v2Read read = ReadWithMutagen(path);
        EXPECT_EQ(read.version, c.version);
        EXPECT_EQ(read.title, c.title);
        EXPECT_EQ(read.artist, "Alte Band");
        EXPECT_EQ(Field(Id3v1Of(after), 3), c.id3v1Title.substr(0, 30));
    }
}

// A file without a tag gets an ID3v2.3 and an ID3v1 tag holding the edited text and nothing
// else: no placeholder, no guess. A file with one kind of tag keeps to that kind.
TEST_F(TagWriter, AFileGetsTagsOnlyWhereItHadNone) {
    const std::string audio = Audio();
    tags::TagEdit edit;
    edit.album = "Neues Album";

    const std::string bare = dir.Write("bare.mp3", audio);
    tags::TagWriteResult result = tags::WriteTags(bare, edit);
    ASSERT_TRUE(result.written) << result.error;
    std::string after = ReadFileBytes(bare);
    EXPECT_EQ(AudioOf(after), audio);
    Id3v2Read read = ReadWithMutagen(bare);
    EXPECT_EQ(read.version, 3);
    EXPECT_EQ(read.album, "Neues Album");
    EXPECT_EQ(read.title, "");
    EXPECT_FALSE(read.hasArtist);
    EXPECT_EQ(Id3v1Of(after), Id3v1Block("", "", "Neues Album", "", "", 0, 255));

    const std::string onlyId3v1 = dir.Write("v1.mp3", audio + kOldId3v1);
    const ino_t inode = InodeOf(onlyId3v1);
    result = tags::WriteTags(onlyId3v1, edit);
    ASSERT_TRUE(result.written) << result.error;
    std::string expected = kOldId3v1;
    expected.replace(63, 30, std::string("Neues Album") + std::string(19, '\0'));
    EXPECT_EQ(ReadFileBytes(onlyId3v1), audio + expected);
    EXPECT_EQ(InodeOf(onlyId3v1), inode);

    const std::string onlyId3v2 = Make("v2.mp3", 4, 0, false);
    result = tags::WriteTags(onlyId3v2, edit);
    ASSERT_TRUE(result.written) << result.error;
    after = ReadFileBytes(onlyId3v2);
    EXPECT_EQ(Id3v1Of(after), "");
    EXPECT_EQ(AudioOf(after), audio);
    EXPECT_EQ(ReadWithMutagen(onlyId3v2).album, "Neues Album");
}

// An empty text takes the field out of ID3v2 and empties it in ID3v1; fields not edited keep
// what they held, an empty one stays empty.
TEST_F(TagWriter, AnEmptyTextEmptiesOnlyItsField) {
    const std::string path = dir.Write("song.mp3", Audio());
    TagWithMutagen(path, 4, 500, "Titel", "", "Album");
    dir.Write("song.mp3", ReadFileBytes(path) + Id3v1Block("Titel", "", "Album", "", "", 0, 0));
    tags::TagEdit edit;
    edit.title = "";
    ASSERT_TRUE(tags::WriteTags(path, edit).written);
    const Id3v2Read read = ReadWithMutagen(path);
    EXPECT_EQ(read.title, "");
    EXPECT_FALSE(read.hasArtist);
    EXPECT_EQ(read.album, "Album");
    EXPECT_EQ(Id3v1Of(ReadFileBytes(path)), Id3v1Block("", "", "Album", "", "", 0, 0));
}

// TagLib cannot write ID3v2.2: such a tag becomes 2.3 with its frames, in place when it fits.
TEST_F(TagWriter, AnId3v22TagBecomes23) {
    // Frames of ID3v2.2: three-letter names and three-byte sizes.
    const auto frame = [](const std::string& id, const std::string& text) {
        const std::string body = '\0' + text;
        return id + std::string(1, '\0') + std::string(1, '\0') +
               std::string(1, static_cast<char>(body.size())) + body;
    };
    std::string tag =
        Mp3Builder()
            .Id3v2(frame("TT2", "Alter Titel") + frame("TP1", "Alte Band") + std::string(300, '\0'))
            .Bytes();
    tag[3] = '\x02';
    const std::string audio = Audio();
    const std::string path = dir.Write("v22.mp3", tag + audio);
    tags::TagEdit edit;
    edit.album = "Neues Album";
    ASSERT_TRUE(tags::WriteTags(path, edit).written);
    const std::string after = ReadFileBytes(path);
    EXPECT_EQ(after.size(), tag.size() + audio.size());
    EXPECT_EQ(AudioOf(after), audio);
    const Id3v2Read read = ReadWithMutagen(path);
    EXPECT_EQ(read.version, 3);
    EXPECT_EQ(read.title, "Alter Titel");
    EXPECT_EQ(read.artist, "Alte Band");
    EXPECT_EQ(read.album, "Neues Album");
}

// An ID3v2.4 tag after the audio (found by its footer) takes the edit and moves before the
// audio, where every reader looks first.
TEST_F(TagWriter, AnId3v24TagAfterTheAudioMovesBeforeIt) {
    const std::string text = "\x03" + std::string("Alter Titel");
    std::string frame = "TIT2" + std::string(3, '\0') + static_cast<char>(text.size()) +
                        std::string(2, '\0') + text;
    const std::string audio = Audio();
    const std::string path =
        dir.Write("end.mp3", audio + Mp3Builder().Id3v2(frame, true).Bytes() + kOldId3v1);
    tags::TagEdit edit;
    edit.artist = "Neue Band";
    ASSERT_TRUE(tags::WriteTags(path, edit).written);
    const std::string after = ReadFileBytes(path);
    EXPECT_EQ(AudioOf(after), audio);
    const Id3v2Read read = ReadWithMutagen(path);
    EXPECT_EQ(read.version, 4);
    EXPECT_EQ(read.title, "Alter Titel");
    EXPECT_EQ(read.artist, "Neue Band");
    EXPECT_EQ(Field(Id3v1Of(after), 33), "Neue Band");
}

// A file that is gone, not a file, not writable or with a broken ID3v2 header is refused with
// the reason, and nothing changes.
TEST_F(TagWriter, WhatCannotBeWrittenIsRefusedAndLeftAlone) {
    tags::TagEdit edit;
    edit.title = "x";
    tags::TagWriteResult result = tags::WriteTags(dir.File("gone.mp3"), edit);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.empty());

    fs::create_directories(dir.Path() / "folder.mp3");
    EXPECT_FALSE(tags::WriteTags(dir.File("folder.mp3"), edit).written);

    std::string broken = Mp3Builder().Id3v2(std::string(100, '\0')).Bytes() + Audio();
    broken[7] = '\x80'; // no syncsafe size
    const std::string brokenPath = dir.Write("broken.mp3", broken);
    result = tags::WriteTags(brokenPath, edit);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(ReadFileBytes(brokenPath), broken);

    const std::string cut = Mp3Builder().Id3v2(std::string(5000, '\0')).Bytes().substr(0, 2000);
    const std::string cutPath = dir.Write("cut.mp3", cut);
    EXPECT_FALSE(tags::WriteTags(cutPath, edit).written);
    EXPECT_EQ(ReadFileBytes(cutPath), cut);

    const std::string locked = Make("locked.mp3", 3, 0, true);
    const std::string bytes = ReadFileBytes(locked);
    fs::permissions(dir.Path(), fs::perms::others_all, fs::perm_options::add);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(locked, fs::perms::others_read, fs::perm_options::add);
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            const tags::TagWriteResult refused = tags::WriteTags(locked, edit);
            std::_Exit(!refused.written && !refused.error.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(locked), bytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 4u); // nothing left beside
}

} // namespace
