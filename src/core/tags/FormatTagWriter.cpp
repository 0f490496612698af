#include "core/tags/FormatTagWriter.h"

#include "core/Result.h"
#include "core/i18n/Texts.h"
#include "core/io/PositionedIo.h"
#include "core/io/ReservedTemporary.h"
#include "core/tags/AudioPayload.h"
#include "core/tags/FileIdentity.h"
#include "core/tags/Id3v2Text.h"
#include "core/tags/JournaledWrite.h"

#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mp4file.h>
#include <opusfile.h>
#include <tfilestream.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tags {
namespace {

constexpr std::int64_t kCopyChunk = 1 << 20;

std::string Reason(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// The text as an ID3v1 tag holds it in TagLib, which writes each character as one byte:
// characters beyond Latin-1 become '?'.
TagLib::String Latin1(const std::string& text) {
    TagLib::String latin1;
    for (const wchar_t c : Utf8(text)) {
        latin1 += TagLib::String(c <= 0xFF ? static_cast<char>(c) : '?', TagLib::String::Latin1);
    }
    return latin1;
}

// The four fields of an edit with the names one kind of tag gives them.
struct Field {
    const std::optional<std::string>& value;
    const char* key;
};

std::vector<Field> Fields(const TagEdit& edit, const char* title, const char* artist,
                          const char* album, const char* albumArtist) {
    return {{edit.title, title},
            {edit.artist, artist},
            {edit.album, album},
            {edit.albumArtist, albumArtist}};
}

std::vector<Field> XiphFields(const TagEdit& edit) {
    return Fields(edit, "TITLE", "ARTIST", "ALBUM", "ALBUMARTIST");
}

std::vector<Field> Mp4Fields(const TagEdit& edit) {
    return Fields(edit, "\251nam", "\251ART", "\251alb", "aART");
}

std::vector<Field> Id3v2Fields(const TagEdit& edit) {
    return Fields(edit, "TIT2", "TPE1", "TALB", "TPE2");
}

// An edited field replaces every value the tag holds under its name; an empty text leaves
// none.
void EditXiph(TagLib::Ogg::XiphComment& tag, const TagEdit& edit) {
    for (const Field& field : XiphFields(edit)) {
        if (field.value) {
            tag.removeFields(field.key);
            if (!field.value->empty()) {
                tag.addField(field.key, Utf8(*field.value));
            }
        }
    }
}

void EditMp4(TagLib::MP4::Tag& tag, const TagEdit& edit) {
    for (const Field& field : Mp4Fields(edit)) {
        if (field.value) {
            tag.removeItem(field.key);
            if (!field.value->empty()) {
                tag.setItem(field.key, TagLib::MP4::Item(TagLib::StringList(Utf8(*field.value))));
            }
        }
    }
}

void EditId3v2(TagLib::ID3v2::Tag& tag, const TagEdit& edit, TagLib::ID3v2::Version version) {
    for (const Field& field : Id3v2Fields(edit)) {
        SetId3v2Text(tag, field.key, field.value, version);
    }
}

// INFO and ID3v1 have no album artist. TagLib writes INFO texts in UTF-8, ID3v1 texts in
// Latin-1.
void EditBasic(TagLib::Tag& tag, const TagEdit& edit,
               TagLib::String (*convert)(const std::string&)) {
    if (edit.title) {
        tag.setTitle(convert(*edit.title));
    }
    if (edit.artist) {
        tag.setArtist(convert(*edit.artist));
    }
    if (edit.album) {
        tag.setAlbum(convert(*edit.album));
    }
}

bool Holds(const TagLib::StringList& values, const std::string& text) {
    return text.empty() ? values.isEmpty()
                        : values.size() == 1 && values.front().to8Bit(true) == text;
}

bool XiphHolds(const TagLib::Ogg::XiphComment& tag, const TagEdit& edit) {
    const TagLib::Ogg::FieldListMap& map = tag.fieldListMap();
    const std::vector<Field> fields = XiphFields(edit);
    return std::all_of(fields.begin(), fields.end(), [&](const Field& field) {
        const auto found = map.find(field.key);
        return !field.value ||
               Holds(found == map.end() ? TagLib::StringList() : found->second, *field.value);
    });
}

bool Mp4Holds(const TagLib::MP4::Tag& tag, const TagEdit& edit) {
    const std::vector<Field> fields = Mp4Fields(edit);
    return std::all_of(fields.begin(), fields.end(), [&](const Field& field) {
        return !field.value || Holds(tag.contains(field.key) ? tag.item(field.key).toStringList()
                                                             : TagLib::StringList(),
                                     *field.value);
    });
}

bool Id3v2Holds(const TagLib::ID3v2::Tag& tag, const TagEdit& edit) {
    const std::vector<Field> fields = Id3v2Fields(edit);
    return std::all_of(fields.begin(), fields.end(), [&](const Field& field) {
        if (!field.value) {
            return true;
        }
        const TagLib::ID3v2::FrameList& frames = tag.frameList(field.key);
        TagLib::StringList values;
        for (const TagLib::ID3v2::Frame* frame : frames) {
            values.append(frame->toString());
        }
        return Holds(values, *field.value);
    });
}

bool InfoHolds(const TagLib::RIFF::Info::Tag& tag, const TagEdit& edit) {
    const auto holds = [](const TagLib::String& value, const std::optional<std::string>& field) {
        // TagLib reads INFO texts without the white space around them.
        return !field || value == Utf8(*field).stripWhiteSpace();
    };
    return holds(tag.title(), edit.title) && holds(tag.artist(), edit.artist) &&
           holds(tag.album(), edit.album);
}

// Which tags of a WAV file take the edit: those it has (a file without any gets both), and
// ID3v2 also for the album artist, which INFO has no field for.
struct WavTags {
    bool id3v2 = false;
    bool info = false;
    TagLib::ID3v2::Version version = TagLib::ID3v2::v3;
};

WavTags ChooseWavTags(TagLib::RIFF::WAV::File& file, const TagEdit& edit) {
    WavTags tags;
    const bool untagged = !file.hasID3v2Tag() && !file.hasInfoTag();
    tags.info = file.hasInfoTag() || untagged;
    const bool albumArtist = edit.albumArtist && !edit.albumArtist->empty();
    tags.id3v2 = file.hasID3v2Tag() || untagged || albumArtist;
    // 2.4 stays 2.4; TagLib cannot write 2.2, which becomes 2.3, as does a new tag.
    if (file.hasID3v2Tag() && file.ID3v2Tag()->header()->majorVersion() == 4) {
        tags.version = TagLib::ID3v2::v4;
    }
    return tags;
}

// A TagLib stream over a second descriptor of an open file, which it closes.
std::unique_ptr<TagLib::FileStream> StreamOf(int fd, bool readOnly) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // TagLib reads some formats (RIFF) from where the stream stands when it is opened; the
    // two descriptors share that place.
    if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
        if (copy >= 0) {
            ::close(copy);
        }
        return nullptr;
    }
    auto stream = std::make_unique<TagLib::FileStream>(copy, readOnly);
    if (!stream->isOpen()) {
        ::close(copy);
        return nullptr;
    }
    return stream;
}

