#pragma once

// Helpers of the picture tool tests: RGB pictures and their BMP files, the exact BT.601
// formulas, and a temporary folder in which the built tools run.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tooltest {

namespace fs = std::filesystem;

inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
inline constexpr std::size_t kLumaSize = std::size_t{kWidth} * kHeight;
inline constexpr std::size_t kChromaSize = kLumaSize / 4;
inline constexpr std::size_t kPictureSize = kLumaSize + 2 * kChromaSize;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct RgbImage {
    RgbImage(int w, int h, Rgb fill = {})
        : width(w)
        , height(h)
        , pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    void Fill(int x0, int y0, int x1, int y1, Rgb colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                At(x, y) = colour;
            }
        }
    }

    int width;
    int height;
    std::vector<Rgb> pixels;
};

// How a BMP file is laid out.
struct BmpLayout {
    bool topDown = false; // negative height, first row at the top
    std::uint32_t headerSize = 40;
    std::uint32_t gap = 0;   // bytes between the headers and the pixel data
    std::uint16_t bits = 24; // 24 or 32
    std::uint32_t compression = 0;
};

inline void PrintTo(const BmpLayout& layout, std::ostream* out) {
    *out << (layout.topDown ? "top-down" : "bottom-up") << ", header " << layout.headerSize
         << ", gap " << layout.gap << ", " << layout.bits << " bits, compression "
         << layout.compression;
}

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

inline std::string EncodeBmp(const RgbImage& image, const BmpLayout& layout = {}) {
    const std::size_t bytesPerPixel = layout.bits / 8;
    const std::size_t stride = (image.width * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t offset = 14 + layout.headerSize + layout.gap;
    std::string out = "BM";
    PutLe(out, static_cast<std::uint32_t>(offset + stride * image.height), 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, layout.headerSize, 4);
    PutLe(out, static_cast<std::uint32_t>(image.width), 4);
    PutLe(out, static_cast<std::uint32_t>(layout.topDown ? -image.height : image.height), 4);
    PutLe(out, 1, 2);
    PutLe(out, layout.bits, 2);
    PutLe(out, layout.compression, 4);
    out.resize(offset, '\0'); // the rest of the header and the gap
    for (int row = 0; row < image.height; ++row) {
        const int y = layout.topDown ? row : image.height - 1 - row;
        std::string line;
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.At(x, y);
            line += static_cast<char>(p.b);
            line += static_cast<char>(p.g);
            line += static_cast<char>(p.r);
            if (bytesPerPixel == 4) {
                line += '\xff';
            }
        }
        line.resize(stride, '\0');
        out += line;
    }
    return out;
}

// The exact BT.601 limited-range values, before rounding.
inline double ExactY(double r, double g, double b) {
    return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
}
inline double ExactCb(double r, double g, double b) {
    return 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
}
inline double ExactCr(double r, double g, double b) {
    return 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
}

// A picture in the player's format: Y plane, then Cb, then Cr.
struct YuvView {
    explicit YuvView(const std::string& bytes)
        : data(bytes) {
        if (data.size() != kPictureSize) {
            throw std::runtime_error("picture of " + std::to_string(data.size()) + " bytes");
        }
    }
    int Y(int x, int y) const { return Byte(static_cast<std::size_t>(y) * kWidth + x); }
    // Chroma of the 2 x 2 block holding pixel (x, y).
    int Cb(int x, int y) const { return Byte(kLumaSize + ChromaIndex(x, y)); }
    int Cr(int x, int y) const { return Byte(kLumaSize + kChromaSize + ChromaIndex(x, y)); }

    const std::string& data;

private:
    int Byte(std::size_t i) const { return static_cast<unsigned char>(data[i]); }
    static std::size_t ChromaIndex(int x, int y) {
        return static_cast<std::size_t>(y / 2) * (kWidth / 2) + static_cast<std::size_t>(x / 2);
    }
};

// The values of the { } list in a C source, read without c2bin: every integer (decimal,
// hexadecimal or octal) between the first '{' and the '}' after it.
inline std::string ArrayBytes(const std::string& source) {
    std::string bytes;
    const std::size_t open = source.find('{');
    const std::size_t close = source.find('}', open);
    if (open == std::string::npos || close == std::string::npos) {
        return bytes;
    }
    const std::string list = source.substr(open + 1, close - open - 1);
    const char* at = list.c_str();
    for (;;) {
        while (*at == ' ' || *at == '\n' || *at == ',') {
            ++at;
        }
        if (*at == '\0') {
            break;
        }
        char* end = nullptr;
        bytes += static_cast<char>(std::strtol(at, &end, 0)); // decimal, 0x.. or octal
        if (end == at) {
            break;
        }
        at = end;
    }
    return bytes;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A temporary folder, removed at the end, with a working folder inside in which the tools run
// (their messages are kept outside it, so that it holds only what the tools make).
class ToolFolder {
public:
    ToolFolder() {
        std::string pattern = (fs::temp_directory_path() / "lumora-tools-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root_ = pattern;
        fs::create_directory(Work());
    }
    ~ToolFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    fs::path Work() const { return root_ / "work"; }
    fs::path File(const std::string& name) const { return Work() / name; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + name);
        }
    }
    std::string Read(const std::string& name) const { return ReadBytes(File(name)); }

    // Names in the working folder, sub-folders included.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Work())) {
            names.insert(fs::relative(entry.path(), Work()).string());
        }
        return names;
    }

    // Runs a program in the working folder.
    RunResult Run(const std::string& program, const std::vector<std::string>& args) const {
        std::string command = "cd " + Quote(Work().string()) + " && " + Quote(program);
        for (const std::string& arg : args) {
            command += " " + Quote(arg);
        }
        command +=
            " >" + Quote((root_ / "stdout").string()) + " 2>" + Quote((root_ / "stderr").string());
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadBytes(root_ / "stdout");
        result.err = ReadBytes(root_ / "stderr");
        return result;
    }

private:
    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }

    fs::path root_;
};

inline const std::string kMklogo = LUMORA_MKLOGO;
inline const std::string kC2bin = LUMORA_C2BIN;

} // namespace tooltest
