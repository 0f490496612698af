#pragma once

#include "core/mpgtools/TMPEGFileInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mpgtools {
class AudioFileReader;
}

// The one object through which the program reads and tags an MP3 file. Assigning a file
// name analyses the file at once: the first confirmed MPEG frame gives version, layer,
// rates, mode and playing time, and the ID3v1 tag at the end gives the texts.
//
// A failed analysis is reported through OnOpenError, whose answer becomes Load's result;
// an answer of Retry (4) analyses the file again. The default handler is process-wide and
// settable: the window installs a Cancel/Retry/Ignore box, and without one the answer is
// Cancel (2).
class TMPEGAudio {
public:
    using OpenErrorHandler = std::function<std::uint16_t(const TMPEGFileInfo&)>;
    using MessagePump = std::function<void()>;
    using OpenFileReader = std::function<void(mpgtools::AudioFileReader&)>;

    // Answers of the open-error handler.
    static constexpr std::uint16_t kCancel = 2;
    static constexpr std::uint16_t kRetry = 4;
    static constexpr std::uint16_t kIgnore = 5;

    TMPEGAudio();

    TMPEGFileInfo Data;
    std::string UnknownArtist = "Unknown Artist";
    std::string UnknownTitle = "Unknown Title";
    OpenErrorHandler OnOpenError;
    // Called about every 50 ms while a long frame search runs, to keep a window alive.
    MessagePump PumpMessages;
    // Called once a file is analysed, while it is still open: more of it (its ID3v2 tag, say)
    // can then be read without opening it again. Empty by default.
    OpenFileReader OnAnalysed;
    std::int64_t FirstFrameOffset = 0;
    // The size of the analysed file. Data.FileLength holds at most 2^31 - 1 (its width in a
    // stored record); positions in the file are measured from this real size.
    std::int64_t FileSize = 0;

    // Handlers that new objects start with.
    static void SetDefaultOpenErrorHandler(OpenErrorHandler handler);
    static void SetDefaultMessagePump(MessagePump pump);

    const std::string& FileName() const { return Data.FileName; }
    // Stores the name and analyses the file; Load's result is not passed on.
    void SetFileName(const std::string& fileName);

    // Analyses the file named by Data.FileName: 0 when it was analysed (or holds 5 bytes or
    // fewer), otherwise the answer of OnOpenError.
    int Load();
    void ResetData();

    bool IsValid() const;
    bool IsTagged() const { return Data.Header == "TAG"; }

    // The tag texts; an untagged file gives UnknownArtist and UnknownTitle (although
    // Data.Title then holds the file name) and "[notag]" as album. Setting a text keeps its
    // first 30 characters and touches no file.
    std::string Artist() const { return IsTagged() ? Data.Artist : UnknownArtist; }
    std::string Title() const { return IsTagged() ? Data.Title : UnknownTitle; }
    std::string Album() const { return Data.Album; }
    void SetArtist(const std::string& artist);
    void SetTitle(const std::string& title);
    void SetAlbum(const std::string& album);

    std::string VersionText() const;
    std::string LayerText() const;
    std::string ModeText() const;
    // The mean bit rate of a Xing file in kbit/s, rounded: its audio bytes over the playing
    // time of its frame count. 0 for a file without a Xing header (Data.BitRate holds its
    // rate).
    int AverageBitRate() const;

    // Write Data's texts as the file's tag, or cut the tag off. -1 when the file does not
    // exist, 0 on success, otherwise the system's error code of opening the file. Data is
    // reloaded from the file afterwards. A failure after the file opened (read, write,
    // flush to the device, close, truncate) throws std::system_error; an appended tag is
    // taken off again then.
    int WriteTag();
    int RemoveTag();

    // Reads the tag at the end of the file into Data, whatever comes before it: a file whose
    // frames were not accepted still has its tag read, so a write keeps its other fields.
    // -1 when the file does not exist, 0 when it was read (Data is unchanged when the file
    // has no tag), otherwise the system's error code of opening it. Throws
    // std::runtime_error when the file is no longer than a tag or its end cannot be read:
    // nothing may then be written over it.
    int ReadTag();

private:
    int Analyse(mpgtools::AudioFileReader& file);
};
