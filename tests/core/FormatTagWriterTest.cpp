// Corrections written into the own tags of FLAC, MP4, Ogg Vorbis, Opus and WAV files: fixtures
// made by independent encoders and tagged by mutagen, the results read back by mutagen and the
// audio compared by the ffmpeg program's view of it.

#include "core/tags/AudioPayload.h"
#include "core/tags/TagWriter.h"

#include "support/EncodedAudio.h"
#include "support/FileAttributes.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Format {
    const char* name;
    EncodedFormat encoded;
    const char* mutagen; // the mutagen class that reads it
    const char* file;    // the file's name
};

const Format kFlac{"FLAC", EncodedFormat::Flac, "FLAC", "song.flac"};
const Format kVorbis{"Ogg Vorbis", EncodedFormat::Vorbis, "OggVorbis", "song.ogg"};
const Format kOpus{"Opus", EncodedFormat::Opus, "OggOpus", "song.opus"};
const Format kAac{"AAC, media data first", EncodedFormat::Aac, "MP4", "song.m4a"};
const Format kAacMoovFirst{"AAC, movie box first", EncodedFormat::AacMoovFirst, "MP4", "song.m4a"};
const Format kAlac{"ALAC", EncodedFormat::Alac, "MP4", "song.m4a"};
const Format kWav{"WAV", EncodedFormat::Wav, "WAVE", "song.wav"};
const Format kFlacNamedMp3{"FLAC named .mp3", EncodedFormat::Flac, "FLAC", "song.mp3"};

// The mutagen script's common part: the class of the format and the cover every fixture gets.
constexpr const char* kMutagenPrelude = R"(
import sys, json, base64, hashlib
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.mp4 import MP4, MP4Cover
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1, TALB, TPE2, TCON, APIC
kind, path = sys.argv[1:3]
f = {'FLAC': FLAC, 'OggVorbis': OggVorbis, 'OggOpus': OggOpus, 'MP4': MP4, 'WAVE': WAVE}[kind](path)
cover = bytes(range(256)) * 8
mp4keys = {'title': '\xa9nam', 'artist': '\xa9ART', 'album': '\xa9alb', 'albumartist': 'aART',
           'genre': '\xa9gen'}
id3keys = {'title': 'TIT2', 'artist': 'TPE1', 'album': 'TALB', 'albumartist': 'TPE2',
           'genre': 'TCON'}
)";

std::string Mutagen(const std::string& script, const std::vector<std::string>& args) {
    QStringList arguments{QStringLiteral("-c"), QString::fromStdString(kMutagenPrelude + script)};
    for (const std::string& arg : args) {
        arguments << QString::fromStdString(arg);
    }
    return RunTool(QStringLiteral("/usr/bin/python3"), arguments);
}

// Tags the file with the four texts, a genre and a cover, each in the format's own way.
void TagWithMutagen(const Format& format, const std::string& path) {
    Mutagen(R"(
values = {'title': 'Alter Titel', 'artist': 'Alte Band', 'album': 'Altes Album',
          'albumartist': 'Alter Albuminterpret', 'genre': 'Jazz'}
if kind == 'MP4':
    for key, value in values.items():
        f[mp4keys[key]] = [value]
    f['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]
elif kind == 'WAVE':
    f.add_tags()
    for key, value in values.items():
        f.tags.add({'TIT2': TIT2, 'TPE1': TPE1, 'TALB': TALB, 'TPE2': TPE2,
                    'TCON': TCON}[id3keys[key]](encoding=1, text=value))
    f.tags.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=cover))
else:
    for key, value in values.items():
        f[key] = value
    picture = Picture()
    picture.type, picture.mime, picture.data = 3, 'image/png', cover
    if kind == 'FLAC':
        f.add_picture(picture)
    else:
        f['metadata_block_picture'] = [base64.b64encode(picture.write()).decode()]
f.save()
)",
            {format.mutagen, path});
}

// The texts as mutagen reads them (each field's values), and the cover's checksum.
struct Read {
    std::vector<std::string> title, artist, album, albumArtist, genre;
    std::string cover;
};

