#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace page {

// What went wrong in the player. The first six are the decoder library's own error codes 0
// to 5, in its order.
enum class TMPEGFault {
    NotLoaded,     // no library, or one without every entry point
    DecoderError,  // the decoder failed inside
    IncorrectMode, // a call the player's state does not allow
    InputStream,   // the file cannot be read
    NotSeekable,   // the file cannot be positioned in
    OutputDevice,  // the sound output failed
    CannotLoad,    // the library file was not found or would not load
    NoStream,      // play without a file named
    Other,         // any other code of the library
};

// A failure of the player or its decoder library: what went wrong, and the library's error
// code. what() is the player's own English text.
class TMPEGError : public std::runtime_error {
public:
    // The code as the library gave it; ErrorCode holds its low byte.
    TMPEGError(TMPEGFault fault, int code);

    TMPEGFault Fault;
    std::uint8_t ErrorCode;
};

// The language key of the text that says a fault to the user; the key of Other takes the
// library's error code as %1.
const char* TextKeyOf(TMPEGFault fault);

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
enum class TOutputDevice { wavemapper };

// Plays the titles (MP3 files, and FLAC, M4A, Ogg and WAV files) through the program's decoder
// library, loaded at run time. It checks that the library has every entry point, forwards
// open, play and close, answers position and end-of-play questions, and turns every error
// the library reports into a TMPEGError.
class TMPEGPlayer {
public:
    TMPEGPlayer();
    ~TMPEGPlayer();
    TMPEGPlayer(const TMPEGPlayer&) = delete;
    TMPEGPlayer& operator=(const TMPEGPlayer&) = delete;

    TPlayPriority PlayerPriority = TPlayPriority::Normal;
    TOutputDevice OutputDevice = TOutputDevice::wavemapper;
    std::string OutFilename;
    int StartPos = 0;
    int EndPos = 0;
    // Folder of the library; empty: the program's library folder (beside it, or the installed
    // one), then the system's library search.
    QString PathToDLL;

    const std::string& StreamName() const { return streamName_; }
    // A new stream closes the open one.
    void SetStreamName(const std::string& name);

    void InitLibrary();
    void Open();
    void Play();
    void Close();
    int CurrentPos();
    // True once the title has played out (then the player no longer counts as playing).
    bool CheckPlayEnd();

    bool IsLoaded() const;
    bool Opened() const { return opened_; }
    bool Playing() const { return playing_; }
    int LastErrorCode() const { return lastErrorCode_; }

private:
    struct Library;

    void RequireLibrary() const;
    // Reads the library's error code after a call and raises it when positive.
    void Check();
    [[noreturn]] void Raise(int code) const;

    std::unique_ptr<Library> library_;
    std::string streamName_;
    bool opened_ = false;
    bool playing_ = false;
    unsigned char endReached_ = 0; // written by the library's playing thread
    int lastErrorCode_ = 0;
};

} // namespace page
