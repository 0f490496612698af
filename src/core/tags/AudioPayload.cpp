/*
 * Reduces a music file to the bytes that make up its audio, so that CompareAudio can tell whether
 * two files hold the same audio under different tags. For FLAC, WAV and MP4 the constructor walks
 * the file's structure and queues pieces, each a range of the file or bytes made here, which Next
 * hands out in order. Ogg files queue nothing: Next reads, checks and strips one page at a time.
 * Marks with lengths stand between the parts, so that bytes cannot shift from one part to its
 * neighbour unnoticed. A failure is lasting and drops the queued pieces.
 */
#include "core/tags/AudioPayload.h"

#include "core/io/PositionedIo.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tags {
namespace {

// The most that Next reads from a range at once, and the fill level CompareAudio aims at for its
// buffers.
constexpr std::int64_t kChunk = 1 << 20;
constexpr std::int64_t kId3v1Size = 128;

// The caller makes sure that at + count lies within bytes; count is 8 at most, or the upper bytes
// would be shifted out. The bytes 00 00 01 02 give 258.
std::uint64_t BigEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Writes 8 bytes whatever the value, lowest first, so that a mark's numbers need no separators.
void Put(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A mark in the stream: a letter, then numbers.
std::string Mark(char letter, std::initializer_list<std::uint64_t> numbers) {
    std::string mark(1, letter);
    for (const std::uint64_t number : numbers) {
        Put(mark, number);
    }
    return mark;
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, not reflected, no final inversion).
std::uint32_t OggCrc(const std::string& page) {
    // Built once, at the first call: entry i is the CRC register after the eight bits of byte i
    // have been shifted through it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04C11DB7u : value << 1;
            }
            entries[i] = value;
        }
        return entries;
    }();
    std::uint32_t crc = 0;
    for (const char byte : page) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<unsigned char>(byte)) & 0xFF];
    }
    return crc;
}

// A box of an MP4 file: its type, where it starts, where its contents start and its end.
struct Box {
    std::string type;
    std::int64_t start = 0;
    std::int64_t content = 0;
    std::int64_t end = 0;
};

} // namespace

// Queues the pieces, or fails when the structure does not hold together. MP3 and Other have no
// reader here and fail at once. For Ogg only an empty file fails now; its pages are checked as
// Next reaches them.
AudioPayload::AudioPayload(int fd, Container container)
    : fd_(fd)
    , container_(container) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        Fail();
        return;
    }
    size_ = info.st_size;
    bool read = false;
    switch (container_) {
    case Container::Flac:
        read = ReadFlac();
        break;
    case Container::Wav:
        read = ReadWav();
        break;
    case Container::Mp4:
        read = ReadMp4();
        break;
    case Container::OggVorbis:
    case Container::Opus:
        read = size_ > 0;
        break;
    case Container::Mp3:
    case Container::Other:
        break;
    }
    if (!read) {
        Fail();
    }
}

// Returns false so that a reader can leave with "return Fail()".
bool AudioPayload::Fail() {
    failed_ = true;
    pieces_.clear();
    return false;
}

// Queues a part of the file by its place only; its bytes are read in Next, so large audio data is
// not held in memory. Empty ranges are dropped, their length being told by the mark before them.
void AudioPayload::AddRange(std::int64_t offset, std::int64_t length) {
    if (length > 0) {
        pieces_.push_back({offset, length, {}});
    }
}

void AudioPayload::AddBytes(std::string bytes) {
    // The offset -1 tells Next that the piece carries its own bytes instead of a place in the
    // file.
    pieces_.push_back({-1, 0, std::move(bytes)});
}

// False means the end or a failure, which Failed() tells apart. True may come with empty bytes, as
// for an Ogg page that holds nothing but part of the comment packet, so callers must not take
// empty for the end.
bool AudioPayload::Next(std::string& bytes) {
    bytes.clear();
    if (failed_) {
        return false;
    }
    if (container_ == Container::OggVorbis || container_ == Container::Opus) {
        return NextOggPage(bytes);
    }
    if (piece_ >= pieces_.size()) {
        return false;
    }
    const Piece& piece = pieces_[piece_];
    if (piece.offset < 0) {
        bytes = piece.bytes;
        ++piece_;
        return true;
    }
    // A range longer than kChunk takes several calls, with pieceDone_ counting what is already
    // out: 2.5 MiB come as 1, 1 and 0.5 MiB.
    const std::int64_t length = std::min(kChunk, piece.length - pieceDone_);
    bytes.resize(static_cast<std::size_t>(length));
    if (!io::ReadAt(fd_, bytes.data(), bytes.size(), piece.offset + pieceDone_)) {
        return Fail();
    }
    pieceDone_ += length;
    if (pieceDone_ == piece.length) {
        ++piece_;
        pieceDone_ = 0;
    }
    return true;
}

