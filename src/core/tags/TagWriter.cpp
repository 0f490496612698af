#include "core/tags/TagWriter.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/Descriptor.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/text/Windows1252.h"

#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevectorstream.h>
#include <textidentificationframe.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// A file is laid out as [ID3v2 tag][audio][ID3v1 tag], each tag optional. The audio bytes
// (everything between the tags, an APE tag included) are never written: the tags are either
// overwritten where they stand, same size, or the file is written anew beside the old one and
// renamed over it. A write in place is one write call of one tag block, so a process killed
// at any moment leaves the old tag or the new one; when both tags change, or the ID3v2 tag
// must grow, the new file is written beside and renamed. An ID3v2.4 tag that follows the
// audio instead of preceding it is moved before it by the edit.
namespace tags {
namespace {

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

bool ReadAt(int fd, char* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO; // the file got shorter while it was read
            }
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// One write call, so that a process killed during it leaves the block old or new.
bool WriteAt(int fd, const std::string& block, std::int64_t at) {
    errno = 0;
    const ssize_t written = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(at));
    if (written == static_cast<ssize_t>(block.size())) {
        return true;
    }
    if (written >= 0) {
        errno = ENOSPC;
    }
    return false;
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

void SetText(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& field,
             TagLib::ID3v2::Version version) {
    if (!IsEdited(field)) {
        return;
    }
    tag.removeFrames(id);
    if (field->empty()) {
        return; // an empty text is no frame at all
    }
    const TagLib::String text(*field, TagLib::String::UTF8);
    // ID3v2.3 knows no UTF-8; UTF-16 holds every character there.
    const TagLib::String::Type encoding = text.isLatin1()                ? TagLib::String::Latin1
                                          : version == TagLib::ID3v2::v4 ? TagLib::String::UTF8
                                                                         : TagLib::String::UTF16;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
    frame->setText(text);
    tag.addFrame(frame);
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
    SetText(edited, "TIT2", edit.title, as);
    SetText(edited, "TPE1", edit.artist, as);
    SetText(edited, "TALB", edit.album, as);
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

// Writes the new file beside the old one: new ID3v2 tag, the audio as it stands, new ID3v1
// tag; then renames it over the old one.
bool WriteBeside(const std::string& path, int fd, const Layout& layout, const std::string& id3v2,
                 const std::string& id3v1, std::string& error) {
    io::AtomicFile file(path);
    if (!file.Open() || !file.Write(id3v2)) {
        error = file.Error();
        return false;
    }
    std::int64_t at = layout.audioStart;
    const std::int64_t end = layout.audioEnd;
    std::string chunk;
    while (at < end) {
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, end - at)));
        if (!ReadAt(fd, chunk.data(), chunk.size(), at)) {
            error = i18n::Text("E612", {SystemError(errno)});
            return false;
        }
        if (!file.Write(chunk)) {
            error = file.Error();
            return false;
        }
        at += static_cast<std::int64_t>(chunk.size());
    }
    if (!file.Write(id3v1) || !file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

bool WriteInPlace(int fd, const std::string& block, std::int64_t at, std::string& error) {
    if (!WriteAt(fd, block, at)) {
        error = i18n::Text("E608") + ": " + SystemError(errno);
        return false;
    }
    if (::fsync(fd) != 0) {
        error = i18n::Text("E609") + ": " + SystemError(errno);
        return false;
    }
    return true;
}

} // namespace

TagWriteResult WriteTags(const std::string& path, const TagEdit& edit) {
    TagWriteResult result;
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

    Layout layout;
    if (!ReadLayout(file.Get(), layout, result.error)) {
        return result;
    }
    const bool untagged = layout.id3v2.empty() && layout.id3v1.empty();
    const bool withId3v2 = !layout.id3v2.empty() || untagged;
    const bool withId3v1 = !layout.id3v1.empty() || untagged;

    std::string id3v2 = layout.id3v2;
    bool fitsInPlace = true;
    if (withId3v2) {
        std::string frames;
        int version = 3;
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
    if (id3v2Changes && id3v1Changes) {
        fitsInPlace = false; // two writes in place could be cut between them
    }
    bool written = true;
    if (!fitsInPlace) {
        written = WriteBeside(path, file.Get(), layout, id3v2, id3v1, result.error);
    } else if (id3v2Changes) {
        written = WriteInPlace(file.Get(), id3v2, 0, result.error);
    } else if (id3v1Changes) {
        written =
            WriteInPlace(file.Get(), id3v1,
                         layout.size - static_cast<std::int64_t>(mpgtools::kTagSize), result.error);
    }
    if (::close(file.Release()) != 0 && written && (id3v2Changes || id3v1Changes) && fitsInPlace) {
        result.error = i18n::Text("E610") + ": " + SystemError(errno);
        written = false;
    }
    result.written = written;
    return result;
}

} // namespace tags