Read ReadWithMutagen(const Format& format, const std::string& path) {
    const std::string json = Mutagen(R"(
out = {}
for key in ('title', 'artist', 'album', 'albumartist', 'genre'):
    if kind == 'MP4':
        out[key] = list(f.tags.get(mp4keys[key], [])) if f.tags else []
    elif kind == 'WAVE':
        out[key] = list(f.tags[id3keys[key]].text) if f.tags and id3keys[key] in f.tags else []
    else:
        out[key] = f.get(key, [])
if kind == 'MP4':
    data = bytes(f['covr'][0]) if f.tags and 'covr' in f.tags else b''
elif kind == 'WAVE':
    data = f.tags.getall('APIC')[0].data if f.tags and f.tags.getall('APIC') else b''
elif kind == 'FLAC':
    data = f.pictures[0].data if f.pictures else b''
else:
    blocks = f.get('metadata_block_picture', [])
    data = Picture(base64.b64decode(blocks[0])).data if blocks else b''
out['cover'] = hashlib.md5(data).hexdigest() if data else ''
print(json.dumps(out))
)",
                                     {format.mutagen, path});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const auto list = [&](const char* key) {
        std::vector<std::string> values;
        for (const QJsonValue& value : object.value(QLatin1String(key)).toArray()) {
            values.push_back(value.toString().toStdString());
        }
        return values;
    };
    return {list("title"), list("artist"),
            list("album"), list("albumartist"),
            list("genre"), object.value(QStringLiteral("cover")).toString().toStdString()};
}

using Texts = std::vector<std::string>;

std::string Make(const TempDir& dir, const Format& format, const std::string& name = {}) {
    const std::string path = dir.File(name.empty() ? format.file : name);
    fs::create_directories(fs::path(path).parent_path());
    MakeEncodedAudio(format.encoded, path);
    TagWithMutagen(format, path);
    return path;
}

// The names in a folder that the writer's temporary files and journals have.
std::vector<std::string> LeftoversIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".lum", 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

const std::string kNewTitle = "Ein neuer, viel längerer Titel – 夜に駆ける";

// Each format takes the four texts in its own tags; the genre, the cover and the audio stay,
// and a file of one name is replaced by a new one. A field not edited keeps its text; an
// empty text leaves the field out.
TEST(FormatTagWriter, EachFormatTakesTheEditInItsOwnTags) {
    for (const Format* format :
         {&kFlac, &kVorbis, &kOpus, &kAac, &kAacMoovFirst, &kAlac, &kWav, &kFlacNamedMp3}) {
        SCOPED_TRACE(format->name);
        TempDir dir;
        const std::string path = Make(dir, *format);
        const std::string audio = AudioSeenByFfmpeg(path);
        const Read before = ReadWithMutagen(*format, path);
        ASSERT_EQ(before.title, Texts{"Alter Titel"});
        const ino_t inode = StatOf(path).st_ino;

        tags::TagEdit edit;
        edit.title = kNewTitle;
        edit.artist = "Die ganz neue Band aus Köln";
        edit.album = "Ein Album mit einem langen Namen, der den Tag wachsen lässt";
        edit.albumArtist = "Verschiedene Künstler";
        tags::TagWriteResult result = tags::WriteTags(path, edit);
        ASSERT_TRUE(result.written) << result.error;
        Read read = ReadWithMutagen(*format, path);
        EXPECT_EQ(read.title, Texts{kNewTitle});
        EXPECT_EQ(read.artist, Texts{"Die ganz neue Band aus Köln"});
        EXPECT_EQ(read.album, Texts{"Ein Album mit einem langen Namen, der den Tag wachsen lässt"});
        EXPECT_EQ(read.albumArtist, Texts{"Verschiedene Künstler"});
        EXPECT_EQ(read.genre, Texts{"Jazz"});
        EXPECT_EQ(read.cover, before.cover);
        EXPECT_FALSE(read.cover.empty());
        EXPECT_EQ(AudioSeenByFfmpeg(path), audio);
        EXPECT_NE(StatOf(path).st_ino, inode);
        EXPECT_NE(ReadFileBytes(path).compare(0, 3, "ID3"), 0) << "an ID3 tag was put in front";

        tags::TagEdit album;
        album.album = "";
        result = tags::WriteTags(path, album);
        ASSERT_TRUE(result.written) << result.error;
        read = ReadWithMutagen(*format, path);
        EXPECT_EQ(read.album, Texts{});
        EXPECT_EQ(read.title, Texts{kNewTitle});
        EXPECT_EQ(read.albumArtist, Texts{"Verschiedene Künstler"});
        EXPECT_EQ(AudioSeenByFfmpeg(path), audio);
        EXPECT_EQ(LeftoversIn(dir.Path()), std::vector<std::string>{});
    }
}