enum class Edit { Saved, Unreadable, Failed };

// Writes the edit into the tags of the file open as fd, through TagLib, and flushes what
// TagLib wrote to the file.
Edit EditWithTaglib(int fd, Container container, const TagEdit& edit, WavTags& wavTags) {
    const std::unique_ptr<TagLib::FileStream> stream = StreamOf(fd, false);
    if (!stream || stream->readOnly()) {
        return Edit::Failed;
    }
    bool valid = false;
    bool saved = false;
    switch (container) {
    case Container::Flac: {
        TagLib::FLAC::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        if ((valid = file.isValid())) {
            EditXiph(*file.xiphComment(true), edit);
            // TagLib keeps an ID3 tag the file carries besides; it takes the edit too, so that
            // no reader finds the old text there.
            if (file.hasID3v2Tag()) {
                EditId3v2(*file.ID3v2Tag(), edit, TagLib::ID3v2::v4);
            }
            if (file.hasID3v1Tag()) {
                EditBasic(*file.ID3v1Tag(), edit, Latin1);
            }
            saved = file.save();
        }
        break;
    }
    case Container::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(stream.get(), false);
        if ((valid = file.isValid() && file.tag() != nullptr)) {
            EditXiph(*file.tag(), edit);
            saved = file.save();
        }
        break;
    }
    case Container::Opus: {
        TagLib::Ogg::Opus::File file(stream.get(), false);
        if ((valid = file.isValid() && file.tag() != nullptr)) {
            EditXiph(*file.tag(), edit);
            saved = file.save();
        }
        break;
    }
    case Container::Mp4: {
        TagLib::MP4::File file(stream.get(), false);
        if ((valid = file.isValid() && file.tag() != nullptr)) {
            EditMp4(*file.tag(), edit);
            saved = file.save();
        }
        break;
    }
    case Container::Wav: {
        TagLib::RIFF::WAV::File file(stream.get(), false);
        if ((valid = file.isValid())) {
            wavTags = ChooseWavTags(file, edit);
            if (wavTags.id3v2) {
                EditId3v2(*file.ID3v2Tag(), edit, wavTags.version);
            }
            if (wavTags.info) {
                EditBasic(*file.InfoTag(), edit, Utf8);
            }
            saved = file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone,
                              wavTags.version);
        }
        break;
    }
    case Container::Mp3:
    case Container::Other:
        break;
    }
    if (!valid) {
        return Edit::Unreadable;
    }
    return saved ? Edit::Saved : Edit::Failed;
}

