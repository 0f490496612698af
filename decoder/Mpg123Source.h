// An MPEG audio title decoded by libmpg123, with the length and bit rate its frames give.
#ifndef LUMORA_DECODER_MPG123SOURCE_H
#define LUMORA_DECODER_MPG123SOURCE_H

#include "AudioSource.h"

#include <filesystem>
#include <memory>

namespace mpegdll {

class Mpg123Source final : public AudioSource {
public:
    // Null when the file holds no MPEG audio libmpg123 reads. The handle must outlive the
    // source, which closes its stream again.
    static std::unique_ptr<Mpg123Source> open(mpg123_handle_struct* handle,
                                              const std::filesystem::path& path);
    ~Mpg123Source() override;
    Mpg123Source(const Mpg123Source&) = delete;
    Mpg123Source& operator=(const Mpg123Source&) = delete;

    const StreamFacts& facts() const override { return facts_; }
    std::size_t blockBytes() const override;
    bool seek(std::int64_t sample) override;
    Chunk read(unsigned char* buffer, std::size_t bytes) override;

private:
    explicit Mpg123Source(mpg123_handle_struct* handle)
        : handle_(handle) {}

    mpg123_handle_struct* handle_;
    StreamFacts facts_;
};

} // namespace mpegdll

#endif
