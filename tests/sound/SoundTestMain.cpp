// GoogleTest main for the live sound tests: one QApplication for the whole run (the window
// needs it, and the player finds the decoder library beside the program through it).

#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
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
