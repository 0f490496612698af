#include "core/mpgtools/TMPEGAudio.h"

#include "core/i18n/Texts.h"
#include "core/mpgtools/AudioFileReader.h"
#include "core/mpgtools/FileOffsets.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/mpgtools/MpegHeader.h"
#include "core/mpgtools/MpegStreamScan.h"
#include "core/text/TextCut.h"
#include "core/text/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

TMPEGAudio::OpenErrorHandler& DefaultOpenErrorHandler() {
    static TMPEGAudio::OpenErrorHandler handler = [](const TMPEGFileInfo&) {
        return TMPEGAudio::kCancel;
    };
    return handler;
}

TMPEGAudio::MessagePump& DefaultMessagePump() {
    static TMPEGAudio::MessagePump pump;
    return pump;
}

// A directory is not a file, whatever its name.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(text::PathFromUtf8(path), error);
}

// An absolute name that normalising leaves as it is: no empty, "." or ".." part.
bool IsNormalAbsolute(std::string_view name) {
    if (name.empty() || name.front() != '/') {
        return false;
    }
    std::size_t start = 1;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// The full path as the system expands a name relative to the current folder.
std::string FullPath(const std::string& name) {
    if (name.empty()) {
        return name;
    }
    if (IsNormalAbsolute(name)) {
        return name;
    }
    const fs::path path = text::PathFromUtf8(name);
    if (path.is_absolute()) {
        return text::Utf8FromPath(path.lexically_normal());
    }
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? name : text::Utf8FromPath(full.lexically_normal());
}

std::string NamePart(const std::string& name) {
#ifdef _WIN32
    return text::Utf8FromPath(text::PathFromUtf8(name).filename());
#else
    // Here a name's last part is what follows its last slash, as std::filesystem takes it
    // (nothing after a slash at the end).
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
#endif
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The failed step's words, followed by the system's reason. The error number is taken by the
// caller before the words are looked up, which may change errno.
[[noreturn]] void ThrowIoError(int error, const std::string& what) {
    throw std::system_error(error != 0 ? error : EIO, std::generic_category(), what);
}

std::int64_t SizeOf(std::FILE* file) {
    if (mpgtools::SeekTo(file, 0, SEEK_END) != 0) {
        const int error = errno;
        ThrowIoError(error, i18n::Text("E605"));
    }
    const std::int64_t size = mpgtools::Tell(file);
    if (size < 0) {
        const int error = errno;
        ThrowIoError(error, i18n::Text("E606"));
    }
    return size;
}

// The last kTagSize bytes of a file longer than that, when they are a tag.
bool EndsInTag(std::FILE* file, std::int64_t size) {
    if (size <= static_cast<std::int64_t>(mpgtools::kTagSize)) {
        return false;
    }
    mpgtools::TagBlock block{};
    if (mpgtools::SeekTo(file, size - std::int64_t{mpgtools::kTagSize}, SEEK_SET) != 0 ||
        std::fread(block.data(), 1, block.size(), file) != block.size()) {
        const int error = errno;
        ThrowIoError(error, i18n::Text("E607"));
    }
    return mpgtools::IsTagBlock(std::string_view(block.data(), block.size()));
}

// Flushes what the stream holds to the device; 0, or -1 with errno set.
int SyncToDevice(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return -1;
    }
#ifdef _WIN32
    return ::_commit(::_fileno(file));
#else
    return ::fsync(::fileno(file));
#endif
}

// Opens an existing file for reading and writing; 0 or the system's error code.
int OpenForUpdate(const std::string& path, FileHandle& handle) {
    errno = 0;
    handle.reset(std::fopen(path.c_str(), "r+b"));
    return handle ? 0 : (errno != 0 ? errno : EIO);
}

} // namespace

TMPEGAudio::TMPEGAudio()
    : OnOpenError(DefaultOpenErrorHandler())
    , PumpMessages(DefaultMessagePump()) {}

void TMPEGAudio::SetDefaultOpenErrorHandler(OpenErrorHandler handler) {
    DefaultOpenErrorHandler() = std::move(handler);
}

void TMPEGAudio::SetDefaultMessagePump(MessagePump pump) {
    DefaultMessagePump() = std::move(pump);
}

