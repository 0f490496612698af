#include "gui/pictures/SaneScannerLibrary.h"

#include "core/i18n/Texts.h"
#include "gui/dialogs/DialogText.h"
#include "gui/output/TForm3.h"
#include "gui/pictures/ScannerSelectDialog.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace {

// The bar's steps when the size of the picture is known.
constexpr int kBarSteps = 1000;

} // namespace

SaneScannerLibrary::SaneScannerLibrary(i18n::Translator getLang, TForm3& progress,
                                       bool& cancelRequested)
    : getLang_(std::move(getLang))
    , progress_(progress)
    , cancelRequested_(cancelRequested) {}

int SaneScannerLibrary::TWAIN_LoadSourceManager() {
    return scanner_.Init() ? 1 : 0;
}

int SaneScannerLibrary::TWAIN_SelectImageSource(QWidget* mainWindow) {
    if (!scanner_.Initialised()) {
        return 0;
    }
    ScannerSelectDialog dialog(
        getLang_, [this](QString* error) { return scanner_.Devices(error); }, mainWindow);
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedDevice().isEmpty()) {
        return 0;
    }
    device_ = dialog.SelectedDevice();
    return 1;
}

int SaneScannerLibrary::TWAIN_AcquireToClipboard(QWidget* /*mainWindow*/, int /*pixelTypes*/) {
    lastError_.clear();
    if (!scanner_.Initialised() || device_.isEmpty()) {
        lastError_ = QString::fromStdString(i18n::Text("E501"));
        return 0;
    }

    cancelRequested_ = false;
    stopRequested_ = false;
    const QString caption = dialogs::LangText(getLang_, "M64");
    // Modal only for the scan: the same window accompanies other runs without blocking.
    const Qt::WindowModality modality = progress_.windowModality();
    progress_.setWindowModality(Qt::WindowModal);
    progress_.Begin(caption, caption, 0, true); // busy until the scanner tells the size
    scanning_ = true;

    // The scanning thread reports through these; the window reads them on a timer.
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> expected{-1};
    std::atomic_bool finished{false};
    page::SaneScanner::Result result;
    QEventLoop loop;
    std::thread worker([&] {
        result = scanner_.Scan(device_, ScanOptions, [&](std::int64_t bytes, std::int64_t total) {
            done = bytes;
            expected = total;
        });
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Repeated until the scan ends: a request may come before the scan has begun.
        if ((cancelRequested_ || stopRequested_) && !finished) {
            scanner_.Cancel();
        }
        const std::int64_t total = expected;
        if (total > 0) {
            progress_.Resize(kBarSteps);
            progress_.Step(static_cast<int>(done * kBarSteps / total));
        } else {
            progress_.Resize(0);
        }
    });
    poll.start(50);
    // The loop also ends when the program quits; the scan is cancelled then rather than
    // waited for.
    loop.exec();
    while (!finished) {
        scanner_.Cancel(); // again until it lands: the scan may not have begun yet
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    poll.stop();
    scanning_ = false;
    progress_.End();
    progress_.setWindowModality(modality);

    const bool cancelled = result.cancelled || cancelRequested_ || stopRequested_;
    cancelRequested_ = false;
    stopRequested_ = false;
    if (cancelled) {
        return 0;
    }
    if (result.picture.isNull()) {
        lastError_ = result.error;
        return 0;
    }
    picture_ = result.picture;
    return 1;
}

void SaneScannerLibrary::CancelScan() {
    if (scanning_) {
        stopRequested_ = true;
        scanner_.Cancel();
    }
}

void SaneScannerLibrary::TWAIN_UnloadSourceManager() {
    scanner_.Exit();
}
