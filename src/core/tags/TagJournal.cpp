#include "core/tags/TagJournal.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/Descriptor.h"
#include "core/io/PositionedIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

// The journal's bytes, numbers little-endian:
//
//   "LUMTAGJ1"                          8 bytes
//   device, inode                       8 + 8    of the file when the journal was made
//   old size, new size                  8 + 8    the file's size before and after the write
//   access time, modification time      16 + 16  seconds and nanoseconds, before the write
//   region count, name length           4 + 4
//   name                                the file's name in the journal's folder
//   offset and length of each region    16 each
//   each region's old bytes, in order
//   CRC-32 of everything before         4
//   "COMPLETE"                          8        written once everything before is flushed
namespace tags {
namespace {

using io::ReadAt;
using io::WriteAt;

constexpr char kMagic[] = "LUMTAGJ1";
constexpr char kMark[] = "COMPLETE";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kMarkSize = 8;
constexpr std::size_t kFixedHeader = kMagicSize + 4 * 8 + 4 * 8 + 4 + 4;
constexpr std::size_t kRegionEntry = 16;
constexpr std::size_t kChecksumSize = 4;
constexpr std::uint32_t kMaxRegions = 16;
constexpr std::uint32_t kMaxName = 4096;
constexpr std::size_t kChunk = 1 << 20;
constexpr char kPrefix[] = ".lum";
constexpr char kSuffix[] = ".journal";
constexpr std::size_t kRandomChars = 6;

std::string Reason(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

// CRC-32 (the polynomial of zlib and PNG), by a table made once.
std::uint32_t Crc32(std::uint32_t crc, const char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            }
            entries[i] = value;
        }
        return entries;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint64_t Get(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    }
    return value;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes a folder's entries (a file made or removed in it) to the device.
bool SyncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// A journal as read back: its header, and where its regions' bytes lie in it.
struct Parsed {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t oldSize = 0;
    std::int64_t newSize = 0;
    struct timespec times[2]{};
    std::string name;
    std::vector<JournalRegion> regions;
    std::vector<std::int64_t> dataAt;
};

// Reads a journal whole; false when it is not one complete, undamaged journal.
bool Parse(int fd, std::int64_t size, Parsed& parsed) {
    const auto minimum = static_cast<std::int64_t>(kFixedHeader + kChecksumSize + kMarkSize);
    if (size < minimum) {
        return false;
    }
    std::string header(kFixedHeader, '\0');
    if (!ReadAt(fd, header.data(), header.size(), 0) ||
        header.compare(0, kMagicSize, kMagic) != 0) {
        return false;
    }
    const char* at = header.data() + kMagicSize;
    parsed.device = Get(at, 8);
    parsed.inode = Get(at + 8, 8);
    parsed.oldSize = static_cast<std::int64_t>(Get(at + 16, 8));
    parsed.newSize = static_cast<std::int64_t>(Get(at + 24, 8));
    for (int i = 0; i < 2; ++i) {
        parsed.times[i].tv_sec = static_cast<time_t>(Get(at + 32 + 16 * i, 8));
        parsed.times[i].tv_nsec = static_cast<long>(Get(at + 40 + 16 * i, 8));
    }
    const auto count = static_cast<std::uint32_t>(Get(at + 64, 4));
    const auto nameLength = static_cast<std::uint32_t>(Get(at + 68, 4));
    if (count > kMaxRegions || nameLength == 0 || nameLength > kMaxName || parsed.oldSize < 0 ||
        parsed.newSize < 0) {
        return false;
    }
    std::string rest(nameLength + count * kRegionEntry, '\0');
    if (static_cast<std::int64_t>(kFixedHeader + rest.size()) > size ||
        !ReadAt(fd, rest.data(), rest.size(), static_cast<std::int64_t>(kFixedHeader))) {
        return false;
    }
    parsed.name = rest.substr(0, nameLength);
    std::int64_t data = static_cast<std::int64_t>(kFixedHeader + rest.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* entry = rest.data() + nameLength + i * kRegionEntry;
        JournalRegion region;
        region.offset = static_cast<std::int64_t>(Get(entry, 8));
        region.length = static_cast<std::int64_t>(Get(entry + 8, 8));
        if (region.offset < 0 || region.length < 0 || region.length > size ||
            region.offset > parsed.oldSize - region.length) {
            return false;
        }
        parsed.regions.push_back(region);
        parsed.dataAt.push_back(data);
        data += region.length;
        if (data > size) {
            return false;
        }
    }
    if (data + static_cast<std::int64_t>(kChecksumSize + kMarkSize) != size) {
        return false;
    }
    std::string tail(kChecksumSize + kMarkSize, '\0');
    if (!ReadAt(fd, tail.data(), tail.size(), data) ||
        tail.compare(kChecksumSize, kMarkSize, kMark) != 0) {
        return false;
    }
    std::uint32_t crc = 0;
    std::string chunk;
    for (std::int64_t done = 0; done < data;) {
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(kChunk, data - done)));
        if (!ReadAt(fd, chunk.data(), chunk.size(), done)) {
            return false;
        }
        crc = Crc32(crc, chunk.data(), chunk.size());
        done += static_cast<std::int64_t>(chunk.size());
    }
    return crc == static_cast<std::uint32_t>(Get(tail.data(), 4));
}

