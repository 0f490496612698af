// The picture commands' scanner calls over the virtual test scanner: choosing it in our
// dialog, scanning with the progress window while the window stays responsive but takes no
// command, and a cancel from the progress window or from the closing window.

#include "gui/pictures/SaneScannerLibrary.h"
#include "gui/output/TForm3.h"
#include "gui/pictures/ScannerSelectDialog.h"

#include "support/ModalHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>

namespace {

// The scanner chooser's own texts in English, every other key marked.
const i18n::Translator kTranslator = [](const std::string& key) -> std::string {
    static const std::map<std::string, std::string> english = {
        {"E502", "Select scanner"},
        {"E503", "Searching for scanners…"},
        {"E504", "No scanner was found."},
        {"E505", "No scanner was found. %1"},
    };
    const auto found = english.find(key);
    // Marking unknown keys keeps them recognisable in a window: M64 is not in the map and appears
    // as "T(M64)".
    return found != english.end() ? found->second : "T(" + key + ")";
};

// Waits in the select dialog until its list has come, then lets `answer` act on it.
void WhenScannerListShows(std::function<void(ScannerSelectDialog*)> answer) {
    // Call this before opening the dialog, since the opening call does not return until the dialog
    // is closed. The answer is captured by value because it runs after this function has returned.
    WhenModalShows([answer](QWidget* modal) {
        auto* dialog = qobject_cast<ScannerSelectDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The list is filled by a search that may still be running when the dialog appears; acting
        // earlier would meet an empty list.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->DeviceList->count() > 0; }));
        answer(dialog);
    });
}

class SaneScannerLibraryTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no test runs without a loaded source manager.
    void SetUp() override { ASSERT_GT(library.TWAIN_LoadSourceManager(), 0); }
    void TearDown() override { library.TWAIN_UnloadSourceManager(); }

    int ChooseTheTestScanner() {
        // Clicking OK without picking a row works because a single scanner is preselected; with
        // several, OK would still be disabled.
        WhenScannerListShows([](ScannerSelectDialog* dialog) { dialog->OkButton->click(); });
        return library.TWAIN_SelectImageSource(&mainWindow);
    }
    // The test scanner waits `delay` µs before each 64 KiB it sends; the resolution sets the
    // amount (three bytes for each of 78 × 59 pixels at 50 dpi).
    void SlowScan(int resolution, int delay) {
        // At 200 dpi the picture has 314 × 236 pixels of three bytes, 222312 bytes or four blocks
        // of 64 KiB, so a delay of 100000 µs adds about 0.4 s. At 1200 dpi it is about 8 MB, some
        // 123 blocks, and 200000 µs each makes about 25 s.
        library.ScanOptions.push_back({"resolution", QString::number(resolution)});
        library.ScanOptions.push_back({"read-delay", QStringLiteral("true")});
        library.ScanOptions.push_back({"read-delay-duration", QString::number(delay)});
    }

    QWidget mainWindow;
    // Shared by the progress window and the library, which both receive it on construction. Keep
    // it declared before them: members are built in this order and destroyed in reverse, so it
    // outlives both.
    bool cancelRequested = false;
    TForm3 progress{kTranslator, cancelRequested, &mainWindow};
    SaneScannerLibrary library{kTranslator, progress, cancelRequested};
};

