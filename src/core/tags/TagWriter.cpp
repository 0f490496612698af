#include "core/tags/TagWriter.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/Descriptor.h"
#include "core/io/PositionedIo.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/tags/AudioContainer.h"
#include "core/tags/FileIdentity.h"
#include "core/tags/FormatTagWriter.h"
#include "core/tags/Id3v2Tag.h"
#include "core/tags/Id3v2Text.h"
#include "core/tags/JournaledWrite.h"
#include "core/tags/TagJournal.h"
#include "core/text/Windows1252.h"

#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevectorstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

// A file is laid out as [ID3v2 tag][audio][ID3v1 tag], each tag optional. The audio bytes
// (everything between the tags, an APE tag included) never change. Tags that keep their size
// are overwritten where they stand; a tag that grows (or one after the audio, which moves
// before it) means the file is written anew: beside the old one and renamed over it, or,
// where that would lose the file's identity (a second hard link, an owner or attribute the
// new file cannot take), rewritten where it stands with the audio moved. Every write where
// the file stands goes under a journal (TagJournal.h) that holds the bytes it replaces, so a
// process killed at any moment leaves the old file or the new one after the next recovery.
namespace tags {
namespace {

using io::ReadAt;
using io::WriteAt;

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kFooterSize = 10;
// Room left in a tag written anew, so that later edits fit in place.
constexpr std::size_t kNewTagPadding = 1024;
// TagLib pads a tag it renders afresh by this many bytes.
constexpr std::size_t kTaglibPadding = 1024;
constexpr std::size_t kCopyChunk = 1 << 20;

std::string SystemError(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

bool WriteAt(int fd, const std::string& block, std::int64_t at) {
    return WriteAt(fd, block.data(), block.size(), at);
}

// What the file holds before the edit.
struct Layout {
    std::int64_t size = 0;
    std::string id3v2;       // the whole ID3v2 tag; empty when the file has none
    int id3v2Version = 0;    // 2, 3 or 4
    bool id3v2AtEnd = false; // an ID3v2.4 tag after the audio, not before it
    std::string id3v1;       // the 128-byte block at its end; empty when it has none
    std::int64_t audioStart = 0;
    std::int64_t audioEnd = 0;
};

std::uint32_t Syncsafe(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 21) | (std::uint32_t{bytes[1]} << 14) |
           (std::uint32_t{bytes[2]} << 7) | std::uint32_t{bytes[3]};
}

void PutSyncsafe(char* bytes, std::size_t value) {
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
}

// The whole size of the tag whose header (identifier "ID3") or footer ("3DI") this is, and
// its version; 0 when it is none, -1 when it claims to be one but cannot be.
std::int64_t TagSizeOf(const unsigned char* header, const char* identifier, int& version) {
    if (std::memcmp(header, identifier, 3) != 0) {
        return 0;
    }
    version = header[3];
    const bool sizeValid =
        std::all_of(header + 6, header + 10, [](unsigned char byte) { return byte < 0x80; });
    if (version < 2 || version > 4 || header[4] == 0xFF || !sizeValid) {
        return -1;
    }
    const bool footer = version == 4 && (header[5] & 0x10) != 0;
    return static_cast<std::int64_t>(kHeaderSize + Syncsafe(header + 6) +
                                     (footer ? kFooterSize : 0));
}

// Reads the tags' places and bytes; false with the reason when the file cannot be read or
// holds an ID3v2 header that is no tag this writer could replace whole.
bool ReadLayout(int fd, Layout& layout, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = i18n::Text("E612", {SystemError(errno)});
        return false;
    }
    layout.size = info.st_size;
    const auto readAt = [&](std::string& bytes, std::int64_t at) {
        if (ReadAt(fd, bytes.data(), bytes.size(), at)) {
            return true;
        }
        error = i18n::Text("E612", {SystemError(errno)});
        return false;
    };
    std::string header(kHeaderSize, '\0');
    if (layout.size >= static_cast<std::int64_t>(kHeaderSize) && !readAt(header, 0)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    std::int64_t tag = TagSizeOf(bytes, "ID3", layout.id3v2Version);
    if (tag < 0 || tag > layout.size) {
        error = i18n::Text("E2152");
        return false;
    }
    layout.audioStart = tag;
    const auto tagSize = static_cast<std::int64_t>(mpgtools::kTagSize);
    if (layout.size - layout.audioStart >= tagSize) {
        std::string block(mpgtools::kTagSize, '\0');
        if (!readAt(block, layout.size - tagSize)) {
            return false;
        }
        if (mpgtools::IsTagBlock(block)) {
            layout.id3v1 = std::move(block);
        }
    }
    layout.audioEnd = layout.size - static_cast<std::int64_t>(layout.id3v1.size());
    if (tag > 0) {
        layout.id3v2.resize(static_cast<std::size_t>(tag));
        return readAt(layout.id3v2, 0);
    }
    // Without a tag at the start, an ID3v2.4 tag may end the audio, found by its footer.
    if (layout.audioEnd < static_cast<std::int64_t>(kHeaderSize + kFooterSize) ||
        !readAt(header, layout.audioEnd - static_cast<std::int64_t>(kFooterSize))) {
        return true;
    }
    tag = TagSizeOf(bytes, "3DI", layout.id3v2Version);
    if (tag == 0) {
        return true;
    }
    if (tag < 0 || layout.id3v2Version != 4 || tag > layout.audioEnd) {
        error = i18n::Text("E2152");
        return false;
    }
    layout.id3v2.resize(static_cast<std::size_t>(tag));
    if (!readAt(layout.id3v2, layout.audioEnd - tag)) {
        return false;
    }
    if (layout.id3v2.compare(0, 3, "ID3") != 0) {
        error = i18n::Text("E2152");
        return false;
    }
    layout.id3v2AtEnd = true;
    layout.audioEnd -= tag;
    return true;
}

bool IsEdited(const std::optional<std::string>& field) {
    return field.has_value();
}

// The ID3v1 block with the edited fields; the other bytes stay as they were. A new block has
// empty texts and no genre.
std::string EditedId3v1(const std::string& old, const TagEdit& edit, bool& shortened) {
    std::string block = old;
    if (block.empty()) {
        block.assign(mpgtools::kTagSize, '\0');
        std::memcpy(block.data(), "TAG", 3);
        block[mpgtools::kGenreAt] = static_cast<char>(mpgtools::kNoGenre);
    }
    const auto put = [&](const std::optional<std::string>& field, std::size_t at) {
        if (!IsEdited(field)) {
            return;
        }
        const std::string bytes = text::ToWindows1252(*field);
        if (bytes.size() > mpgtools::kTagTextChars || text::FromWindows1252(bytes) != *field) {
            shortened = true;
        }
        std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(at), mpgtools::kTagTextChars, '\0');
        std::memcpy(block.data() + at, bytes.data(),
                    std::min(bytes.size(), mpgtools::kTagTextChars));
    };
    put(edit.title, mpgtools::kTitleAt);
    put(edit.artist, mpgtools::kArtistAt);
    put(edit.album, mpgtools::kAlbumAt);
    return block;
}

// The frames of the edited ID3v2 tag, without header and padding, and the version they are
// written as: 2.4 and 2.3 stay as they are, 2.2 (which TagLib cannot write) becomes 2.3, and a
// new tag is 2.3. False when the old tag cannot be read.
bool EditedFrames(const Layout& layout, const TagEdit& edit, std::string& frames, int& version) {
    TagLib::ID3v2::Tag edited;
    version = layout.id3v2Version == 4 ? 4 : 3;
    const TagLib::ID3v2::Version as = version == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
    if (!layout.id3v2.empty()) {
        TagLib::ByteVectorStream stream(
            TagLib::ByteVector(layout.id3v2.data(), static_cast<unsigned>(layout.id3v2.size())));
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        TagLib::ID3v2::Tag* old = file.isValid() ? file.ID3v2Tag(false) : nullptr;
        if (old == nullptr) {
            return false;
        }
        // The frames move over to a tag of no size of its own, which TagLib renders with a
        // fixed padding that is taken off again below. They are listed in a vector first: a
        // copy of TagLib's list would share its ownership of the frames and delete them.
        const TagLib::ID3v2::FrameList& list = old->frameList();
        const std::vector<TagLib::ID3v2::Frame*> all(list.begin(), list.end());
        for (TagLib::ID3v2::Frame* frame : all) {
            old->removeFrame(frame, false);
            edited.addFrame(frame);
        }
    }
    SetId3v2Text(edited, "TIT2", edit.title, as);
    SetId3v2Text(edited, "TPE1", edit.artist, as);
    SetId3v2Text(edited, "TALB", edit.album, as);
    SetId3v2Text(edited, "TPE2", edit.albumArtist, as);
    const TagLib::ByteVector rendered = edited.render(as);
    const std::size_t total = rendered.size();
    if (total < kHeaderSize + kTaglibPadding ||
        !std::all_of(rendered.end() - static_cast<long>(kTaglibPadding), rendered.end(),
                     [](char byte) { return byte == 0; })) {
        return false;
    }
    frames.assign(rendered.data() + kHeaderSize, total - kHeaderSize - kTaglibPadding);
    return true;
}

// A whole tag of `size` bytes: header, frames, then padding.
std::string Id3v2Block(const std::string& frames, int version, std::size_t size) {
    std::string block(size, '\0');
    std::memcpy(block.data(), "ID3", 3);
    block[3] = static_cast<char>(version);
    PutSyncsafe(block.data() + 6, size - kHeaderSize);
    std::memcpy(block.data() + kHeaderSize, frames.data(), frames.size());
    return block;
}

enum class Beside { Written, Failed, Unfit };

// Writes the new file beside the old one: new ID3v2 tag, the audio as it stands, new ID3v1
// tag; then renames it over the old one. Unfit, with nothing written, when the new file
// cannot take the old one's owner or attributes.
Beside WriteBeside(const std::string& path, int fd, const struct stat& info, const Layout& layout,
                   const std::string& id3v2, const std::string& id3v1, const WriteOptions& options,
                   std::string& error) {
    io::AtomicFile file(path);
    if (!file.Open()) {
        error = file.Error();
        return Beside::Failed;
    }
    if (!CopyIdentity(fd, info, file.TemporaryPath())) {
        file.Cancel();
        return Beside::Unfit;
    }
    if (!file.Write(id3v2)) {
        error = file.Error();
        return Beside::Failed;
    }
    std::int64_t at = layout.audioStart;
    const std::int64_t end = layout.audioEnd;
    std::string chunk;
    while (at < end) {
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, end - at)));
        if (!ReadAt(fd, chunk.data(), chunk.size(), at)) {
            error = i18n::Text("E612", {SystemError(errno)});
            return Beside::Failed;
        }
        if (!file.Write(chunk)) {
            error = file.Error();
            return Beside::Failed;
        }
        at += static_cast<std::int64_t>(chunk.size());
    }
    if (!file.Write(id3v1)) {
        error = file.Error();
        return Beside::Failed;
    }
    if (options.keepFileTimes) {
        KeepTimes(file.TemporaryPath(), info);
    }
    if (!file.Commit()) {
        error = file.Error();
        return Beside::Failed;
    }
    return Beside::Written;
}

