/*
 * Brackets a caller's in-place rewrite of an open file with a journal, which ends either finished
 * or rolled back.
 */
#include "core/tags/JournaledWrite.h"

#include "core/i18n/Texts.h"
#include "core/tags/FileIdentity.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tags {

bool WriteUnderJournal(const std::string& real, int fd, const struct stat& info,
                       const std::vector<JournalRegion>& regions, std::int64_t newSize,
                       bool keepFileTimes,
                       const std::function<bool(const TagJournal&, std::string&)>& writeNew,
                       std::string& error) {
    TagJournal journal(real, fd);
    if (!journal.Write(info, newSize, regions, error)) {
        // No rollback here, since writeNew has not run yet.
        return false;
    }
    bool written = writeNew(journal, error);
    // After the writes, which change the modification time, and before fsync, which flushes the
    // times too.
    if (written && keepFileTimes) {
        KeepTimes(fd, info);
    }
    if (written && ::fsync(fd) != 0) {
        error = i18n::Text("E609") + ": " + std::strerror(errno != 0 ? errno : EIO);
        written = false;
    }
    if (!written) {
        // The rollback's own reason is dropped; error keeps the first failure's.
        std::string undone;
        if (!journal.RollBack(undone)) {
            error += "; " + i18n::Text("E2614");
        }
        return false;
    }
    return journal.Finish(error);
}

} // namespace tags
