/*
 * Runs a scan through SANE: it opens the device, sets its options, reads its frames into a
 * ScanImageBuilder and closes the device again. Init must succeed before Devices or Scan can do
 * anything. ReadFrames sees the device only as a FrameSource, which Scan supplies by wrapping the
 * SANE handle. Cancel works from another thread by two means: the flag cancel_, which the reading
 * loop checks between calls, and sane_cancel on handle_, which handleMutex_ guards.
 */
#include "page/scanner/SaneScanner.h"

#include "page/scanner/ScanImageBuilder.h"
#include "page/scanner/ScannerText.h"

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace page {

namespace {

QString StatusText(SANE_Status status) {
    return QString::fromUtf8(sane_strstatus(status));
}

// Option numbers differ between devices, so options are found by name. Option 0 holds the number
// of options, itself included: a count of 5 means that 1 to 4 are searched. *number is written
// only when the name is found.
const SANE_Option_Descriptor* FindOption(SANE_Handle handle, const QByteArray& name,
                                         SANE_Int* number) {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
        SANE_STATUS_GOOD) {
        return nullptr;
    }
    for (SANE_Int option = 1; option < count; ++option) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handle, option);
        // The name may be null, so it is tested before the comparison.
        if (descriptor != nullptr && descriptor->name != nullptr && name == descriptor->name) {
            *number = option;
            return descriptor;
        }
    }
    return nullptr;
}

SANE_Status SetOption(SANE_Handle handle, SANE_Int number, const SANE_Option_Descriptor& descriptor,
                      const QString& value) {
    switch (descriptor.type) {
    case SANE_TYPE_BOOL: {
        // Only the exact texts "true" and "1" switch the option on; any other text switches it
        // off.
        SANE_Bool flag =
            value == QLatin1String("true") || value == QLatin1String("1") ? SANE_TRUE : SANE_FALSE;
        return sane_control_option(handle, number, SANE_ACTION_SET_VALUE, &flag, nullptr);
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        bool ok = false;
        // Both number types are read as a double. SANE_TYPE_INT then drops the fraction, so
        // "300.7" sets 300, while SANE_FIX scales by 65536, so "1.5" sets 98304. Text that is no
        // number is refused before the device is asked.
        const double amount = value.toDouble(&ok);
        if (!ok) {
            return SANE_STATUS_INVAL;
        }
        // An array option gets the value in every element.
        std::vector<SANE_Word> words(
            std::max<std::size_t>(1, static_cast<std::size_t>(descriptor.size) / sizeof(SANE_Word)),
            descriptor.type == SANE_TYPE_INT ? static_cast<SANE_Word>(amount) : SANE_FIX(amount));
        return sane_control_option(handle, number, SANE_ACTION_SET_VALUE, words.data(), nullptr);
    }
    case SANE_TYPE_STRING: {
        // The buffer has the full size the option declares, filled with zeros. At most size - 1
        // bytes are copied, so the text stays terminated: an option of size 8 takes 7 bytes.
        std::vector<char> text(static_cast<std::size_t>(std::max<SANE_Int>(descriptor.size, 1)), 0);
        const QByteArray utf8 = value.toUtf8();
        std::memcpy(text.data(), utf8.constData(),
                    std::min(text.size() - 1, static_cast<std::size_t>(utf8.size())));
        return sane_control_option(handle, number, SANE_ACTION_SET_VALUE, text.data(), nullptr);
    }
    // Buttons and groups carry no value to set.
    default:
        return SANE_STATUS_UNSUPPORTED;
    }
}

bool SingleChannel(SANE_Frame format) {
    return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// The frames of an opened SANE device.
class SaneFrames final : public FrameSource {
public:
    // Borrows the handle; Scan opens and closes it.
    explicit SaneFrames(SANE_Handle handle)
        : handle_(handle) {}
    SANE_Status Start() override { return sane_start(handle_); }
    SANE_Status GetParameters(SANE_Parameters* parameters) override {
        return sane_get_parameters(handle_, parameters);
    }
    SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override {
        return sane_read(handle_, data, maxLength, length);
    }

private:
    SANE_Handle handle_;
};

} // namespace

SaneScanner::~SaneScanner() {
    Exit();
}

bool SaneScanner::Init() {
    // A repeated call after a success does nothing, so one sane_exit balances it; after a failure
    // the next call tries again.
    if (!initialised_) {
        SANE_Int version = 0;
        initialised_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return initialised_;
}

void SaneScanner::Exit() {
    if (initialised_) {
        sane_exit();
        initialised_ = false;
    }
}

std::vector<ScannerDevice> SaneScanner::Devices(QString* error) const {
    std::vector<ScannerDevice> devices;
    if (!initialised_) {
        if (error != nullptr) {
            *error = ScannerText("E506");
        }
        return devices;
    }
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_TRUE);
    if (status != SANE_STATUS_GOOD) {
        if (error != nullptr) {
            *error = ScannerText("E507", {StatusText(status)});
        }
        return devices;
    }
    // The list ends with a null pointer. It belongs to SANE and stays valid only until the next
    // sane_get_devices or sane_exit, so the texts are copied into the result.
    for (; list != nullptr && *list != nullptr; ++list) {
        const SANE_Device& device = **list;
        devices.push_back({QString::fromUtf8(device.name), QString::fromUtf8(device.vendor),
                           QString::fromUtf8(device.model), QString::fromUtf8(device.type)});
    }
    return devices;
}

