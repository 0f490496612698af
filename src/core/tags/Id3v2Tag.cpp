#include "core/tags/Id3v2Tag.h"

#include "core/io/Descriptor.h"
#include "core/io/RegularFile.h"
#include "core/mpgtools/AudioFileReader.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace tags {
namespace {

constexpr std::int64_t kHeaderSize = 10; // the header, and the footer of a 2.4 tag
constexpr std::int64_t kId3v1Size = 128;

// The file a tag is read from: its size, the bytes of its start that are at hand already, and
// reads of the rest.
class Source {
public:
    Source(std::int64_t size, std::string_view head)
        : size_(size)
        , head_(head) {}
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    std::int64_t Size() const { return size_; }
    std::string_view Head() const { return head_; }
    // All size bytes at offset, or false.
    bool ReadAt(char* buffer, std::int64_t size, std::int64_t offset) const {
        std::int64_t done = 0;
        while (done < size) {
            const std::int64_t got = ReadSome(buffer + done, size - done, offset + done);
            if (got <= 0) {
                return false;
            }
            done += got;
        }
        return true;
    }

protected:
    void SetHead(std::string_view head) { head_ = head; }

private:
    // Up to size bytes at offset; the number read, 0 at the end, or -1 on an error.
    virtual std::int64_t ReadSome(char* buffer, std::int64_t size, std::int64_t offset) const = 0;

    std::int64_t size_;
    std::string_view head_;
};

// A file opened by name for the tag alone; its start is read at once.
class DescriptorSource : public Source {
public:
    DescriptorSource(int fd, std::int64_t size)
        : Source(size, {})
        , fd_(fd) {
        static thread_local std::string head;
        head.resize(static_cast<std::size_t>(std::min(kHeadBytes, size)));
        if (ReadAt(head.data(), static_cast<std::int64_t>(head.size()), 0)) {
            SetHead(head);
        }
    }

    static constexpr std::int64_t kHeadBytes = 4096;

private:
    std::int64_t ReadSome(char* buffer, std::int64_t size, std::int64_t offset) const override {
        return ::pread(fd_, buffer, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    }

    int fd_;
};

// A file that its MPEG analysis holds open, with the bytes of its start that the analysis read.
class AnalysedSource : public Source {
public:
    explicit AnalysedSource(mpgtools::AudioFileReader& file)
        : Source(file.Size(), file.Head())
        , file_(file) {}

private:
    std::int64_t ReadSome(char* buffer, std::int64_t size, std::int64_t offset) const override {
        return file_.ReadAt(offset, reinterpret_cast<std::uint8_t*>(buffer),
                            static_cast<std::size_t>(size));
    }

