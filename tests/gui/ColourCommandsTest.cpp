// The page's colours in the real window: picking one, storing them, schemes saved, loaded
// and stepped through, schemes at start, and bold or plain texts.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/colours/TColorDialog.h"

#include "support/ModalSteps.h"
#include "support/TempDir.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Scheme(const std::vector<int>& colours) {
    std::string text;
    for (const int colour : colours) {
        text += std::to_string(colour) + "\r\n";
    }
    return text;
}

// Thirteen colours that differ in the overscan colour (line 4) only.
std::vector<int> WithOverscan(int colour) {
    return {16711680, 0,   12632256, colour, 16711935, 65280,   16776960,
            65535,    255, 12632256, 32768,  16776960, 12632256};
}

// Chooses a colour in the picker by its three fields and OK.
ModalStep PickRgb(int red, int green, int blue) {
    return [=](QWidget* window) {
        auto* picker = qobject_cast<TColorDialog*>(window);
        ASSERT_NE(picker, nullptr);
        picker->SpinEdit1->setValue(red);
        picker->SpinEdit2->setValue(green);
        picker->SpinEdit3->setValue(blue);
        picker->Button1->click();
    };
}

class ColourCommandsTest : public ::testing::Test {
protected:
    ColourCommandsTest() {
        settings.WriteString("Config", "Language", "English");
        fs::create_directories(dir.File("schemes"));
        settings.WriteString("Path", "ColorPath", dir.File("schemes") + "/");
    }

    void Start() {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{LUMORA_SAMPLE_DIR}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    QColor Overscan() const { return form->Page.OverscanColour(); }

    TempDir dir;
    ini::IniFile settings{dir.File("lumora.ini")};
    std::unique_ptr<TForm1> form;
};

TEST_F(ColourCommandsTest, PickingStoringAndSavingTheColours) {
    Start();
    Answer({PickRgb(10, 20, 30)});
    QTest::keyClick(form.get(), Qt::Key_9, Qt::ControlModifier); // the selection bar
    EXPECT_EQ(form->Page.Shape1().colour, QColor(10, 20, 30));
    const QRect bar = form->Page.Shape1().geometry;
    EXPECT_EQ(form->RenderPage().pixelColor(bar.left() + 1, bar.bottom() - 1), QColor(10, 20, 30));

    // Cancelled, nothing changes.
    Answer({[](QWidget* picker) { qobject_cast<TColorDialog*>(picker)->Button2->click(); }});
    QTest::keyClick(form.get(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(form->Page.Shape1().colour, QColor(10, 20, 30));

    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(settings.ReadInteger("ColorCfg", "Marker", 0), 10 + 20 * 256 + 30 * 65536);
    EXPECT_EQ(settings.ReadInteger("ColorCfg", "PageSign", 0), 12632256);

    Answer({Type(QStringLiteral("mine")), Key(Qt::Key_Return)}); // saved: notice D151
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    std::vector<int> expected = WithOverscan(0);
    expected[0] = 10 + 20 * 256 + 30 * 65536;
    EXPECT_EQ(ReadFileBytes(dir.File("schemes/mine.lrf")), Scheme(expected));

    // Overwriting declined: notice D161 and the file as it was.
    dir.Write("schemes/mine.lrf", "kept");
    QString notice;
    Answer({Type(QStringLiteral("mine")), Key(Qt::Key_Escape), Read(notice)});
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(notice, form->GetLang("D161"));
    EXPECT_EQ(ReadFileBytes(dir.File("schemes/mine.lrf")), "kept");
}

TEST_F(ColourCommandsTest, TheLastSchemeAtStartAndSteppingThroughTheSchemes) {
    dir.Write("schemes/B.lrf", Scheme(WithOverscan(255)));   // red
    dir.Write("schemes/a.LRF", Scheme(WithOverscan(65280))); // green
    dir.Write("schemes/c.lrf", Scheme(WithOverscan(16711680)));
    settings.WriteString("Config", "LastScheme", dir.File("schemes/b.lrf"));
    Start();
    EXPECT_EQ(form->SchemeFiles,
              (std::vector<std::string>{dir.File("schemes/a.LRF"), dir.File("schemes/B.lrf"),
                                        dir.File("schemes/c.lrf")}));
    EXPECT_EQ(form->CurrentScheme, 1);
    EXPECT_EQ(Overscan(), QColor(Qt::red));

    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier); // around to the first
    EXPECT_EQ(form->CurrentScheme, 0);
    EXPECT_EQ(Overscan(), QColor(Qt::green));
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::ControlModifier); // back to the last
    EXPECT_EQ(form->CurrentScheme, 2);
    EXPECT_EQ(Overscan(), QColor(Qt::blue));

    // A scheme from another folder: applied, and not one of the list.
    fs::create_directories(dir.File("other"));
    dir.Write("other/x.lrf", Scheme(WithOverscan(0)));
    settings.WriteString("Path", "ColorPath", dir.File("other") + "/");
    Answer({Type(QStringLiteral("x.lrf"))});
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Overscan(), QColor(Qt::black));
    EXPECT_EQ(form->CurrentScheme, -1);

