#pragma once

#include "core/mpgtools/TMPEGFileInfo.h"

#include <cstdint>
#include <string>

// Decoding of MPEG audio frame headers and the measures derived from them.
namespace mpgtools {

// Decodes a header word (the four header bytes, first byte in bits 31-24) into the stream
// fields of info and returns IsValid(info). Reads info.FileLength for the playing time.
bool DecodeHeader(std::uint32_t word, TMPEGFileInfo& info);

// A header is usable when the file is longer than 5 bytes and version, layer, bit rate
// (-1 included) and sample rate are all known.
bool IsValid(const TMPEGFileInfo& info);

// Frame length in bytes, the padding byte (or slot) included. Layer III frames of MPEG-2
// and 2.5 carry 576 samples, half of MPEG-1's, and so half the bytes per kbit/s.
int CalcFrameLength(int version, int layer, int sampleRate, int bitRate, int padding);

// Samples per frame, as used for the playing time of a Xing file.
int SamplesPerFrame(int version, int layer);

// Distance from the first byte of a frame to where a Xing marker would stand.
int XingOffset(int version, int mode);

// Whole seconds of audio bytes played at a constant bit rate, clamped to what Duration holds.
std::uint16_t ConstantBitRateSeconds(std::int64_t audioBytes, int bitRate);

std::string VersionText(int version); // "Unknown", "1.0", "2.0", "2.5"
std::string LayerText(int layer);     // "Unknown", "I", "II", "III"
std::string ModeText(int mode);       // "Stereo", "Joint-Stereo", "Dual-Channel", "Single-Channel"

} // namespace mpgtools
