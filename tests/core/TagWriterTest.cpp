// Corrections written into the tags of MP3 files: fixtures tagged and read back with an
// independent tagger (mutagen), the audio bytes compared before and after.

#include "core/tags/TagWriter.h"

#include "support/FileAttributes.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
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
    std::string title, artist, album, albumArtist, comment;
    bool hasArtist = false, hasAlbum = false, hasAlbumArtist = false;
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
    for key, name in (('TIT2', 'title'), ('TPE1', 'artist'), ('TALB', 'album'),
                      ('TPE2', 'albumArtist')):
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
    read.albumArtist = object.value(QStringLiteral("albumArtist")).toString().toStdString();
    read.hasAlbumArtist = object.contains(QStringLiteral("albumArtist"));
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
// audio stays; tags that fit are written in place (same file, same size), one that grows
// gives a new file with the old one's permissions. No journal is left beside.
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
        // Both tags fit: the two changes go under one journal.
        {"v24-room-v1.mp3", 4, 2000, true, true},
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

// The album artist lives in ID3v2 alone (TPE2): the ID3v1 tag keeps its bytes, a file with
// only an ID3v1 tag is given an ID3v2.3 tag for it, and an empty text takes the frame out.
TEST_F(TagWriter, TheAlbumArtistGoesIntoId3v2Alone) {
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = Make("song.mp3", version, 500, true);
        const std::string before = ReadFileBytes(path);
        tags::TagEdit edit;
        edit.albumArtist = "Verschiedene Künstler";
        tags::TagWriteResult result = tags::WriteTags(path, edit);
        ASSERT_TRUE(result.written) << result.error;
        EXPECT_FALSE(result.id3v1Shortened);
        std::string after = ReadFileBytes(path);
        EXPECT_EQ(AudioOf(after), AudioOf(before));
        EXPECT_EQ(Id3v1Of(after), kOldId3v1);
        Id3v2Read read = ReadWithMutagen(path);
        EXPECT_EQ(read.version, version);
        EXPECT_EQ(read.albumArtist, "Verschiedene Künstler");
        EXPECT_EQ(read.artist, "Alte Band");
        EXPECT_EQ(read.title, "Alter Titel");

        edit.albumArtist = "";
        ASSERT_TRUE(tags::WriteTags(path, edit).written);
        read = ReadWithMutagen(path);
        EXPECT_FALSE(read.hasAlbumArtist);
        EXPECT_EQ(read.artist, "Alte Band");
    }

    const std::string audio = Audio();
    const std::string onlyId3v1 = dir.Write("v1.mp3", audio + kOldId3v1);
    tags::TagEdit edit;
    edit.albumArtist = "Various Artists";
    ASSERT_TRUE(tags::WriteTags(onlyId3v1, edit).written);
    const std::string after = ReadFileBytes(onlyId3v1);
    EXPECT_EQ(AudioOf(after), audio);
    EXPECT_EQ(Id3v1Of(after), kOldId3v1);
    const Id3v2Read read = ReadWithMutagen(onlyId3v1);
    EXPECT_EQ(read.version, 3);
    EXPECT_EQ(read.albumArtist, "Various Artists");
    EXPECT_EQ(after.substr(0, 4), std::string("ID3\x03"));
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

// The file keeps what makes it itself, whichever way it is written: where it stands (a tag
// with room; a tag that grows in a file of two names, which a new file would split), or as a
// new file beside it (a tag that grows in a file of one name). Both names of a linked file
// see the new tag; owner, group, mode, extended attributes and the ACL stay.
// The writer parses the old tag whole: a compressed frame that would inflate to 64 MB, or a
// text frame of several megabytes, is refused before the parse, and the file stays as it was.
TEST_F(TagWriter, ATagThatWouldCostTooMuchToParseIsRefused) {
    const auto syncsafe = [](std::size_t value) {
        std::string bytes(4, '\0');
        for (int i = 3; i >= 0; --i, value >>= 7) {
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0x7F);
        }
        return bytes;
    };
    const auto frame = [&](const std::string& id, const std::string& body, char format) {
        return id + syncsafe(body.size()) + '\0' + format + body;
    };
    const std::string unpacked(64U << 20, 'a');
    uLongf packedSize = compressBound(unpacked.size());
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(unpacked.data()), unpacked.size()),
              Z_OK);
    packed.resize(packedSize);
    // Compressed, with the unpacked size before the data (format flags 0x08 and 0x01).
    const std::string bomb =
        frame("TXXX", syncsafe(unpacked.size()) + packed, '\x09') + frame("TIT2", "\0Old", 0);
    const std::string longText = frame("TIT2", '\0' + std::string(3U << 20, 't'), 0);
    for (const std::string& frames : {bomb, longText}) {
        const std::string bytes =
            Mp3Builder().Id3v2(frames + std::string(64, '\0')).Bytes() + Audio();
        const std::string path = dir.Write("bomb.mp3", bytes);
        tags::TagEdit edit;
        edit.title = "New";
        const tags::TagWriteResult result = tags::WriteTags(path, edit);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
}