    mpgtools::AudioFileReader& file_;
};

// Where the tag lies in the file, found from its 10-byte header or footer alone.
struct Span {
    std::int64_t start = 0;
    std::int64_t size = 0; // header, body and footer, as far as the file holds them
    bool whole = true;     // false when the tag's size runs past the file's end
};

// The 10 bytes "ID3" (or "3DI" for a footer), major version, revision, flags and a size of
// four 7-bit bytes. The size counts the body only.
bool ParseBoundary(const char* bytes, const char* magic, int& version, std::int64_t& bodySize,
                   bool& hasFooter) {
    if (bytes[0] != magic[0] || bytes[1] != magic[1] || bytes[2] != magic[2]) {
        return false;
    }
    const auto byte = [&bytes](int i) { return static_cast<unsigned char>(bytes[i]); };
    version = byte(3);
    if (version < 2 || version > 4 || byte(4) == 0xFF) {
        return false;
    }
    bodySize = 0;
    for (int i = 6; i < 10; ++i) {
        if (byte(i) >= 0x80) {
            return false;
        }
        bodySize = (bodySize << 7) | byte(i);
    }
    hasFooter = version == 4 && (byte(5) & 0x10) != 0;
    return true;
}

// The tag at the start of the file, else a 2.4 tag that ends at the file's end or just
// before its ID3v1 tag. A size that runs past the file's end is cut to the file: the frames
// that are whole are still worth reading.
bool FindTag(const Source& file, Span& span) {
    const std::int64_t fileSize = file.Size();
    std::array<char, kHeaderSize> bytes{};
    const std::string_view head = file.Head();
    const char* start =
        static_cast<std::int64_t>(head.size()) >= kHeaderSize ? head.data() : nullptr;
    if (start == nullptr && fileSize >= kHeaderSize && file.ReadAt(bytes.data(), kHeaderSize, 0)) {
        start = bytes.data();
    }
    int version = 0;
    std::int64_t bodySize = 0;
    bool hasFooter = false;
    if (start != nullptr && ParseBoundary(start, "ID3", version, bodySize, hasFooter)) {
        span.start = 0;
        span.size = kHeaderSize + bodySize + (hasFooter ? kHeaderSize : 0);
        span.whole = span.size <= fileSize;
        span.size = std::min(span.size, fileSize);
        return true;
    }
    std::int64_t end = fileSize;
    std::array<char, 3> marker{};
    if (fileSize >= kId3v1Size && file.ReadAt(marker.data(), 3, fileSize - kId3v1Size) &&
        marker[0] == 'T' && marker[1] == 'A' && marker[2] == 'G') {
        end -= kId3v1Size;
    }
    if (end < 2 * kHeaderSize || !file.ReadAt(bytes.data(), kHeaderSize, end - kHeaderSize) ||
        !ParseBoundary(bytes.data(), "3DI", version, bodySize, hasFooter) || version != 4) {
        return false;
    }
    span.start = end - 2 * kHeaderSize - bodySize;
    span.size = 2 * kHeaderSize + bodySize;
    if (span.start < 0) {
        return false;
    }
    std::array<char, kHeaderSize> header{};
    return file.ReadAt(header.data(), kHeaderSize, span.start) &&
           ParseBoundary(header.data(), "ID3", version, bodySize, hasFooter);
}

// TagLib reads a tag from a file object; this one holds only the tag's bytes, so that the
// audio is never touched.
class TagBytes : public TagLib::File {
public:
    explicit TagBytes(TagLib::ByteVectorStream* stream)
        : TagLib::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// The length of the extended header at the start of body: in ID3v2.3 its size field does not
// count itself, in 2.4 it does (and is syncsafe).
std::int64_t ExtendedHeaderLength(int version, const TagLib::ByteVector& body) {
    return version == 3 ? 4 + std::int64_t{body.toUInt(0U, 4U, true)}
                        : std::int64_t{TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4))};
}

// The tag as TagLib reads it right. TagLib skips an ID3v2.3 extended header by the wrong
// length (its size field does not count itself there) and, after any extended header, loses
// the tag's last frame; the extended header holds nothing read here (CRC, restrictions), so it
// is cut out. A 2.3 tag unsynchronised as a whole is decoded first, since its extended header
// is unsynchronised too. The footer is left off: TagLib does not read it.
TagLib::ByteVector PrepareForTagLib(const TagLib::ByteVector& tag, bool whole) {
    const int version = tag[3];
    auto flags = static_cast<unsigned char>(tag[5]);
    if ((flags & 0x50) == 0) {
        return tag; // the common case, left as it is: a tag can be megabytes of pictures
    }
    const bool footer = whole && version == 4 && (flags & 0x10) != 0;
    TagLib::ByteVector body =
        tag.mid(kHeaderSize, tag.size() - kHeaderSize - (footer ? kHeaderSize : 0));
    flags &= ~0x10U;
    if (version >= 3 && (flags & 0x40) != 0 && body.size() >= 4) {
        if (version == 3 && (flags & 0x80) != 0) {
            body = TagLib::ID3v2::SynchData::decode(body);
            flags &= ~0x80U;
        }
        const std::int64_t length = ExtendedHeaderLength(version, body);
        if (length <= std::int64_t{body.size()}) {
            body = body.mid(static_cast<unsigned int>(length));
            flags &= ~0x40U;
        }
    }
    return tag.mid(0, 5) + TagLib::ByteVector(1, static_cast<char>(flags)) +
           TagLib::ID3v2::SynchData::fromUInt(body.size()) + body;
}

std::string Utf8(const TagLib::String& text) {
    return text.to8Bit(true);
}

void ReadPictures(const TagLib::ID3v2::Tag& tag, bool withCover, Id3v2Tag& result) {
    // TagLib gives the PIC frames of a 2.2 tag as APIC frames.
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()["APIC"];
    result.pictures = static_cast<int>(frames.size());
    if (!withCover) {
        return;
    }
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (picture == nullptr) {
            continue;
        }
        if (chosen == nullptr) {
            chosen = picture;
        }
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            chosen = picture;
            break;
        }
    }
    if (chosen != nullptr) {
        const TagLib::ByteVector bytes = chosen->picture();
        result.cover.assign(bytes.data(), bytes.size());
    }
}

