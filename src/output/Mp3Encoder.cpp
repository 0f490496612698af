#include "output/Mp3Encoder.h"

#include "core/io/AtomicFile.h"
#include "core/io/Descriptor.h"
#include "core/io/PositionedIo.h"
#include "output/LameEncoder.h"
#include "output/OutputPlan.h"
#include "output/SourceDecoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace output {
namespace {

// Encoded frames are written in blocks of about this size.
constexpr std::size_t kWriteBlock = 256 * 1024;

Mp3Result Failed(std::string message) {
    return Mp3Result::Failure({false, std::move(message)});
}

// Writes the LAME tag over the room LAME left for it at the start of the audio. The file is
// still the temporary one, opened a second time: the atomic file only appends, and its lock
// belongs to its own descriptor, which this one does not touch.
bool WriteLameTag(const std::string& temporary, const std::vector<std::uint8_t>& frame,
                  std::int64_t at, std::string& error) {
    io::Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.Get() < 0 ||
        !io::WriteAt(fd.Get(), reinterpret_cast<const char*>(frame.data()), frame.size(), at) ||
        ::close(fd.Release()) != 0) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace

Mp3Encoder::Mp3Encoder(Mp3Quality quality, i18n::Translator texts)
    : quality_(quality)
    , texts_(std::move(texts)) {}

Mp3Result Mp3Encoder::Convert(const std::string& source, const std::string& target,
                              const Mp3Tags& tags, const std::function<bool()>& cancelled) const {
    SourceDecoder decoder(texts_);
    const core::Result<AudioShape> shape = decoder.Open(source);
    if (!shape) {
        return Failed(shape.Error());
    }
    const auto encoderFailed = [&] {
        return Failed(MessageText(
            texts_, "E2737",
            {source, std::to_string(shape->sampleRate), std::to_string(shape->channels)}));
    };
    LameEncoder lame;
    if (!lame.Open(shape->sampleRate, shape->channels, quality_)) {
        return encoderFailed();
    }
    // The temporary file goes with the atomic file on every return before the commit.
    io::AtomicFile file(target, io::AtomicFile::Flush::Later);
    const auto writeFailed = [&](const std::string& why) {
        return Failed(MessageText(texts_, "E2738", {target, why}));
    };
    const std::string id3v2 = RenderId3v2(tags);
    if (!file.Open() || !file.Write(id3v2)) {
        return writeFailed(file.Error());
    }
    std::uint64_t bytes = id3v2.size();
    std::vector<std::uint8_t> frames;
    frames.reserve(2 * kWriteBlock);
    const auto writeFrames = [&](std::size_t least) {
        if (frames.empty() || frames.size() < least) {
            return true;
        }
        bytes += frames.size();
        const bool written = file.Write(frames.data(), frames.size());
        frames.clear();
        return written;
    };
    for (bool end = false; !end;) {
        if (cancelled && cancelled()) {
            return Mp3Result::Failure({true, {}});
        }
        const core::Result<SourceDecoder::Block> block = decoder.Next();
        if (!block) {
            return Failed(block.Error());
        }
        if (!lame.Encode(decoder.Planes(), block->samples, frames)) {
            return encoderFailed();
        }
        if (!writeFrames(kWriteBlock)) {
            return writeFailed(file.Error());
        }
        end = block->end;
    }
    if (!lame.Finish(frames)) {
        return encoderFailed();
    }
    const std::string id3v1 = RenderId3v1(tags);
    if (!writeFrames(0) || !file.Write(id3v1)) {
        return writeFailed(file.Error());
    }
    bytes += id3v1.size();
    const std::vector<std::uint8_t> lameTag = lame.LameTag();
    std::string error;
    if (!lameTag.empty() && !WriteLameTag(file.TemporaryPath(), lameTag,
                                          static_cast<std::int64_t>(id3v2.size()), error)) {
        return writeFailed(error);
    }
    if (!file.Commit()) {
        return writeFailed(file.Error());
    }
    return Mp3Made{shape->sampleRate, shape->channels, decoder.Seconds(), bytes};
}

} // namespace output
