// Playback in the real window, into the decoder library's silent output: titles follow each
// other through pages and albums, navigation switches the title, a layout change stops it.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"

#include "support/ModalSteps.h"
#include "support/Mp3Builder.h"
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

// Drives the real window with key presses over a temporary folder of very short titles and reads
// the outcome from the form's public state: the checked menu item, the selected row, the current
// album and the window title. The fixture prepares the output variable, the settings and the songs
// before it builds the form, which receives their paths in its start options. Changes that come
// with time are awaited through RunUntil, which keeps events running meanwhile.
class PlaybackWindow : public ::testing::Test {
protected:
    PlaybackWindow() {
        qputenv("LUMORA_AUDIO_OUTPUT", "null");
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
        // Album A of two titles, album B of one; each title about a fifth of a second.
        for (const char* name : {"A/1.mp3", "A/2.mp3", "B/1.mp3"}) {
            fs::create_directories(fs::path(dir.File(name)).parent_path());
            // An MPEG-1 Layer III frame holds 1152 samples, so 8 frames are 9216 samples, about
            // 0.21 seconds at 44.1 kHz.
            dir.Write(name, Mp3Builder().Frames(Mpeg1Layer3(), 8).Bytes());
        }
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{dir.Path().string()}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    ~PlaybackWindow() override {
        // Destroys the window while the output variable is still set and the folder still exists.
        form.reset();
        qunsetenv("LUMORA_AUDIO_OUTPUT");
    }

    // Lets the window run until the condition holds (at most five seconds).
    bool RunUntil(const std::function<bool()>& condition) {
        QElapsedTimer clock;
        clock.start();
        // The 20 ms step is about a tenth of a title, so a state that lasts for one title is seen
        // before it passes.
        while (!condition() && clock.elapsed() < 5000) {
            QTest::qWait(20);
        }
        // Asked once more, so that a change during the last wait still counts.
        return condition();
    }

    bool Playing() const { return form->Item("MP3abspielen1")->isChecked(); }

    TempDir dir;
    std::unique_ptr<TForm1> form;
};

TEST_F(PlaybackWindow, TitlesFollowEachOtherThroughAlbumsAndAround) {
    ASSERT_TRUE(form->Item("MP3abspielen1")->isVisible()) << "the decoder library did not start";
    QTest::keyClick(form.get(), Qt::Key_Space);
    ASSERT_TRUE(Playing());
    // The three waits follow the order of play: A's second title, then album B, then round to
    // album A again.
    EXPECT_TRUE(RunUntil([&] { return form->Content.SelectedRow == 2; }));
    EXPECT_TRUE(RunUntil([&] { return form->Albums.CurrentAlbum == 1; }));
    EXPECT_TRUE(RunUntil([&] { return form->Albums.CurrentAlbum == 0; }));
    EXPECT_EQ(form->Content.SelectedRow, 1);
    EXPECT_TRUE(Playing());
    // The prefix stops before the last digit, so any time from 0 to 9 seconds matches.
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Lumora - MP3Play: 00:0")));
}

TEST_F(PlaybackWindow, NavigationSwitchesTheTitleAndALayoutStopsIt) {
    ASSERT_TRUE(form->Item("MP3abspielen1")->isVisible());
    QTest::keyClick(form.get(), Qt::Key_Space);
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    EXPECT_TRUE(Playing());
    // Both titles of A fit on one page, so the next page is album B and its title takes over.
    EXPECT_EQ(form->MPEGPlayer1.StreamName(), dir.File("B/1.mp3"));

    QTest::keyClick(form.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumora"));
    EXPECT_FALSE(form->MPEGPlayer1.Opened());

    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_TRUE(Playing());
    form->LoadMP3Dir(dir.Path().string()); // loading a folder stops it too
    EXPECT_FALSE(Playing());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumora"));

    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_TRUE(Playing());
    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_FALSE(Playing());
}

// The player words its errors in English; a German window says them in German.
TEST_F(PlaybackWindow, APlayerErrorIsSaidInTheWindowsLanguage) {
    form.reset();
    ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "Deutsch");
    form =
        std::make_unique<TForm1>(StartOptions{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                                              CommandLine{{dir.Path().string()}}, 0, [](int) {}});
    form->show();
    ASSERT_TRUE(form->Item("MP3abspielen1")->isVisible());
    // Removed only after the window has listed it, so the start of playback meets a missing file.
    fs::remove(dir.File("A/1.mp3"));
    QString message;
    Answer({Read(message)});
    QTest::keyClick(form.get(), Qt::Key_Space);
    EXPECT_FALSE(Playing());
    ASSERT_FALSE(message.isEmpty()) << "the failed start is said";
    const i18n::LanguageFile language(LUMORA_LANGUAGE_FILE);
    bool german = false;
    for (int key = 110; key <= 118; ++key) {
        const std::string text = language.Lookup("Deutsch", "E" + std::to_string(key));
        // Compares only the text before the first placeholder, since the message has a value
        // filled in there; a text without one is compared whole.
        german = german || message.toStdString().rfind(text.substr(0, text.find('%')), 0) == 0;
    }
    EXPECT_TRUE(german) << message.toStdString();
}

} // namespace