// The tag's bytes go into one buffer per thread that is kept between files: a fresh buffer the
// size of a tag with pictures costs more in page faults than parsing the tag. A buffer grown
// beyond kKeptBuffer by an unusual tag is given back after it.
constexpr unsigned int kKeptBuffer = 4U << 20;

TagLib::ByteVector& Buffer() {
    static thread_local TagLib::ByteVector buffer;
    return buffer;
}

Id3v2Tag ParseTag(const TagLib::ByteVector& bytes, bool whole, bool withCover) {
    Id3v2Tag result;
    TagLib::ByteVectorStream stream(PrepareForTagLib(bytes, whole));
    TagBytes tagFile(&stream);
    const TagLib::ID3v2::Tag tag(&tagFile, 0, TagLib::ID3v2::FrameFactory::instance());
    result.version = static_cast<int>(tag.header()->majorVersion());
    if (result.version < 2 || result.version > 4) {
        return Id3v2Tag{};
    }
    result.title = Utf8(tag.title());
    result.artist = Utf8(tag.artist());
    result.album = Utf8(tag.album());
    ReadPictures(tag, withCover, result);
    return result;
}

// A tag read piece by piece: at least kChunk bytes at a time, and a frame too large for that
// in one read of its own.
class TagReader {
public:
    static constexpr std::int64_t kChunk = 4096;

    TagReader(const Source& file, const Span& span)
        : file_(file)
        , span_(span) {
        if (span.start == 0) {
            const std::string_view head = file.Head();
            window_ = TagLib::ByteVector(
                head.data(),
                static_cast<unsigned int>(std::min<std::int64_t>(head.size(), span.size)));
        }
    }

    // The bytes from offset (in the tag) to the end of what is read, holding at least length
    // bytes; empty when the file does not hold them.
    TagLib::ByteVector At(std::int64_t offset, std::int64_t length) {
        if (offset < start_ || offset + length > start_ + std::int64_t{window_.size()}) {
            const std::int64_t size = std::min(std::max(length, kChunk), span_.size - offset);
            if (size < length) {
                return {};
            }
            TagLib::ByteVector bytes(static_cast<unsigned int>(size));
            if (!file_.ReadAt(bytes.data(), size, span_.start + offset)) {
                return {};
            }
            window_ = bytes;
            start_ = offset;
        }
        return window_.mid(static_cast<unsigned int>(offset - start_));
    }

private:
    const Source& file_;
    Span span_;
    TagLib::ByteVector window_;
    std::int64_t start_ = 0;
};

// TagLib keeps its frame header class for frames and their factory; this opens it to the walk
// below, so that no frame header is taken apart here.
struct FrameAccess : TagLib::ID3v2::Frame {
    using TagLib::ID3v2::Frame::Header;
};
using FrameHeader = FrameAccess::Header;

bool IsPicture(std::string_view id) {
    return id == "APIC" || id == "PIC";
}

// The texts read here, by kind; ID3v2.2 names its frames with three letters.
constexpr int kTextKinds = 3;