SaneScanner::Result SaneScanner::Scan(const QString& device, const std::vector<Option>& options,
                                      const Progress& progress) {
    // Clears what an earlier Cancel left behind. A Cancel that arrives after this but before
    // handle_ is set is not lost: ReadFrames checks the flag before it starts the first frame.
    cancel_ = false;
    if (!initialised_) {
        return {{}, false, ScannerText("E506")};
    }
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device.toUtf8().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        return {{}, false, ScannerText("E508", {device, StatusText(status)})};
    }
    {
        // The lock covers only the assignment. Held during the scan, it would make Cancel wait
        // until the scan was over.
        const std::lock_guard lock(handleMutex_);
        handle_ = handle;
    }

    Result result;
    result.error = SetOptions(handle, options);
    if (result.error.isEmpty()) {
        SaneFrames frames(handle);
        result = ReadFrames(frames, progress);
    }

    // Cancelling also ends a scan that went well: the device is then ready for the next one.
    const std::lock_guard lock(handleMutex_);
    // The lock is held from here until handle_ is null, so Cancel can never pass a closed handle
    // to SANE. This part also runs when an option was refused.
    sane_cancel(handle);
    sane_close(handle);
    handle_ = nullptr;
    return result;
}

void SaneScanner::Cancel() {
    // Set before the lock is taken, so the reading loop sees it even while no handle is stored
    // yet.
    cancel_ = true;
    // SANE allows this call at any time, also while another thread waits in sane_read.
    const std::lock_guard lock(handleMutex_);
    if (handle_ != nullptr) {
        sane_cancel(handle_);
    }
}

QString SaneScanner::SetOptions(void* handle, const std::vector<Option>& options) const {
    // Options are set in the order given, and each is looked up afresh, because setting one can
    // activate or change others. The first required option that fails ends the loop; those set
    // before it stay set. An empty text means success.
    for (const Option& option : options) {
        SANE_Int number = 0;
        const SANE_Option_Descriptor* descriptor = FindOption(handle, option.name, &number);
        const bool settable = descriptor != nullptr && SANE_OPTION_IS_ACTIVE(descriptor->cap) &&
                              SANE_OPTION_IS_SETTABLE(descriptor->cap);
        if (!settable) {
            if (option.optional) {
                continue;
            }
            return ScannerText("E509", {QString::fromUtf8(option.name)});
        }
        const SANE_Status status = SetOption(handle, number, *descriptor, option.value);
        if (status != SANE_STATUS_GOOD && !option.optional) {
            return ScannerText("E510",
                               {QString::fromUtf8(option.name), option.value, StatusText(status)});
        }
    }
    return {};
}

// Leaves cancel_ as it finds it; Scan is what resets it. A cancelled or failed scan returns no
// partial picture.
SaneScanner::Result SaneScanner::ReadFrames(FrameSource& source, const Progress& progress) {
    const Result cancelled{{}, true, {}};
    const auto failed = [](const QString& text) { return Result{{}, false, text}; };
    ScanImageBuilder builder;
    std::vector<SANE_Byte> buffer(64 * 1024);
    std::int64_t done = 0;
    std::int64_t expected = -1;
    bool firstFrame = true;

    // One frame, or the red, green and blue frames of a three-pass scanner.
    for (;;) {
        if (cancel_) {
            return cancelled;
        }
        SANE_Status status = source.Start();
        // Cancelling is tested before other errors, so a status that the cancel itself caused is
        // not reported as a failure.
        if (cancel_ || status == SANE_STATUS_CANCELLED) {
            return cancelled;
        }
        if (status != SANE_STATUS_GOOD) {
            return failed(ScannerText("E511", {StatusText(status)}));
        }
        SANE_Parameters parameters{};
        // Asked only after Start, since SANE promises exact parameters only for a started frame.
        status = source.GetParameters(&parameters);
        if (status != SANE_STATUS_GOOD) {
            return failed(ScannerText("E512", {StatusText(status)}));
        }
        QString error;
        if (!builder.StartFrame(parameters, &error)) {
            return failed(error);
        }
        // Estimated once, from the first frame. A single-channel frame stands for three: 2480
        // bytes by 3508 lines gives 8,699,840 per frame and 26,099,520 in all. A height of -1
        // leaves expected at -1.
        if (firstFrame && parameters.lines > 0) {
            expected = std::int64_t{parameters.bytes_per_line} * parameters.lines *
                       (SingleChannel(parameters.format) ? 3 : 1);
        }
        firstFrame = false;

        for (;;) {
            if (cancel_) {
                return cancelled;
            }
            SANE_Int length = 0;
            const auto bufferSize = static_cast<SANE_Int>(buffer.size());
            status = source.Read(buffer.data(), bufferSize, &length);
            if (status == SANE_STATUS_EOF) {
                break;
            }
            if (cancel_ || status == SANE_STATUS_CANCELLED) {
                return cancelled;
            }
            if (status != SANE_STATUS_GOOD) {
                return failed(ScannerText("E513", {StatusText(status)}));
            }
            // A length outside the buffer is a fault of the scanner's driver: nothing of it is
            // read.
            if (length < 0 || length > bufferSize) {
                return failed(
                    ScannerText("E514", {QString::number(length), QString::number(bufferSize)}));
            }
            // No data yet is no error; the short sleep keeps the loop from spinning at full speed.
            if (length == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!builder.Append(buffer.data(), static_cast<std::size_t>(length), &error)) {
                return failed(error);
            }
            // Runs on across frames, matching the total for all three passes.
            done += length;
            if (progress) {
                progress(done, expected);
            }
        }
        // A cancel may end the frame early with an end of data.
        if (cancel_) {
            return cancelled;
        }
        // Otherwise the next round calls Start again for the next colour frame.
        if (parameters.last_frame == SANE_TRUE) {
            break;
        }
    }
    QImage picture = builder.Picture();
    // Null when the frames ended without one complete line.
    if (picture.isNull()) {
        return failed(ScannerText("E515"));
    }
    return {picture, false, {}};
}

} // namespace page
