// GoogleTest main for the page, output and session tests: fonts and painting need one
// QGuiApplication.

#include <QGuiApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt's own pool threads (smooth scaling and conversions of large pictures) end before
    // the program does, so that none is still freeing its data when the program exits.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
