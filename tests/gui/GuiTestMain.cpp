// GoogleTest main for the window tests: one QApplication for the whole run.

#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The scanner is SANE's virtual test device, set up by the test tree; SANE reads this
    // once, before it starts.
    qputenv("SANE_CONFIG_DIR", LUMORA_SANE_CONFIG_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt's own pool threads (smooth scaling and conversions of large pictures) end before
    // the program does, so that none is still freeing its data when the program exits.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
