// An MP3 file as the program analyses it: the frame search after a leading ID3v2 tag, the
// confirming second header, the Xing header, the ID3v1 tag at the end and the playing time,
// all through TMPEGAudio; then a tag written over the file's end and removed again.

#include "FuzzFile.h"

#include "core/mpgtools/TMPEGAudio.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.mp3", data, size);
    TMPEGAudio audio;
    audio.OnOpenError = [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; };
    audio.SetFileName(path);

    // What the information panel and lumora-info show of the file.
    const std::string shown = audio.Artist() + audio.Title() + audio.Album() + audio.VersionText() +
                              audio.LayerText() + audio.ModeText() +
                              std::to_string(audio.AverageBitRate());
    fuzz::Check(!shown.empty(), "the texts shown of a file are never all empty");

    if (audio.IsValid()) {
        audio.SetTitle("Fuzz \xC3\xA4");
        fuzz::Check(audio.WriteTag() == 0, "a tag is written to a readable file");
        fuzz::Check(audio.RemoveTag() == 0, "a tag is removed from a readable file");
    }
    return 0;
}
