#pragma once

#include <sane/sane.h>

namespace page {

// The calls that read the frames of one scan from a device whose options are set. The
// program reads an opened SANE device through it; tests script devices that misbehave in
// ways SANE's virtual scanner cannot.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual SANE_Status Start() = 0;
    virtual SANE_Status GetParameters(SANE_Parameters* parameters) = 0;
    // Up to maxLength bytes into data; the amount in *length.
    virtual SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) = 0;
};

} // namespace page
