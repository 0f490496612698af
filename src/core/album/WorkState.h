#pragma once

#include "core/album/AlbumList.h"

#include <cstdint>

namespace album {

// A fingerprint of everything of a collection that a project holds: every record's texts,
// numbers and paths, in album order. Two collections with the same fingerprint save as the
// same project, so a change made and then undone counts as no change.
std::uint64_t WorkFingerprint(const AlbumList& albums);

// Whether the collection on screen holds work that no project holds: it is compared with
// the fingerprint taken when it was loaded (from a folder or a project) or last saved.
class WorkState {
public:
    // The collection as it now stands is held (just loaded, or saved as a project).
    void Held(const AlbumList& albums) { held_ = WorkFingerprint(albums); }
    // Nothing is on screen: nothing to lose.
    void Clear() { held_ = WorkFingerprint(AlbumList{}); }
    bool Changed(const AlbumList& albums) const { return WorkFingerprint(albums) != held_; }

private:
    std::uint64_t held_ = WorkFingerprint(AlbumList{});
};

} // namespace album
