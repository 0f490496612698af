#include "core/album/PictureCache.h"

#include "core/album/CollectionFiles.h"
#include "core/formats/FormatTag.h"
#include "core/i18n/Texts.h"
#include "core/tags/Id3v2Tag.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace album {

namespace {

// The titles of an album follow each other as they are drawn, so the bytes of the last two
// pictures are enough to compare the next title's against; older ones are read again from
// their file in the rare case that their key comes up again.
constexpr std::size_t kHeldBytes = 2;

// Qt hashes long data with the processor's CRC32 or AES instructions when given a seed (six
// times faster than without), which keeps hashing each title's cover cheap.
constexpr std::size_t kSeed = 0x4C756D6F;

std::uint64_t KeyOf(const std::string& bytes) {
    const std::uint64_t hash = qHashBits(bytes.data(), bytes.size(), kSeed);
    return hash ^ (std::uint64_t{bytes.size()} * 0x9E3779B97F4A7C15ull);
}

void ReportOnConsole(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

// The cover embedded in a title's file: an MP3 file's ID3v2 tag, or the tag of a file of
// another format.
struct EmbeddedCover {
    std::string bytes;
    std::string message; // why the tag or the picture is passed over; empty when neither is
};

EmbeddedCover ReadEmbeddedCover(const std::string& path) {
    const std::optional<AudioFormat> format = files::TitleFormatOf(path);
    if (format.has_value() && *format != AudioFormat::Mp3) {
        formats::FormatTag tag = formats::ReadFormatTag(path, *format, true);
        return {std::move(tag.cover), tag.passedOver.empty()
                                          ? std::string()
                                          : i18n::Text("E2607", {path, tag.passedOver})};
    }
    tags::Id3v2Tag tag = tags::ReadId3v2(path, true);
    std::string message;
    if (!tag.refusal.empty()) {
        message = i18n::Text("E2607", {path, i18n::Text("E2601", {tag.refusal})});
    } else if (!tag.passedOver.empty()) {
        message = i18n::Text("E2607", {path, tag.passedOver});
    }
    return {std::move(tag.cover), std::move(message)};
}

} // namespace

// The decoded pictures embedded in the titles' files of one load, known by their bytes. Titles may
// be drawn from several threads at once, so everything here is guarded. Only weak references are
// held: a decoded picture lives as long as the titles that have drawn it.
class EmbeddedPictures {
public:
    using Report = std::function<void(const std::string&)>;

    EmbeddedPictures(BytesDecoder decode, Report report)
        : decode_(std::move(decode))
        , report_(std::move(report)) {}

    // Waits for a report under way with the old function.
    void SetReport(Report report) {
        const std::lock_guard<std::mutex> lock(mutex_);
        report_ = std::move(report);
    }

    // Reports a message as a picture that cannot be decoded is reported.
    void Tell(const std::string& message) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (report_) {
            report_(message);
        }
    }

    // The picture of the bytes read from the title file source, decoded unless some title has
    // it decoded already.
    PictureRef Get(const std::string& source, const std::string& bytes, PictureKind kind) {
        if (bytes.empty()) {
            return nullptr;
        }
        std::shared_ptr<Entry> entry = Find(source, bytes);
        // Waits while another thread decodes the same bytes, so that they are decoded once.
        const std::lock_guard<std::mutex> decoding(entry->decoding);
        if (entry->failed) {
            return nullptr;
        }
        std::weak_ptr<const Picture>& held = entry->pictures[static_cast<std::size_t>(kind)];
        if (PictureRef picture = held.lock()) {
            return picture;
        }
        std::string error;
        PictureRef picture = decode_(bytes, source, kind, error);
        if (picture == nullptr) {
            entry->failed = true;
            const std::lock_guard<std::mutex> lock(mutex_);
            if (report_) {
                report_(error.empty() ? source : error);
            }
            return nullptr;
        }
        held = picture;
        return picture;
    }

private:
    struct Entry {
        std::size_t size = 0;
        std::string source; // a title file that holds the bytes
        std::mutex decoding;
        std::array<std::weak_ptr<const Picture>, 2> pictures; // by kind
        bool failed = false; // the bytes cannot be decoded; reported
    };

    // The entry of the bytes, made when they are new. Two pictures are the same only when
    // their bytes are: the key merely narrows the search.
    std::shared_ptr<Entry> Find(const std::string& source, const std::string& bytes) {
        const std::uint64_t key = KeyOf(bytes);
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::shared_ptr<Entry>>& candidates = byKey_[key];
        for (const std::shared_ptr<Entry>& entry : candidates) {
            if (entry->size != bytes.size()) {
                continue;
            }
            const auto held =
                std::find_if(heldBytes_.begin(), heldBytes_.end(),
                             [&](const auto& bytesOf) { return bytesOf.first == entry.get(); });
            if (held != heldBytes_.end() ? held->second == bytes
                                         : ReadEmbeddedCover(entry->source).bytes == bytes) {
                Hold(entry.get(), bytes);
                return entry;
            }
        }
        auto entry = std::make_shared<Entry>();
        entry->size = bytes.size();
        entry->source = source;
        candidates.push_back(entry);
        Hold(entry.get(), bytes);
        return entry;
    }

