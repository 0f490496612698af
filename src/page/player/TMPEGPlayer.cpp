/*
 * Drives an MPEG audio library that is loaded at run time and turns its error codes into
 * TMPEGError exceptions. InitLibrary must succeed first, since the playing calls raise NotLoaded
 * without it; then come SetStreamName, Open and Play, with CheckPlayEnd polled until the end byte
 * is set. The library keeps its last error to itself, so calls into it are followed by a read of
 * LastError, mostly through Check. That byte is shared with the library's playing thread, while
 * the flags for open and playing are kept on this side.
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

// Every fault once: the player's own text and the language key of the user's text.
struct FaultTexts {
    TMPEGFault fault;
    const char* text;
    const char* key;
};

constexpr std::array<FaultTexts, 9> kFaults = {{
    {TMPEGFault::NotLoaded, "MPEG library not loaded", "E110"},
    {TMPEGFault::DecoderError, "Internal decoder error", "E111"},
    {TMPEGFault::IncorrectMode, "Incorrect mode", "E112"},
    {TMPEGFault::InputStream, "Input stream error", "E113"},
    {TMPEGFault::NotSeekable, "Input stream is non-seekable", "E114"},
    {TMPEGFault::OutputDevice, "Output device failure", "E115"},
    {TMPEGFault::CannotLoad, "Can't load MPEG library", "E116"},
    {TMPEGFault::NoStream, "Can't play non-specified stream", "E117"},
    {TMPEGFault::Other, "MPEG library error ", "E118"}, // the code follows
}};

// Compares each row's position with its fault's number, so swapping two rows stops the build. A
// row left out does too: the array's last entry is then zeroed, and fault 0 does not belong at
// index 8.
constexpr bool InFaultOrder() {
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        if (static_cast<std::size_t>(kFaults[i].fault) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InFaultOrder(), "the fault table is indexed by fault");

const FaultTexts& TextsOf(TMPEGFault fault) {
    return kFaults[static_cast<std::size_t>(fault)];
}

// The library's own codes are the first faults.
constexpr int kLibraryCodes = static_cast<int>(TMPEGFault::OutputDevice) + 1;

// The levels are those of Windows thread priorities, with a gap between the ordinary -2 to 2 and
// the extremes -15 and 15. A value outside the enumeration gets 0, as Normal does.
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

// Only Other carries the number in its text: code 42 gives "MPEG library error 42". ErrorCode
// keeps the low eight bits, so 300 is held as 44 while the text still says 300.
TMPEGError::TMPEGError(TMPEGFault fault, int code)
    : std::runtime_error(fault == TMPEGFault::Other ? TextsOf(fault).text + std::to_string(code)
                                                    : std::string(TextsOf(fault).text))
    , Fault(fault)
    , ErrorCode(static_cast<std::uint8_t>(code)) {}

const char* TextKeyOf(TMPEGFault fault) {
    return TextsOf(fault).key;
}

// The library's entry points, all of which must be there.
struct TMPEGPlayer::Library {
    using Callback = void*;
    // The pointers below lead into this library and are valid only while it stays loaded.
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
        // The cast takes its type from the entry it fills, so the declarations above are the only
        // place where signatures are stated; they must match the library's, as nothing checks
        // them.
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
    if (library_ && opened_) {
        library_->Close();
    }
}

bool TMPEGPlayer::IsLoaded() const {
    return library_ != nullptr;
}

// Codes 0 to 5 are faults of the same number, so 3 becomes InputStream. Anything else, negative
// codes included, becomes Other: 6 must not turn into CannotLoad, which is the program's own fault
// at that index.
void TMPEGPlayer::Raise(int code) const {
    const bool known = code >= 0 && code < kLibraryCodes;
    throw TMPEGError(known ? static_cast<TMPEGFault>(code) : TMPEGFault::Other, code);
}

void TMPEGPlayer::RequireLibrary() const {
    if (!library_) {
        Raise(0);
    }
}

// Needs a loaded library, so callers go through RequireLibrary first. The code is stored before
// the throw and stays readable afterwards; zero or less counts as success.
void TMPEGPlayer::Check() {
    lastErrorCode_ = library_->LastError();
    if (lastErrorCode_ > 0) {
        Raise(lastErrorCode_);
    }
}

void TMPEGPlayer::InitLibrary() {
    auto library = std::make_unique<Library>();
    // The program's own library folder first, then the system's search.
    const QString name = QStringLiteral("mpegdll");
    const QString folder =
        PathToDLL.isEmpty()
            ? QString::fromStdString(
                  ProgramFolders::Of(QCoreApplication::applicationDirPath().toStdString()).library)
            : PathToDLL;
    library->handle.setFileName(folder + QLatin1Char('/') + name);
    if (!library->handle.load()) {
        library->handle.setFileName(name);
        // A folder set in PathToDLL is binding: when loading from it fails, the system's search is
        // not tried.
        if (!PathToDLL.isEmpty() || !library->handle.load()) {
            throw TMPEGError(TMPEGFault::CannotLoad, 0);
        }
    }
    if (!library->Resolve()) {
        library->handle.unload();
        Raise(0);
    }
    if (!library->init()) {
        // The code has to be fetched before unloading, because LastError is itself part of the
        // library.
        const int code = library->LastError();
        library->handle.unload();
        lastErrorCode_ = code;
        Raise(code);
    }
    // Handed over only once everything has succeeded, so a failed attempt leaves IsLoaded as it
    // was.
    library_ = std::move(library);
}

void TMPEGPlayer::SetStreamName(const std::string& name) {
    // Stored before closing, so the new name holds even if Close throws. The new stream is not
    // opened here.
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
        throw TMPEGError(TMPEGFault::NoStream, 254);
    }
    // Zeroed and filled to one byte short of its size, so the name always ends in a null
    // character.
    std::array<char, 512> path{};
    std::strncpy(path.data(), streamName_.c_str(), path.size() - 1);
    library_->Open(path.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Check();
    // Set before the length is asked for: if that fails, the stream still counts as open and is
    // closed by the next Open or the destructor.
    opened_ = true;
    // The length is dropped; the call is made for the error it may leave for Check.
    library_->GetLength();
    Check();
}

void TMPEGPlayer::Play() {
    RequireLibrary();
    library_->SetPriority(PriorityNumber(PlayerPriority));
    Check();
    std::array<char, 260> file{};
    std::strncpy(file.data(), OutFilename.c_str(), file.size() - 1);
    library_->SetOutputDevice(static_cast<int>(OutputDevice), file.data());
    Check();
    // The library keeps the address of endReached_ and writes to it while playing, so this object
    // must stay in place until playback is over.
    const int result = library_->Play(StartPos, EndPos, &endReached_);
    lastErrorCode_ = library_->LastError();
    // Check alone would miss a nonzero result that comes without an error code.
    if (lastErrorCode_ > 0 || result != 0) {
        Raise(lastErrorCode_ > 0 ? lastErrorCode_ : 0);
    }
    playing_ = true;
}

void TMPEGPlayer::Close() {
    RequireLibrary();
    // Cleared before the library is called, so the player counts as closed even when Check throws.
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

// False means either that playback goes on or that the library declined to reset its mode. The
// playing flag is cleared only after the reset has passed Check.
bool TMPEGPlayer::CheckPlayEnd() {
    RequireLibrary();
    // The library's playing thread writes the byte.
    if (std::atomic_ref<unsigned char>(endReached_).load(std::memory_order_acquire) == 0) {
        return false;
    }
    const bool reset = library_->ResetPlayerMode();
    Check();
    playing_ = false;
    return reset;
}

} // namespace page
