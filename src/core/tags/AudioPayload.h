#pragma once

#include "core/tags/AudioContainer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a player reads of a music file apart from its tags, as a stream of bytes: when two
// files give the same stream, a player plays the same sound from both. Per container:
//
//   FLAC   the STREAMINFO block and every byte of the frames after the metadata blocks
//   MP4    the contents of every mdat box, and each track's box with its chunk offsets
//          (stco, co64) taken relative to the mdat they point into
//   Ogg    every packet but the comment header (its bytes and length), and the granule
//          position and end mark of each page of audio packets; pages whose checksum is
//          wrong end the stream as unreadable
//   WAV    the contents of the fmt and data chunks
//
// The tag writer compares the stream of a file before and after TagLib wrote its tags.
namespace tags {

class AudioPayload {
public:
    // For the file open as fd, of the kind given (Flac, Mp4, OggVorbis, Opus or Wav).
    AudioPayload(int fd, Container container);

    // The next bytes of the stream; false at its end, or when the file cannot be read as its
    // kind (then Failed()).
    bool Next(std::string& bytes);
    bool Failed() const { return failed_; }

private:
    // A stretch of the file, or bytes of their own when offset is negative.
    struct Piece {
        std::int64_t offset = -1;
        std::int64_t length = 0;
        std::string bytes;
    };
    struct OggStream {
        int headerPackets = 0;   // the codec's header packets, before the first audio packet
        int commentPacket = -1;  // the index of the comment header, which tags replace
        std::int64_t packet = 0; // the index of the packet being read
        std::int64_t packetLength = 0;
    };

    bool Fail();
    void AddRange(std::int64_t offset, std::int64_t length);
    void AddBytes(std::string bytes);
    bool ReadFlac();
    bool ReadWav();
    bool ReadMp4();
    bool ReadTrack(std::int64_t at, std::int64_t end, const std::vector<std::int64_t>& mdatStarts,
                   const std::vector<std::int64_t>& mdatEnds);
    bool NextOggPage(std::string& bytes);

    int fd_;
    Container container_;
    std::int64_t size_ = 0;
    bool failed_ = false;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0;
    std::int64_t pieceDone_ = 0;
    std::int64_t oggAt_ = 0;
    std::map<std::uint32_t, OggStream> oggStreams_;
};

enum class AudioMatch {
    Same,
    Differs,
    OldUnreadable, // the file before the write is no readable file of its kind
    NewUnreadable,
};

// Compares the audio of two files of the same kind, open as oldFd and newFd.
AudioMatch CompareAudio(int oldFd, int newFd, Container container);

} // namespace tags
