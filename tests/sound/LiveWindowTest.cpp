// The window's play command through a private sound server: the title plays in real time,
// the next one follows when it ends, and another title can be chosen while one plays.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"

#include "ToneFile.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Running()) {
            GTEST_SKIP() << "no sound server: " << server.Failure();
        }
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
        fs::create_directories(dir.Path() / "A");
        ASSERT_FALSE(ToneFile(dir, "A/1.mp3", 1, 440).empty());
        ASSERT_FALSE(ToneFile(dir, "A/2.mp3", 1, 660).empty());
        fs::remove(dir.File("A/1.mp3.wav"));
        fs::remove(dir.File("A/2.mp3.wav"));
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{dir.Path().string()}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    // Lets the window run until the condition holds (at most the limit).
    bool RunUntil(const std::function<bool()>& condition, int limitMs = 6000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < limitMs) {
            QTest::qWait(20);
        }
        return condition();
    }

    bool Playing() const { return form->Item("MP3abspielen1")->isChecked(); }

    SoundServer server;
    TempDir dir;
    std::unique_ptr<TForm1> form;
};

TEST_F(LiveWindow, PlayCommandPlaysTheTitlesOneAfterAnother) {
    ASSERT_TRUE(form->Item("MP3abspielen1")->isVisible()) << "the live output did not open";
    ASSERT_EQ(form->Albums.TrackCount(0), 2);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(form.get(), Qt::Key_Space);
    ASSERT_TRUE(Playing());
    EXPECT_EQ(form->MPEGPlayer1.StreamName(), dir.File("A/1.mp3"));
    EXPECT_TRUE(
        RunUntil([&] { return form->windowTitle() == QStringLiteral("Lumora - MP3Play: 00:00"); }));

    // The first title ends after a second of sound and the next one starts by itself.
    ASSERT_TRUE(RunUntil([&] { return form->Content.SelectedRow == 2; }));
    EXPECT_GE(clock.elapsed(), 800) << "the first title played faster than real time";
    EXPECT_TRUE(Playing());
    EXPECT_EQ(form->MPEGPlayer1.StreamName(), dir.File("A/2.mp3"));
    EXPECT_TRUE(RunUntil([&] { return form->MPEGPlayer1.CurrentPos() > 0; }));

    // Back to the first title while the second plays.
    QTest::keyClick(form.get(), Qt::Key_Up);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(form->MPEGPlayer1.StreamName(), dir.File("A/1.mp3"));
    EXPECT_TRUE(RunUntil([&] { return form->MPEGPlayer1.CurrentPos() > 0; }));

    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumora"));
    EXPECT_FALSE(form->MPEGPlayer1.Opened());
}

} // namespace
