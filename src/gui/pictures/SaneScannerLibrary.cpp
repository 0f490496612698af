#include "gui/pictures/SaneScannerLibrary.h"

#include "gui/dialogs/DialogText.h"
#include "gui/output/TForm3.h"
#include "gui/pictures/ScannerSelectDialog.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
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
        lastError_ = QStringLiteral("No scanner has been chosen.");
        return 0;
    }

    cancelRequested_ = false;
    const QString caption = dialogs::LangText(getLang_, "M64");
    progress_.setWindowTitle(caption);
    progress_.SetStatus(caption);
    progress_.ProgressBar1->setRange(0, 0); // busy until the scanner tells the size
    progress_.Button1->show();
    progress_.SetButtonAction([this] { progress_.ButtonAbbClick(); });
    progress_.Execute();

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
        if (cancelRequested_ && !finished) {
            scanner_.Cancel();
        }
        const std::int64_t total = expected;
        if (total > 0) {
            progress_.ProgressBar1->setRange(0, kBarSteps);
            progress_.ProgressBar1->setValue(static_cast<int>(done * kBarSteps / total));
        } else {
            progress_.ProgressBar1->setRange(0, 0);
        }
    });
    poll.start(50);
    loop.exec();
    worker.join();
    poll.stop();
    progress_.close();
    progress_.ProgressBar1->setRange(1, 100);

    const bool cancelled = result.cancelled || cancelRequested_;
    cancelRequested_ = false;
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

void SaneScannerLibrary::TWAIN_UnloadSourceManager() {
    scanner_.Exit();
}
