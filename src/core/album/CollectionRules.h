#pragma once

namespace album {

// How a collection is read. Today's files: titles, artists and albums from ID3v2 and ID3v1,
// covers beside and inside the files, albums at every folder level with their disc folders.
// Classic: ID3v1 only, the classic picture names, the chosen folder and its sub-folders. The
// numbers are the setting's values.
enum class CollectionRules { Classic = 1, Today = 2 };

} // namespace album