void TMPEGAudio::SetFileName(const std::string& fileName) {
    Data.FileName = fileName;
    Load();
}

void TMPEGAudio::ResetData() {
    mpgtools::ResetFileInfo(Data);
}

bool TMPEGAudio::IsValid() const {
    return mpgtools::IsValid(Data);
}

int TMPEGAudio::Load() {
    // A name that is already full and plain stays as it is, in the same string: analysing a
    // folder of files, each name goes into the room the last one left.
    std::string name = std::move(Data.FileName);
    ResetData();
    const bool full = name.empty() || IsNormalAbsolute(name);
    if (full) {
        Data.FileName = std::move(name);
    } else {
        Data.FileName = FullPath(name);
    }
    const std::string& given = full ? Data.FileName : name;

    int result = 0;
    do {
        // Opening is the test for the file's existence: one look at the disk, not two.
        FirstFrameOffset = 0;
        FileSize = 0;
        mpgtools::AudioFileReader file;
        const int opened = file.Open(Data.FileName);
        if (opened == ENOENT || opened == ENOTDIR) {
            Data.Title =
                text::CutToChars("[not found: " + NamePart(given) + "]", mpgtools::kTagTextChars);
            result = -1;
        } else {
            try {
                result = opened != 0 ? opened : Analyse(file);
            } catch (const std::exception&) {
                result = -1;
            }
            if (result == 0 && OnAnalysed) {
                OnAnalysed(file);
            }
        }
        file.Close();
        if (result != 0) {
            result = OnOpenError ? OnOpenError(Data) : kCancel;
        }
    } while (result == kRetry);
    return result;
}

// One look at the opened file: the frame scan, the tag, and the playing time. 0 when the
// file was analysed or is too short to hold anything, -1 when no frame was accepted.
int TMPEGAudio::Analyse(mpgtools::AudioFileReader& file) {
    if (file.Size() <= 5) {
        return 0;
    }
    FileSize = file.Size();
    Data.FileLength = static_cast<std::int32_t>(
        std::min<std::int64_t>(FileSize, std::numeric_limits<std::int32_t>::max()));
    if (!mpgtools::ScanStream(file, Data, FirstFrameOffset, PumpMessages)) {
        return -1;
    }

    if (FileSize > static_cast<std::int64_t>(mpgtools::kTagSize)) {
        mpgtools::TagBlock block{};
        // The ten bytes before the tag come in the same read: an ID3v2 tag at the end has its
        // footer there, and the tag reader looks for it.
        const std::int64_t tagStart = FileSize - static_cast<std::int64_t>(mpgtools::kTagSize);
        constexpr std::int64_t kFooterSize = 10;
        if (tagStart >= kFooterSize) {
            std::array<char, kFooterSize> footer{};
            file.Seek(tagStart - kFooterSize);
            file.ReadExact(footer.data(), footer.size());
        } else {
            file.Seek(tagStart);
        }
        file.ReadExact(block.data(), block.size());
        if (!mpgtools::ReadTagBlock(std::string_view(block.data(), block.size()), Data)) {
            Data.Title = text::CutToChars(NamePart(Data.FileName), mpgtools::kTagTextChars);
        }
    }

    // A constant bit rate gives the playing time of the audio bytes: what lies before the
    // first frame (an ID3v2 tag, say) and the ID3v1 tag do not play.
    if (Data.BitRate > 0) {
        const std::int64_t audioBytes =
            FileSize - FirstFrameOffset - (IsTagged() ? std::int64_t{mpgtools::kTagSize} : 0);
        Data.Duration = mpgtools::ConstantBitRateSeconds(audioBytes, Data.BitRate);
    }
    return 0;
}

void TMPEGAudio::SetArtist(const std::string& artist) {
    Data.Artist = text::CutToChars(artist, mpgtools::kTagTextChars);
}

void TMPEGAudio::SetTitle(const std::string& title) {
    Data.Title = text::CutToChars(title, mpgtools::kTagTextChars);
}

void TMPEGAudio::SetAlbum(const std::string& album) {
    Data.Album = text::CutToChars(album, mpgtools::kTagTextChars);
}

std::string TMPEGAudio::VersionText() const {
    return mpgtools::VersionText(Data.Version);
}

