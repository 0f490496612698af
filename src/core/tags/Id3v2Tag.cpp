#include "core/tags/Id3v2Tag.h"

#include "core/i18n/Texts.h"
#include "core/io/Descriptor.h"
#include "core/io/RegularFile.h"
#include "core/mpgtools/AudioFileReader.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tableofcontentsframe.h>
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

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tags {
namespace {

constexpr std::int64_t kHeaderSize = 10; // the header, and the footer of a 2.4 tag
constexpr std::int64_t kId3v1Size = 128;

// The texts read here, by kind, under the IDs TagLib files them by (the names of ID3v2.2 and
// 2.3 renamed to 2.4's).
constexpr std::array<std::string_view, 6> kTextIds = {"TIT2", "TPE1", "TALB",
                                                      "TPE2", "TRCK", "TPOS"};
constexpr int kTextKinds = static_cast<int>(kTextIds.size());

int TextKind(std::string_view key) {
    const auto found = std::find(kTextIds.begin(), kTextIds.end(), key);
    return found == kTextIds.end() ? -1 : static_cast<int>(found - kTextIds.begin());
}

std::string& TextOf(int kind, Id3v2Tag& tag) {
    const std::array<std::string*, kTextKinds> texts = {&tag.title,       &tag.artist, &tag.album,
                                                        &tag.albumArtist, &tag.track,  &tag.disc};
    return *texts[static_cast<std::size_t>(kind)];
}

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

// A tag given as bytes, for a check before a write.
class MemorySource : public Source {
public:
    explicit MemorySource(std::string_view bytes)
        : Source(static_cast<std::int64_t>(bytes.size()), bytes)
        , bytes_(bytes) {}

private:
    std::int64_t ReadSome(char* buffer, std::int64_t size, std::int64_t offset) const override {
        if (offset >= static_cast<std::int64_t>(bytes_.size())) {
            return 0;
        }
        const auto count =
            std::min<std::int64_t>(size, static_cast<std::int64_t>(bytes_.size()) - offset);
        std::copy_n(bytes_.data() + offset, count, buffer);
        return count;
    }

    std::string_view bytes_;
};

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

// How deep chapter frames lie one within another among the frames.
int ChapterNestingOf(const TagLib::ID3v2::FrameList& frames) {
    int deepest = 0;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const TagLib::ID3v2::FrameList* inner = nullptr;
        if (const auto* chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(frame)) {
            inner = &chapter->embeddedFrameList();
        } else if (const auto* contents =
                       dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame*>(frame)) {
            inner = &contents->embeddedFrameList();
        }
        if (inner != nullptr) {
            deepest = std::max(deepest, 1 + ChapterNestingOf(*inner));
        }
    }
    return deepest;
}

// TagLib's reading of the tag's bytes as they are given.
Id3v2Tag ParseTag(const TagLib::ByteVector& bytes, bool withCover, int* chapterNesting = nullptr) {
    Id3v2Tag result;
    TagLib::ByteVectorStream stream(bytes);
    TagBytes tagFile(&stream);
    const TagLib::ID3v2::Tag tag(&tagFile, 0, TagLib::ID3v2::FrameFactory::instance());
    result.version = static_cast<int>(tag.header()->majorVersion());
    if (result.version < 2 || result.version > 4) {
        return Id3v2Tag{};
    }
    result.title = Utf8(tag.title());
    result.artist = Utf8(tag.artist());
    result.album = Utf8(tag.album());
    // The texts TagLib has no call of its own for: the first frame's, as for the three above.
    const TagLib::ID3v2::FrameListMap& frames = tag.frameListMap();
    for (int kind = 3; kind < kTextKinds; ++kind) {
        const std::string_view id = kTextIds[static_cast<std::size_t>(kind)];
        const auto found =
            frames.find(TagLib::ByteVector(id.data(), static_cast<unsigned int>(id.size())));
        if (found != frames.end() && !found->second.isEmpty()) {
            TextOf(kind, result) = Utf8(found->second.front()->toString());
        }
    }
    ReadPictures(tag, withCover, result);
    if (chapterNesting != nullptr) {
        *chapterNesting = ChapterNestingOf(tag.frameList());
    }
    return result;
}

// The bytes of the tag's body as TagLib's frame walk sees them: after the header, with the
// footer left off and, for a tag unsynchronised as a whole, decoded.
class Body {
public:
    explicit Body(std::int64_t size)
        : size_(size) {}
    virtual ~Body() = default;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    std::int64_t Size() const { return size_; }
    // The bytes from offset to the end of what is at hand, holding min(length, what the body
    // has from offset) bytes at least; empty at the end or when the file cannot be read. Valid
    // until the next call of View or Exactly.
    virtual std::string_view View(std::int64_t offset, std::int64_t length) = 0;
    // Exactly min(length, what the body has from offset) bytes, for TagLib; empty when the file
    // cannot be read.
    virtual TagLib::ByteVector Exactly(std::int64_t offset, std::int64_t length) = 0;

protected:
    std::int64_t Wanted(std::int64_t offset, std::int64_t length) const {
        return std::max<std::int64_t>(0, std::min(length, size_ - offset));
    }

private:
    std::int64_t size_;
};

class MemoryBody : public Body {
public:
    explicit MemoryBody(TagLib::ByteVector bytes)
        : Body(bytes.size())
        , bytes_(std::move(bytes)) {}

    std::string_view View(std::int64_t offset, std::int64_t) override {
        if (offset >= Size()) {
            return {};
        }
        const TagLib::ByteVector& bytes = bytes_;
        return std::string_view(bytes.data(), bytes.size())
            .substr(static_cast<std::size_t>(offset));
    }

    TagLib::ByteVector Exactly(std::int64_t offset, std::int64_t length) override {
        return bytes_.mid(static_cast<unsigned int>(std::min(offset, Size())),
                          static_cast<unsigned int>(Wanted(offset, length)));
    }

private:
    TagLib::ByteVector bytes_;
};

// A body read from the file piece by piece: at least kChunk bytes at a time, and a frame too
// large for that in one read of its own. The file's start that is at hand already serves.
class FileBody : public Body {
public:
    static constexpr std::int64_t kChunk = 4096;
    // The bytes read go into one buffer per thread that is kept between files: a fresh buffer
    // for a cover costs more in page faults than reading it. One grown beyond kKeptBuffer by
    // an unusual tag is given back after it.
    static constexpr unsigned int kKeptBuffer = 4U << 20;

    FileBody(const Source& file, std::int64_t start, std::int64_t size)
        : Body(size)
        , file_(file)
        , start_(start) {
        const std::string_view head = file.Head();
        if (static_cast<std::int64_t>(head.size()) > start) {
            window_ = head.substr(static_cast<std::size_t>(start),
                                  static_cast<std::size_t>(std::min<std::int64_t>(
                                      static_cast<std::int64_t>(head.size()) - start, size)));
        }
    }

    ~FileBody() override {
        if (Chunk().size() > kKeptBuffer) {
            Chunk() = TagLib::ByteVector();
        }
    }
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    std::string_view View(std::int64_t offset, std::int64_t length) override {
        if (offset >= Size() || !Hold(offset, std::min(length, Size() - offset))) {
            return {};
        }
        return window_.substr(static_cast<std::size_t>(offset - windowStart_));
    }

    TagLib::ByteVector Exactly(std::int64_t offset, std::int64_t length) override {
        const std::int64_t wanted = Wanted(offset, length);
        if (wanted == 0 || !Hold(offset, wanted)) {
            return {};
        }
        const auto at = static_cast<unsigned int>(offset - windowStart_);
        if (inChunk_) {
            return Chunk().mid(at, static_cast<unsigned int>(wanted)); // shares the bytes
        }
        return TagLib::ByteVector(window_.data() + at, static_cast<unsigned int>(wanted));
    }

private:
    static TagLib::ByteVector& Chunk() {
        static thread_local TagLib::ByteVector chunk;
        return chunk;
    }

    // Whether the window holds length bytes from offset, read from the file if need be.
    bool Hold(std::int64_t offset, std::int64_t length) {
        if (offset >= windowStart_ &&
            offset + length <= windowStart_ + static_cast<std::int64_t>(window_.size())) {
            return true;
        }
        const std::int64_t size = std::min(std::max(length, kChunk), Size() - offset);
        TagLib::ByteVector& chunk = Chunk();
        if (chunk.size() > kKeptBuffer && size <= kKeptBuffer) {
            chunk = TagLib::ByteVector(); // a shrink would keep what a large frame took
        }
        chunk.resize(static_cast<unsigned int>(size));
        window_ = {};
        if (!file_.ReadAt(chunk.data(), size, start_ + offset)) {
            return false;
        }
        const TagLib::ByteVector& bytes = chunk;
        window_ = std::string_view(bytes.data(), bytes.size());
        windowStart_ = offset;
        inChunk_ = true;
        return true;
    }

    const Source& file_;
    std::int64_t start_; // the body's first byte in the file
    std::string_view window_;
    std::int64_t windowStart_ = 0;
    bool inChunk_ = false; // the window is Chunk(), not the file's start
};

// TagLib keeps its frame header class for frames and their factory; this opens it to the walk
// below, which leaves every frame header but the plainest to TagLib.
struct FrameAccess : TagLib::ID3v2::Frame {
    using TagLib::ID3v2::Frame::Header;
};
using FrameHeader = FrameAccess::Header;

// The factory's renaming of frame IDs (ID3v2.2 and 2.3 names to 2.4's) for the walk.
class Renaming : public TagLib::ID3v2::FrameFactory {
public:
    bool Update(FrameHeader& header) const { return updateFrame(&header); }
};

const Renaming& Renamer() {
    static const Renaming renaming;
    return renaming;
}

bool IsValidFrameId(std::string_view id) {
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The frames whose bytes become texts in memory.
bool IsTextLike(std::string_view key) {
    return (!key.empty() && key[0] == 'T') || key == "COMM" || key == "USLT" || key == "SYLT" ||
           key == "WXXX";
}

// The text TagLib gave for a frame, kept for the files after it: the titles of an album
// differ, but its artist and album frames mostly repeat byte for byte, and the same bytes
// under the same tag header give the same text. One frame of each kind is kept, if short and
// plain (no flags, no size that TagLib would look past the frame for).
class KnownTexts {
public:
    static constexpr std::size_t kLongest = 128;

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

// What unpacking a compressed frame as TagLib does it gives: the bytes it makes and the
// input it takes, up to a limit on what it makes.
struct Unpacked {
    std::int64_t made = 0;
    std::int64_t taken = 0;
    bool overLimit = false;
};

// Unpacks the bytes of body from offset to end with zlib, as TagLib does (to the end of the
// stream, an error, or the end of the bytes), keeping nothing but the counts, and the bytes it
// makes in kept when given (none when TagLib would get none).
Unpacked Unpack(Body& body, std::int64_t offset, std::int64_t end, std::int64_t limit,
                TagLib::ByteVector* kept = nullptr) {
    Unpacked result;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return result;
    }
    static thread_local std::array<unsigned char, 65536> out;
    // zlib only reads the input; the piece it reads stays at hand until it is used up, as
    // nothing else reads the body meanwhile.
    std::int64_t at = offset;
    for (;;) {
        if (stream.avail_in == 0 && at < end) {
            const std::string_view piece = body.View(at, std::min<std::int64_t>(65536, end - at));
            const std::int64_t got = std::min<std::int64_t>(piece.size(), end - at);
            if (got <= 0) {
                break;
            }
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            stream.avail_in = static_cast<uInt>(got);
            at += got;
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const uInt before = stream.avail_in;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = out.size() - stream.avail_out;
        result.made += static_cast<std::int64_t>(made);
        result.taken += static_cast<std::int64_t>(before - stream.avail_in);
        if (result.made > limit) {
            result.overLimit = true;
            break;
        }
        if (kept != nullptr && made > 0) {
            kept->append(TagLib::ByteVector(reinterpret_cast<const char*>(out.data()),
                                            static_cast<unsigned int>(made)));
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            if (status != Z_STREAM_END) {
                result.made = 0; // TagLib then gives no bytes at all
                if (kept != nullptr) {
                    kept->clear();
                }
            }
            break;
        }
        if (stream.avail_in == 0 && at >= end && stream.avail_out != 0) {
            break; // the input is used up and nothing more comes of it
        }
    }
    inflateEnd(&stream);
    return result;
}

std::string Bytes(std::int64_t count) {
    return std::to_string(count);
}

// Where the frames held in a chapter frame's fields start, as TagLib reads past the element ID
// and the times (CHAP), or past the element ID, the flags and the children's element IDs
// (CTOC); -1 when the fields hold no room for a frame.
std::int64_t EmbeddedFramesStart(bool contents, const TagLib::ByteVector& fields,
                                 std::int64_t headerSize) {
    const std::int64_t size = fields.size();
    if (size < (contents ? 6 : 18)) {
        return -1;
    }
    // TagLib's reading of a text ended by a zero byte: a text without one leaves the position.
    const auto afterText = [&fields](std::int64_t at) {
        const int end = fields.find(TagLib::ByteVector(1, '\0'), static_cast<unsigned int>(at));
        return end < at ? at : std::int64_t{end} + 1;
    };
    std::int64_t position = afterText(0);
    if (contents) {
        const auto children =
            static_cast<unsigned char>(fields.at(static_cast<unsigned int>(position + 1)));
        position += 2;
        for (unsigned int child = 0; child < children; ++child) {
            position = afterText(position);
        }
    } else {
        position += 16;
    }
    return position <= size && size - position >= headerSize ? position : -1;
}

bool IsChapter(std::string_view key) {
    return key == "CHAP" || key == "CTOC";
}

// The frame walk of TagLib's ID3v2::Tag, over the body: each frame header is taken apart as
// TagLib takes it (by TagLib, but for the plain frames that make up most tags) and the frame is
// stepped over unread unless it holds a text wanted (the first of each kind, as with TagLib's
// whole tag) or, with the cover, a picture. Every frame met is measured against the bounds. For a
// parse of the whole tag (wholeParse) nothing is read, pictures too large refuse the tag, and the
// frames that chapter frames hold are walked too, as TagLib's parse walks them.
class FrameWalk {
public:
    FrameWalk(Body& body, const TagLib::ID3v2::Header& header, std::string_view headerBytes,
              bool withCover, bool wholeParse, Id3v2Tag& result)
        : body_(body)
        , header_(header)
        , tagHeader_(headerBytes.substr(3, 3))
        , version_(static_cast<int>(header.majorVersion()))
        , headerSize_(FrameHeader::size(static_cast<unsigned int>(version_)))
        , withCover_(withCover && !wholeParse)
        , wholeParse_(wholeParse)
        , result_(result)
        , frameUnsynchronised_(version_ > 3 && header.unsynchronisation())
        , costs_(&ownCosts_) {}

    // The walk of the frames a chapter frame holds in its fields, one level below parent's.
    FrameWalk(Body& fields, const FrameWalk& parent)
        : body_(fields)
        , header_(parent.header_)
        , tagHeader_(parent.tagHeader_)
        , version_(parent.version_)
        , headerSize_(parent.headerSize_)
        , withCover_(false)
        , wholeParse_(true)
        , result_(parent.result_)
        , frameUnsynchronised_(parent.frameUnsynchronised_)
        , depth_(parent.depth_ + 1)
        , costs_(parent.costs_) {}

    // The walk from position, where TagLib's bytes start at origin of the body (after an
    // extended header cut out before) and the length it walks lacks skipped bytes (an extended
    // header it skips itself: it then stops short by as much).
    void Run(std::int64_t position, std::int64_t origin, std::int64_t skipped) {
        // TagLib's loop condition, in its unsigned arithmetic.
        const auto last =
            static_cast<std::uint32_t>(static_cast<std::uint32_t>(body_.Size() - origin - skipped) -
                                       static_cast<std::uint32_t>(headerSize_));
        while (position - origin < std::int64_t{last}) {
            const std::string_view first = body_.View(position, 1);
            if (first.empty() || first[0] == '\0') {
                return; // padding, or the end
            }
            const std::int64_t size = Frame(position);
            if (size <= 0 || !result_.refusal.empty()) {
                return;
            }
            position += size + headerSize_;
        }
    }

    // TagLib's walk of the frames held in a chapter frame's fields, from position on.
    void RunEmbedded(std::int64_t position) {
        const std::int64_t last = body_.Size() - headerSize_;
        while (position < last) {
            const std::int64_t size = Frame(position);
            if (size <= 0 || !result_.refusal.empty()) {
                return;
            }
            position += size + headerSize_;
        }
    }

private:
    void Refuse(std::string reason) {
        if (result_.refusal.empty()) {
            result_.refusal = std::move(reason);
        }
    }

    void PassOver(std::int64_t size) {
        if (wholeParse_) {
            Refuse(i18n::Text("E2605", {Bytes(size), Bytes(kPictureLimit)}));
        } else if (size > costs_->passedOverSize) {
            costs_->passedOverSize = size;
            result_.passedOver = i18n::Text("E2605", {Bytes(size), Bytes(kPictureLimit)});
        }
    }

    // Four bytes at offset from the frame's start, as TagLib's look past a frame sees them.
    bool ValidIdAt(std::int64_t position, std::uint32_t offset) {
        const std::string_view id = body_.View(position + offset, 4);
        return id.size() >= 4 && IsValidFrameId(id.substr(0, 4));
    }

    // A frame of 2.3 or 2.4 with no flags and an ID of its own, outside a chapter, taken apart
    // here as TagLib's frame header and factory take it: most frames are such, and they are
    // walked without TagLib's objects. Its size as TagLib's walk steps by it, 0 where the walk
    // ends, or -1 for any other frame, which the walk gives to TagLib.
    std::int64_t PlainFrame(std::int64_t position) {
        if (version_ < 3 || frameUnsynchronised_) {
            return -1;
        }
        const std::int64_t rest = body_.Size() - position;
        const std::string_view bytes = body_.View(position, headerSize_);
        if (static_cast<std::int64_t>(bytes.size()) < headerSize_ || bytes[8] != '\0' ||
            bytes[9] != '\0' || !IsValidFrameId(bytes.substr(0, 4))) {
            return -1;
        }
        // Copied: the looks past the frame below may move what is at hand.
        std::array<char, 4> id{};
        std::copy_n(bytes.data(), 4, id.data());
        const std::string_view key(id.data(), id.size());
        const auto byte = [&bytes](int i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
        };
        const std::uint32_t plain = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
        std::int64_t size = plain;
        if (version_ == 4) {
            if ((plain & 0x80808080U) != 0) {
                return -1; // TagLib's reading of a size that is not syncsafe
            }
            const std::uint32_t syncSafe = byte(4) << 21 | byte(5) << 14 | byte(6) << 7 | byte(7);
            size = syncSafe;
            // TagLib takes the size as one of 2.3 when no frame follows it by the syncsafe size
            // but one does by the plain one.
            if (syncSafe > 127 && !ValidIdAt(position, syncSafe + 10) &&
                ValidIdAt(position, plain + 10U)) {
                size = plain;
            }
        }
        if (size <= 0 || size > rest) {
            return 0;
        }
        // The IDs TagLib's factory renames (IPLS) or reads on their own terms go its way.
        if (key == "IPLS" || key == "CHAP" || key == "CTOC") {
            return -1;
        }
        const bool picture = key == "APIC";
        const bool textLike = IsTextLike(key);
        const bool own = depth_ == 0;
        if ((picture && (size > kPictureLimit || (own && withCover_ && !frontFound_))) ||
            (textLike && size > kTextFrameLimit) ||
            (!picture && costs_->outside + size > kTagLimit)) {
            return -1; // beyond a bound, or a cover to read
        }
        if (picture) {
            result_.pictures += own ? 1 : 0;
            return size;
        }
        costs_->outside += size;
        const int kind = TextKind(key);
        if (own && !wholeParse_ && kind >= 0 && !done_[static_cast<std::size_t>(kind)]) {
            ReadText(kind, position, size, std::min(headerSize_ + size + 4, rest),
                     !header_.unsynchronisation() && (version_ != 4 || size <= 127));
        }
        return size;
    }

    // The frame at position: its size as TagLib's walk steps by it, or 0 where TagLib's
    // factory gives no frame and the walk ends.
    std::int64_t Frame(std::int64_t position) {
        if (wholeParse_ && ++costs_->frames > kFrameCountLimit) {
            Refuse(i18n::Text("E2609", {Bytes(kFrameCountLimit)}));
            return 0;
        }
        if (const std::int64_t size = PlainFrame(position); size >= 0) {
            return size;
        }
        const std::int64_t rest = body_.Size() - position;
        // A copy: a view would not outlive the looks past the frame.
        const std::string_view headerView = body_.View(position, headerSize_);
        const TagLib::ByteVector headerBytes(
            headerView.data(), static_cast<unsigned int>(std::min<std::int64_t>(
                                   headerSize_, static_cast<std::int64_t>(headerView.size()))));
        if (std::int64_t{headerBytes.size()} < std::min(rest, headerSize_)) {
            return 0;
        }
        FrameHeader header(headerBytes, static_cast<unsigned int>(version_));
        std::int64_t size = header.frameSize();
        if (version_ == 4 && headerBytes.size() >= 10) {
            // TagLib takes a 2.4 frame's size as one of 2.3 when no frame follows it by the
            // syncsafe size but one does by the plain one.
            const std::uint32_t syncSafe = TagLib::ID3v2::SynchData::toUInt(headerBytes.mid(4, 4));
            if (syncSafe > 127) {
                size = syncSafe;
                if (!ValidIdAt(position, syncSafe + 10)) {
                    const std::uint32_t plain = headerBytes.toUInt(4U);
                    if (ValidIdAt(position, plain + 10U)) {
                        size = plain;
                    }
                }
                header.setFrameSize(static_cast<unsigned int>(size));
            }
        }
        TagLib::ByteVector id = header.frameID();
        const bool lengthGiven = header.dataLengthIndicator();
        if (id.size() != (version_ < 3 ? 3U : 4U) || size <= (lengthGiven ? 4 : 0) || size > rest) {
            return 0;
        }
        if (version_ == 3 && id[3] == '\0') {
            // Frames of 2.2 in a 2.3 tag, as one tagger writes them.
            id = id.mid(0, 3);
            header.setFrameID(id);
            header.setVersion(2);
            Renamer().Update(header);
            header.setVersion(3);
        }
        if (!std::all_of(id.begin(), id.end(),
                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); })) {
            return 0;
        }
        const bool encrypted = header.encryption();
        if (!encrypted) {
            Renamer().Update(header);
        }
        const TagLib::ByteVector keyBytes = header.frameID();
        const std::string_view key(keyBytes.data(), keyBytes.size());
        const bool picture = key == "APIC" || (key == "PIC" && !encrypted);
        // Only the tag's own frames are read and counted; TagLib files the frames that chapter
        // frames hold with them.
        const bool own = depth_ == 0;
        const int kind = TextKind(key);
        const bool wanted =
            own && !wholeParse_ && kind >= 0 && !done_[static_cast<std::size_t>(kind)];
        const bool chapter = wholeParse_ && !encrypted && IsChapter(key);
        if (chapter && depth_ >= kChapterNesting) {
            Refuse(i18n::Text("E2608", {Bytes(kChapterNesting)}));
            return 0;
        }

        // The bytes TagLib reads for the frame's fields: an unsynchronised 2.4 frame is decoded
        // on its own; a length given before the fields, or a compressed frame, may reach past
        // the frame into the rest of the tag.
        const bool ownBytes =
            version_ > 3 && (header_.unsynchronisation() || header.unsynchronisation());
        const std::int64_t dataEnd = ownBytes ? headerSize_ + size : rest;
        std::int64_t fields = size;
        std::int64_t needed = headerSize_ + size + 4;
        const bool compressed = header.compression() && !encrypted;
        if (header.compression() || lengthGiven) {
            const std::int64_t given =
                TagLib::ID3v2::SynchData::toUInt(body_.Exactly(position + headerSize_, 4));
            fields = std::min(given, std::max<std::int64_t>(0, dataEnd - headerSize_ - 4));
            if (!compressed) {
                needed = std::max(needed, headerSize_ + 4 + fields);
            }
        }
        if (picture && std::max(size, compressed ? 0 : fields) > kPictureLimit) {
            result_.pictures += own ? 1 : 0;
            PassOver(std::max(size, compressed ? 0 : fields));
            return size;
        }
        if (!picture && IsTextLike(key) && !compressed && fields > kTextFrameLimit) {
            Refuse(i18n::Text("E2602", {Bytes(kTextFrameLimit)}));
            return 0;
        }
        // A chapter frame's fields, as TagLib gives them to its parse of the frames it holds.
        TagLib::ByteVector chapterFields;
        if (compressed && (!picture || withCover_ || wholeParse_)) {
            const std::int64_t frameLimit = picture           ? kPictureLimit
                                            : IsTextLike(key) ? kTextFrameLimit
                                                              : kTagLimit;
            const std::int64_t limit =
                picture ? frameLimit
                        : std::min<std::int64_t>(frameLimit, kTagLimit - costs_->outside);
            TagLib::ByteVector* kept = chapter ? &chapterFields : nullptr;
            Unpacked unpacked;
            if (ownBytes) {
                MemoryBody decoded(FrameBytes(position, size, true));
                unpacked = Unpack(decoded, headerSize_ + 4, decoded.Size(), limit, kept);
            } else {
                unpacked = Unpack(body_, position + headerSize_ + 4, body_.Size(), limit, kept);
            }
            costs_->unpackWork += unpacked.made + unpacked.taken;
            if (costs_->unpackWork > 2 * kTagLimit + 2 * kPictureLimit) {
                Refuse(i18n::Text("E2604", {Bytes(2 * kTagLimit + 2 * kPictureLimit)}));
                return 0;
            }
            if (unpacked.overLimit) {
                if (picture) {
                    result_.pictures += own ? 1 : 0;
                    PassOver(unpacked.made);
                    return size;
                }
                // The frame's own bound, or what the tag's frames may still take together.
                Refuse(frameLimit == kTextFrameLimit && unpacked.made > kTextFrameLimit
                           ? i18n::Text("E2602", {Bytes(kTextFrameLimit)})
                           : i18n::Text("E2603", {Bytes(kTagLimit)}));
                return 0;
            }
            fields = unpacked.made;
            needed = std::max(needed, headerSize_ + 4 + unpacked.taken);
        }
        if (!picture) {
            // At every level: TagLib parses a chapter frame's fields, and the frames in them.
            costs_->outside += std::max(fields, size);
            if (costs_->outside > kTagLimit) {
                Refuse(i18n::Text("E2603", {Bytes(kTagLimit)}));
                return 0;
            }
        }
        if (chapter) {
            if (!compressed) {
                const std::int64_t start = headerSize_ + (lengthGiven ? 4 : 0);
                chapterFields = ownBytes ? FrameBytes(position, size, true)
                                               .mid(static_cast<unsigned int>(start),
                                                    static_cast<unsigned int>(fields))
                                         : body_.Exactly(position + start, fields);
            }
            const std::int64_t start =
                EmbeddedFramesStart(key == "CTOC", chapterFields, headerSize_);
            if (start >= 0) {
                MemoryBody inner(chapterFields);
                FrameWalk(inner, *this).RunEmbedded(start);
            }
        } else if (picture && own) {
            ++result_.pictures;
            if (withCover_ && !frontFound_ && !encrypted) {
                ReadPicture(FrameBytes(position, std::min(needed, rest), false));
            }
        } else if (wanted) {
            // A short plain frame, whose text a frame of the same bytes gives again.
            const bool plain = !header.compression() && !header.encryption() &&
                               !header.dataLengthIndicator() && !header.unsynchronisation() &&
                               !header_.unsynchronisation() && (version_ != 4 || size <= 127);
            ReadText(kind, position, size, std::min(needed, rest), plain);
        }
        return size;
    }

    TagLib::ByteVector FrameBytes(std::int64_t position, std::int64_t length, bool decoded) {
        TagLib::ByteVector bytes = body_.Exactly(position, length);
        if (decoded) {
            bytes =
                bytes.mid(0, static_cast<unsigned int>(headerSize_)) +
                TagLib::ID3v2::SynchData::decode(bytes.mid(static_cast<unsigned int>(headerSize_)));
        }
        return bytes;
    }

    void ReadPicture(const TagLib::ByteVector& bytes) {
        const std::unique_ptr<TagLib::ID3v2::Frame> frame(
            TagLib::ID3v2::FrameFactory::instance()->createFrame(bytes, &header_));
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame.get());
        if (picture == nullptr) {
            return;
        }
        const bool front = picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
        if (!coverChosen_ || front) {
            const TagLib::ByteVector cover = picture->picture();
            result_.cover.assign(cover.data(), cover.size());
            coverChosen_ = true;
            frontFound_ = front;
        }
    }

    // The text of a frame of a kind wanted, needed bytes from position given to TagLib. A
    // plain frame met before (the album's artist and album) is not parsed again.
    void ReadText(int kind, std::int64_t position, std::int64_t size, std::int64_t needed,
                  bool plain) {
        std::string& text = TextOf(kind, result_);
        done_[static_cast<std::size_t>(kind)] = true;
        KnownTexts& known = Known();
        const auto length = static_cast<std::size_t>(headerSize_ + size);
        if (plain) {
            const std::string_view frame = body_.View(position, headerSize_ + size);
            std::int64_t keptLength = 0;
            if (const std::string* kept = known.Find(kind, tagHeader_, frame, keptLength);
                kept != nullptr && keptLength == headerSize_ + size) {
                text = *kept;
                return;
            }
        }
        const std::unique_ptr<TagLib::ID3v2::Frame> frame(
            TagLib::ID3v2::FrameFactory::instance()->createFrame(body_.Exactly(position, needed),
                                                                 &header_));
        text = frame == nullptr ? std::string() : Utf8(frame->toString());
        if (plain) {
            const std::string_view bytes = body_.View(position, headerSize_ + size);
            if (bytes.size() >= length) {
                known.Keep(kind, tagHeader_, bytes.substr(0, length), text);
            }
        }
    }

    // What the frames met cost, at every level of chapters.
    struct Costs {
        std::int64_t outside = 0;    // the bytes of the frames outside the pictures
        std::int64_t unpackWork = 0; // what the compressed frames took and made
        std::int64_t passedOverSize = 0;
        int frames = 0; // the frames a whole parse makes objects of
    };

    Body& body_;
    const TagLib::ID3v2::Header& header_;
    std::string tagHeader_; // what besides a frame's bytes decides how TagLib reads it
    int version_;
    std::int64_t headerSize_;
    bool withCover_;
    bool wholeParse_;
    Id3v2Tag& result_;
    bool frameUnsynchronised_; // TagLib decodes each frame on its own (a 2.4 tag's flag)
    int depth_ = 0;            // the chapter frames this walk lies in
    Costs ownCosts_;
    Costs* costs_; // the tag's, shared by the walks of its chapters
    std::array<bool, kTextKinds> done_{};
    bool coverChosen_ = false;
    bool frontFound_ = false;
};