// True when the file open as fd, read anew, holds the edit in the tags that took it.
bool HoldsEdit(int fd, Container container, const TagEdit& edit, const WavTags& wavTags) {
    const std::unique_ptr<TagLib::FileStream> stream = StreamOf(fd, true);
    if (!stream) {
        return false;
    }
    switch (container) {
    case Container::Flac: {
        TagLib::FLAC::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        return file.isValid() && file.xiphComment() != nullptr &&
               XiphHolds(*file.xiphComment(), edit);
    }
    case Container::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(stream.get(), false);
        return file.isValid() && file.tag() != nullptr && XiphHolds(*file.tag(), edit);
    }
    case Container::Opus: {
        TagLib::Ogg::Opus::File file(stream.get(), false);
        return file.isValid() && file.tag() != nullptr && XiphHolds(*file.tag(), edit);
    }
    case Container::Mp4: {
        TagLib::MP4::File file(stream.get(), false);
        return file.isValid() && file.tag() != nullptr && Mp4Holds(*file.tag(), edit);
    }
    case Container::Wav: {
        TagLib::RIFF::WAV::File file(stream.get(), false);
        return file.isValid() && (!wavTags.id3v2 || Id3v2Holds(*file.ID3v2Tag(), edit)) &&
               (!wavTags.info || InfoHolds(*file.InfoTag(), edit));
    }
    case Container::Mp3:
    case Container::Other:
        break;
    }
    return false;
}

// Copies size bytes of the file open as from into the empty file open as to.
bool CopyBytes(int from, int to, std::int64_t size, std::string& error) {
    std::string chunk;
    for (std::int64_t at = 0; at < size;) {
        chunk.resize(static_cast<std::size_t>(std::min(kCopyChunk, size - at)));
        if (!io::ReadAt(from, chunk.data(), chunk.size(), at)) {
            error = i18n::Text("E612", {Reason(errno)});
            return false;
        }
        if (!io::WriteAt(to, chunk.data(), chunk.size(), at)) {
            error = i18n::Text("E702") + ": " + Reason(errno);
            return false;
        }
        at += static_cast<std::int64_t>(chunk.size());
    }
    return true;
}

// Where two files differ: from the first byte that differs to the end of the last one, or,
// when their sizes differ, to the end of each. Empty (from == end) when they are the same.
struct Difference {
    std::int64_t from = 0;
    std::int64_t oldEnd = 0;
    std::int64_t newEnd = 0;
};

core::Result<Difference> FindDifference(int old, std::int64_t oldSize, int now,
                                        std::int64_t newSize) {
    const auto failed = [] {
        return core::Result<Difference>::Failure(i18n::Text("E612", {Reason(errno)}));
    };
    std::string a;
    std::string b;
    const auto read = [&](std::int64_t at, std::size_t length) {
        a.resize(length);
        b.resize(length);
        return io::ReadAt(old, a.data(), length, at) && io::ReadAt(now, b.data(), length, at);
    };
    const std::int64_t common = std::min(oldSize, newSize);
    std::int64_t from = 0;
    while (from < common) {
        const auto length = static_cast<std::size_t>(std::min(kCopyChunk, common - from));
        if (!read(from, length)) {
            return failed();
        }
        const auto differs = std::mismatch(a.begin(), a.end(), b.begin());
        from += differs.first - a.begin();
        if (differs.first != a.end()) {
            break;
        }
    }
    if (oldSize != newSize) {
        return Difference{from, oldSize, newSize};
    }
    // Of the same size: the bytes after the last difference stay as they are.
    std::int64_t end = oldSize;
    while (end > from) {
        const std::int64_t start = std::max(from, end - kCopyChunk);
        if (!read(start, static_cast<std::size_t>(end - start))) {
            return failed();
        }
        const auto differs = std::mismatch(a.rbegin(), a.rend(), b.rbegin());
        end -= differs.first - a.rbegin();
        if (differs.first != a.rend()) {
            break;
        }
    }
    return Difference{from, end, end};
}

