#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/TitleFile.h"

namespace formats {

// Gives the file a view without its embedded pictures, for a load that only counts them: the
// picture blocks of a FLAC file, the "covr" item of an M4A file's iTunes list. The readers
// then see the file as if it held none, and the sizes of the blocks and boxes around them say
// so; nothing else changes, so they read the same texts and facts as from the file. The
// pictures are found by the framing of the headers alone (block and box sizes and kinds),
// never by their content. Returns the number of pictures left out: 0, with no view set, for a
// file without such pictures, of another format, or whose headers do not frame as they should
// (the readers then read the whole file).
int LeaveOutPictures(TitleFile& file, AudioFormat format);

} // namespace formats
