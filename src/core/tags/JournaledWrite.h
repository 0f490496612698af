#pragma once

#include "core/tags/TagJournal.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tags {

// Writes a file where it stands under a journal (TagJournal.h): the regions' old bytes set
// aside and flushed, then writeNew called to write the new ones (it may read old bytes back
// from the journal), the file flushed, the journal removed. A failure after the file was
// touched puts the old bytes back; when even that fails, the journal stays and the next load
// or write rolls it back. real is the file itself (no link), open as fd; info its stat before
// the write; newSize its size after it. False with the reason when not written.
bool WriteUnderJournal(const std::string& real, int fd, const struct stat& info,
                       const std::vector<JournalRegion>& regions, std::int64_t newSize,
                       bool keepFileTimes,
                       const std::function<bool(const TagJournal&, std::string&)>& writeNew,
                       std::string& error);

} // namespace tags