// Gives the file where it stands the bytes of the edited copy where they differ, under a
// journal of the bytes they replace.
bool WriteWhereItStands(const std::string& real, int fd, const struct stat& info, int copy,
                        bool keepFileTimes, std::string& error) {
    struct stat edited {};
    if (::fstat(copy, &edited) != 0) {
        error = i18n::Text("E612", {Reason(errno)});
        return false;
    }
    const std::int64_t oldSize = info.st_size;
    const std::int64_t newSize = edited.st_size;
    const core::Result<Difference> found = FindDifference(fd, oldSize, copy, newSize);
    if (!found) {
        error = found.Error();
        return false;
    }
    const Difference& difference = *found;
    if (difference.from == difference.oldEnd && difference.from == difference.newEnd) {
        return true; // the file holds the edit already
    }
    const std::vector<JournalRegion> regions = {
        {difference.from, difference.oldEnd - difference.from}};
    return WriteUnderJournal(
        real, fd, info, regions, newSize, keepFileTimes,
        [&](const TagJournal&, std::string& failure) {
            const auto failed = [&] {
                failure = i18n::Text("E608") + ": " + Reason(errno);
                return false;
            };
            // The file is at its old size or its new one at every moment, as the journal
            // expects of a file it rolls back.
            if (newSize > oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
                return failed();
            }
            std::string chunk;
            for (std::int64_t at = difference.from; at < difference.newEnd;) {
                chunk.resize(
                    static_cast<std::size_t>(std::min(kCopyChunk, difference.newEnd - at)));
                if (!io::ReadAt(copy, chunk.data(), chunk.size(), at)) {
                    failure = i18n::Text("E612", {Reason(errno)});
                    return false;
                }
                if (!io::WriteAt(fd, chunk.data(), chunk.size(), at)) {
                    return failed();
                }
                at += static_cast<std::int64_t>(chunk.size());
            }
            if (newSize < oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
                return failed();
            }
            return true;
        },
        error);
}

} // namespace

TagWriteResult WriteFormatTags(const std::string& real, io::Descriptor& file,
                               const struct stat& info, const Detected& kind, const TagEdit& edit,
                               const WriteOptions& options, TagWriteResult result) {
    if (kind.container == Container::Other || kind.container == Container::Mp3) {
        result.error = i18n::Text("E2741", {kind.name});
        return result;
    }
    io::ReservedTemporary copy(real);
    if (!copy.Reserve()) {
        result.error = copy.Error();
        return result;
    }
    // Only the writer reads the copy until it has the old file's owner and mode.
    ::fchmod(copy.Descriptor(), 0600);
    if (!CopyBytes(file.Get(), copy.Descriptor(), info.st_size, result.error)) {
        return result;
    }
    WavTags wavTags;
    switch (EditWithTaglib(copy.Descriptor(), kind.container, edit, wavTags)) {
    case Edit::Saved:
        break;
    case Edit::Unreadable:
        result.error = i18n::Text("E2742", {kind.name});
        return result;
    case Edit::Failed:
        result.error = i18n::Text("E608");
        return result;
    }
    switch (CompareAudio(file.Get(), copy.Descriptor(), kind.container)) {
    case AudioMatch::Same:
        break;
    case AudioMatch::OldUnreadable:
        result.error = i18n::Text("E2742", {kind.name});
        return result;
    case AudioMatch::Differs:
    case AudioMatch::NewUnreadable:
        result.error = i18n::Text("E2743");
        return result;
    }
    if (!HoldsEdit(copy.Descriptor(), kind.container, edit, wavTags)) {
        result.error = i18n::Text("E2744");
        return result;
    }
    // A new file would leave the file's other names with the old one, and one that cannot
    // take the old one's owner or attributes would lose them: those are written where they
    // stand.
    if (info.st_nlink == 1 && CopyIdentity(file.Get(), info, copy.Path())) {
        if (options.keepFileTimes) {
            KeepTimes(copy.Path(), info);
        }
        result.written = copy.Commit();
        if (!result.written) {
            result.error = copy.Error();
        }
        return result;
    }
    bool written = WriteWhereItStands(real, file.Get(), info, copy.Descriptor(),
                                      options.keepFileTimes, result.error);
    copy.Remove();
    if (::close(file.Release()) != 0 && written) {
        result.error = i18n::Text("E610") + ": " + Reason(errno);
        written = false;
    }
    result.written = written;
    return result;
}

} // namespace tags