// The new bytes of the file, written where it stands once the journal holds the old ones:
// either blocks over bytes of their own size, or the whole file from its start, the audio
// taken from the journal.
struct InPlaceWrite {
    std::vector<std::pair<std::int64_t, const std::string*>> blocks; // offset, bytes
    bool rewrite = false;
    const std::string* id3v2 = nullptr; // a rewrite: the tags around the audio
    const std::string* id3v1 = nullptr;
};

bool WriteNewBytes(int fd, const TagJournal& journal, const Layout& layout,
                   const InPlaceWrite& write, std::int64_t newSize, std::string& error) {
    const auto failed = [&](const char* key) {
        error = i18n::Text(key) + ": " + SystemError(errno);
        return false;
    };
    if (!write.rewrite) {
        for (const auto& [offset, bytes] : write.blocks) {
            if (!WriteAt(fd, *bytes, offset)) {
                return failed("E608");
            }
        }
        return true;
    }
    if (newSize > layout.size && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
        return failed("E608");
    }
    if (!WriteAt(fd, *write.id3v2, 0)) {
        return failed("E608");
    }
    const auto audioAt = static_cast<std::int64_t>(write.id3v2->size());
    std::string chunk;
    for (std::int64_t done = 0; done < layout.audioEnd - layout.audioStart;) {
        chunk.resize(static_cast<std::size_t>(
            std::min<std::int64_t>(kCopyChunk, layout.audioEnd - layout.audioStart - done)));
        if (!journal.ReadOld(layout.audioStart + done, chunk.data(), chunk.size())) {
            error = i18n::Text("E612", {SystemError(errno)});
            return false;
        }
        if (!WriteAt(fd, chunk, audioAt + done)) {
            return failed("E608");
        }
        done += static_cast<std::int64_t>(chunk.size());
    }
    if (!WriteAt(fd, *write.id3v1, audioAt + layout.audioEnd - layout.audioStart)) {
        return failed("E608");
    }
    if (newSize < layout.size && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
        return failed("E608");
    }
    return true;
}

} // namespace

