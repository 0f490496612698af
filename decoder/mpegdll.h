// The decoder library's interface: 19 functions with C linkage, looked up by name at run time.
//
// One stream at a time. Positions and lengths are milliseconds of audio. Every function but
// init and LastError sets the code LastError reports: 0 when the call succeeded.
#ifndef LUMORA_MPEGDLL_H
#define LUMORA_MPEGDLL_H

#ifdef MPEGDLL_BUILDING
#define MPEGDLL_API __attribute__((visibility("default")))
#else
#define MPEGDLL_API
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

// Codes LastError reports.
enum MpegError {
    MPEG_OK = 0,
    MPEG_ERR_DECODER = 1,      // internal decoder error
    MPEG_ERR_MODE = 2,         // call not allowed now (no stream open, not playing, ...)
    MPEG_ERR_INPUT = 3,        // the file is missing or holds no audio the library decodes
    MPEG_ERR_NOT_SEEKABLE = 4, // stream mode or a seek the input cannot do
    MPEG_ERR_OUTPUT = 5        // the audio output cannot be opened or written
};

// Values GetPlayerMode reports.
enum MpegPlayerMode {
    MPEG_MODE_CLOSED = 0,  // no stream open
    MPEG_MODE_STOPPED = 1, // stream open, not playing
    MPEG_MODE_PLAYING = 2,
    MPEG_MODE_PAUSED = 3,
    MPEG_MODE_ENDED = 4 // played out; ResetPlayerMode acknowledges it
};

// A callback slot of Open. Only null slots are accepted: the library reads files itself.
typedef void (*MpegCallback)(void* context);

// Prepares the library and the audio output. With LUMORA_AUDIO_OUTPUT unset the live output
// must open, otherwise false with code 5; "null" plays into nothing at real-time pace;
// "wav:FILE" writes each played title as a WAV file, as fast as it decodes.
MPEGDLL_API bool init(void);
// Closes the stream and releases the audio output.
MPEGDLL_API void deinit(void);
// Opens a title (streamFlag 0; any other value asks for stream mode, refused with code 4): MPEG
// audio, or a FLAC, MP4 (AAC, ALAC), Ogg (Vorbis, Opus), WAV or other file FFmpeg decodes.
MPEGDLL_API void Open(const char* path, int streamFlag, MpegCallback cb1, MpegCallback cb2,
                      MpegCallback cb3, MpegCallback cb4, MpegCallback cb5, MpegCallback cb6,
                      void* context);
MPEGDLL_API void Pause(void);
MPEGDLL_API void Restart(void);
// Stops playing and goes back to the start of the stream.
MPEGDLL_API void Stop(void);
// Windows thread-priority numbers (-15 idle ... 0 normal ... 15 time-critical) for the player
// thread of the next Play; raising above normal needs the right to do so and is skipped
// silently without it.
MPEGDLL_API void SetPriority(int priority);
// An empty file name selects the output init chose; a file name writes a WAV file there.
// There is one live output on this platform, so the device code selects nothing.
MPEGDLL_API void SetOutputDevice(int device, const char* fileName);
// Plays from startPos (when positive; else from the current position) to endPos (when it lies
// after the start; else to the end). Clears *endByte at once and sets it to 1 when playing
// reaches the end. Returns 0 or the error code.
MPEGDLL_API int Play(int startPos, int endPos, unsigned char* endByte);
MPEGDLL_API void Close(void);
MPEGDLL_API int GetFrequency(void); // sampling rate in Hz
MPEGDLL_API int GetBitrate(void);   // kbit/s, the average over the file for VBR
MPEGDLL_API int GetLayer(void);     // 1, 2 or 3; 0 for audio that is not MPEG
MPEGDLL_API int GetPlayerMode(void);
MPEGDLL_API int GetCurrentPos(void); // milliseconds of audio played
MPEGDLL_API int GetLength(void);     // milliseconds
// Acknowledges the end of a title: true (and back to the start, stopped) when the stream played
// out or is stopped, false while it plays or is paused. Reports a failure of the player thread
// that ended the title early.
MPEGDLL_API bool ResetPlayerMode(void);
// Moves to a position, clamped to 0 ... length; also while playing or paused.
MPEGDLL_API void Seek(int position);
MPEGDLL_API int LastError(void);

#ifdef __cplusplus
}
#endif

#endif