// Queues the STREAMINFO block and the audio frames. The other metadata blocks, among them
// comments, pictures and padding, are walked over and left out, as are an ID3v2 tag before the
// stream and an ID3v1 tag after it.
bool AudioPayload::ReadFlac() {
    std::string bytes(10, '\0');
    std::int64_t at = 0;
    if (size_ >= 10 && io::ReadAt(fd_, bytes.data(), 10, 0) && bytes.compare(0, 3, "ID3") == 0) {
        // An ID3v2 tag before the stream (see AudioContainer.h).
        at = 10 + static_cast<std::int64_t>((BigEndian(bytes, 6, 1) << 21) |
                                            (BigEndian(bytes, 7, 1) << 14) |
                                            (BigEndian(bytes, 8, 1) << 7) | BigEndian(bytes, 9, 1));
        if (bytes[3] == 4 && (static_cast<unsigned char>(bytes[5]) & 0x10) != 0) {
            at += 10;
        }
    }
    bytes.resize(4);
    if (at + 4 > size_ || !io::ReadAt(fd_, bytes.data(), 4, at) || bytes != "fLaC") {
        return false;
    }
    at += 4;
    for (bool last = false; !last;) {
        if (at + 4 > size_ || !io::ReadAt(fd_, bytes.data(), 4, at)) {
            return false;
        }
        // A block header is one byte with the "last" flag on top and the type in the lower 7 bits,
        // then a 3-byte length. 84 00 00 28 is a last block of type 4 with 40 bytes, so the frames
        // start 44 bytes further on.
        const auto type = static_cast<unsigned char>(bytes[0]) & 0x7F;
        last = (static_cast<unsigned char>(bytes[0]) & 0x80) != 0;
        const auto length = static_cast<std::int64_t>(BigEndian(bytes, 1, 3));
        // Type 127 is invalid in FLAC, and a block running past the file's end would put the start
        // of the frames in the wrong place.
        if (type == 127 || at + 4 + length > size_) {
            return false;
        }
        if (type == 0) { // STREAMINFO: what the decoder needs to read the frames
            AddBytes(Mark('S', {static_cast<std::uint64_t>(length)}));
            AddRange(at + 4, length);
        }
        at += 4 + length;
    }
    std::int64_t end = size_;
    bytes.resize(3);
    // The tag is looked for only when its 128 bytes fit behind the metadata, so that end never
    // falls before at.
    if (end - kId3v1Size >= at && io::ReadAt(fd_, bytes.data(), 3, end - kId3v1Size) &&
        bytes == "TAG") {
        end -= kId3v1Size;
    }
    // The frames start with their sync code right after the last metadata block.
    bytes.resize(2);
    // The mask leaves the lowest bit free, which tells fixed from variable block size: FF F8 and
    // FF F9 both pass. A stream without frames (at == end) is accepted, with a length of 0.
    if (at < end &&
        (!io::ReadAt(fd_, bytes.data(), 2, at) || static_cast<unsigned char>(bytes[0]) != 0xFF ||
         (static_cast<unsigned char>(bytes[1]) & 0xFE) != 0xF8)) {
        return false;
    }
    AddBytes(Mark('F', {static_cast<std::uint64_t>(end - at)}));
    AddRange(at, end - at);
    return true;
}

