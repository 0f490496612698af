// A collection as people have it today, in the real window: Music/Artist/Album folders of
// files tagged only with ID3v2 by an independent tagger, covers embedded in the files and
// beside them as folder.jpg, an album on two discs; then an artist corrected into the tags
// that other players read, with no audio byte changed.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"

#include "support/ModalSteps.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The standard output of a command run by the shell, or nothing when it failed.
std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        text += buffer.data();
    }
    return pclose(pipe) == 0 ? text : std::string();
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class TodaysCollectionTest : public ::testing::Test {
protected:
    TodaysCollectionTest() {
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
        audio = Mp3Builder().Frames(Mpeg1Layer3(), 6).Bytes();
        QImage red(300, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(QString::fromStdString(dir.File("red.jpg")), "JPEG");
        QImage green(300, 300, QImage::Format_RGB32);
        green.fill(Qt::green);
        fs::create_directories(dir.File("Music/Other/Live"));
        green.save(QString::fromStdString(dir.File("Music/Other/Live/folder.jpg")), "JPEG");

        // ID3v2.4 only, with the red front cover embedded.
        Tagged("Music/Band/Record/01 - a.mp3", "Erstes", "Die Band", "Die Platte",
               " --add-image " + Quoted(dir.File("red.jpg")) + ":FRONT_COVER");
        Tagged("Music/Band/Record/02 - b.mp3", "Zweites", "Die Band", "Die Platte",
               " --add-image " + Quoted(dir.File("red.jpg")) + ":FRONT_COVER");
        Tagged("Music/Other/Live/01 x.mp3", "Drittes", "Andere", "Live", " --to-v2.3");
        Tagged("Music/Other/Double/CD2/01.mp3", "Fünftes", "Andere", "Doppelt", "");
        Tagged("Music/Other/Double/CD1/01.mp3", "Viertes", "Andere", "Doppelt", "");
    }

    void Tagged(const std::string& name, const std::string& title, const std::string& artist,
                const std::string& album, const std::string& more) {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, audio);
        const std::string command = "eyeD3 --quiet --no-color --v2 -t " + Quoted(title) + " -a " +
                                    Quoted(artist) + " -A " + Quoted(album) + more + " " +
                                    Quoted(dir.File(name)) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = ReadFileBytes(dir.File(name));
        ASSERT_EQ(bytes.rfind("ID3", 0), 0u) << "an ID3v2 tag at the start";
        ASSERT_NE(bytes.compare(bytes.size() - 128, 3, "TAG"), 0) << "and no ID3v1 tag";
    }

    void Start() {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{dir.File("Music")}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    const TrackRecord& Track(int album, int index) const {
        return form->Albums
            .Tracks[static_cast<std::size_t>(album)][static_cast<std::size_t>(index)];
    }

    // The colour in the middle of the page's cover.
    QColor CoverColour() const {
        const QRect box = form->Page.Element(QStringLiteral("Image1")).Box();
        return form->RenderPage().pixelColor(box.center());
    }

    TempDir dir;
    std::string audio;
    std::unique_ptr<TForm1> form;
};

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(TodaysCollectionTest, EveryTitleArtistAlbumAndCoverIsRightAndACorrectionReachesID3v2) {
    Start();
    ASSERT_EQ(form->Albums.AlbumCount(), 3);
    // Albums by their path below Music/: Band/Record, Other/Double, Other/Live.
    EXPECT_EQ(Track(0, 0).Title, "Erstes");
    EXPECT_EQ(Track(0, 1).Title, "Zweites");
    EXPECT_EQ(Track(0, 0).Artist, "Die Band");
    EXPECT_EQ(Track(0, 0).Album, "Die Platte");
    EXPECT_TRUE(Near(CoverColour(), Qt::red)) << "the embedded front cover";

    ASSERT_EQ(form->Albums.Tracks[1].size(), 2u) << "two discs, one album";
    EXPECT_EQ(Track(1, 0).Title, "Viertes");
    EXPECT_EQ(Track(1, 1).Title, "Fünftes");
    EXPECT_EQ(Track(1, 1).RunningNumber, 4);
    EXPECT_EQ(Track(2, 0).Title, "Drittes");
    EXPECT_EQ(Track(2, 0).Artist, "Andere");
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    QTest::keyClick(form.get(), Qt::Key_PageDown);
    ASSERT_EQ(form->Albums.CurrentAlbum, 2);
    EXPECT_TRUE(Near(CoverColour(), Qt::green)) << "folder.jpg beside the files";

    // The artist of album 1, for the whole album, into the files' tags.
    QTest::keyClick(form.get(), Qt::Key_PageUp);
    QTest::keyClick(form.get(), Qt::Key_PageUp);
    ASSERT_EQ(form->Albums.CurrentAlbum, 0);
    // Typed as an input method gives it: Qt's test keys are ASCII only.
    const ModalStep typeUnicode = [](QWidget* window) {
        auto* field = qobject_cast<QLineEdit*>(window->focusWidget());
        ASSERT_NE(field, nullptr);
        field->selectAll();
        field->insert(QStringLiteral("Die Bänd"));
        QTest::keyClick(field, Qt::Key_Return);
    };
    Answer({typeUnicode, Key(Qt::Key_Return), Key(Qt::Key_Return)});
    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    for (const char* name : {"Music/Band/Record/01 - a.mp3", "Music/Band/Record/02 - b.mp3"}) {
        const std::string path = dir.File(name);
        // Read back by another program: the ID3v2 tag holds the correction, no ID3v1 tag was
        // added to a file that had none, and the audio after the tag is as it was.
        const std::string read =
            Output("/usr/bin/python3 -c 'import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                   "print(t.version[1], t[\"TPE1\"].text[0], t[\"TIT2\"].text[0])' " +
                   Quoted(path));
        EXPECT_EQ(read.substr(0, read.find(' ')), "4") << read;
        EXPECT_NE(read.find("Die Bänd"), std::string::npos) << read;
        const std::string bytes = ReadFileBytes(path);
        EXPECT_EQ(bytes.compare(bytes.size() - audio.size(), audio.size(), audio), 0)
            << "the audio bytes are unchanged";
        EXPECT_EQ(bytes.find("TAG", bytes.size() - 128), std::string::npos);
    }
    EXPECT_EQ(Track(0, 0).Artist, "Die Bänd");
}

} // namespace
