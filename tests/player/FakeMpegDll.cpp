// Stand-ins for the decoder library, built three ways: complete (recording every call), one
// lacking a name, and one whose init fails because no output device opens.

#include <string>

namespace {

// Journal of the recorded calls, each closed by a semicolon, so one string comparison checks order
// and arguments together. Nothing clears it: it keeps growing for as long as the library stays
// loaded.
std::string calls;
// Code that LastError hands out: a failing init sets 5, Open sets 3 or 0, and Close puts it back
// to 0.
int lastError = 0;
// Byte owned by the caller of Play; null until the first Play, which is why FakeEnd tests it.
unsigned char* endByte = nullptr;

void Note(const std::string& call) {
    calls += call + ";";
}

} // namespace

extern "C" {

// The pointer leads into the journal itself, so the next recorded call can invalidate it; copy the
// text before calling on.
__attribute__((visibility("default"))) const char* FakeCalls() {
    return calls.c_str();
}

// Sets the caller's end byte, as the real library does when a title has played out.
__attribute__((visibility("default"))) void FakeEnd() {
    if (endByte != nullptr) {
        *endByte = 1;
    }
}

__attribute__((visibility("default"))) bool init() {
#ifdef FAKE_INIT_FAILS
    lastError = 5;
    return false;
#else
    return true;
#endif
}
__attribute__((visibility("default"))) void deinit() {}
__attribute__((visibility("default"))) void Open(const char* path, int flag, void*, void*, void*,
                                                 void*, void*, void*, void*) {
    Note("Open " + std::string(path) + " " + std::to_string(flag));
    // A missing file is an input stream error; a "strange" one gets a code the player does
    // not know.
    const std::string name(path);
    lastError = name.find("missing") != std::string::npos   ? 3
                : name.find("strange") != std::string::npos ? 9
                                                            : 0;
}
__attribute__((visibility("default"))) void Pause() {}
__attribute__((visibility("default"))) void Restart() {}
__attribute__((visibility("default"))) void Stop() {}
__attribute__((visibility("default"))) void SetPriority(int priority) {
    Note("SetPriority " + std::to_string(priority));
}
__attribute__((visibility("default"))) void SetOutputDevice(int device, const char* file) {
    Note("SetOutputDevice " + std::to_string(device) + " '" + file + "'");
}
__attribute__((visibility("default"))) int Play(int start, int end, unsigned char* byte) {
    Note("Play " + std::to_string(start) + " " + std::to_string(end));
    endByte = byte;
    *endByte = 0;
    return 0;
}
__attribute__((visibility("default"))) void Close() {
    Note("Close");
    lastError = 0;
}
__attribute__((visibility("default"))) int GetFrequency() {
    return 44100;
}
__attribute__((visibility("default"))) int GetBitrate() {
    return 128;
}
__attribute__((visibility("default"))) int GetLayer() {
    return 3;
}
__attribute__((visibility("default"))) int GetPlayerMode() {
    return 0;
}
__attribute__((visibility("default"))) int GetCurrentPos() {
    return 1234;
}
__attribute__((visibility("default"))) int GetLength() {
    Note("GetLength");
    return 5000;
}
__attribute__((visibility("default"))) bool ResetPlayerMode() {
    Note("ResetPlayerMode");
    return true;
}
#ifndef FAKE_MISSING_NAME
__attribute__((visibility("default"))) void Seek(int) {}
#endif
__attribute__((visibility("default"))) int LastError() {
    return lastError;
}
}