// The tag read by the walk above, over the bytes TagLib is given: PrepareForTagLib's, or with
// asGiven the tag's own bytes, as TagLib's parse of them reads them (the tag writer's).
Id3v2Tag ReadTag(const Source& file, bool withCover, bool wholeParse, bool asGiven = false) {
    Span span;
    if (!FindTag(file, span)) {
        return {};
    }
    std::array<char, kHeaderSize> raw{};
    const std::string_view head = file.Head();
    if (span.start + kHeaderSize <= static_cast<std::int64_t>(head.size())) {
        std::copy_n(head.data() + span.start, kHeaderSize, raw.data());
    } else if (!file.ReadAt(raw.data(), kHeaderSize, span.start)) {
        return {};
    }
    const auto version = static_cast<int>(static_cast<unsigned char>(raw[3]));
    const auto flags = static_cast<unsigned char>(raw[5]);
    Id3v2Tag result;
    result.version = version;
    const std::int64_t bodyStart = span.start + kHeaderSize;
    const bool footer = span.whole && version == 4 && (flags & 0x10) != 0;
    const std::int64_t bodySize =
        std::max<std::int64_t>(0, span.size - kHeaderSize - (footer ? kHeaderSize : 0));

    std::unique_ptr<Body> body;
    TagLib::ByteVector prepared; // the header TagLib is given
    std::int64_t position = 0;   // where the first frame starts in the body
    std::int64_t origin = 0;     // where TagLib's bytes start in the body
    std::int64_t skipped = 0;    // the extended header TagLib skips itself
    if ((flags & 0x80) != 0 && version <= 3) {
        // Unsynchronised as a whole: the frames are found in the decoded bytes only.
        if (span.size > kUnsynchronisedLimit) {
            result.refusal = i18n::Text("E2606", {Bytes(span.size), Bytes(kUnsynchronisedLimit)});
            return result;
        }
        TagLib::ByteVector bytes(static_cast<unsigned int>(span.size));
        if (!file.ReadAt(bytes.data(), span.size, span.start)) {
            return {};
        }
        const TagLib::ByteVector tag = asGiven ? bytes : PrepareForTagLib(bytes, span.whole);
        const TagLib::ID3v2::Header header(tag.mid(0, kHeaderSize));
        TagLib::ByteVector data = tag.mid(kHeaderSize, header.tagSize());
        if (header.tagSize() == 0) {
            return result;
        }
        if (header.unsynchronisation()) {
            data = TagLib::ID3v2::SynchData::decode(data);
        }
        if (header.extendedHeader()) {
            const std::int64_t length = TagLib::ID3v2::SynchData::toUInt(data.mid(0, 4));
            position = length <= std::int64_t{data.size()} ? length : 0;
            skipped = position;
        }
        prepared = tag.mid(0, kHeaderSize);
        body = std::make_unique<MemoryBody>(data);
    } else {
        auto fileBody = std::make_unique<FileBody>(file, bodyStart, bodySize);
        unsigned char preparedFlags = flags;
        if ((flags & 0x50) != 0 && !asGiven) {
            preparedFlags &= ~0x10U;
            if (version >= 3 && (flags & 0x40) != 0 && bodySize >= 4) {
                const std::int64_t length = ExtendedHeaderLength(version, fileBody->Exactly(0, 4));
                if (length <= bodySize) {
                    position = length;
                    origin = length;
                    preparedFlags &= ~0x40U;
                }
            }
        }
        if ((preparedFlags & 0x40) != 0) {
            // TagLib's own reading of an extended header it is left with.
            const std::int64_t length = TagLib::ID3v2::SynchData::toUInt(fileBody->Exactly(0, 4));
            position = length <= bodySize ? length : 0;
            skipped = position;
        }
        raw[5] = static_cast<char>(preparedFlags);
        prepared = TagLib::ByteVector(raw.data(), kHeaderSize);
        body = std::move(fileBody);
    }
    const TagLib::ID3v2::Header header(prepared);
    if (header.tagSize() == 0) {
        return result;
    }
    if (header.footerPresent() && kHeaderSize <= body->Size() - skipped) {
        skipped += kHeaderSize; // TagLib leaves room for a footer in the bytes it parses
    }
    FrameWalk(*body, header, std::string_view(prepared.data(), prepared.size()), withCover,
              wholeParse, result)
        .Run(position, origin, skipped);
    if (!result.refusal.empty()) {
        Id3v2Tag refused;
        refused.version = result.version;
        refused.refusal = std::move(result.refusal);
        return refused;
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
    return ReadTag(DescriptorSource(file.Get(), info.st_size), withCover, false);
}

Id3v2Tag ReadId3v2(mpgtools::AudioFileReader& file, bool withCover) {
    return ReadTag(AnalysedSource(file), withCover, false);
}

std::optional<std::string> Id3v2Refusal(std::string_view tag) {
    // The frames as a read meets them, then as TagLib's parse of these very bytes does: the two
    // differ after an extended header, which TagLib skips by its own reading of its size.
    const MemorySource source(tag);
    for (const bool asGiven : {false, true}) {
        Id3v2Tag walked = ReadTag(source, false, true, asGiven);
        if (!walked.refusal.empty()) {
            return std::move(walked.refusal);
        }
    }
    return std::nullopt;
}

Id3v2Tag ParseWholeTag(std::string_view tag, bool withCover) {
    const MemorySource source(tag);
    Span span;
    if (!FindTag(source, span)) {
        return {};
    }
    const TagLib::ByteVector bytes(tag.data() + span.start, static_cast<unsigned int>(span.size));
    return ParseTag(PrepareForTagLib(bytes, span.whole), withCover);
}

WholeParse ParseAsGiven(std::string_view tag) {
    const MemorySource source(tag);
    Span span;
    WholeParse parse;
    if (!FindTag(source, span)) {
        return parse;
    }
    const TagLib::ByteVector bytes(tag.data() + span.start, static_cast<unsigned int>(span.size));
    parse.tag = ParseTag(bytes, false, &parse.chapterNesting);
    return parse;
}

} // namespace tags
