// The page's colours: picking one, storing them, schemes saved, loaded and stepped through,
// schemes at start, and bold or plain texts. The commands run against scripted answers; two
// tests in the real window show the picker, the file dialog and the start's schemes.

#include "gui/colours/ColourCommands.h"
#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/colours/TColorDialog.h"
#include "page/PageRenderer.h"

#include "FakeCommandHost.h"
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
using Purpose = session::FileQuestion::Purpose;

// Builds the content of a scheme file: one decimal number to a line, each ended by CR and LF, the
// last one too. For 255 and 0 this is "255\r\n0\r\n". The tests compare files byte for byte, so
// the line ends count.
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

// A scheme folder named in the settings, and the colour commands over a host without a window
// that shows the sample collection.
class ColourCommandsTest : public ::testing::Test {
protected:
    ColourCommandsTest() {
        settings.WriteString("Config", "Language", "English");
        fs::create_directories(dir.File("schemes"));
        settings.WriteString("Path", "ColorPath", Schemes());
    }

    void Start() {
        host = std::make_unique<FakeCommandHost>(dir.File("lumora.ini"));
        ASSERT_TRUE(host->Load(LUMORA_SAMPLE_DIR));
        colours = std::make_unique<ColourCommands>(*host);
    }

    std::string Schemes() const { return dir.File("schemes") + "/"; }
    QColor Overscan() const { return host->Page.OverscanColour(); }
    ScriptedQuestions& Ask() { return host->Questions; }
    QString Lang(const char* key) const { return host->GetLang(key); }

    TempDir dir;
    ini::IniFile settings{dir.File("lumora.ini")};
    std::unique_ptr<FakeCommandHost> host;
    std::unique_ptr<ColourCommands> colours;
};

TEST_F(ColourCommandsTest, PickingStoringAndSavingTheColours) {
    Start();
    const QColor before = host->Page.Shape1().colour;
    Ask().ChooseColour(QColor(10, 20, 30));
    colours->PickColour(Setting::Marker); // the selection bar
    EXPECT_EQ(Ask().AskedSoFar().at(0).colour, before) << "the picker starts at the page's colour";
    EXPECT_EQ(host->Page.Shape1().colour, QColor(10, 20, 30));
    const QRect bar = host->Page.Shape1().geometry;
    EXPECT_EQ(page::RenderPage(host->Page).pixelColor(bar.left() + 1, bar.bottom() - 1),
              QColor(10, 20, 30));

    Ask().Cancel(); // nothing changes
    colours->PickColour(Setting::Marker);
    EXPECT_EQ(host->Page.Shape1().colour, QColor(10, 20, 30));
    EXPECT_EQ(host->ColoursHeld, 0);

    colours->StoreColours();
    EXPECT_EQ(settings.ReadInteger("ColorCfg", "Marker", 0), 10 + 20 * 256 + 30 * 65536);
    EXPECT_EQ(settings.ReadInteger("ColorCfg", "PageSign", 0), 12632256);
    EXPECT_EQ(host->ColoursHeld, 1) << "stored colours ask nothing when lost";

    Ask().Forget();
    const std::string mine = dir.File("schemes/mine.lrf");
    Ask().ChooseFile(QString::fromStdString(mine));
    colours->SaveScheme();
    const session::FileQuestion asked = Ask().AskedSoFar().at(0).file;
    EXPECT_EQ(asked.purpose, Purpose::Save);
    EXPECT_EQ(asked.startFolder, QString::fromStdString(Schemes()));
    EXPECT_EQ(asked.filter, Lang("E902") + QStringLiteral("|*.lrf"));
    EXPECT_EQ(Ask().Notices(), QStringList{Lang("D151")});
    std::vector<int> expected = WithOverscan(0);
    expected[0] = 10 + 20 * 256 + 30 * 65536;
    EXPECT_EQ(ReadFileBytes(mine), Scheme(expected));

    // Overwriting declined: notice D161 and the file as it was; accepted, it is written anew.
    dir.Write("schemes/mine.lrf", "kept");
    Ask().Forget();
    Ask().ChooseFile(QString::fromStdString(mine)).No();
    colours->SaveScheme();
    EXPECT_EQ(Ask().Texts(), QStringList({asked.filter, Lang("D141"), Lang("D161")}));
    EXPECT_EQ(ReadFileBytes(mine), "kept");
    Ask().ChooseFile(QString::fromStdString(mine)).Yes();
    colours->SaveScheme();
    EXPECT_EQ(ReadFileBytes(mine), Scheme(expected));

    // A scheme saved elsewhere moves the scheme folder there.
    fs::create_directories(dir.File("other"));
    Ask().Forget();
    Ask().ChooseFile(QString::fromStdString(dir.File("other/x.lrf")));
    colours->SaveScheme();
    EXPECT_EQ(settings.ReadString("Path", "ColorPath", ""), dir.File("other") + "/");
}