std::string TMPEGAudio::LayerText() const {
    return mpgtools::LayerText(Data.Layer);
}

std::string TMPEGAudio::ModeText() const {
    return mpgtools::ModeText(Data.Mode);
}

int TMPEGAudio::AverageBitRate() const {
    const int samples = mpgtools::SamplesPerFrame(Data.Version, Data.Layer);
    if (Data.XingFrames == 0 || Data.SampleRate <= 0 || samples <= 0) {
        return 0;
    }
    const double seconds = static_cast<double>(samples) * Data.XingFrames / Data.SampleRate;
    const std::int64_t audioBytes =
        FileSize - FirstFrameOffset - (IsTagged() ? std::int64_t{mpgtools::kTagSize} : 0);
    return static_cast<int>(std::lround(static_cast<double>(std::max<std::int64_t>(audioBytes, 0)) *
                                        8.0 / seconds / 1000.0));
}

// An existing tag is overwritten where it stands, otherwise the tag is appended: the file
// never loses a byte of audio, even when the write fails halfway.
int TMPEGAudio::WriteTag() {
    if (!FileExists(Data.FileName)) {
        return -1;
    }
    const mpgtools::TagBlock block = mpgtools::BuildTagBlock(Data);
    FileHandle file;
    const int result = OpenForUpdate(Data.FileName, file);
    if (result == 0) {
        const std::int64_t size = SizeOf(file.get());
        const std::int64_t at = EndsInTag(file.get(), size) ? size - mpgtools::kTagSize : size;
        // The tag counts as written only once the device has it and the file closed cleanly.
        errno = 0;
        int error = 0;
        std::string failure;
        if (mpgtools::SeekTo(file.get(), at, SEEK_SET) != 0 ||
            std::fwrite(block.data(), 1, block.size(), file.get()) != block.size()) {
            error = errno;
            failure = i18n::Text("E608");
        } else if (SyncToDevice(file.get()) != 0) {
            error = errno;
            failure = i18n::Text("E609");
        }
        errno = 0;
        if (std::fclose(file.release()) != 0 && failure.empty()) {
            error = errno;
            failure = i18n::Text("E610");
        }
        if (!failure.empty()) {
            // An appended tag that failed is taken off again: the file is left as it was, not
            // with part of a tag after the audio.
            if (at == size) {
                std::error_code ignored;
                fs::resize_file(text::PathFromUtf8(Data.FileName),
                                static_cast<std::uintmax_t>(size), ignored);
            }
            ThrowIoError(error, failure);
        }
    }
    Load();
    return result;
}

int TMPEGAudio::ReadTag() {
    mpgtools::AudioFileReader file;
    const int opened = file.Open(Data.FileName);
    if (opened == ENOENT || opened == ENOTDIR) {
        return -1;
    }
    if (opened != 0) {
        return opened;
    }
    // A file that holds no more than a tag's bytes cannot end in one; what it holds may be
    // the rest of a tag cut short, which a new tag must not be written after.
    if (file.Size() <= static_cast<std::int64_t>(mpgtools::kTagSize)) {
        throw std::runtime_error(i18n::Text("E603", {std::to_string(file.Size())}));
    }
    mpgtools::TagBlock block{};
    try {
        file.Seek(file.Size() - static_cast<std::int64_t>(mpgtools::kTagSize));
        file.ReadExact(block.data(), block.size());
    } catch (const mpgtools::AudioReadError& failure) {
        throw std::runtime_error(i18n::Text("E604", {failure.what()}));
    }
    mpgtools::ReadTagBlock(std::string_view(block.data(), block.size()), Data);
    return 0;
}

int TMPEGAudio::RemoveTag() {
    if (!FileExists(Data.FileName)) {
        return -1;
    }
    FileHandle file;
    const int result = OpenForUpdate(Data.FileName, file);
    if (result == 0) {
        const std::int64_t size = SizeOf(file.get());
        if (EndsInTag(file.get(), size)) {
            fs::resize_file(text::PathFromUtf8(Data.FileName),
                            static_cast<std::uintmax_t>(size - mpgtools::kTagSize));
        }
        file.reset();
    }
    Load();
    return result;
}
