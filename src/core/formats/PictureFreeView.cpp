#include "core/formats/PictureFreeView.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace formats {

namespace {

using Piece = TitleFile::Piece;

bool ReadExactly(TitleFile& file, std::int64_t offset, void* destination, std::size_t count) {
    return file.ReadAt(offset, destination, count) == static_cast<std::int64_t>(count);
}

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// FLAC: "fLaC", then metadata blocks of a four-byte header (the last block's flag, the kind,
// a 24-bit length) and their bodies; the audio frames follow the last one. The view keeps
// every block but the pictures, and marks the block kept last as the last one.
int LeaveOutFlacPictures(TitleFile& file) {
    constexpr unsigned kPicture = 6;
    struct Block {
        std::int64_t offset;
        std::array<unsigned char, 4> header;
    };
    std::array<char, 4> magic{};
    if (!ReadExactly(file, 0, magic.data(), magic.size()) ||
        std::memcmp(magic.data(), "fLaC", 4) != 0) {
        return 0;
    }
    std::vector<Block> kept;
    int pictures = 0;
    std::int64_t at = 4;
    for (bool last = false; !last;) {
        Block block{at, {}};
        if (!ReadExactly(file, at, block.header.data(), block.header.size())) {
            return 0;
        }
        last = (block.header[0] & 0x80) != 0;
        at += 4 + BigEndian(block.header.data() + 1, 3);
        if (at > file.Size()) {
            return 0;
        }
        if ((block.header[0] & 0x7F) == kPicture) {
            ++pictures;
        } else {
            kept.push_back(block);
        }
    }
    if (pictures == 0 || kept.empty()) {
        return 0;
    }
    std::vector<Piece> view{{0, 4, {}}};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::array<unsigned char, 4> header = kept[i].header;
        header[0] =
            static_cast<unsigned char>((header[0] & 0x7F) | (i + 1 == kept.size() ? 0x80 : 0));
        view.push_back({0, 0, std::string(header.begin(), header.end())});
        view.push_back({kept[i].offset + 4, BigEndian(header.data() + 1, 3), {}});
    }
    view.push_back({at, file.Size() - at, {}});
    file.SetView(std::move(view));
    return pictures;
}

// An MP4 box: its place, the bytes of its header (a 32-bit size and the kind, or size 1 and a
// 64-bit size after the kind) and its whole size.
struct Box {
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::string header;
};

// The first box of the kind among the boxes from begin to end.
std::optional<Box> FindBox(TitleFile& file, std::int64_t begin, std::int64_t end,
                           std::string_view kind) {
    for (std::int64_t at = begin; at + 8 <= end;) {
        std::array<unsigned char, 16> header{};
        if (!ReadExactly(file, at, header.data(), 8)) {
            return std::nullopt;
        }
        std::int64_t size = BigEndian(header.data(), 4);
        std::size_t headerSize = 8;
        if (size == 1) {
            if (!ReadExactly(file, at + 8, header.data() + 8, 8)) {
                return std::nullopt;
            }
            size = (static_cast<std::int64_t>(BigEndian(header.data() + 8, 4)) << 32) |
                   BigEndian(header.data() + 12, 4);
            headerSize = 16;
        } else if (size == 0) {
            size = end - at; // the box runs to the end
        }
        if (size < static_cast<std::int64_t>(headerSize) || at + size > end) {
            return std::nullopt;
        }
        if (std::string_view(reinterpret_cast<const char*>(header.data()) + 4, 4) == kind) {
            return Box{at, size, std::string(header.begin(), header.begin() + headerSize)};
        }
        at += size;
    }
    return std::nullopt;
}

// The header of the box with its size made smaller by removed bytes.
std::string ShrunkHeader(const Box& box, std::int64_t removed) {
    std::string header = box.header;
    const auto size = static_cast<std::uint64_t>(box.size - removed);
    if (header.size() == 16) {
        for (int i = 0; i < 8; ++i) {
            header[8 + i] = static_cast<char>((size >> (56 - 8 * i)) & 0xFF);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            header[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
        }
    }
    return header;
}

// M4A: the cover art is the "covr" item of the iTunes list, moov/udta/meta/ilst, one "data"
// box per picture. The view leaves that item out and makes the four boxes around it smaller.
int LeaveOutMp4Covers(TitleFile& file) {
    const auto inside = [](const Box& box) {
        return std::pair{box.offset + static_cast<std::int64_t>(box.header.size()),
                         box.offset + box.size};
    };
    const std::optional<Box> moov = FindBox(file, 0, file.Size(), "moov");
    if (!moov) {
        return 0;
    }
    auto [begin, end] = inside(*moov);
    const std::optional<Box> udta = FindBox(file, begin, end, "udta");
    if (!udta) {
        return 0;
    }
    std::tie(begin, end) = inside(*udta);
    const std::optional<Box> meta = FindBox(file, begin, end, "meta");
    if (!meta) {
        return 0;
    }
    std::tie(begin, end) = inside(*meta);
    // iTunes writes "meta" as a full box, with four bytes of version and flags before its
    // boxes; QuickTime's has none and starts with its "hdlr" box.
    std::array<char, 8> first{};
    if (!ReadExactly(file, begin, first.data(), first.size())) {
        return 0;
    }
    if (std::string_view(first.data() + 4, 4) != "hdlr") {
        begin += 4;
    }
    const std::optional<Box> ilst = FindBox(file, begin, end, "ilst");
    if (!ilst) {
        return 0;
    }
    std::tie(begin, end) = inside(*ilst);
    const std::optional<Box> covr = FindBox(file, begin, end, "covr");
    if (!covr) {
        return 0;
    }
    int pictures = 0;
    std::tie(begin, end) = inside(*covr);
    for (std::optional<Box> data; (data = FindBox(file, begin, end, "data"));) {
        ++pictures;
        begin = data->offset + data->size;
    }
    if (pictures == 0) {
        return 0;
    }
    const std::int64_t removed = covr->size;
    std::vector<Piece> view;
    std::int64_t at = 0;
    for (const Box* box : {&*moov, &*udta, &*meta, &*ilst}) {
        view.push_back({at, box->offset - at, {}});
        view.push_back({0, 0, ShrunkHeader(*box, removed)});
        at = box->offset + static_cast<std::int64_t>(box->header.size());
    }
    view.push_back({at, covr->offset - at, {}});
    at = covr->offset + covr->size;
    view.push_back({at, file.Size() - at, {}});
    std::erase_if(view, [](const Piece& piece) { return piece.own.empty() && piece.length == 0; });
    file.SetView(std::move(view));
    return pictures;
}

} // namespace

int LeaveOutPictures(TitleFile& file, AudioFormat format) {
    switch (format) {
    case AudioFormat::Flac:
        return LeaveOutFlacPictures(file);
    case AudioFormat::Mp4:
        return LeaveOutMp4Covers(file);
    default:
        return 0;
    }
}

} // namespace formats
