#pragma once

#include <id3v2tag.h>

#include <optional>
#include <string>

namespace tags {

// Sets a text frame of an ID3v2 tag that is written as version: an edited field replaces
// every frame of that id, an empty text leaves none, a field not edited (no value) leaves the
// frames as they are. The encoding is the narrowest that holds the text in that version.
void SetId3v2Text(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& field,
                  TagLib::ID3v2::Version version);

} // namespace tags
