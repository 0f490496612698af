#include "core/album/PictureCache.h"

#include "core/album/CollectionFiles.h"
#include "core/tags/Id3v2Tag.h"

#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace album {

namespace {

// The titles of an album follow each other in a load, so the bytes of the last two pictures
// are enough to compare the next title's against; older ones are read again from their file
// in the rare case that their key comes up again.
constexpr std::size_t kHeldBytes = 2;

// Qt hashes long data with the processor's CRC32 or AES instructions when given a seed (six
// times faster than without), which keeps hashing each title's cover cheap.
constexpr std::size_t kSeed = 0x4C756D6F;

std::uint64_t KeyOf(const std::string& bytes) {
    const std::uint64_t hash = qHashBits(bytes.data(), bytes.size(), kSeed);
    return hash ^ (std::uint64_t{bytes.size()} * 0x9E3779B97F4A7C15ull);
}

} // namespace

PictureCache::PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report)
    : loader_(loader)
    , report_(std::move(report)) {}

template <typename Load>
PictureRef PictureCache::Decode(Decoded& decoded, PictureKind kind, const std::string& name,
                                Load load) {
    const auto index = static_cast<std::size_t>(kind);
    if (!decoded.tried[index] && !decoded.failed) {
        decoded.tried[index] = true;
        std::string error;
        decoded.pictures[index] = load(error);
        if (decoded.pictures[index] == nullptr) {
            decoded.failed = true;
            if (report_) {
                report_(error.empty() ? name : error);
            }
        }
    }
    return decoded.pictures[index];
}

PictureRef PictureCache::Get(const std::string& path, PictureKind kind) {
    if (files::HasMp3Extension(path)) {
        // The picture is the one the tag holds now; the decoded picture is found by its bytes.
        Decoded& decoded = files_[path];
        const auto index = static_cast<std::size_t>(kind);
        if (!decoded.tried[index] && !decoded.failed) {
            decoded.tried[index] = true;
            const std::string bytes = tags::ReadId3v2(path, true).cover;
            decoded.pictures[index] = bytes.empty() ? nullptr : GetEmbedded(path, bytes, kind);
            decoded.failed = decoded.pictures[index] == nullptr;
        }
        return decoded.pictures[index];
    }
    return Decode(files_[path], kind, path,
                  [&](std::string& error) { return loader_.LoadAs(path, kind, error); });
}

PictureRef PictureCache::GetEmbedded(const std::string& mp3Path, const std::string& bytes,
                                     PictureKind kind) {
    if (bytes.empty()) {
        return nullptr;
    }
    const std::uint64_t key = KeyOf(bytes);
    std::size_t index = FindEmbedded(bytes, key);
    if (index == embedded_.size()) {
        Embedded& added = embedded_.emplace_back();
        added.size = bytes.size();
        added.source = mp3Path;
        embeddedByKey_[key].push_back(index);
        HoldBytes(index, bytes);
    }
    return Decode(embedded_[index].decoded, kind, mp3Path, [&](std::string& error) {
        return loader_.LoadBytes(bytes, mp3Path, kind, error);
    });
}

// The entry that holds the same bytes, or embedded_.size() when there is none. Two pictures
// are the same only when their bytes are: the key merely narrows the search.
std::size_t PictureCache::FindEmbedded(const std::string& bytes, std::uint64_t key) {
    const auto candidates = embeddedByKey_.find(key);
    if (candidates == embeddedByKey_.end()) {
        return embedded_.size();
    }
    for (const std::size_t index : candidates->second) {
        Embedded& entry = embedded_[index];
        if (entry.size != bytes.size()) {
            continue;
        }
        const bool held =
            std::find(heldBytes_.begin(), heldBytes_.end(), index) != heldBytes_.end();
        if (held ? entry.bytes == bytes : tags::ReadId3v2(entry.source, true).cover == bytes) {
            HoldBytes(index, bytes);
            return index;
        }
    }
    return embedded_.size();
}

void PictureCache::HoldBytes(std::size_t index, const std::string& bytes) {
    const auto found = std::find(heldBytes_.begin(), heldBytes_.end(), index);
    if (found != heldBytes_.end()) {
        heldBytes_.erase(found);
        heldBytes_.push_back(index);
        return;
    }
    embedded_[index].bytes = bytes;
    heldBytes_.push_back(index);
    if (heldBytes_.size() > kHeldBytes) {
        std::string().swap(embedded_[heldBytes_.front()].bytes);
        heldBytes_.pop_front();
    }
}

} // namespace album