// Copies the regions' old bytes from the journal back into the file, restores its size and
// times and flushes it. False with errno set when a step failed.
bool PutBack(int journal, int file, std::int64_t oldSize, const std::vector<JournalRegion>& regions,
             const std::vector<std::int64_t>& dataAt, const struct timespec times[2]) {
    struct stat info {};
    if (::fstat(file, &info) != 0) {
        return false;
    }
    // The size first: a roll back cut off in turn leaves the file at its old or new size.
    if (info.st_size != oldSize && ::ftruncate(file, static_cast<off_t>(oldSize)) != 0) {
        return false;
    }
    std::string chunk;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        for (std::int64_t done = 0; done < regions[i].length;) {
            chunk.resize(
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, regions[i].length - done)));
            if (!ReadAt(journal, chunk.data(), chunk.size(), dataAt[i] + done) ||
                !WriteAt(file, chunk.data(), chunk.size(), regions[i].offset + done)) {
                return false;
            }
            done += static_cast<std::int64_t>(chunk.size());
        }
    }
    ::futimens(file, times); // the times are the file's, not a condition of its bytes
    return ::fsync(file) == 0;
}

} // namespace

TagJournal::TagJournal(std::string target, int fd)
    : target_(std::move(target))
    , fd_(fd) {}

TagJournal::~TagJournal() {
    // A journal still here after a write that began may be all that holds the old bytes:
    // it stays for the next recovery.
    if (journal_ >= 0) {
        ::close(journal_);
    }
}

void TagJournal::Discard() {
    if (journal_ >= 0) {
        ::close(journal_);
        journal_ = -1;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

bool TagJournal::Write(const struct stat& info, std::int64_t newSize,
                       const std::vector<JournalRegion>& regions, std::string& error) {
    const std::string folder = FolderOf(target_);
    for (int tries = 0; tries < 100 && journal_ < 0; ++tries) {
        path_ = folder + kPrefix + io::RandomNamePart() + kSuffix;
        journal_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (journal_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (journal_ < 0) {
        path_.clear();
        error = i18n::Text("E2617", {Reason(errno)});
        return false;
    }
    oldSize_ = info.st_size;
    regions_ = regions;
    times_[0] = info.st_atim;
    times_[1] = info.st_mtim;

    const std::string name = NameOf(target_);
    std::string buffer = kMagic;
    Put(buffer, static_cast<std::uint64_t>(info.st_dev), 8);
    Put(buffer, static_cast<std::uint64_t>(info.st_ino), 8);
    Put(buffer, static_cast<std::uint64_t>(oldSize_), 8);
    Put(buffer, static_cast<std::uint64_t>(newSize), 8);
    for (const struct timespec& time : times_) {
        Put(buffer, static_cast<std::uint64_t>(time.tv_sec), 8);
        Put(buffer, static_cast<std::uint64_t>(time.tv_nsec), 8);
    }
    Put(buffer, regions.size(), 4);
    Put(buffer, name.size(), 4);
    buffer += name;
    for (const JournalRegion& region : regions) {
        Put(buffer, static_cast<std::uint64_t>(region.offset), 8);
        Put(buffer, static_cast<std::uint64_t>(region.length), 8);
    }
    std::int64_t at = 0;
    std::uint32_t crc = 0;
    const auto flush = [&] {
        crc = Crc32(crc, buffer.data(), buffer.size());
        if (!WriteAt(journal_, buffer.data(), buffer.size(), at)) {
            return false;
        }
        at += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
        return true;
    };
    const auto fail = [&](const std::string& reason) {
        error = i18n::Text("E2617", {reason});
        Discard();
        return false;
    };
    dataAt_.clear();
    auto data = static_cast<std::int64_t>(buffer.size());
    for (const JournalRegion& region : regions) {
        dataAt_.push_back(data);
        data += region.length;
        for (std::int64_t done = 0; done < region.length;) {
            const auto part = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), region.length - done));
            const std::size_t start = buffer.size();
            buffer.resize(start + part);
            if (!ReadAt(fd_, buffer.data() + start, part, region.offset + done)) {
                return fail(i18n::Text("E612", {Reason(errno)}));
            }
            done += static_cast<std::int64_t>(part);
            if (buffer.size() >= kChunk && !flush()) {
                return fail(Reason(errno));
            }
        }
    }
    // The checksum covers what the buffer held before it goes in.
    crc = Crc32(crc, buffer.data(), buffer.size());
    Put(buffer, crc, 4);
    if (!WriteAt(journal_, buffer.data(), buffer.size(), at)) {
        return fail(Reason(errno));
    }
    at += static_cast<std::int64_t>(buffer.size());
    // The mark goes to the device only after all the rest: a journal that has it is whole.
    if (::fsync(journal_) != 0 || !WriteAt(journal_, kMark, kMarkSize, at) ||
        ::fsync(journal_) != 0 || !SyncFolder(folder)) {
        return fail(Reason(errno));
    }
    return true;
}

bool TagJournal::ReadOld(std::int64_t offset, char* data, std::size_t length) const {
    const auto size = static_cast<std::int64_t>(length);
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const JournalRegion& region = regions_[i];
        if (offset >= region.offset && offset + size <= region.offset + region.length) {
            return ReadAt(journal_, data, length, dataAt_[i] + offset - region.offset);
        }
    }
    errno = EINVAL;
    return false;
}

