#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// A write into a music file where it stands is made safe against a kill or a crash by a
// journal: a hidden file beside it that holds the bytes the write replaces. The journal is on
// the device, complete, before the first byte of the file changes, and removed only once the
// new bytes are on the device too; a journal found later is rolled back onto its file, which
// then holds exactly its old bytes again.
//
// A journal's name is ".lum" + six characters + ".journal", hidden from the album scan and
// of a fixed length, so that it fits wherever its file's name fits. It names its file (in
// the same folder) and holds the file's device, inode and sizes, so that it is never rolled
// back onto another file; its length, a checksum and a mark written after everything else
// was flushed tell a complete journal from one cut off while it was written, which is
// simply removed (its file was not touched yet).
namespace tags {

// A stretch of the file that the write replaces.
struct JournalRegion {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

class TagJournal {
public:
    // For the file at target (a regular file, no link), open as fd for reading and writing.
    TagJournal(std::string target, int fd);
    ~TagJournal(); // a journal that was written and neither finished nor rolled back stays
    TagJournal(const TagJournal&) = delete;
    TagJournal& operator=(const TagJournal&) = delete;

    // Writes the journal of the regions' bytes as the file holds them now (info: its stat
    // before the write), to become a file of newSize bytes, and flushes it and its folder to
    // the device. False with the reason, and no journal, when a step failed.
    bool Write(const struct stat& info, std::int64_t newSize,
               const std::vector<JournalRegion>& regions, std::string& error);
    // Reads length bytes of the old file from offset, which a region holds, out of the
    // journal: what a write that moves bytes within the file copies from.
    bool ReadOld(std::int64_t offset, char* data, std::size_t length) const;
    // The new bytes are on the device: removes the journal.
    bool Finish(std::string& error);
    // The write in place failed: puts the old bytes, size and times back and removes the
    // journal. False with the reason when that failed too; the journal then stays for the
    // next recovery.
    bool RollBack(std::string& error);

    const std::string& Path() const { return path_; }

private:
    void Discard();

    std::string target_;
    int fd_;
    std::string path_;
    int journal_ = -1;
    std::int64_t oldSize_ = 0;
    std::vector<JournalRegion> regions_;
    std::vector<std::int64_t> dataAt_; // where each region's bytes start in the journal
    struct timespec times_[2]{};
};

enum class JournalOutcome {
    None,       // no journal for the file, or one cut off before it was complete (removed)
    RolledBack, // the file holds its old bytes again
    NotApplied, // the file is no longer the one the journal was made for; both left alone
    Failed,     // the roll back failed; the journal stays
};

struct JournalRecovery {
    JournalOutcome outcome = JournalOutcome::None;
    std::string message; // names the file and what was done; empty for None
};

// True for a name of the form a journal has.
bool IsJournalName(const std::string& name);

// Recovers the journal at path: rolls it back onto its file, removes it when it was cut off,
// or leaves it and its file alone when the file is no longer the one it was made for.
JournalRecovery RecoverJournal(const std::string& path);

// Recovers the complete journals beside file (no link) that name it, before it is written
// again.
std::vector<JournalRecovery> RecoverJournalsFor(const std::string& file);

// Recovers every journal in folder; the messages name what was rolled back, what was left
// alone and what failed.
std::vector<std::string> RecoverTagJournals(const std::string& folder);

} // namespace tags