// Queues the "fmt " and "data" chunks in file order, and needs both. Other chunks, where tags are
// kept, are passed over, and the size in the RIFF header is not looked at, since it changes with
// them.
bool AudioPayload::ReadWav() {
    std::string bytes(12, '\0');
    if (size_ < 12 || !io::ReadAt(fd_, bytes.data(), 12, 0) || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool format = false;
    bool data = false;
    bytes.resize(8);
    for (std::int64_t at = 12; at + 8 <= size_;) {
        if (!io::ReadAt(fd_, bytes.data(), 8, at)) {
            return false;
        }
        const std::string id = bytes.substr(0, 4);
        const std::int64_t content = at + 8;
        // A data chunk written while recording may claim more than the file holds.
        const std::int64_t length =
            std::min(static_cast<std::int64_t>(LittleEndian(bytes, 4, 4)), size_ - content);
        if (id == "fmt " || id == "data") {
            // The mark holds the length after the cut to the file's end, not the one the chunk
            // claims.
            AddBytes(id + Mark('C', {static_cast<std::uint64_t>(length)}));
            AddRange(content, length);
            (id == "data" ? data : format) = true;
        }
        // Chunks start at even distances, and the padding byte is not part of the length: after 5
        // bytes of content the next chunk starts 6 bytes on.
        at = content + length + (length & 1);
    }
    return format && data;
}

// Goes over the top-level boxes first and over the tracks in "moov" second: "moov" may stand
// before "mdat", and ReadTrack needs the place of every "mdat" to translate chunk offsets. What
// lies in "moov" outside the tracks, such as "udta" with its tags, is left out.
bool AudioPayload::ReadMp4() {
    // Reads the box header at `at`; the box must end by limit, the end of the file or of the
    // parent box.
    const auto readBox = [&](std::int64_t at, std::int64_t limit, Box& box) {
        std::string header(16, '\0');
        if (limit - at < 8 || !io::ReadAt(fd_, header.data(), 8, at)) {
            return false;
        }
        std::uint64_t size = BigEndian(header, 0, 4);
        std::int64_t headerSize = 8;
        // A 32-bit size of 1 says that the real size follows the type in 64 bits, which makes the
        // header 16 bytes long.
        if (size == 1) {
            if (limit - at < 16 || !io::ReadAt(fd_, header.data() + 8, 8, at + 8)) {
                return false;
            }
            size = BigEndian(header, 8, 8);
            headerSize = 16;
        }
        box.type = header.substr(4, 4);
        box.start = at;
        box.content = at + headerSize;
        // Sizes include the header. One smaller than its own header is refused, so each box moves
        // the walk forward and the loops below come to an end.
        if (size == 0) {
            box.end = limit; // to the end of the file
        } else if (size < static_cast<std::uint64_t>(headerSize) ||
                   size > static_cast<std::uint64_t>(limit - at)) {
            return false;
        } else {
            box.end = at + static_cast<std::int64_t>(size);
        }
        return true;
    };
    std::vector<std::int64_t> mdatStarts;
    std::vector<std::int64_t> mdatEnds;
    std::vector<Box> moovs;
    for (std::int64_t at = 0; at < size_;) {
        Box box;
        if (!readBox(at, size_, box)) {
            return false;
        }
        if (box.type == "mdat") {
            mdatStarts.push_back(box.content);
            mdatEnds.push_back(box.end);
            AddBytes(Mark('M', {static_cast<std::uint64_t>(box.end - box.content)}));
            AddRange(box.content, box.end - box.content);
        } else if (box.type == "moov") {
            moovs.push_back(box);
        }
        at = box.end;
    }
    // The offsets and tracks are taken from a single "moov"; with none or several the file counts
    // as unreadable.
    if (moovs.size() != 1) {
        return false;
    }
    int tracks = 0;
    for (std::int64_t at = moovs.front().content; at < moovs.front().end;) {
        Box box;
        if (!readBox(at, moovs.front().end, box)) {
            return false;
        }
        if (box.type == "trak") {
            if (!ReadTrack(box.start, box.end, mdatStarts, mdatEnds)) {
                return false;
            }
            ++tracks;
        }
        at = box.end;
    }
    return tracks > 0;
}

// A track's box, byte for byte, but for its chunk offsets, which follow their mdat box when
// it moves: each is given as the mdat it points into and its place there.
bool AudioPayload::ReadTrack(std::int64_t at, std::int64_t end,
                             const std::vector<std::int64_t>& mdatStarts,
                             const std::vector<std::int64_t>& mdatEnds) {
    // A chunk offset table in the file (its place and length in bytes) and the bytes that stand in
    // for it in the payload.
    struct Hole {
        std::int64_t offset;
        std::int64_t length;
        std::string offsets;
    };
    std::vector<Hole> holes;
    // Collects the offset tables between from and to, going down only into the boxes that lead to
    // them. A lambda cannot name itself, so it is passed to itself as self.
    const auto walk = [&](const auto& self, std::int64_t from, std::int64_t to) -> bool {
        while (from < to) {
            std::string header(16, '\0');
            if (to - from < 8 || !io::ReadAt(fd_, header.data(), 8, from)) {
                return false;
            }
            const auto size = static_cast<std::int64_t>(BigEndian(header, 0, 4));
            const std::string type = header.substr(4, 4);
            if (size < 8 || size > to - from) {
                return false; // boxes inside a track carry their size in 32 bits
            }
            if (type == "mdia" || type == "minf" || type == "stbl") {
                if (!self(self, from + 8, from + size)) {
                    return false;
                }
            } else if (type == "stco" || type == "co64") {
                const std::int64_t entrySize = type == "stco" ? 4 : 8;
                // The table starts after 16 bytes: the box header (8), version and flags (4) and
                // the entry count (4). The read reuses header, whose type has been copied already.
                if (size < 16 || !io::ReadAt(fd_, header.data(), 8, from + 8)) {
                    return false;
                }
                const auto count = static_cast<std::int64_t>(BigEndian(header, 4, 4));
                // Checked before the memory is taken, as the count comes from the file: an "stco"
                // of 24 bytes has room for (24 - 16) / 4 = 2 entries.
                if (count > (size - 16) / entrySize) {
                    return false;
                }
                std::string entries(static_cast<std::size_t>(count * entrySize), '\0');
                if (!io::ReadAt(fd_, entries.data(), entries.size(), from + 16)) {
                    return false;
                }
                Hole hole{from + 16, count * entrySize, {}};
                for (std::int64_t i = 0; i < count; ++i) {
                    const auto offset = static_cast<std::int64_t>(
                        BigEndian(entries, static_cast<std::size_t>(i * entrySize),
                                  static_cast<int>(entrySize)));
                    // An offset outside all "mdat" boxes keeps this impossible index and its
                    // absolute value, and so matches only the same offset in the other file.
                    std::uint64_t mdat = ~std::uint64_t{0};
                    std::int64_t within = offset;
                    for (std::size_t m = 0; m < mdatStarts.size(); ++m) {
                        // With "mdat" contents from 48 on, offset 1048 becomes box 0, place 1000.
                        // If a longer tag moves the contents to 548, the offset is 1548 and gives
                        // the same pair.
                        if (offset >= mdatStarts[m] && offset <= mdatEnds[m]) {
                            mdat = m;
                            within = offset - mdatStarts[m];
                            break;
                        }
                    }
                    Put(hole.offsets, mdat);
                    Put(hole.offsets, static_cast<std::uint64_t>(within));
                }
                holes.push_back(std::move(hole));
            }
            from += size;
        }
        return true;
    };
    // The walk starts behind the track's own 8-byte header; that header is still compared, as the
    // first range below starts at `at`.
    if (!walk(walk, at + 8, end)) {
        return false;
    }
    AddBytes(Mark('T', {static_cast<std::uint64_t>(end - at)}));
    std::int64_t from = at;
    // The walk goes forward through the file, so the holes are in ascending order and the ranges
    // between them cannot overlap or run backwards.
    for (Hole& hole : holes) {
        AddRange(from, hole.offset - from);
        AddBytes(std::move(hole.offsets));
        from = hole.offset + hole.length;
    }
    AddRange(from, end - from);
    return true;
}

// Gives one page's share of the payload: its packets without the comment packet, with marks. The
// page's sequence number and checksum are left out, because a comment of another length can change
// them without touching the audio.
bool AudioPayload::NextOggPage(std::string& bytes) {
    if (oggAt_ >= size_) {
        return false;
    }
    std::string page(27, '\0');
    if (size_ - oggAt_ < 27 || !io::ReadAt(fd_, page.data(), 27, oggAt_) ||
        page.compare(0, 4, "OggS") != 0 || page[4] != 0) {
        return Fail();
    }
    const std::size_t segments = static_cast<unsigned char>(page[26]);
    page.resize(27 + segments);
    if (!io::ReadAt(fd_, page.data() + 27, segments, oggAt_ + 27)) {
        return Fail();
    }
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        // The segment table gives the body's length; with at most 255 segments of 255 bytes it
        // stays within 65,025 bytes.
        body += static_cast<unsigned char>(page[27 + i]);
    }
    const std::size_t bodyAt = page.size();
    const auto pageSize = static_cast<std::int64_t>(bodyAt + body);
    page.resize(bodyAt + body);
    if (pageSize > size_ - oggAt_ ||
        !io::ReadAt(fd_, page.data() + bodyAt, body, oggAt_ + static_cast<std::int64_t>(bodyAt))) {
        return Fail();
    }
    const auto crc = static_cast<std::uint32_t>(LittleEndian(page, 22, 4));
    // The checksum is calculated with its own field set to zero, so the stored value has to be
    // taken out first.
    std::memset(page.data() + 22, 0, 4);
    if (OggCrc(page) != crc) {
        return Fail(); // a player drops the page
    }
    const auto headerType = static_cast<unsigned char>(page[5]);
    const std::uint64_t granule = LittleEndian(page, 6, 8);
    const auto serial = static_cast<std::uint32_t>(LittleEndian(page, 14, 4));
    // Streams may be interleaved and packets may run on into later pages, so the packet count and
    // length are kept for each serial number between calls.
    OggStream& stream = oggStreams_[serial];
    if ((headerType & 0x02) != 0) { // the first page of a stream names its codec
        // Starts afresh, since a later stream in a chained file may use the same serial number
        // again.
        stream = OggStream{};
        if (page.compare(bodyAt, 7, "\x01vorbis") == 0) {
            // Vorbis has three header packets (identification, comment, setup) and Opus two; in
            // both the comment is the second, index 1.
            stream.headerPackets = 3;
            stream.commentPacket = 1;
        } else if (page.compare(bodyAt, 8, "OpusHead") == 0) {
            stream.headerPackets = 2;
            stream.commentPacket = 1;
        }
    }
    // Positions and the end flag count only on pages that begin after the header packets. Earlier
    // pages may be divided differently once the comment has grown or shrunk.
    if (stream.packet >= stream.headerPackets) {
        bytes += Mark('G', {serial, granule, (headerType & 0x04u)});
    }
    std::size_t at = bodyAt;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t length = static_cast<unsigned char>(page[27 + i]);
        if (stream.packet != stream.commentPacket) {
            bytes.append(page, at, length);
        }
        at += length;
        stream.packetLength += static_cast<std::int64_t>(length);
        // A segment of 255 bytes means that the packet goes on, perhaps on the next page: 255,
        // 255, 10 is one packet of 520 bytes, and a packet of exactly 255 ends with a segment of
        // 0.
        if (length < 255) { // the packet ends here
            if (stream.packet != stream.commentPacket) {
                bytes += Mark('P', {serial, static_cast<std::uint64_t>(stream.packetLength)});
            }
            ++stream.packet;
            stream.packetLength = 0;
        }
    }
    oggAt_ += pageSize;
    return true;
}

