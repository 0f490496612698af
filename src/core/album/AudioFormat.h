#pragma once

// The kinds of audio file a collection holds titles of. MP3 is the player's own; the others
// are read with today's rules and become MP3 files for the player at output.
enum class AudioFormat {
    Mp3,
    Flac,
    Mp4,    // .m4a: AAC or ALAC
    Vorbis, // Ogg Vorbis
    Opus,
    Wav,
};
