// GoogleTest main for the scanner tests: SANE reads its configuration folder once, at its
// first start, so the private folder with only the virtual test scanner is set before that.

#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    qputenv("SANE_CONFIG_DIR", LUMORA_SANE_CONFIG_DIR);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt's own pool threads (smooth scaling and conversions of large pictures) end before
    // the program does, so that none is still freeing its data when the program exits.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