TEST_F(ColourCommandsTest, TheLastSchemeAtStartAndSteppingThroughTheSchemes) {
    dir.Write("schemes/B.lrf", Scheme(WithOverscan(255)));   // red
    dir.Write("schemes/a.LRF", Scheme(WithOverscan(65280))); // green
    dir.Write("schemes/c.lrf", Scheme(WithOverscan(16711680)));
    settings.WriteString("Config", "LastScheme", dir.File("schemes/b.lrf"));
    Start();
    colours->FindColourSchemes();
    EXPECT_EQ(colours->SchemeFiles(),
              (std::vector<std::string>{dir.File("schemes/a.LRF"), dir.File("schemes/B.lrf"),
                                        dir.File("schemes/c.lrf")}));
    EXPECT_EQ(colours->CurrentScheme(), 1);
    EXPECT_EQ(Overscan(), QColor(Qt::red));
    EXPECT_EQ(host->ColoursHeld, 1) << "a scheme's colours are held by its file";

    colours->NextScheme();
    colours->NextScheme(); // around to the first
    EXPECT_EQ(colours->CurrentScheme(), 0);
    EXPECT_EQ(Overscan(), QColor(Qt::green));
    colours->PrevScheme(); // back to the last
    EXPECT_EQ(colours->CurrentScheme(), 2);
    EXPECT_EQ(Overscan(), QColor(Qt::blue));
    EXPECT_EQ(colours->CurrentSchemeFile(), dir.File("schemes/c.lrf"));

    // A scheme from another folder: applied, and not one of the list.
    fs::create_directories(dir.File("other"));
    const std::string other = dir.Write("other/x.lrf", Scheme(WithOverscan(0)));
    settings.WriteString("Path", "ColorPath", dir.File("other") + "/");
    Ask().ChooseFile(QString::fromStdString(other));
    colours->LoadScheme();
    const session::FileQuestion asked = Ask().AskedSoFar().at(0).file;
    EXPECT_EQ(asked.purpose, Purpose::Open);
    EXPECT_EQ(asked.startFolder, QString::fromStdString(dir.File("other") + "/"));
    EXPECT_EQ(Overscan(), QColor(Qt::black));
    EXPECT_EQ(colours->CurrentScheme(), -1);
    EXPECT_TRUE(colours->CurrentSchemeFile().empty());

    colours->NextScheme();
    EXPECT_EQ(colours->CurrentSchemeFile(), dir.File("schemes/a.LRF"));
}

