#pragma once

#include <string>

// Whether the output lies on a medium the user takes away (a USB stick, a memory card): the
// end of a run then says that it may be removed, and earlier output on it is deleted rather
// than moved to a trash on the same medium, which would free nothing there.
namespace io {

// Whether the block device of that number is removable, as the kernel's device tree below
// sysRoot (normally "/sys") tells: the disk itself, or the disk a partition belongs to, says
// so, or it hangs on a USB bus. A loop device (an image file) and a file system without a
// block device (tmpfs, most FUSE file systems) are not.
bool IsRemovableDevice(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

// Whether the file system holding path (or its nearest existing folder) lies on a removable
// device.
bool OnRemovableMedium(const std::string& path);

} // namespace io