TEST_F(SaneScannerLibraryTest, OkChoosesTheOnlyScannerPreselected) {
    // Stays -1 if the dialog never shows, which the check for row 0 then reveals.
    int row = -1;
    WhenScannerListShows([&row](ScannerSelectDialog* dialog) {
        // Read inside the callback, while the dialog still exists and before Return closes it.
        row = dialog->DeviceList->currentRow();
        EXPECT_TRUE(dialog->DeviceList->item(0)->text().contains(QStringLiteral("test:0")));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(library.TWAIN_SelectImageSource(&mainWindow), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(library.Device(), QStringLiteral("test:0"));
}

TEST_F(SaneScannerLibraryTest, EscChoosesNothingAndNothingIsScanned) {
    WhenScannerListShows(
        [](ScannerSelectDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(library.TWAIN_SelectImageSource(&mainWindow), 0);
    EXPECT_TRUE(library.Device().isEmpty());
    // Without a chosen device the acquire call gives 0, the same result as a cancelled scan.
    EXPECT_EQ(library.TWAIN_AcquireToClipboard(&mainWindow, 0), 0);
    EXPECT_TRUE(library.Picture().isNull());
}

TEST_F(SaneScannerLibraryTest, ScanKeepsTheWindowResponsive) {
    ASSERT_EQ(ChooseTheTestScanner(), 1);
    SlowScan(200, 100000); // about 0.4 s
    // The timer can fire only while events are processed during the acquire call; a blocked window
    // would leave this at 0. In 0.4 s a 10 ms timer has time for about 40 ticks, so asking for
    // more than 5 leaves room for a slow machine.
    int ticks = 0;
    bool progressShown = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // Remembers one sighting, because the window is hidden again by the time the acquire call
        // returns.
        progressShown = progressShown || progress.isVisible();
    });
    ticker.start(10);

    EXPECT_EQ(library.TWAIN_AcquireToClipboard(&mainWindow, 0), 1)
        << library.LastError().toStdString();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("T(M64)"));
    // 40 mm at 200 dpi is 314.96 pixels and 30 mm is 236.2; both are cut to whole pixels.
    EXPECT_EQ(library.Picture().size(), QSize(314, 236));
    EXPECT_EQ(library.Picture().format(), QImage::Format_RGB32);
}

TEST_F(SaneScannerLibraryTest, CancelInTheProgressWindowEndsTheScanWithoutPicture) {
    ASSERT_EQ(ChooseTheTestScanner(), 1);
    SlowScan(1200, 200000); // about 25 s
    // Fires from the event processing inside the acquire call below, so it has to be set up first.
    // The delay of 300 ms falls well within the 25 s of the scan.
    QTimer::singleShot(300, [this] {
        // Prepared before the click, because the click brings up the question that this answers
        // with Yes.
        WhenModalShows([](QWidget* box) {
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
        progress.Button1->click();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(library.TWAIN_AcquireToClipboard(&mainWindow, 0), 0);
    // Far sooner than the whole scan would take.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(cancelRequested) << "the request is answered, not left for the next run";
    EXPECT_TRUE(library.LastError().isEmpty()) << "a cancel is no failure to report";
    EXPECT_TRUE(library.Picture().isNull());
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(SaneScannerLibraryTest, TheScanHoldsTheWindowAndClosingItCancelsWithoutAsking) {
    ASSERT_EQ(ChooseTheTestScanner(), 1);
    mainWindow.show();
    SlowScan(1200, 200000); // about 25 s
    bool held = false;
    QTimer::singleShot(300, [&] {
        // Sampled during the scan, since the window is hidden and no longer modal afterwards.
        held = progress.isVisible() && QApplication::activeModalWidget() == &progress;
        // No answer to a question is prepared in this test, so a message box here would be left
        // standing and hold up the scan's end.
        library.CancelScan(); // as the closing window does
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(library.TWAIN_AcquireToClipboard(&mainWindow, 0), 0);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(held) << "the progress window is modal on the main window";
    EXPECT_TRUE(library.LastError().isEmpty());
    EXPECT_TRUE(library.Picture().isNull());
    EXPECT_EQ(progress.windowModality(), Qt::NonModal) << "the other runs keep theirs";

    // Outside a scan there is nothing to cancel: the next scan runs whole.
    library.CancelScan();
    // Keeps the resolution and the first read-delay entry and drops the duration. The "false"
    // appended next follows the earlier "true", so this scan at 1200 dpi runs without the 25 s of
    // waiting.
    library.ScanOptions.resize(2);
    library.ScanOptions.push_back({"read-delay", QStringLiteral("false")});
    EXPECT_EQ(library.TWAIN_AcquireToClipboard(&mainWindow, 0), 1);
}

// The dialog itself, with searches that the test controls.
TEST(ScannerSelectDialogTest, SaysItSearchesUntilTheAnswerComesAndWhenNoneIsFound) {
    std::promise<void> release;
    // A shared future can be copied along with the lambda that captures it, which a plain future
    // cannot.
    std::shared_future<void> released = release.get_future().share();
    ScannerSelectDialog dialog(
        kTranslator,
        [released](QString* error) {
            // Holds the search until the test releases it. The checks below are reached meanwhile,
            // which works only if the dialog searches outside the window's thread.
            released.wait();
            *error = QStringLiteral("Access denied");
            return std::vector<page::ScannerDevice>{};
        },
        nullptr);
    dialog.show();
    // Lets events run for a while, so that a status changed too early would show up in the next
    // checks.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.StatusLabel->text().startsWith(QStringLiteral("Searching")));
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select scanner"));

    release.set_value();
    // Waits for the text to change instead of a fixed time, because the answer arrives from the
    // search at no certain moment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&dialog] { return !dialog.StatusLabel->text().startsWith(QStringLiteral("Searching")); }));
    // The search's error text takes the place of %1 in E505.
    EXPECT_EQ(dialog.StatusLabel->text(), QStringLiteral("No scanner was found. Access denied"));
    EXPECT_EQ(dialog.DeviceList->count(), 0);
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    EXPECT_TRUE(dialog.SelectedDevice().isEmpty());
}

TEST(ScannerSelectDialogTest, SeveralScannersWaitForTheUsersChoice) {
    ScannerSelectDialog dialog(
        kTranslator,
        [](QString*) {
            const auto device = [](const char* name, const char* vendor, const char* model) {
                return page::ScannerDevice{QString::fromLatin1(name), QString::fromLatin1(vendor),
                                           QString::fromLatin1(model),
                                           QStringLiteral("flatbed scanner")};
            };
            return std::vector<page::ScannerDevice>{device("a:1", "Acme", "One"),
                                                    device("b:2", "Brand", "Two")};
        },
        nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.DeviceList->count() == 2; }));
    // With two entries nothing is preselected, so OK stays disabled until a row becomes current.
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    // An entry is made of vendor, model and, in brackets, the device name; SelectedDevice gives
    // back the name alone, here "b:2".
    EXPECT_EQ(dialog.DeviceList->item(1)->text(), QStringLiteral("Brand Two (b:2)"));
    dialog.DeviceList->setCurrentRow(1);
    EXPECT_TRUE(dialog.OkButton->isEnabled());
    EXPECT_EQ(dialog.SelectedDevice(), QStringLiteral("b:2"));
}

} // namespace