bool TagJournal::Finish(std::string& error) {
    if (path_.empty()) {
        return true;
    }
    ::close(journal_);
    journal_ = -1;
    if (::unlink(path_.c_str()) != 0) {
        error = i18n::Text("E2617", {Reason(errno)});
        return false;
    }
    path_.clear();
    // Once the removal is on the device, a crash no longer rolls the written file back.
    SyncFolder(FolderOf(target_));
    return true;
}

bool TagJournal::RollBack(std::string& error) {
    if (path_.empty()) {
        return true;
    }
    if (!PutBack(journal_, fd_, oldSize_, regions_, dataAt_, times_)) {
        error = Reason(errno);
        ::close(journal_);
        journal_ = -1;
        path_.clear(); // kept for the next recovery
        return false;
    }
    return Finish(error);
}

bool IsJournalName(const std::string& name) {
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    return name.size() == prefix + kRandomChars + suffix && name.compare(0, prefix, kPrefix) == 0 &&
           name.compare(prefix + kRandomChars, suffix, kSuffix) == 0 &&
           name.find('/') == std::string::npos;
}

namespace {

// What a file of a journal's name holds: nothing to recover (gone, or no regular file), a
// journal cut off while it was written, or a complete one.
enum class Read { Missing, Torn, Complete };

int OpenJournal(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

Read ReadJournal(const io::Descriptor& fd, Parsed& parsed) {
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Read::Missing;
    }
    return Parse(fd.Get(), info.st_size, parsed) ? Read::Complete : Read::Torn;
}

JournalRecovery Recover(const std::string& path, const io::Descriptor& journal,
                        const Parsed& parsed) {
    JournalRecovery result;
    const std::string folder = FolderOf(path);
    const std::string target = folder + parsed.name;
    const auto notApplied = [&] {
        result.outcome = JournalOutcome::NotApplied;
        result.message = i18n::Text("E2612", {path, target});
        return result;
    };
    if (parsed.name.find('/') != std::string::npos || parsed.name == "." || parsed.name == "..") {
        return notApplied();
    }
    io::Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR) {
            return notApplied();
        }
        result.outcome = JournalOutcome::Failed;
        result.message = i18n::Text("E2613", {target, Reason(errno)});
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_dev) != parsed.device ||
        static_cast<std::uint64_t>(info.st_ino) != parsed.inode ||
        (info.st_size != parsed.oldSize && info.st_size != parsed.newSize)) {
        return notApplied();
    }
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    if (!PutBack(journal.Get(), file.Get(), parsed.oldSize, parsed.regions, parsed.dataAt,
                 parsed.times) ||
        ::unlink(path.c_str()) != 0) {
        result.outcome = JournalOutcome::Failed;
        result.message = i18n::Text("E2613", {target, Reason(errno)});
        return result;
    }
    SyncFolder(folder);
    result.outcome = JournalOutcome::RolledBack;
    result.message = i18n::Text("E2611", {target});
    return result;
}

// The journals in folder (empty or ending in "/"), by their full paths.
std::vector<std::string> JournalsIn(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsJournalName(name)) {
            found.push_back(folder + name);
        }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string WithSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

} // namespace

JournalRecovery RecoverJournal(const std::string& path) {
    const io::Descriptor journal(OpenJournal(path));
    Parsed parsed;
    switch (ReadJournal(journal, parsed)) {
    case Read::Missing:
        return {};
    case Read::Torn:
        // Cut off before it was complete: its file was not touched yet.
        ::unlink(path.c_str());
        SyncFolder(FolderOf(path));
        return {};
    case Read::Complete:
        break;
    }
    return Recover(path, journal, parsed);
}

std::vector<JournalRecovery> RecoverJournalsFor(const std::string& file) {
    std::vector<JournalRecovery> results;
    const std::string name = NameOf(file);
    for (const std::string& path : JournalsIn(FolderOf(file))) {
        const io::Descriptor journal(OpenJournal(path));
        Parsed parsed;
        // A journal cut off before it was complete concerns no file's bytes; the next load
        // removes it.
        if (ReadJournal(journal, parsed) == Read::Complete && parsed.name == name) {
            results.push_back(Recover(path, journal, parsed));
        }
    }
    return results;
}

std::vector<std::string> RecoverTagJournals(const std::string& folder) {
    std::vector<std::string> messages;
    for (const std::string& path : JournalsIn(WithSlash(folder))) {
        const JournalRecovery recovery = RecoverJournal(path);
        if (!recovery.message.empty()) {
            messages.push_back(recovery.message);
        }
    }
    return messages;
}

} // namespace tags
