#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace page {

// A failure of the player or its decoder library, with the library's error code.
class TMPEGError : public std::runtime_error {
public:
    TMPEGError(const std::string& message, std::uint8_t code)
        : std::runtime_error(message)
        , ErrorCode(code) {}

    std::uint8_t ErrorCode;
};

enum class TPlayPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
enum class TOutputDevice { wavemapper };

// Plays MP3 files through the program's decoder library, loaded at run time. It checks that
// the library has every entry point, forwards open, play and close, answers position and
// end-of-play questions, and turns every error the library reports into a TMPEGError.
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