int TextKind(std::string_view id) {
    if (id == "TIT2" || id == "TT2") {
        return 0;
    }
    if (id == "TPE1" || id == "TP1") {
        return 1;
    }
    if (id == "TALB" || id == "TAL") {
        return 2;
    }
    return -1;
}

std::string& TextOf(int kind, Id3v2Tag& tag) {
    return kind == 0 ? tag.title : kind == 1 ? tag.artist : tag.album;
}

// The text TagLib gave for a frame, kept for the files after it: the titles of an album
// differ, but its artist and album frames mostly repeat byte for byte, and the same bytes
// under the same tag header give the same text. One frame of each kind is kept, if short.
class KnownTexts {
public:
    static constexpr std::size_t kLongest = 512;

    // The kept text when frame begins with the kept bytes under the same header: the frame's
    // length and its text.
    const std::string* Find(int kind, std::string_view header, std::string_view frame,
                            std::int64_t& length) const {
        const Entry& entry = entries_[static_cast<std::size_t>(kind)];
        if (entry.bytes.empty() || entry.bytes.compare(0, header.size(), header) != 0) {
            return nullptr;
        }
        const std::string_view kept = std::string_view(entry.bytes).substr(header.size());
        if (frame.substr(0, kept.size()) != kept) {
            return nullptr;
        }
        length = static_cast<std::int64_t>(kept.size());
        return &entry.text;
    }

    void Keep(int kind, std::string_view header, std::string_view frame, const std::string& text) {
        Entry& entry = entries_[static_cast<std::size_t>(kind)];
        if (frame.size() > kLongest) {
            entry.bytes.clear();
            return;
        }
        entry.bytes.assign(header);
        entry.bytes.append(frame);
        entry.text = text;
    }

private:
    struct Entry {
        std::string bytes; // the tag header's version, revision and flags, then the frame
        std::string text;
    };
    std::array<Entry, kTextKinds> entries_;
};

KnownTexts& Known() {
    static thread_local KnownTexts known;
    return known;
}