TagWriteResult WriteTags(const std::string& path, const TagEdit& edit,
                         const WriteOptions& options) {
    TagWriteResult result;
    const std::string real = RealFile(path);
    for (const JournalRecovery& recovery : RecoverJournalsFor(real)) {
        if (recovery.outcome == JournalOutcome::Failed) {
            result.error = recovery.message; // the file may hold part of an earlier write
            return result;
        }
        if (!recovery.message.empty()) {
            result.notices.push_back(recovery.message);
        }
    }
    // Opened for writing from the start: a file the user may not write is refused here, not
    // replaced by a rename that the folder's permissions would allow.
    io::Descriptor file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        result.error = errno == ENOENT ? i18n::Text("E602") : SystemError(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = i18n::Text("E706");
        return result;
    }
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    // Told by its content: a FLAC file named .mp3 still gets Vorbis comments, not ID3 tags.
    if (const Detected kind = DetectContainer(file.Get()); kind.container != Container::Mp3) {
        return WriteFormatTags(real, file, info, kind, edit, options, std::move(result));
    }

    Layout layout;
    if (!ReadLayout(file.Get(), layout, result.error)) {
        return result;
    }
    const bool untagged = layout.id3v2.empty() && layout.id3v1.empty();
    const bool albumArtist = edit.albumArtist.has_value() && !edit.albumArtist->empty();
    const bool withId3v2 = !layout.id3v2.empty() || untagged || albumArtist;
    const bool withId3v1 = !layout.id3v1.empty() || untagged;

    std::string id3v2 = layout.id3v2;
    bool fitsInPlace = true;
    if (withId3v2) {
        std::string frames;
        int version = 3;
        // TagLib parses the old tag whole: a tag that would cost too much to parse (a
        // compressed frame that inflates without end, a giant picture) is refused first.
        if (std::optional<std::string> refusal = Id3v2Refusal(layout.id3v2);
            !layout.id3v2.empty() && refusal) {
            result.error = std::move(*refusal);
            return result;
        }
        if (!EditedFrames(layout, edit, frames, version)) {
            result.error = i18n::Text("E2152");
            return result;
        }
        // A tag after the audio moves before it, where every reader looks first.
        fitsInPlace = !layout.id3v2AtEnd && kHeaderSize + frames.size() <= layout.id3v2.size();
        id3v2 = Id3v2Block(frames, version,
                           fitsInPlace ? layout.id3v2.size()
                                       : kHeaderSize + frames.size() + kNewTagPadding);
    }
    const std::string id3v1 =
        withId3v1 ? EditedId3v1(layout.id3v1, edit, result.id3v1Shortened) : std::string();

    const bool id3v2Changes = id3v2 != layout.id3v2;
    const bool id3v1Changes = id3v1 != layout.id3v1;
    bool written = true;
    bool inPlace = fitsInPlace;
    if (!fitsInPlace && info.st_nlink == 1) {
        switch (WriteBeside(path, file.Get(), info, layout, id3v2, id3v1, options, result.error)) {
        case Beside::Written:
            break;
        case Beside::Failed:
            written = false;
            break;
        case Beside::Unfit:
            inPlace = true; // only the file itself keeps what a new one could not take
            break;
        }
    } else if (!fitsInPlace) {
        inPlace = true; // a new file would leave the other names with the old one
    }
    if (inPlace && (id3v2Changes || id3v1Changes)) {
        std::vector<JournalRegion> regions;
        InPlaceWrite write;
        std::int64_t newSize = layout.size;
        if (fitsInPlace) {
            if (id3v2Changes) {
                regions.push_back({0, static_cast<std::int64_t>(id3v2.size())});
                write.blocks.emplace_back(0, &id3v2);
            }
            if (id3v1Changes) {
                const std::int64_t at = layout.size - static_cast<std::int64_t>(mpgtools::kTagSize);
                regions.push_back({at, static_cast<std::int64_t>(mpgtools::kTagSize)});
                write.blocks.emplace_back(at, &id3v1);
            }
        } else {
            // The audio moves: the journal holds everything from the start to the end.
            regions.push_back({0, layout.size});
            write.rewrite = true;
            write.id3v2 = &id3v2;
            write.id3v1 = &id3v1;
            newSize = static_cast<std::int64_t>(id3v2.size() + id3v1.size()) + layout.audioEnd -
                      layout.audioStart;
        }
        written = WriteUnderJournal(
            real, file.Get(), info, regions, newSize, options.keepFileTimes,
            [&](const TagJournal& journal, std::string& error) {
                return WriteNewBytes(file.Get(), journal, layout, write, newSize, error);
            },
            result.error);
    }
    if (::close(file.Release()) != 0 && written && (id3v2Changes || id3v1Changes) && inPlace) {
        result.error = i18n::Text("E610") + ": " + SystemError(errno);
        written = false;
    }
    result.written = written;
    return result;
}

} // namespace tags
