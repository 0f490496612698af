#include "core/formats/TagLibStream.h"

#include <algorithm>

namespace formats {

TagLib::ByteVector TagLibStream::readBlock(unsigned long length) {
    // A length read from a damaged header may be far larger than the file: only what is
    // there is asked for.
    const long left = std::max(0L, static_cast<long>(file_.Size()) - position_);
    const auto wanted = static_cast<unsigned int>(
        std::min<unsigned long>(length, static_cast<unsigned long>(left)));
    if (wanted == 0) {
        return {};
    }
    TagLib::ByteVector bytes(wanted);
    const std::int64_t got = file_.ReadAt(position_, bytes.data(), wanted);
    if (got <= 0) {
        return {};
    }
    position_ += static_cast<long>(got);
    if (static_cast<unsigned int>(got) < wanted) {
        bytes.resize(static_cast<unsigned int>(got));
    }
    return bytes;
}

void TagLibStream::seek(long offset, Position position) {
    switch (position) {
    case Beginning:
        position_ = offset;
        break;
    case Current:
        position_ += offset;
        break;
    case End:
        position_ = static_cast<long>(file_.Size()) + offset;
        break;
    }
    position_ = std::max(0L, position_);
}

} // namespace formats