    // Keeps the entry's bytes among the recently used ones.
    void Hold(const Entry* entry, const std::string& bytes) {
        const auto found =
            std::find_if(heldBytes_.begin(), heldBytes_.end(),
                         [&](const auto& bytesOf) { return bytesOf.first == entry; });
        if (found != heldBytes_.end()) {
            std::rotate(found, found + 1, heldBytes_.end());
            return;
        }
        heldBytes_.emplace_back(entry, bytes);
        if (heldBytes_.size() > kHeldBytes) {
            heldBytes_.pop_front();
        }
    }

    const BytesDecoder decode_;
    std::mutex mutex_; // guards everything below
    Report report_;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Entry>>> byKey_;
    std::deque<std::pair<const Entry*, std::string>> heldBytes_; // oldest first
};

namespace {

// The picture embedded in a title's file, read and decoded when it is first drawn: a
// collection load keeps no picture bytes, which make up most of a shop's file tag.
class EmbeddedPicture : public Picture {
public:
    EmbeddedPicture(std::shared_ptr<EmbeddedPictures> pictures, std::string path, PictureKind kind)
        : pictures_(std::move(pictures))
        , path_(std::move(path))
        , kind_(kind) {}

    const Picture* Decoded() const override {
        std::call_once(decodeOnce_, [this] {
            // A file that holds no picture now, or is gone, shows none, as at a load. A tag
            // too costly to read, or a picture too large, is named.
            const EmbeddedCover cover = ReadEmbeddedCover(path_);
            if (!cover.message.empty()) {
                pictures_->Tell(cover.message);
            }
            decoded_ = pictures_->Get(path_, cover.bytes, kind_);
        });
        return decoded_.get();
    }

private:
    const std::shared_ptr<EmbeddedPictures> pictures_;
    const std::string path_;
    const PictureKind kind_;
    mutable std::once_flag decodeOnce_;
    mutable PictureRef decoded_;
};

} // namespace

PictureCache::PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report)
    : loader_(loader)
    , report_(std::move(report))
    , embedded_(std::make_shared<EmbeddedPictures>(
          loader.EmbeddedDecoder(), [this](const std::string& message) { Deliver(message); })) {}

PictureCache::~PictureCache() {
    if (ahead_.joinable()) {
        ahead_.join();
    }
    // The report function may not outlive the load; the titles' pictures do.
    embedded_->SetReport(ReportOnConsole);
    std::vector<std::string> pending;
    {
        const std::lock_guard<std::mutex> lock(pendingMutex_);
        pending.swap(pending_);
    }
    for (const std::string& message : pending) {
        if (report_) {
            report_(message);
        }
    }
}

void PictureCache::Deliver(const std::string& message) {
    if (std::this_thread::get_id() == owner_) {
        if (report_) {
            report_(message);
        }
        return;
    }
    const std::lock_guard<std::mutex> lock(pendingMutex_);
    pending_.push_back(message);
}

void PictureCache::DecodeAhead(const PictureRef& picture) {
    if (picture != nullptr && !ahead_.joinable()) {
        ahead_ = std::thread([picture] { picture->Decoded(); });
    }
}

PictureRef PictureCache::Get(const std::string& path, PictureKind kind) {
    if (files::HasMp3Extension(path)) {
        // Only the number of pictures is read now, which skips their bytes.
        return tags::ReadId3v2(path, false).pictures > 0 ? Embedded(path, kind) : nullptr;
    }
    if (const std::optional<AudioFormat> format = files::TitleFormatOf(path)) {
        return formats::CountEmbeddedPictures(path, *format) > 0 ? Embedded(path, kind) : nullptr;
    }
    const auto index = static_cast<std::size_t>(kind);
    Decoded& decoded = files_[path];
    if (!decoded.tried[index] && !decoded.failed) {
        decoded.tried[index] = true;
        std::string error;
        decoded.pictures[index] = loader_.LoadAs(path, kind, error);
        if (decoded.pictures[index] == nullptr) {
            decoded.failed = true;
            if (report_) {
                report_(error.empty() ? path : error);
            }
        }
    }
    return decoded.pictures[index];
}

PictureRef PictureCache::Embedded(const std::string& path, PictureKind kind) {
    // Not kept here: a title's picture, and what it decodes, lives as long as the title.
    return std::make_shared<const EmbeddedPicture>(embedded_, path, kind);
}

PictureRef PictureCache::GetEmbedded(const std::string& path, const std::string& bytes,
                                     PictureKind kind) {
    return embedded_->Get(path, bytes, kind);
}

} // namespace album
