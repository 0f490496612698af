/*
 * Drives an MP3 decoder library loaded at run time, reaching it only through a table of function
 * pointers. InitLibrary must succeed before the library is used; Open, Play, Close, CurrentPos and
 * CheckPlayEnd otherwise throw. The usual course is SetStreamName, Open, Play, then CheckPlayEnd
 * asked repeatedly until the title is over. The library reports failure through LastError rather
 * than by exceptions, so calls are followed by a look at that code, which is kept in
 * lastErrorCode_ and thrown as a TMPEGError.
 */
#include "page/player/TMPEGPlayer.h"

#include "core/app/ProgramFolders.h"

#include <QCoreApplication>
#include <QLibrary>

#include <array>
#include <atomic>
#include <cstring>

namespace page {

namespace {

// Indexed by the library's error code, so the order is fixed: code 3 gives "Input stream error".
constexpr std::array<const char*, 6> kErrorTexts = {
    "MPEG library not loaded", "Internal decoder error",       "Incorrect mode",
    "Input stream error",      "Input stream is non-seekable", "Output device failure"};

// The numbers have gaps, so a cast of the enumerator would not do: Lowest is enumerator 1 but is
// passed as -2.
int PriorityNumber(TPlayPriority priority) {
    switch (priority) {
    case TPlayPriority::Idle:
        return -15;
    case TPlayPriority::Lowest:
        return -2;
    case TPlayPriority::BelowNormal:
        return -1;
    case TPlayPriority::Normal:
        return 0;
    case TPlayPriority::AboveNormal:
        return 1;
    case TPlayPriority::Highest:
        return 2;
    case TPlayPriority::TimeCritical:
        return 15;
    }
    return 0;
}

} // namespace

// The library's entry points, all of which must be there.
struct TMPEGPlayer::Library {
    using Callback = void*;
    QLibrary handle;
    bool (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*Open)(const char*, int, Callback, Callback, Callback, Callback, Callback, Callback,
                 void*) = nullptr;
    void (*Pause)() = nullptr;
    void (*Restart)() = nullptr;
    void (*Stop)() = nullptr;
    void (*SetPriority)(int) = nullptr;
    void (*SetOutputDevice)(int, const char*) = nullptr;
    int (*Play)(int, int, unsigned char*) = nullptr;
    void (*Close)() = nullptr;
    int (*GetFrequency)() = nullptr;
    int (*GetBitrate)() = nullptr;
    int (*GetLayer)() = nullptr;
    int (*GetPlayerMode)() = nullptr;
    int (*GetCurrentPos)() = nullptr;
    int (*GetLength)() = nullptr;
    bool (*ResetPlayerMode)() = nullptr;
    void (*Seek)(int) = nullptr;
    int (*LastError)() = nullptr;