// Both files are read as the same container. They are compared piecemeal, without holding either
// payload whole. When both fail in the same round, the old file's failure is the one reported; MP3
// and Other therefore give OldUnreadable.
AudioMatch CompareAudio(int oldFd, int newFd, Container container) {
    AudioPayload old(oldFd, container);
    AudioPayload now(newFd, container);
    std::string oldBytes;
    std::string newBytes;
    std::string chunk;
    bool oldEnded = false;
    bool newEnded = false;
    // Next returns pieces of any size, from empty to kChunk or more, so they are gathered until
    // the buffer holds at least kChunk or the payload ends.
    const auto fill = [&](AudioPayload& payload, std::string& buffer, bool& ended) {
        while (!ended && buffer.size() < static_cast<std::size_t>(kChunk)) {
            if (payload.Next(chunk)) {
                buffer += chunk;
            } else {
                ended = true;
            }
        }
    };
    for (;;) {
        fill(old, oldBytes, oldEnded);
        fill(now, newBytes, newEnded);
        // A failed payload also looks ended, so this has to come before the comparison, or a read
        // error would pass for different audio.
        if (old.Failed()) {
            return AudioMatch::OldUnreadable;
        }
        if (now.Failed()) {
            return AudioMatch::NewUnreadable;
        }
        // The buffers are seldom equally long, so only their common length is compared and the
        // rest waits for the next round: with 1,048,600 and 1,048,576 bytes, 24 stay behind.
        const std::size_t common = std::min(oldBytes.size(), newBytes.size());
        if (oldBytes.compare(0, common, newBytes, 0, common) != 0) {
            return AudioMatch::Differs;
        }
        oldBytes.erase(0, common);
        newBytes.erase(0, common);
        if (oldEnded && newEnded) {
            return oldBytes.empty() && newBytes.empty() ? AudioMatch::Same : AudioMatch::Differs;
        }
        // One payload is used up while the other still has bytes, so the longer one need not be
        // read to its end.
        if ((oldEnded && oldBytes.empty() && !newBytes.empty()) ||
            (newEnded && newBytes.empty() && !oldBytes.empty())) {
            return AudioMatch::Differs;
        }
    }
}

} // namespace tags
