#pragma once

#include <string>

// A temporary file beside a target for a writer that does not write through AtomicFile: a
// library that opens the file by its name, or code that writes on a descriptor of its own.
// The file is created exclusively under the name AtomicFile uses (".lum" + six characters +
// ".part", hidden from the album scan) and locked on this object's descriptor for as long as
// the object lives, so that the cleaning of a later run (RemoveLeftovers) never takes it for
// a leftover while it is written, also when the writer opens the path a second time. The file
// is removed when the object goes, unless it was committed or the writer renamed it itself.
namespace io {

class ReservedTemporary {
public:
    explicit ReservedTemporary(std::string target);
    ~ReservedTemporary(); // a file neither committed nor renamed is removed
    ReservedTemporary(const ReservedTemporary&) = delete;
    ReservedTemporary& operator=(const ReservedTemporary&) = delete;

    // Makes the empty temporary file. False with the reason in Error().
    bool Reserve();

    // The temporary file's path for the writer; empty before Reserve.
    const std::string& Path() const { return path_; }
    // A descriptor of the file, open for reading and writing: a writer may write on it, but
    // must not close it.
    int Descriptor() const { return fd_; }

    // Flushes the file to its device (sync), closes the descriptor and renames the file over
    // the target while its lock is still held. False with the reason, the target untouched and
    // the file removed, when a step failed. A writer that opened the path itself closes its own
    // descriptor first, and checks that close.
    bool Commit(bool sync = true);
    // The writer renamed the file itself: it is no longer removed, and the lock is given up.
    void Renamed();
    // Removes the file now; the target stays as it was.
    void Remove();

    const std::string& Error() const { return error_; }

private:
    void Close();

    std::string target_;
    std::string path_;
    int fd_ = -1;
    int lockFd_ = -1; // the same open file, holding its lock until it is renamed or removed
    std::string error_;
};

} // namespace io