// A cancelled load takes the scheme in use from the file chosen last, whatever it was chosen
// for: the scheme just loaded stays, a picture or project chosen since leaves no scheme.
TEST_F(ColourCommandsTest, ACancelledLoadKeepsTheSchemeOfTheFileChosenLast) {
    dir.Write("schemes/a.lrf", Scheme(WithOverscan(255)));
    dir.Write("schemes/b.lrf", Scheme(WithOverscan(65280)));
    Start();
    colours->FindColourSchemes();
    ASSERT_EQ(colours->CurrentScheme(), -1);

    Ask().ChooseFile(QString::fromStdString(dir.File("schemes/b.lrf")));
    colours->LoadScheme();
    EXPECT_EQ(colours->CurrentScheme(), 1);
    colours->PrevScheme();
    ASSERT_EQ(colours->CurrentScheme(), 0);
    Ask().Cancel();
    colours->LoadScheme();
    EXPECT_EQ(colours->CurrentScheme(), 1) << "b.lrf was chosen last";
    EXPECT_EQ(Overscan(), QColor(Qt::red)) << "nothing is applied";

    // A project chosen in the meantime.
    Ask().ChooseFile(QString::fromStdString(dir.File("work.lrp")));
    host->Ask().File({.purpose = Purpose::Open});
    Ask().Cancel();
    colours->LoadScheme();
    EXPECT_EQ(colours->CurrentScheme(), -1);
}

TEST_F(ColourCommandsTest, ABrokenLastSchemeIsNamedAndStartGoesOn) {
    dir.Write("schemes/broken.lrf", "255\r\n255\r\n255\r\nblue\r\n");
    settings.WriteString("Config", "LastScheme", dir.File("schemes/broken.lrf"));
    Start();
    colours->FindColourSchemes();
    ASSERT_EQ(Ask().Notices().size(), 1);
    const QString notice = Ask().Notices().front();
    EXPECT_TRUE(notice.contains(QString::fromStdString(dir.File("schemes/broken.lrf"))));
    EXPECT_TRUE(notice.contains(QStringLiteral("line 4"))) << notice.toStdString();
    EXPECT_EQ(host->Page.Shape3().colour, QColor(Qt::red)) << "the lines before stay applied";
    EXPECT_EQ(colours->CurrentScheme(), 0);
}

// A FIFO would hold up the start that read it: it is no scheme, but it is named.
TEST_F(ColourCommandsTest, AFifoAsTheLastSchemeIsNamedAndStartGoesOn) {
    dir.Write("schemes/a.lrf", Scheme(WithOverscan(255)));
    ASSERT_EQ(::mkfifo(dir.File("schemes/Stuck.lrf").c_str(), 0600), 0);
    settings.WriteString("Config", "LastScheme", dir.File("schemes/Stuck.lrf"));
    Start();
    colours->FindColourSchemes();
    ASSERT_EQ(Ask().Notices().size(), 1);
    const QString notice = Ask().Notices().front();
    EXPECT_TRUE(notice.contains(QString::fromStdString(dir.File("schemes/Stuck.lrf"))))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("no ordinary files"))) << notice.toStdString();
    EXPECT_EQ(colours->SchemeFiles(), std::vector<std::string>{dir.File("schemes/a.lrf")});
    EXPECT_EQ(colours->CurrentScheme(), -1);
}

TEST_F(ColourCommandsTest, WithoutSchemesSteppingDoesNothing) {
    Start();
    colours->FindColourSchemes();
    const QColor overscan = Overscan();
    colours->NextScheme();
    colours->PrevScheme();
    EXPECT_EQ(colours->CurrentScheme(), -1);
    EXPECT_EQ(Overscan(), overscan);
    EXPECT_TRUE(Ask().AskedSoFar().empty());
}

TEST_F(ColourCommandsTest, RowColoursFollowTheLayoutAndTextsTurnBoldAndPlain) {
    settings.WriteInteger("Config", "Layout", 3); // eleven rows
    Start();
    ASSERT_EQ(host->Content.TitlesPerPage, 11);
    Ask().ChooseColour(QColor(1, 2, 3));
    colours->PickColour(Setting::Number);
    EXPECT_EQ(host->Page.Number(11).colour, QColor(1, 2, 3));
    EXPECT_NE(host->Page.Number(12).colour, QColor(1, 2, 3));

    Ask().ChooseColour(QColor(4, 5, 6));
    colours->PickColour(Setting::Hyphen); // the dashes, the header's too
    EXPECT_EQ(host->Page.Hyphen0().colour, QColor(4, 5, 6));

    colours->SetPageTextBold(false);
    EXPECT_FALSE(host->Page.Title(1).bold);
    EXPECT_FALSE(host->Page.MP3InfoF(1).underline);
    EXPECT_TRUE(host->Page.NPage().bold) << "the page signs keep their style";
    colours->SetPageTextBold(true);
    EXPECT_TRUE(host->Page.Title(19).bold);
    EXPECT_TRUE(host->Page.Artist().bold);
    EXPECT_FALSE(host->Page.MP3InfoF(1).underline);
}