    form->Item("NchstesSchema1")->trigger();
    form->close();
    EXPECT_EQ(settings.ReadString("Config", "LastScheme", ""), dir.File("schemes/a.LRF"));
}

TEST_F(ColourCommandsTest, ABrokenLastSchemeIsNamedAndStartGoesOn) {
    dir.Write("schemes/broken.lrf", "255\r\n255\r\n255\r\nblue\r\n");
    settings.WriteString("Config", "LastScheme", dir.File("schemes/broken.lrf"));
    QString notice;
    Answer({Read(notice)});
    Start();
    EXPECT_TRUE(notice.contains(QString::fromStdString(dir.File("schemes/broken.lrf"))));
    EXPECT_TRUE(notice.contains(QStringLiteral("line 4"))) << notice.toStdString();
    EXPECT_EQ(form->Page.Shape3().colour, QColor(Qt::red)) << "the lines before stay applied";
    EXPECT_EQ(form->Albums.AlbumCount(), 4);
}

// A FIFO would hold up the start that read it: it is no scheme, but it is named.
TEST_F(ColourCommandsTest, AFifoAsTheLastSchemeIsNamedAndStartGoesOn) {
    dir.Write("schemes/a.lrf", Scheme(WithOverscan(255)));
    ASSERT_EQ(::mkfifo(dir.File("schemes/Stuck.lrf").c_str(), 0600), 0);
    settings.WriteString("Config", "LastScheme", dir.File("schemes/Stuck.lrf"));
    QString notice;
    Answer({Read(notice)});
    Start();
    EXPECT_TRUE(notice.contains(QString::fromStdString(dir.File("schemes/Stuck.lrf"))))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("no ordinary files"))) << notice.toStdString();
    EXPECT_EQ(form->SchemeFiles, std::vector<std::string>{dir.File("schemes/a.lrf")});
    EXPECT_EQ(form->CurrentScheme, -1);
    EXPECT_EQ(form->Albums.AlbumCount(), 4);
}

TEST_F(ColourCommandsTest, WithoutSchemesSteppingDoesNothing) {
    Start();
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(form->CurrentScheme, -1);
}

TEST_F(ColourCommandsTest, RowColoursFollowTheLayoutAndTextsTurnBoldAndPlain) {
    Start();
    QTest::keyClick(form.get(), Qt::Key_F3, Qt::ControlModifier); // layout 3: eleven rows
    Answer({PickRgb(1, 2, 3)});
    QTest::keyClick(form.get(), Qt::Key_6, Qt::ControlModifier); // the numbers
    EXPECT_EQ(form->Page.Number(11).colour, QColor(1, 2, 3));
    EXPECT_NE(form->Page.Number(12).colour, QColor(1, 2, 3));

    Answer({PickRgb(4, 5, 6)});
    QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier); // the dashes, the header's too
    EXPECT_EQ(form->Page.Hyphen0().colour, QColor(4, 5, 6));

    QTest::keyClick(form.get(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(form->Page.Title(1).bold);
    EXPECT_FALSE(form->Page.MP3InfoF(1).underline);
    EXPECT_TRUE(form->Page.NPage().bold) << "the page signs keep their style";
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(form->Page.Title(19).bold);
    EXPECT_TRUE(form->Page.Artist().bold);
    EXPECT_FALSE(form->Page.MP3InfoF(1).underline);
}

} // namespace
