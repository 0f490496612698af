/*
 * Turns a 32-bit MPEG audio header word into stream facts and derives frame length and playing
 * time from them. DecodeHeader checks the sync bits, then looks up version, layer, sample rate and
 * bit rate, with 0 standing for a reserved or unusable code. IsValid then judges the result, so
 * info.FileLength has to be set beforehand. The stream scan uses the frame length to find the next
 * header and XingOffset to look for a Xing marker.
 */
#include "core/mpgtools/MpegHeader.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mpgtools {
namespace {

// The top eleven bits, all set at the start of a frame header.
constexpr std::uint32_t kSyncMask = 0xFFE00000;

// Sample rates by version (1-3) and index (0-2); index 3 is reserved.
constexpr std::array<std::array<int, 4>, 4> kSampleRates = {{
    {0, 0, 0, 0},
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
}};

// Bit rates in kbit/s by index; index 0 (free format) and 15 are unusable.
using BitRateRow = std::array<int, 16>;
constexpr BitRateRow kMpeg1Layer1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                     256, 288, 320, 352, 384, 416, 448, 0};
constexpr BitRateRow kMpeg1Layer2 = {0,   32,  48,  56,  64,  80,  96,  112,
                                     128, 160, 192, 224, 256, 320, 384, 0};
constexpr BitRateRow kMpeg1Layer3 = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
// MPEG-2 and 2.5 share the low-sampling-frequency rows; Layers II and III share one row.
constexpr BitRateRow kMpeg2Layer1 = {0,   32,  48,  56,  64,  80,  96,  112,
                                     128, 144, 160, 176, 192, 224, 256, 0};
constexpr BitRateRow kMpeg2Layer23 = {0,  8,  16, 24,  32,  40,  48,  56,
                                      64, 80, 96, 112, 128, 144, 160, 0};

// The layer must be 1 to 3, as 0 would fall through to the Layer III row; the index must be 0 to
// 15.
int BitRateOf(int version, int layer, int index) {
    if (version == 1) {
        const BitRateRow& row =
            layer == 1 ? kMpeg1Layer1 : (layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3);
        return row[static_cast<std::size_t>(index)];
    }
    const BitRateRow& row = layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23;
    return row[static_cast<std::size_t>(index)];
}

} // namespace

bool DecodeHeader(std::uint32_t word, TMPEGFileInfo& info) {
    // Cleared first, so that a word without sync bits leaves no facts of an earlier one; the
    // stream scan reads FrameLength and ProtectionBit even after a failed search.
    info.Version = 0;
    info.Layer = 0;
    info.SampleRate = 0;
    info.BitRate = 0;
    info.Mode = 0;
    info.ProtectionBit = 0;
    info.Padding = 0;
    info.FrameLength = 0;

    if ((word & kSyncMask) != kSyncMask) {
        return false;
    }

    // Example: 0xFFFB9064 has version code 3 (MPEG-1), layer code 1 (Layer III), bit rate index 9
    // (128 kbit/s), sample rate index 0 (44100 Hz), no padding and mode 1, which gives a frame of
    // 417 bytes.
    static constexpr std::array<std::uint8_t, 4> kVersionOfCode = {3, 0, 2, 1};
    info.Version = kVersionOfCode[(word >> 19) & 3];
    if (info.Version != 0) {
        const unsigned layerCode = (word >> 17) & 3;
        // Layer codes run backwards: 3 is Layer I, 1 is Layer III, and 0 is reserved.
        info.Layer = static_cast<std::uint8_t>(layerCode == 0 ? 0 : 4 - layerCode);
        info.SampleRate = kSampleRates[info.Version][(word >> 10) & 3];
        info.ProtectionBit = static_cast<std::uint8_t>((word >> 16) & 1);
        info.Padding = static_cast<std::uint8_t>((word >> 9) & 1);
        info.Mode = static_cast<std::uint8_t>((word >> 6) & 3);
        if (info.Layer != 0) {
            info.BitRate = BitRateOf(info.Version, info.Layer, static_cast<int>((word >> 12) & 15));
        }
        // A first estimate over the whole file; the Xing totals or TMPEGAudio::Analyse replace it
        // once a frame is accepted.
        info.Duration =
            info.BitRate == 0 ? 0 : ConstantBitRateSeconds(info.FileLength, info.BitRate);
        // The largest result the tables allow is 2881 bytes (Layer II, 160 kbit/s, 8000 Hz,
        // padded), so 16 bits are enough.
        info.FrameLength = static_cast<std::uint16_t>(
            CalcFrameLength(info.Version, info.Layer, info.SampleRate, info.BitRate, info.Padding));
    }
    return IsValid(info);
}

bool IsValid(const TMPEGFileInfo& info) {
    return info.FileLength > 5 && info.Version != 0 && info.Layer != 0 && info.BitRate != 0 &&
           info.SampleRate > 0;
}

int CalcFrameLength(int version, int layer, int sampleRate, int bitRate, int padding) {
    if (sampleRate <= 0) {
        return 0;
    }
    const std::int64_t rate = bitRate;
    if (layer == 1) {
        return static_cast<int>(4 * (12000 * rate / sampleRate + padding));
    }
    if (layer == 3 && version != 1) {
        return static_cast<int>(72000 * rate / sampleRate + padding);
    }
    // 144000 is 1152 samples / 8 bits * 1000; the 72000 above is the same for 576 samples.
    return static_cast<int>(144000 * rate / sampleRate + padding);
}

int SamplesPerFrame(int version, int layer) {
    return layer == 3 && version != 1 ? 576 : 1152;
}

// The marker follows the four header bytes and the Layer III side information: 32 bytes for
// MPEG-1, 17 for MPEG-1 mono or MPEG-2 stereo, 9 for MPEG-2 mono.
int XingOffset(int version, int mode) {
    if (version == 1) {
        return mode == 3 ? 21 : 36;
    }
    return mode == 3 ? 13 : 21;
}

std::uint16_t ConstantBitRateSeconds(std::int64_t audioBytes, int bitRate) {
    // Also catches the bit rate of -1 that marks a Xing file.
    if (bitRate <= 0 || audioBytes <= 0) {
        return 0;
    }
    // 4,000,000 bytes at 128 kbit/s are 32,000,000 / 128,000 = 250 seconds; fractions are dropped.
    const std::int64_t seconds = audioBytes * 8 / (std::int64_t{bitRate} * 1000);
    return static_cast<std::uint16_t>(
        std::min<std::int64_t>(seconds, std::numeric_limits<std::uint16_t>::max()));
}

std::string VersionText(int version) {
    static const std::array<const char*, 4> kTexts = {"Unknown", "1.0", "2.0", "2.5"};
    return version >= 0 && version <= 3 ? kTexts[static_cast<std::size_t>(version)] : kTexts[0];
}

std::string LayerText(int layer) {
    static const std::array<const char*, 4> kTexts = {"Unknown", "I", "II", "III"};
    return layer >= 0 && layer <= 3 ? kTexts[static_cast<std::size_t>(layer)] : kTexts[0];
}

std::string ModeText(int mode) {
    static const std::array<const char*, 4> kTexts = {"Stereo", "Joint-Stereo", "Dual-Channel",
                                                      "Single-Channel"};
    // The mask keeps the index in range, so a mode outside 0 to 3 wraps round instead of giving
    // "Unknown" as the version and layer texts do.
    return kTexts[static_cast<std::size_t>(mode) & 3];
}

} // namespace mpgtools
