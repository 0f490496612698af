#pragma once

#include "core/album/AlbumList.h"
#include "core/album/CollectionRules.h"
#include "core/tags/TagWriter.h"

#include <string>
#include <string_view>

// Corrections of the collection that the editing commands make: numbering, removing a title
// and writing an edited text into a file's tag.
namespace album {

// A decimal integer as the user typed it: an optional minus and digits, nothing else.
bool ParseDecimal(std::string_view text, int& value);

// Numbers every title from start on, album after album in order, whatever album is shown.
// False, and nothing changes, for a start below 0 (its text would no longer read back as a
// number) or one that would carry the last title past 2147483647: a stored project holds
// only numbers from 0 to there.
bool SetStartNumber(AlbumList& albums, int start);

// Removes a title from its album (the files stay on disk). The titles after it move up; an
// album left without titles is removed, and the current album is then the one that followed
// it, or the new last album. The collection is numbered from 1 again.
void DeleteTrack(AlbumList& albums, int album, int track);

enum class TagField { Title, Artist, Album, AlbumArtist };

// Writes text into one field of the tags of the record's file.
//
// Classic: into the ID3v1 tag only, keeping the tag's other fields as they are, whether or
// not the file's frames were accepted; an existing tag is overwritten where it stands, so no
// audio byte changes. False with a message "path: reason" when it could not be written, and
// then nothing was written: also when the file's end could not be read, or the file is no
// longer than a tag.
//
// Today, and for the album artist by either rules (only ID3v2 holds one, and only today's
// reading shows it): into every tag the file has (tags::WriteTags, with its options), Unicode
// in ID3v2;
// id3v1Shortened (when given) tells whether the ID3v1 tag could hold the text only shortened
// or with characters replaced, and notices (when given) gets what was found of an earlier
// write of the file that was cut off.
bool WriteTagText(const TrackRecord& record, TagField field, const std::string& text,
                  CollectionRules rules, std::string& error, bool* id3v1Shortened = nullptr,
                  const tags::WriteOptions& options = {},
                  std::vector<std::string>* notices = nullptr);

} // namespace album
