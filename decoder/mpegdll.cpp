// The exported functions. Each hands over to the one Player; nothing inside the library calls
// these names, so the library's own calls never go through the dynamic symbol table.
#define MPEGDLL_BUILDING
#include "mpegdll.h"

#include "Player.h"

namespace {

// Built on the first call of any exported function, a step the language makes thread-safe, and
// kept until the process ends or the library is unloaded. Its state therefore carries over from
// one call to the next.
mpegdll::Player& player() {
    static mpegdll::Player instance;
    return instance;
}

} // namespace

extern "C" {

bool init(void) {
    return player().init();
}

void deinit(void) {
    player().deinit();
}

void Open(const char* path, int streamFlag, MpegCallback cb1, MpegCallback cb2, MpegCallback cb3,
          MpegCallback cb4, MpegCallback cb5, MpegCallback cb6, void* context) {
    // The player learns only whether some slot was filled, not which one; the callbacks and the
    // context go no further than this function.
    const bool anyCallback = cb1 != nullptr || cb2 != nullptr || cb3 != nullptr || cb4 != nullptr ||
                             cb5 != nullptr || cb6 != nullptr;
    (void)context;
    // Any non-zero flag counts as stream mode: 2 or -1 asks for it just as 1 does.
    player().open(path, streamFlag != 0, anyCallback);
}

void Pause(void) {
    player().pause();
}

void Restart(void) {
    player().restart();
}

void Stop(void) {
    player().stop();
}

void SetPriority(int priority) {
    player().setPriority(priority);
}

void SetOutputDevice(int device, const char* fileName) {
    (void)device;
    player().setOutputDevice(fileName);
}

// The byte must stay valid after this call returns, because the mark is set later, when playing
// reaches the end.
int Play(int startPos, int endPos, unsigned char* endByte) {
    return player().play(startPos, endPos, endByte);
}

void Close(void) {
    player().close();
}

int GetFrequency(void) {
    return player().frequency();
}

int GetBitrate(void) {
    return player().bitrate();
}

int GetLayer(void) {
    return player().layer();
}

int GetPlayerMode(void) {
    return player().playerMode();
}

int GetCurrentPos(void) {
    return player().currentPos();
}

int GetLength(void) {
    return player().length();
}

bool ResetPlayerMode(void) {
    return player().resetPlayerMode();
}

void Seek(int position) {
    player().seek(position);
}

int LastError(void) {
    return player().lastError();
}

} // extern "C"
