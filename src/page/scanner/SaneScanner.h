#pragma once

#include "page/scanner/FrameSource.h"
#include "page/scanner/ScannerDevice.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace page {

// The program's access to scanners through SANE: starting and ending SANE, the list of local
// scanners and the scan of one picture. SANE is called from one thread at a time; only
// Cancel() may come from another thread while a scan runs.
class SaneScanner {
public:
    // An option set on the device before the scan, by its SANE name. The value is read as the
    // option's type needs it: "true"/"false", a number, or the text itself.
    struct Option {
        QByteArray name;
        QString value;
        // A wish, not a need: skipped when the device lacks the option or refuses the value.
        bool optional = false;
    };

    struct Result {
        QImage picture; // 32-bit RGB; null when cancelled or failed
        bool cancelled = false;
        QString error; // why the scan failed; empty when it did not
    };

    // Bytes read so far and the bytes expected; expected is -1 while the height is unknown.
    // Called on the scanning thread.
    using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;

    SaneScanner() = default;
    ~SaneScanner();
    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    bool Init();
    void Exit();
    bool Initialised() const { return initialised_; }

    // The scanners attached to this computer (network scanners are left out); an empty
    // list and the reason in *error when SANE fails.
    std::vector<ScannerDevice> Devices(QString* error) const;

    Result Scan(const QString& device, const std::vector<Option>& options,
                const Progress& progress = {});
    // Ends a running scan as soon as the scanner allows; any thread may call it.
    void Cancel();

    // Reads the picture of one scan from a device whose options are set; Scan() gives it the
    // opened SANE device. A frame larger than a page, or a read that claims more than the
    // buffer it was given, fails the scan.
    Result ReadFrames(FrameSource& source, const Progress& progress = {});

private:
    QString SetOptions(void* handle, const std::vector<Option>& options) const;

    bool initialised_ = false;
    std::atomic_bool cancel_{false};
    std::mutex handleMutex_;
    void* handle_ = nullptr; // the open device, for Cancel()
};

} // namespace page