// The tag's texts and the number of its pictures, with only the frames that hold those texts
// read: the frames are walked as TagLib walks them, each frame header and each text frame
// parsed by TagLib; every other frame, pictures above all (they make up most of a tag with
// art), is stepped over unread. The first frame of a kind counts, as with TagLib's whole tag.
// Nothing when the tag must be read whole instead: a tag unsynchronised as a whole (its
// frames' sizes count decoded bytes), a compressed 2.2 tag, and a tag whose walk ends
// anywhere but at its padding or its end: a damaged tag, or a 2.4 tag with the frame sizes of
// 2.3 that TagLib tells apart by looking past a frame (which the walk does not read).
std::optional<Id3v2Tag> ReadTexts(const Source& file, const Span& span) {
    TagReader reader(file, span);
    const TagLib::ByteVector headerBytes = reader.At(0, kHeaderSize);
    if (headerBytes.isEmpty()) {
        return std::nullopt;
    }
    const TagLib::ID3v2::Header header(headerBytes.mid(0, kHeaderSize));
    const auto version = static_cast<int>(header.majorVersion());
    if ((header.unsynchronisation() && version <= 3) || (version == 2 && header.extendedHeader())) {
        return std::nullopt;
    }
    std::int64_t position = kHeaderSize;
    if (header.extendedHeader()) {
        const TagLib::ByteVector extended = reader.At(position, 4);
        if (extended.isEmpty()) {
            return std::nullopt;
        }
        position += ExtendedHeaderLength(version, extended);
    }
    const std::int64_t end = span.size - (span.whole && header.footerPresent() ? kHeaderSize : 0);
    const std::int64_t frameHeaderSize = FrameHeader::size(static_cast<unsigned int>(version));

    Id3v2Tag result;
    result.version = version;
    std::array<bool, kTextKinds> done{};
    KnownTexts& known = Known();
    // What besides a frame's bytes decides how TagLib reads it.
    const std::string_view tagHeader(headerBytes.data() + 3, 3);
    const TagLib::ID3v2::FrameFactory* factory = TagLib::ID3v2::FrameFactory::instance();
    const std::size_t idLength = version == 2 ? 3 : 4;
    for (;;) {
        if (position + frameHeaderSize > end) {
            return result;
        }
        const TagLib::ByteVector bytes = reader.At(position, frameHeaderSize);
        if (bytes.isEmpty()) {
            return std::nullopt;
        }
        if (bytes.at(0) == '\0') {
            return result; // padding
        }
        const std::string_view id(bytes.data(), idLength);
        const int kind = TextKind(id);
        const bool wanted = kind >= 0 && !done[static_cast<std::size_t>(kind)];
        if (wanted) {
            // A text frame is mostly read whole with the bytes at hand; its header is parsed
            // with it, by the factory.
            const std::string_view at(bytes.data(), bytes.size());
            std::int64_t length = 0;
            if (const std::string* text = known.Find(kind, tagHeader, at, length);
                text != nullptr && position + length <= end) {
                TextOf(kind, result) = *text;
                done[static_cast<std::size_t>(kind)] = true;
                position += length;
                continue;
            }
            const std::unique_ptr<TagLib::ID3v2::Frame> frame(factory->createFrame(bytes, &header));
            const std::int64_t frameEnd =
                frame == nullptr ? end + 1 : position + frameHeaderSize + frame->size();
            if (frame != nullptr && frame->size() != 0 && frameEnd <= end &&
                frameEnd - position <= std::int64_t{bytes.size()}) {
                std::string& text = TextOf(kind, result);
                text = Utf8(frame->toString());
                known.Keep(kind, tagHeader,
                           at.substr(0, static_cast<std::size_t>(frameEnd - position)), text);
                done[static_cast<std::size_t>(kind)] = true;
                position = frameEnd;
                continue;
            }
        }
        const FrameHeader frameHeader(bytes, static_cast<unsigned int>(version));
        const std::int64_t frameEnd = position + frameHeaderSize + frameHeader.frameSize();
        if (frameHeader.frameSize() == 0 || frameEnd > end) {
            return std::nullopt;
        }
        if (IsPicture(id)) {
            ++result.pictures;
        } else if (wanted) {
            // A text frame longer than the bytes at hand.
            const TagLib::ByteVector whole = reader.At(position, frameEnd - position);
            const std::unique_ptr<TagLib::ID3v2::Frame> frame(
                whole.isEmpty() ? nullptr : factory->createFrame(whole, &header));
            if (frame == nullptr) {
                return std::nullopt;
            }
            TextOf(kind, result) = Utf8(frame->toString());
            done[static_cast<std::size_t>(kind)] = true;
        }
        position = frameEnd;
    }
}

Id3v2Tag ReadTag(const Source& file, bool withCover) {
    Span span;
    if (!FindTag(file, span)) {
        return {};
    }
    if (!withCover) {
        if (std::optional<Id3v2Tag> tag = ReadTexts(file, span)) {
            return std::move(*tag);
        }
    }
    TagLib::ByteVector& bytes = Buffer();
    bytes.resize(static_cast<unsigned int>(span.size));
    Id3v2Tag result;
    if (file.ReadAt(bytes.data(), span.size, span.start)) {
        result = ParseTag(bytes, span.whole, withCover);
    }
    if (bytes.size() > kKeptBuffer) {
        bytes = TagLib::ByteVector();
    }
    return result;
}

} // namespace

Id3v2Tag ReadId3v2(const std::string& path, bool withCover) {
    std::string error;
    const io::Descriptor file(io::OpenRegularFile(path, error));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
        return {};
    }
    return ReadTag(DescriptorSource(file.Get(), info.st_size), withCover);
}

Id3v2Tag ReadId3v2(mpgtools::AudioFileReader& file, bool withCover) {
    return ReadTag(AnalysedSource(file), withCover);
}

} // namespace tags