    // Looks every name up; false when one is missing.
    bool Resolve() {
        bool complete = true;
        // The pointer type comes from the member itself, so each name is cast to the signature
        // declared above. The search goes on after a miss, but complete then stays false.
        const auto find = [&](auto& entry, const char* name) {
            entry =
                reinterpret_cast<std::remove_reference_t<decltype(entry)>>(handle.resolve(name));
            complete = complete && entry != nullptr;
        };
        find(init, "init");
        find(deinit, "deinit");
        find(Open, "Open");
        find(Pause, "Pause");
        find(Restart, "Restart");
        find(Stop, "Stop");
        find(SetPriority, "SetPriority");
        find(SetOutputDevice, "SetOutputDevice");
        find(Play, "Play");
        find(Close, "Close");
        find(GetFrequency, "GetFrequency");
        find(GetBitrate, "GetBitrate");
        find(GetLayer, "GetLayer");
        find(GetPlayerMode, "GetPlayerMode");
        find(GetCurrentPos, "GetCurrentPos");
        find(GetLength, "GetLength");
        find(ResetPlayerMode, "ResetPlayerMode");
        find(Seek, "Seek");
        find(LastError, "LastError");
        return complete;
    }
};

TMPEGPlayer::TMPEGPlayer() = default;

// A stream still open is closed; the library itself stays loaded for the life of the
// process (QLibrary unloads only when asked to).
TMPEGPlayer::~TMPEGPlayer() {
    // Calls the library directly, because the member Close() can throw and an exception must not
    // leave a destructor.
    if (library_ && opened_) {
        library_->Close();
    }
}

bool TMPEGPlayer::IsLoaded() const {
    return library_ != nullptr;
}

// A code outside the table still gives a message with its number: 7 becomes "MPEG library error
// 7".
void TMPEGPlayer::Raise(int code) const {
    const bool known = code >= 0 && code < static_cast<int>(kErrorTexts.size());
    const std::string text = known ? kErrorTexts[static_cast<std::size_t>(code)]
                                   : "MPEG library error " + std::to_string(code);
    throw TMPEGError(text, static_cast<std::uint8_t>(code));
}

void TMPEGPlayer::RequireLibrary() const {
    if (!library_) {
        Raise(0);
    }
}

// Zero and negative codes pass. The code is stored even when it is 0, so a good call wipes the
// error of an earlier one. Needs library_ to be set.
void TMPEGPlayer::Check() {
    lastErrorCode_ = library_->LastError();
    if (lastErrorCode_ > 0) {
        Raise(lastErrorCode_);
    }
}

// Works on a local Library and hands it to library_ only at the end, so a throw on the way leaves
// the player as it was.
void TMPEGPlayer::InitLibrary() {
    auto library = std::make_unique<Library>();
    // The program's own library folder first, then the system's search.
    const QString name = QStringLiteral("mpegdll");
    const QString folder =
        PathToDLL.isEmpty()
            ? QString::fromStdString(
                  ProgramFolders::Of(QCoreApplication::applicationDirPath().toStdString()).library)
            : PathToDLL;
    // The bare name is enough: QLibrary tries the platform's prefix and suffix itself.
    library->handle.setFileName(folder + QLatin1Char('/') + name);
    if (!library->handle.load()) {
        library->handle.setFileName(name);
        // A folder given in PathToDLL is binding: the first half of the condition then throws
        // without trying the system's search.
        if (!PathToDLL.isEmpty() || !library->handle.load()) {
            throw TMPEGError("Can't load MPEG library", 0);
        }
    }
    if (!library->Resolve()) {
        library->handle.unload();
        Raise(0);
    }
    if (!library->init()) {
        // The code has to be fetched before unload, after which the entry points must not be
        // called.
        const int code = library->LastError();
        library->handle.unload();
        lastErrorCode_ = code;
        Raise(code);
    }
    library_ = std::move(library);
}

// The name is stored first, so it is the new one even if Close throws.
void TMPEGPlayer::SetStreamName(const std::string& name) {
    streamName_ = name;
    if (opened_) {
        Close();
    }
}

void TMPEGPlayer::Open() {
    RequireLibrary();
    if (opened_) {
        Close();
    }
    opened_ = false;
    if (streamName_.empty()) {
        throw TMPEGError("Can't play non-specified stream", 254);
    }
    std::array<char, 512> path{};
    std::strncpy(path.data(), streamName_.c_str(), path.size() - 1);
    library_->Open(path.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Check();
    // Set before the length is asked for: if that check throws, the stream still counts as open
    // and is closed by the next Open or the destructor.
    opened_ = true;
    library_->GetLength();
    Check();
}

// Priority and output device are handed over afresh on each call, so changes to the public fields
// take effect at the next Play.
void TMPEGPlayer::Play() {
    RequireLibrary();
    library_->SetPriority(PriorityNumber(PlayerPriority));
    Check();
    std::array<char, 260> file{};
    std::strncpy(file.data(), OutFilename.c_str(), file.size() - 1);
    library_->SetOutputDevice(static_cast<int>(OutputDevice), file.data());
    Check();
    // The library gets the address of endReached_ and writes there from its own thread, so the
    // player must stay where it is while a title plays.
    const int result = library_->Play(StartPos, EndPos, &endReached_);
    lastErrorCode_ = library_->LastError();
    if (lastErrorCode_ > 0 || result != 0) {
        Raise(lastErrorCode_ > 0 ? lastErrorCode_ : 0);
    }
    playing_ = true;
}

void TMPEGPlayer::Close() {
    RequireLibrary();
    // Cleared before the call, so the player counts as closed even when the library reports an
    // error.
    opened_ = false;
    playing_ = false;
    library_->Close();
    Check();
}

int TMPEGPlayer::CurrentPos() {
    RequireLibrary();
    const int position = library_->GetCurrentPos();
    Check();
    return position;
}

bool TMPEGPlayer::CheckPlayEnd() {
    RequireLibrary();
    // The library's playing thread writes the byte.
    if (std::atomic_ref<unsigned char>(endReached_).load(std::memory_order_acquire) == 0) {
        return false;
    }
    // Reached only once the end byte is set. The library's own answer to the reset is returned,
    // and playing_ is cleared whatever that answer is, unless Check throws.
    const bool reset = library_->ResetPlayerMode();
    Check();
    playing_ = false;
    return reset;
}

} // namespace page
