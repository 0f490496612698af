#pragma once

#include <cstddef>
#include <string>

// Writes a file so that its target is either the old file or the new one, whole: the bytes go
// to a temporary file beside the target, which is flushed to the device, closed and renamed
// over the target only when every one of these steps succeeded. Unlike QSaveFile, a device
// that fails the flush or the close at the end is reported, never taken for a success.
//
// The temporary name is short and of fixed length (".lum" + six characters + ".part"), so it
// fits wherever the target's name fits, and starts with a dot, so that a temporary file left
// by a killed process is hidden from the album scan. The temporary file is locked from its
// creation until it is renamed or removed (see TemporaryLock.h), so that the cleaning of a
// later run (RemoveLeftovers) removes it only once no process writes it. A target that is a
// symbolic link stays one: the file it points to is replaced.
namespace io {

class AtomicFile {
public:
    // Each file is flushed to its device before it replaces its target, unless the writer
    // flushes a whole batch of files at once afterwards (SyncFileSystem).
    enum class Flush { EachFile, Later };

    explicit AtomicFile(std::string target, Flush flush = Flush::EachFile);
    ~AtomicFile(); // a file neither committed nor failed is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary file. False with the reason in Error().
    bool Open();
    // Appends bytes; false with the reason once any write failed (later calls do nothing).
    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes, closes and renames over the target; false with the reason, and the target
    // untouched, when a step failed.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Cancel();

    const std::string& Error() const { return error_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    bool Fail(const std::string& step);
    void ReleaseLock();

    std::string target_;
    Flush flush_;
    std::string destination_; // the target, or the file it links to
    std::string temporary_;
    int fd_ = -1;
    int lockFd_ = -1;       // the same open file, holding its lock until it is renamed or removed
    long long written_ = 0; // bytes written so far
    long long handedOver_ = 0; // of them, the bytes whose writing to the device has begun
    bool failed_ = false;
    std::string error_;
};

// Six characters of the temporary names' alphabet (kTemporaryNameChars) that differ between
// calls, processes and runs.
std::string RandomNamePart();

// A temporary name beside target of the form AtomicFile uses, not yet taken when asked.
std::string TemporaryNameBeside(const std::string& target);

// Flushes an open file descriptor to its device, then closes it; false (with errno set)
// when either step failed. The descriptor is closed in any case.
bool SyncAndClose(int fd);

// Flushes everything written to the file system that holds folder to its device, with one
// wait for the device instead of one per file; false with the reason when the device failed
// to take what was written (since the folder was last synced).
bool SyncFileSystem(const std::string& folder, std::string& error);

} // namespace io