TEST_F(TagWriter, AFileKeepsItsIdentity) {
    const std::string probe = dir.Write("probe", "x");
    if (::setxattr(probe.c_str(), "user.lumora", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system takes no user attributes: "
                     << std::strerror(errno);
    }
    const bool acls = ::setxattr(probe.c_str(), "system.posix_acl_access", AccessAcl().data(),
                                 AccessAcl().size(), 0) == 0;
    struct Case {
        const char* name;
        int padding;
        bool secondName;
        bool inPlace;
    };
    const Case cases[] = {
        {"room.mp3", 2000, false, true},
        {"room-linked.mp3", 2000, true, true},
        {"grows-linked.mp3", 0, true, true},
        {"grows.mp3", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, 3, c.padding, true);
        const std::string audio = AudioOf(ReadFileBytes(path));
        const std::string link = path + ".link";
        if (c.secondName) {
            fs::create_hard_link(path, link);
        }
        ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.comment", "mein Lieblingslied", 18, 0), 0);
        if (acls) {
            ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", AccessAcl().data(),
                                 AccessAcl().size(), 0),
                      0);
        }
        const struct stat before = StatOf(path);
        const std::string acl = Xattr(path, "system.posix_acl_access");

        tags::TagEdit edit;
        edit.title = "Ein neuer Titel, viel länger als der alte";
        const tags::TagWriteResult result = tags::WriteTags(path, edit);
        ASSERT_TRUE(result.written) << result.error;

        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_uid, 12345u);
        EXPECT_EQ(after.st_gid, 23456u);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(Xattr(path, "user.comment"), "mein Lieblingslied");
        EXPECT_EQ(Xattr(path, "system.posix_acl_access"), acl);
        EXPECT_EQ(ReadWithMutagen(path).title, "Ein neuer Titel, viel länger als der alte");
        EXPECT_EQ(AudioOf(ReadFileBytes(path)), audio);
        if (c.secondName) {
            EXPECT_EQ(ReadFileBytes(link), ReadFileBytes(path));
        }
    }
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".lum", 0), 0u) << entry.path();
    }
}

// A writer who is not the superuser cannot give a new file to the old one's owner: a file of
// someone else that it may write is rewritten where it stands, even when its tag grows, and
// stays its owner's.
TEST_F(TagWriter, SomeoneElsesFileStaysTheirs) {
    const std::string path = Make("theirs.mp3", 3, 0, false);
    const std::string audio = AudioOf(ReadFileBytes(path));
    ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    fs::permissions(dir.Path(), fs::perms::all);
    const ino_t inode = InodeOf(path);
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            tags::TagEdit edit;
            edit.artist = "Eine Band mit einem langen, langen Namen";
            std::_Exit(tags::WriteTags(path, edit).written ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, 12345u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadWithMutagen(path).artist, "Eine Band mit einem langen, langen Namen");
    EXPECT_EQ(AudioOf(ReadFileBytes(path)), audio);
}

// With the setting on, a written file keeps the access and modification times it had, both
// where it stands and as a new file; with it off, it gets the time of the write.
TEST_F(TagWriter, TheFilesTimesAreKeptWhenAsked) {
    const struct timespec old[2] = {{978307200, 123456789}, {946684800, 987654321}};
    for (const bool keep : {true, false}) {
        for (const int padding : {2000, 0}) {
            SCOPED_TRACE(std::string(keep ? "kept" : "not kept") +
                         (padding > 0 ? ", in place" : ", beside"));
            const std::string path = Make("timed.mp3", 4, padding, true);
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            tags::TagEdit edit;
            edit.album = "Ein neues Album";
            tags::WriteOptions options;
            options.keepFileTimes = keep;
            ASSERT_TRUE(tags::WriteTags(path, edit, options).written);
            const struct stat after = StatOf(path);
            EXPECT_EQ(ReadWithMutagen(path).album, "Ein neues Album");
            if (keep) {
                EXPECT_EQ(after.st_atim.tv_sec, old[0].tv_sec);
                EXPECT_EQ(after.st_atim.tv_nsec, old[0].tv_nsec);
                EXPECT_EQ(after.st_mtim.tv_sec, old[1].tv_sec);
                EXPECT_EQ(after.st_mtim.tv_nsec, old[1].tv_nsec);
            } else {
                EXPECT_GT(after.st_mtim.tv_sec, old[1].tv_sec + 3600);
            }
        }
    }
}

// A symbolic link named as the file stays a link: the file it points to, in another folder,
// is written, where it stands or anew, and no journal is left in either folder.
TEST_F(TagWriter, ALinkStaysALink) {
    fs::create_directories(dir.Path() / "real");
    fs::create_directories(dir.Path() / "links");
    for (const int padding : {2000, 0}) {
        SCOPED_TRACE(padding > 0 ? "in place" : "beside");
        const std::string name = "song-" + std::to_string(padding) + ".mp3";
        const std::string real = Make("real/" + name, 3, padding, true);
        const std::string link = (dir.Path() / "links" / name).string();
        fs::create_symlink(real, link);
        tags::TagEdit edit;
        edit.title = "Ein neuer Titel, viel länger als der alte";
        ASSERT_TRUE(tags::WriteTags(link, edit).written);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadWithMutagen(real).title, "Ein neuer Titel, viel länger als der alte");
    }
    for (const char* folder : {"real", "links"}) {
        for (const auto& entry : fs::directory_iterator(dir.Path() / folder)) {
            EXPECT_NE(entry.path().filename().string().rfind(".lum", 0), 0u) << entry.path();
        }
    }
}

} // namespace