// The real window: its picker and file dialog answer the colour commands, and the scheme in
// use at close is the one the next start applies.
class ColourWindowTest : public ColourCommandsTest {
protected:
    void StartWindow() {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE,
                             CommandLine{{LUMORA_SAMPLE_DIR}}, 0, [](int) {}};
        form = std::make_unique<TForm1>(std::move(options));
        form->show();
    }

    std::unique_ptr<TForm1> form;
};

// Chooses a colour in the picker by its three fields and OK.
ModalStep PickRgb(int red, int green, int blue) {
    // The three numbers are captured by value, because the step runs later, when the picker opens
    // and this function has long returned.
    return [=](QWidget* window) {
        auto* picker = qobject_cast<TColorDialog*>(window);
        ASSERT_NE(picker, nullptr);
        picker->SpinEdit1->setValue(red);
        picker->SpinEdit2->setValue(green);
        picker->SpinEdit3->setValue(blue);
        picker->Button1->click();
    };
}

TEST_F(ColourWindowTest, ThePickerAndTheFileDialogAnswerTheColourCommands) {
    StartWindow();
    Answer({PickRgb(10, 20, 30)});
    QTest::keyClick(form.get(), Qt::Key_9, Qt::ControlModifier); // the selection bar
    EXPECT_EQ(form->Page.Shape1().colour, QColor(10, 20, 30));

    // Cancelled, nothing changes.
    Answer({[](QWidget* picker) { qobject_cast<TColorDialog*>(picker)->Button2->click(); }});
    QTest::keyClick(form.get(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(form->Page.Shape1().colour, QColor(10, 20, 30));

    QString notice;
    Answer({Type(QStringLiteral("mine")), Read(notice)});
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(notice, form->GetLang("D151"));
    std::vector<int> expected = WithOverscan(0);
    expected[0] = 10 + 20 * 256 + 30 * 65536;
    EXPECT_EQ(ReadFileBytes(dir.File("schemes/mine.lrf")), Scheme(expected));
}

TEST_F(ColourWindowTest, TheSchemesFoundAtStartAndTheOneInUseAtClose) {
    dir.Write("schemes/B.lrf", Scheme(WithOverscan(255)));   // red
    dir.Write("schemes/a.LRF", Scheme(WithOverscan(65280))); // green
    settings.WriteString("Config", "LastScheme", dir.File("schemes/b.lrf"));
    StartWindow();
    EXPECT_EQ(form->Colours().CurrentScheme(), 1);
    EXPECT_EQ(form->Page.OverscanColour(), QColor(Qt::red));
    EXPECT_EQ(form->Albums.AlbumCount(), 4);

    QTest::keyClick(form.get(), Qt::Key_Right, Qt::ControlModifier); // around to the first
    EXPECT_EQ(form->Colours().CurrentScheme(), 0);
    EXPECT_EQ(form->Page.OverscanColour(), QColor(Qt::green));

    // Chosen in the file dialog by its name.
    Answer({Type(QStringLiteral("B.lrf"))});
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(form->Colours().CurrentScheme(), 1);
    EXPECT_EQ(form->Page.OverscanColour(), QColor(Qt::red));

    form->Item("VorigesFarbschema1")->trigger();
    form->close();
    EXPECT_EQ(settings.ReadString("Config", "LastScheme", ""), dir.File("schemes/a.LRF"));
}

} // namespace
