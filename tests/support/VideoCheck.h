#pragma once

// Checking video files with ffmpeg, which reads them independently of the program's writer.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

// Output of a shell command (our own fixed commands on paths of the test's folder).
inline std::string Shell(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    const int result = pclose(pipe);
    if (status != nullptr) {
        *status = result;
    }
    return output;
}

inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The picture on screen at a time, decoded from the start. A seek before reading would give the
// first picture that starts at or after it; the frame-rate filter repeats each picture for as
// long as it stands. As raw pixels of the stream's size: planar "yuv420p", or "rgb24" (which
// ffmpeg converts by the colour tags of the stream).
inline std::string FrameAt(const std::string& path, double seconds,
                           const std::string& pixelFormat = "yuv420p") {
    return Shell("ffmpeg -v error -nostdin -i " + Quoted(path) + " -vf fps=25 -ss " +
                 std::to_string(seconds) + " -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat +
                 " -");
}

// The first picture a player shows after a seek to a time: the reader jumps to the key picture
// before it and decodes on from there.
inline std::string FrameAfterSeek(const std::string& path, double seconds,
                                  const std::string& pixelFormat = "yuv420p") {
    return Shell("ffmpeg -v error -nostdin -ss " + std::to_string(seconds) + " -i " + Quoted(path) +
                 " -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat + " -");
}

// PSNR over the three planes together.
inline double Psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) {
        return 0;
    }
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
