/*
 * Walks an MPEG audio file frame by frame through a sliding window and keeps account of what it
 * passes over. Open finds the first frame, fixes the stream's format from it and sets the end of
 * the audio; Next then steps by each header's frame length and calls Resynchronise where the chain
 * breaks. Fill is the one place that moves the window, so a pointer into it holds only until the
 * next Fill. Counted frames, skipped bytes and lost seconds add up along the way, and
 * CheckComplete weighs them against the length the analysis promises.
 */
#include "video/Mp3Frames.h"

#include "core/i18n/Texts.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/mpgtools/MpegHeader.h"
#include "core/mpgtools/MpegStreamScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace video {
namespace {

// Reads the four header bytes with the highest first, whatever the machine's byte order: FF FB 90
// 00 becomes 0xFFFB9000.
std::uint32_t WordAt(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

bool HasMarker(const std::uint8_t* frame, std::size_t size, std::size_t offset,
               const char* marker) {
    // The length test comes first, so a frame too short to hold the marker is simply no match.
    return offset + 4 <= size && std::memcmp(frame + offset, marker, 4) == 0;
}

// A Xing, Info (the same from a constant-bit-rate encoder) or VBRI header fills a Layer III
// frame with the stream's totals; it holds no audio, and a decoder plays it as a gap. One
// stands first in a file, and again where two files were joined.
bool IsHeaderFrame(const std::uint8_t* frame, std::size_t size, const TMPEGFileInfo& header) {
    if (header.Layer != 3) {
        return false;
    }
    // The Xing place moves with the version and the channel mode, while VBRI stands at a fixed 36
    // bytes: 4 of header and 32 after it.
    const auto xing = static_cast<std::size_t>(mpgtools::XingOffset(header.Version, header.Mode));
    constexpr std::size_t kVbriOffset = 36;
    return HasMarker(frame, size, xing, "Xing") || HasMarker(frame, size, xing, "Info") ||
           HasMarker(frame, size, kVbriOffset, "VBRI");
}

Mp3Format FormatOf(const TMPEGFileInfo& header) {
    Mp3Format format;
    format.version = header.Version;
    format.layer = header.Layer;
    format.sampleRate = header.SampleRate;
    // Mode 3 is mono; the other modes (stereo, joint stereo, dual channel) carry two channels.
    format.channels = header.Mode == 3 ? 1 : 2;
    format.samplesPerFrame = DecodedSamplesPerFrame(header.Version, header.Layer);
    return format;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

} // namespace

int DecodedSamplesPerFrame(int version, int layer) {
    return layer == 1 ? 384 : mpgtools::SamplesPerFrame(version, layer);
}

bool Mp3FrameReader::Open(const std::string& path, std::string& error) {
    path_ = path;
    if (const int code = file_.Open(path); code != 0) {
        error = i18n::Text("E2302", {path, std::strerror(code)});
        return false;
    }
    const std::int64_t size = file_.Size();
    analysis_.FileName = path;
    // The analysis holds the length in 32 bits, so a file of 3 GiB is entered as 2147483647. The
    // reader's own positions stay 64 bits wide and use the real size.
    analysis_.FileLength = static_cast<std::int32_t>(
        std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
    bool found = false;
    try {
        found = size > 5 && mpgtools::ScanStream(file_, analysis_, first_, {});
    } catch (const mpgtools::AudioReadError&) {
        // A read error in the scan counts as no frame found and gets the same message.
        found = false;
    }
    if (!found) {
        error = i18n::Text("E2303", {path});
        return false;
    }
    // Reserved once at full size, so the resizes in Fill do not allocate again.
    window_.reserve(kWindowBytes);
    end_ = size;
    if (size >= static_cast<std::int64_t>(mpgtools::kTagSize)) {
        // The tag would be the file's last block: with 128 bytes, a file of 1000000 bytes has it
        // at 999872, and the audio then ends there.
        const std::int64_t tag = size - static_cast<std::int64_t>(mpgtools::kTagSize);
        if (!Fill(tag, mpgtools::kTagSize, error)) {
            return false;
        }
        const auto* bytes = reinterpret_cast<const char*>(window_.data() + (tag - windowStart_));
        if (mpgtools::IsTagBlock(std::string_view(bytes, mpgtools::kTagSize))) {
            end_ = tag;
        }
    }
    // The first frame's own header gives the stream's kind.
    if (first_ + 4 > end_ || !Fill(first_, 4, error)) {
        // A failed Fill has already given its reason; the general text is only for a frame that
        // starts too close to the end.
        if (error.empty()) {
            error = i18n::Text("E2303", {path});
        }
        return false;
    }
    TMPEGFileInfo header;
    header.FileLength = analysis_.FileLength;
    if (!mpgtools::DecodeHeader(WordAt(window_.data() + (first_ - windowStart_)), header)) {
        error = i18n::Text("E2303", {path});
        return false;
    }
    format_ = FormatOf(header);
    at_ = first_;
    skippedBytes_ = 0;
    return true;
}

// Makes count bytes from at available at window_.data() + (at - windowStart_). A range already
// held costs no read. Otherwise the window is read anew from at onward, up to 256 KiB, which
// serves about 628 frames of 417 bytes. Near the file's end fewer bytes come back, which is fine
// as long as count is covered.
bool Mp3FrameReader::Fill(std::int64_t at, std::size_t count, std::string& error) {
    const auto held = static_cast<std::int64_t>(window_.size());
    if (at >= windowStart_ && at + static_cast<std::int64_t>(count) <= windowStart_ + held) {
        return true;
    }
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(kWindowBytes, std::max<std::int64_t>(file_.Size() - at, 0)));
    window_.resize(want);
    windowStart_ = at;
    const std::int64_t got = want == 0 ? 0 : file_.ReadAt(at, window_.data(), want);
    // Shrinks the window to what was really read, so a failed or short read leaves no stale bytes
    // that a later call would take for held ones.
    window_.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (got < static_cast<std::int64_t>(count)) {
        // A short read sets no errno of its own, so it is reported as an I/O error.
        error = i18n::Text("E2302", {path_, std::strerror(got < 0 && errno != 0 ? errno : EIO)});
        return false;
    }
    return true;
}

std::int64_t Mp3FrameReader::Resynchronise(std::string& error) {
    try {
        // A tag between two joined files is passed over whole: its text could hold what passes
        // for a frame.
        std::int64_t from = mpgtools::Id3v2TagEnd(file_, at_);
        const auto tagSize = static_cast<std::int64_t>(mpgtools::kTagSize);
        // Only where no ID3v2 tag was passed over is the place tested for an ID3v1 block, which
        // must fit before the end of the audio.
        if (from == at_ && at_ + tagSize <= end_) {
            if (!Fill(at_, mpgtools::kTagSize, error)) {
                return end_;
            }
            const auto* bytes =
                reinterpret_cast<const char*>(window_.data() + (at_ - windowStart_));
            if (mpgtools::IsTagBlock(std::string_view(bytes, mpgtools::kTagSize))) {
                from += tagSize;
            }
        }
        TMPEGFileInfo found;
        found.FileName = path_;
        found.FileLength = analysis_.FileLength;
        for (;;) {
            std::int64_t next = 0;
            if (from >= end_ || !mpgtools::FindConfirmedFrame(file_, found, from, next, {})) {
                return end_;
            }
            // The result must lie beyond at_, or Next would meet the same break again without end.
            // If the search returns the place of the break itself, say 5000, it is repeated from
            // 5001.
            if (next > at_) {
                return std::min(next, end_);
            }
            from = at_ + 1;
        }
    } catch (const mpgtools::AudioReadError&) {
        // The search ran into the file's end.
        return end_;
    }
}

// Each turn of the loop either returns or moves at_ forward: past a frame, or to where
// Resynchronise found audio again. Clearing error first lets the caller tell the end of the audio
// from a failure.
bool Mp3FrameReader::Next(Mp3Frame& frame, std::string& error) {
    error.clear();
    TMPEGFileInfo header;
    header.FileLength = analysis_.FileLength;
    for (;;) {
        if (at_ + 4 > end_) {
            // Up to three bytes too few for a header are left; they count as skipped so that
            // CheckComplete does not take them for sound.
            skippedBytes_ += std::max<std::int64_t>(end_ - at_, 0);
            at_ = end_;
            return false;
        }
        if (!Fill(at_, 4, error)) {
            return false;
        }
        // A frame must also lie wholly before the end. One of 417 bytes at 1000 with the audio
        // ending at 1300 is cut off, so it is treated as a break.
        const bool valid =
            mpgtools::DecodeHeader(WordAt(window_.data() + (at_ - windowStart_)), header) &&
            header.FrameLength >= 4 && at_ + header.FrameLength <= end_;
        const std::int64_t length = header.FrameLength;
        if (valid && FormatOf(header) != format_) {
            // A frame of another kind that a header of its own kind follows is audio this
            // track cannot hold; anything else is a break in the stream (junk that looks
            // like a header, say).
            TMPEGFileInfo after;
            after.FileLength = analysis_.FileLength;
            if (at_ + length + 4 <= file_.Size() && Fill(at_ + length, 4, error) &&
                mpgtools::DecodeHeader(WordAt(window_.data() + (at_ + length - windowStart_)),
                                       after) &&
                FormatOf(after) == FormatOf(header)) {
                // The time is kept in seconds because these frames may have another length: 1152
                // samples at 48000 Hz are 0.024 s. CheckComplete adds it to the expected time.
                lostSeconds_ +=
                    static_cast<double>(DecodedSamplesPerFrame(header.Version, header.Layer)) /
                    header.SampleRate;
                at_ += length;
                continue;
            }
            // Error is set here only if reading the following header failed; otherwise the bytes
            // are handled as a break below.
            if (!error.empty()) {
                return false;
            }
        } else if (valid) {
            if (!Fill(at_, static_cast<std::size_t>(length), error)) {
                return false;
            }
            const std::uint8_t* bytes = window_.data() + (at_ - windowStart_);
            const std::int64_t offset = at_;
            // Moved on before the test for a header frame, so both ways out leave at_ at the next
            // frame.
            at_ += length;
            if (IsHeaderFrame(bytes, static_cast<std::size_t>(length), header)) {
                skippedBytes_ += length;
                continue;
            }
            frame = {bytes, static_cast<std::size_t>(length), offset};
            ++frames_;
            // One frame of another bit rate clears this for good, and CheckComplete then no longer
            // derives a time from the byte count.
            constantBitRate_ = constantBitRate_ && header.BitRate == analysis_.BitRate;
            return true;
        }
        const std::int64_t next = Resynchronise(error);
        // Resynchronise also returns the end of the audio on a read error, so error has to be
        // looked at before its result is used.
        if (!error.empty()) {
            return false;
        }
        skippedBytes_ += next - at_;
        at_ = next;
    }
}

// Takes the longest of the available estimates as the expected time and fails if the frames read
// fall short of it by more than about one frame.
bool Mp3FrameReader::CheckComplete(std::string& error) const {
    const double frameSeconds =
        static_cast<double>(format_.samplesPerFrame) / static_cast<double>(format_.sampleRate);
    const double played = static_cast<double>(frames_) * frameSeconds;
    double expected = played + lostSeconds_;
    if (analysis_.XingFrames > 0) {
        // The Xing header counts the frames of the file (its own frame or not, by encoder).
        expected = std::max(expected, static_cast<double>(analysis_.XingFrames) * frameSeconds);
    } else if (analysis_.BitRate > 0 && constantBitRate_) {
        // The analysis measures a constant bit rate's playing time by the bytes of the audio.
        const std::int64_t audioBytes = end_ - first_ - skippedBytes_;
        // The bit rate is in kbit/s: 1600000 bytes at 128 give 12800000 / 128000 = 100 s.
        expected = std::max(expected, static_cast<double>(audioBytes) * 8.0 /
                                          (static_cast<double>(analysis_.BitRate) * 1000.0));
    }
    // The factor 1.001 keeps rounding from failing a title exactly one frame short. If Xing counts
    // 1000 frames of 1152 samples at 44100 Hz (0.02612 s each), 999 read frames pass and 998 fail.
    if (played + frameSeconds * 1.001 < expected) {
        error = i18n::Text("E2631", {path_, SecondsText(played), SecondsText(expected)});
        return false;
    }
    return true;
}

} // namespace video