// The file keeps what makes it itself: a file of one name is replaced by a new one with its
// owner, group, mode, extended attributes, ACL and (when asked) times; a file of two names is
// written where it stands, so that both see the new tags; a symbolic link stays a link and
// the file it points to is written.
TEST(FormatTagWriter, AFileKeepsItsIdentity) {
    TempDir dir;
    const std::string probe = dir.Write("probe", "x");
    if (::setxattr(probe.c_str(), "user.lumora", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the test folder's file system takes no user attributes: "
                     << std::strerror(errno);
    }
    const bool acls = ::setxattr(probe.c_str(), "system.posix_acl_access", AccessAcl().data(),
                                 AccessAcl().size(), 0) == 0;
    enum class Name { One, Two, Link };
    const struct timespec old[2] = {{978307200, 123456789}, {946684800, 987654321}};
    for (const Format* format : {&kFlac, &kAacMoovFirst}) {
        for (const Name name : {Name::One, Name::Two, Name::Link}) {
            SCOPED_TRACE(std::string(format->name) + (name == Name::One   ? ", one name"
                                                      : name == Name::Two ? ", two names"
                                                                          : ", a link"));
            const std::string folder = std::to_string(static_cast<int>(name)) + format->file;
            const std::string path = Make(dir, *format, folder + "/real/" + format->file);
            const std::string audio = AudioSeenByFfmpeg(path);
            const std::string other = dir.File(folder + "/other/" + format->file);
            fs::create_directories(fs::path(other).parent_path());
            if (name == Name::Two) {
                fs::create_hard_link(path, other);
            } else if (name == Name::Link) {
                fs::create_symlink(path, other);
            }
            ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
            ASSERT_EQ(::setxattr(path.c_str(), "user.comment", "mein Lieblingslied", 18, 0), 0);
            if (acls) {
                ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", AccessAcl().data(),
                                     AccessAcl().size(), 0),
                          0);
            }
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            const struct stat before = StatOf(path);
            const std::string acl = Xattr(path, "system.posix_acl_access");

            tags::TagEdit edit;
            edit.title = kNewTitle;
            tags::WriteOptions options;
            options.keepFileTimes = true;
            const tags::TagWriteResult result =
                tags::WriteTags(name == Name::One ? path : other, edit, options);
            ASSERT_TRUE(result.written) << result.error;

            const struct stat after = StatOf(path);
            EXPECT_EQ(after.st_ino == before.st_ino, name == Name::Two);
            EXPECT_EQ(after.st_nlink, before.st_nlink);
            EXPECT_EQ(after.st_uid, 12345u);
            EXPECT_EQ(after.st_gid, 23456u);
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_EQ(after.st_mtim.tv_sec, old[1].tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, old[1].tv_nsec);
            EXPECT_EQ(Xattr(path, "user.comment"), "mein Lieblingslied");
            EXPECT_EQ(Xattr(path, "system.posix_acl_access"), acl);
            EXPECT_EQ(ReadWithMutagen(*format, path).title, Texts{kNewTitle});
            EXPECT_EQ(AudioSeenByFfmpeg(path), audio);
            if (name != Name::One) {
                EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path));
            }
            if (name == Name::Link) {
                EXPECT_TRUE(fs::is_symlink(other));
            }
            for (const char* part : {"/real", "/other"}) {
                EXPECT_EQ(LeftoversIn(dir.Path() / (folder + part)), std::vector<std::string>{});
            }
        }
    }
}

