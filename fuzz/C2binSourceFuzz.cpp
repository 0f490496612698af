// c2bin's C-source reader. The reader goes through the source in a window of 64 KiB; the
// first input byte can ask for blanks, line breaks or an open comment before the rest of the
// input, so that what follows crosses the window's end at any point.

#include "FuzzFile.h"

#include "picturetools/CSourceReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

class CountingOutput : public c2bin::ByteOutput {
public:
    bool Open(std::string&) override {
        opened = true;
        return true;
    }
    void Write(const unsigned char*, std::size_t size) override { bytes += size; }
    bool Commit(std::string&) override {
        committed = true;
        return true;
    }

    bool opened = false;
    bool committed = false;
    std::size_t bytes = 0;
};

std::string Source(const std::uint8_t* data, std::size_t size) {
    std::string source;
    if (size >= 3 && (data[0] & 0x80) != 0) {
        constexpr std::size_t kWindow = std::size_t{1} << 16;
        const std::size_t pad = kWindow - 512 + (std::size_t{data[1]} << 8 | data[2]) % 640;
        switch (data[0] % 3) {
        case 0:
            source.assign(pad, ' ');
            break;
        case 1:
            source.assign(pad, '\n');
            break;
        default:
            source = "/*" + std::string(pad, '*');
            break;
        }
        data += 3;
        size -= 3;
    }
    source.append(reinterpret_cast<const char*>(data), size);
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string source = Source(data, size);
    if (source.empty()) {
        return 0; // an in-memory file needs a byte
    }
    std::FILE* file = fmemopen(source.data(), source.size(), "rb");
    if (file == nullptr) {
        return 0;
    }
    CountingOutput out;
    const std::string error = c2bin::ConvertSource(file, "input.c", out);
    std::fclose(file);
    if (error.empty()) {
        fuzz::Check(out.opened && out.committed && out.bytes > 0,
                    "a source that converts gives its bytes");
    } else {
        fuzz::Check(!out.committed, "a source with a fault writes no output");
    }
    return 0;
}
