#pragma once

#include "core/formats/TitleFile.h"

#include <taglib/tiostream.h>

namespace formats {

// TagLib's view of a title file: it reads through the file's own descriptor, so a title is
// opened once for its facts and its tags. Read only: nothing is ever written through it.
class TagLibStream : public TagLib::IOStream {
public:
    explicit TagLibStream(TitleFile& file)
        : file_(file) {}

    TagLib::FileName name() const override { return file_.Path().c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file_.IsOpen(); }
    void seek(long offset, Position position) override;
    long tell() const override { return position_; }
    long length() override { return static_cast<long>(file_.Size()); }
    void truncate(long) override {}

private:
    TitleFile& file_;
    long position_ = 0;
};

} // namespace formats