// A writer who is not the superuser cannot give a new file to the old one's owner: a file of
// someone else that it may write is written where it stands, also where the audio moves, and
// stays its owner's.
TEST(FormatTagWriter, SomeoneElsesFileIsWrittenWhereItStands) {
    for (const Format* format : {&kFlac, &kAacMoovFirst, &kVorbis}) {
        SCOPED_TRACE(format->name);
        TempDir dir;
        const std::string path = Make(dir, *format);
        const std::string audio = AudioSeenByFfmpeg(path);
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        fs::permissions(dir.Path(), fs::perms::all);
        const ino_t inode = StatOf(path).st_ino;
        EXPECT_EXIT(
            {
                BecomeOrdinaryUser();
                tags::TagEdit edit;
                // Longer than the padding the tags have: the audio after them moves.
                edit.artist = std::string(20000, 'x');
                edit.title = kNewTitle;
                std::_Exit(tags::WriteTags(path, edit).written ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        const struct stat after = StatOf(path);
        EXPECT_EQ(after.st_ino, inode);
        EXPECT_EQ(after.st_uid, 12345u);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        const Read read = ReadWithMutagen(*format, path);
        EXPECT_EQ(read.title, Texts{kNewTitle});
        EXPECT_EQ(read.artist, Texts{std::string(20000, 'x')});
        EXPECT_EQ(read.genre, Texts{"Jazz"});
        EXPECT_EQ(AudioSeenByFfmpeg(path), audio);
        EXPECT_EQ(LeftoversIn(dir.Path()), std::vector<std::string>{});
    }
}

// A file of a format whose tags are not written, or one that is no readable file of its
// kind, is refused with the reason, and nothing changes or is left beside it.
TEST(FormatTagWriter, WhatCannotBeWrittenIsRefusedAndLeftAlone) {
    TempDir dir;
    const std::string oggFlac = dir.File("song.oga");
    MakeEncodedAudio(EncodedFormat::OggFlac, oggFlac);
    const std::string flac = dir.File("good.flac");
    MakeEncodedAudio(EncodedFormat::Flac, flac);
    std::string damaged = ReadFileBytes(flac);
    damaged[4 + 34 + 4 + 1] = '\x7F'; // the block after STREAMINFO claims to go past the end
    const std::string aac = dir.File("good.m4a");
    MakeEncodedAudio(EncodedFormat::Aac, aac);
    const std::string cut = ReadFileBytes(aac).substr(0, fs::file_size(aac) - 200);
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"Ogg FLAC", oggFlac, "Ogg FLAC"},
        {"a FLAC file whose metadata runs past its end", dir.Write("damaged.flac", damaged),
         "FLAC"},
        {"an MP4 file cut off in its movie box", dir.Write("cut.m4a", cut), "MP4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ReadFileBytes(c.path);
        tags::TagEdit edit;
        edit.title = "Neu";
        const tags::TagWriteResult result = tags::WriteTags(c.path, edit);
        EXPECT_FALSE(result.written);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_EQ(ReadFileBytes(c.path), bytes);
    }
    EXPECT_EQ(LeftoversIn(dir.Path()), std::vector<std::string>{});
}

// The check that stands between TagLib's work and the user's file: new tags leave the audio
// the same, a changed byte of the audio or a chunk offset that no longer points at its chunk
// does not.
TEST(FormatTagWriter, TheAudioCheckFindsWhatAPlayerWouldHearDifferently) {
    const auto compare = [](const std::string& a, const std::string& b, tags::Container kind) {
        const int oldFd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
        const int newFd = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
        const tags::AudioMatch match = tags::CompareAudio(oldFd, newFd, kind);
        ::close(oldFd);
        ::close(newFd);
        return match;
    };
    const struct {
        const Format* format;
        tags::Container kind;
    } formats[] = {{&kFlac, tags::Container::Flac},
                   {&kVorbis, tags::Container::OggVorbis},
                   {&kOpus, tags::Container::Opus},
                   {&kAac, tags::Container::Mp4},
                   {&kWav, tags::Container::Wav}};
    for (const auto& [format, kind] : formats) {
        SCOPED_TRACE(format->name);
        TempDir dir;
        const std::string path = Make(dir, *format);
        const std::string bytes = ReadFileBytes(path);

        const std::string retagged = dir.Write("retagged", bytes);
        Mutagen(R"(
if kind == 'MP4':
    f[mp4keys['title']] = ['Ganz anders']
elif kind == 'WAVE':
    f.tags.add(TIT2(encoding=1, text='Ganz anders'))
else:
    f['title'] = 'Ganz anders'
f.save()
)",
                {format->mutagen, retagged});
        ASSERT_NE(ReadFileBytes(retagged), bytes);
        EXPECT_EQ(compare(path, retagged, kind), tags::AudioMatch::Same);

        std::string changed = bytes;
        changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x10);
        EXPECT_NE(compare(path, dir.Write("changed", changed), kind), tags::AudioMatch::Same);
        EXPECT_NE(compare(path, dir.Write("short", bytes.substr(0, bytes.size() / 2)), kind),
                  tags::AudioMatch::Same);
        EXPECT_EQ(compare(dir.Write("broken", bytes.substr(0, 20)), path, kind),
                  tags::AudioMatch::OldUnreadable);
    }
    TempDir dir;
    const std::string path = Make(dir, kAacMoovFirst);
    std::string moved = ReadFileBytes(path);
    const std::size_t table = moved.find("stco");
    ASSERT_NE(table, std::string::npos);
    moved[table + 4 + 4 + 4 + 3] = static_cast<char>(moved[table + 4 + 4 + 4 + 3] + 1);
    EXPECT_EQ(compare(path, dir.Write("moved", moved), tags::Container::Mp4),
              tags::AudioMatch::Differs);
}

} // namespace
