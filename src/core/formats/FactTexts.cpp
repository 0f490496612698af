#include "core/formats/FactTexts.h"

#include "core/album/TrackText.h"
#include "core/i18n/Texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

namespace formats {

namespace {

// The names of codecs as people know them, by FFmpeg's names; any other is FFmpeg's name in
// capitals.
std::string CodecName(std::string_view codec) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNames = {{
        {"aac", "AAC"},
        {"alac", "ALAC"},
        {"flac", "FLAC"},
        {"vorbis", "Vorbis"},
        {"opus", "Opus"},
        {"speex", "Speex"},
        {"mp3", "MP3"},
        {"mp2", "MP2"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"pcm_alaw", "A-law"},
        {"pcm_mulaw", "\xC2\xB5-law"},
    }};
    for (const auto& [name, shown] : kNames) {
        if (name == codec) {
            return std::string(shown);
        }
    }
    std::string upper(codec);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return upper;
}

std::string FormatName(AudioFormat format) {
    switch (format) {
    case AudioFormat::Flac:
        return "FLAC";
    case AudioFormat::Mp4:
        return "M4A";
    case AudioFormat::Vorbis:
        return "Ogg Vorbis";
    case AudioFormat::Opus:
        return "Opus";
    case AudioFormat::Wav:
        return "WAV";
    case AudioFormat::Mp3:
        break;
    }
    return "MP3";
}

std::string VersionText(const AudioFacts& facts, AudioFormat format) {
    const std::string codec = CodecName(facts.codec);
    switch (format) {
    case AudioFormat::Flac:
        return codec;
    case AudioFormat::Mp4:
        return codec + " (M4A)";
    case AudioFormat::Vorbis:
    case AudioFormat::Opus:
        return facts.codec == "opus" ? codec : "Ogg " + codec;
    case AudioFormat::Wav:
        if (facts.bitsPerSample > 0 && facts.codec != "pcm_alaw" && facts.codec != "pcm_mulaw") {
            return i18n::Text(facts.floatSamples ? "E2712" : "E2711",
                              {std::to_string(facts.bitsPerSample)});
        }
        return "WAV " + codec;
    case AudioFormat::Mp3:
        break;
    }
    return codec;
}

// The channels as a layout names them: "5.1" is five full channels and one low-frequency
// channel. Without a stated layout, the order that FLAC, Vorbis and Opus prescribe for up to
// eight channels tells which of them is the low-frequency one.
std::string ModeText(const AudioFacts& facts) {
    const int channels = facts.channels;
    int lfe = facts.lfeChannels;
    if (lfe < 0) {
        lfe = channels >= 6 && channels <= 8 ? 1 : 0;
    }
    if (channels == 1) {
        return i18n::Text("E2713");
    }
    if (channels == 2 && lfe == 0) {
        return i18n::Text("E2714");
    }
    if (channels >= 2 && channels <= 8) {
        return std::to_string(channels - lfe) + "." + std::to_string(lfe);
    }
    return i18n::Text("E2715", {std::to_string(std::max(channels, 0))});
}

// Below 1000 kbit/s as MP3 titles show it; above, in MBit/s with one decimal (the language's
// decimal mark), which keeps lossless rates within the field's ten bytes.
std::string BitRateText(std::int64_t bitsPerSecond) {
    const std::int64_t kilobits = std::llround(static_cast<double>(bitsPerSecond) / 1000.0);
    if (kilobits < 1000) {
        return std::to_string(std::max<std::int64_t>(kilobits, 0)) + " kBit/s";
    }
    const std::int64_t tenths = std::llround(static_cast<double>(kilobits) / 100.0);
    if (tenths < 100) {
        return i18n::Text("E2716", {std::to_string(tenths / 10), std::to_string(tenths % 10)});
    }
    return std::to_string(std::llround(static_cast<double>(kilobits) / 1000.0)) + " MBit/s";
}

// Six digits leave no room for the space in the field's eight bytes.
std::string SampleRateText(int hertz) {
    const std::string number = std::to_string(std::max(hertz, 0));
    return hertz >= 100000 ? number + "Hz" : number + " Hz";
}

std::string TimeText(double seconds) {
    // Whole seconds, as an MP3 title's playing time, and no more than its record holds.
    constexpr double kMostSeconds = 65535;
    return album::FormatTrackTime(
        static_cast<std::int64_t>(std::clamp(std::floor(seconds), 0.0, kMostSeconds)));
}

} // namespace

FactTexts TextsOf(const AudioFacts& facts, AudioFormat format) {
    return {VersionText(facts, format), ModeText(facts), BitRateText(facts.bitRate),
            SampleRateText(facts.sampleRate), TimeText(facts.seconds)};
}

FactTexts UnreadTexts(AudioFormat format) {
    return {FormatName(format), std::string(), BitRateText(0), SampleRateText(0), TimeText(0)};
}

} // namespace formats
