// The main road in the real window: a folder loaded at start, its first page, stepping
// with the keys, the four layouts and the columns.

#include "core/config/IniFile.h"
#include "gui/app/TForm1.h"
#include "gui/output/TForm3.h"
#include "gui/output/TForm5.h"

#include "support/ModalHelper.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class CollectionWindow : public ::testing::Test {
protected:
    CollectionWindow() {
        ini::IniFile(dir.File("lumora.ini")).WriteString("Config", "Language", "English");
    }

    std::unique_ptr<TForm1> Start(const std::string& folder) {
        StartOptions options{dir.File("lumora.ini"), LUMORA_LANGUAGE_FILE, CommandLine{{folder}}, 0,
                             [](int) {}};
        auto form = std::make_unique<TForm1>(std::move(options));
        form->show();
        return form;
    }

    static QString Text(const TForm1& form, const QString& name) {
        return form.Page.Element(name).text;
    }

    static bool Visible(const TForm1& form, const QString& name) {
        return form.Page.Element(name).visible;
    }

    void Key(TForm1& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&form, static_cast<Qt::Key>(key), modifiers);
    }

    TempDir dir;
};

TEST_F(CollectionWindow, TheSampleOpensOnItsFirstPageAndTheKeysStepThroughIt) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    ASSERT_EQ(form->Albums.AlbumCount(), 4);
    EXPECT_TRUE(form->Item("Standard1")->isChecked());
    EXPECT_TRUE(form->Item("SaveBitmap1")->isEnabled());
    EXPECT_FALSE(form->Form3->isVisible());
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("001"));
    EXPECT_EQ(Text(*form, QStringLiteral("Title1")), QStringLiteral("Morgenrot"));
    // An untagged file shows its name without the track number, never a placeholder.
    EXPECT_EQ(Text(*form, QStringLiteral("Title2")), QStringLiteral("Mittagsglut"));
    EXPECT_EQ(Text(*form, QStringLiteral("Time1")), QStringLiteral("( 00:04 )"));
    EXPECT_TRUE(Text(*form, QStringLiteral("Number3")).isEmpty());
    EXPECT_EQ(Text(*form, QStringLiteral("Artist")), QStringLiteral("Jürgen Müller"));
    EXPECT_EQ(Text(*form, QStringLiteral("MP3InfoV1")), QStringLiteral("1.0 Layer III"));
    EXPECT_TRUE(Visible(*form, QStringLiteral("Shape1")));

    Key(*form, Qt::Key_Down);
    EXPECT_EQ(form->Content.SelectedRow, 2);
    EXPECT_EQ(Text(*form, QStringLiteral("Artist")), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(form->Page.Element(QStringLiteral("Shape1")).geometry.top(),
              form->Page.Element(QStringLiteral("Number2")).geometry.top());

    Key(*form, Qt::Key_Down); // past the album's last title: the next album
    EXPECT_EQ(form->Albums.CurrentAlbum, 1);
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("003"));
    EXPECT_EQ(Text(*form, QStringLiteral("Album")), QStringLiteral("Abendlieder"));

    Key(*form, Qt::Key_Down); // "02 Abendstern" has a background picture of its own
    EXPECT_TRUE(Visible(*form, QStringLiteral("Image3")));
    Key(*form, Qt::Key_Down);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Image3")));

    Key(*form, Qt::Key_PageDown); // "Café Sonnenschein", with a cover
    EXPECT_EQ(form->Albums.CurrentAlbum, 2);
    EXPECT_FALSE(form->Page.Element(QStringLiteral("Image1")).image.isNull());
    Key(*form, Qt::Key_PageUp);
    Key(*form, Qt::Key_PageUp);
    Key(*form, Qt::Key_PageUp); // wraps around to the last album
    EXPECT_EQ(form->Albums.CurrentAlbum, 3);
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("008"));
    Key(*form, Qt::Key_Up); // back across the album boundary to the previous album's last title
    EXPECT_EQ(form->Albums.CurrentAlbum, 2);
    EXPECT_EQ(Text(*form, QStringLiteral("Title2")), QStringLiteral("Kuchenzeit"));
    EXPECT_EQ(form->Content.SelectedRow, 2);
}

TEST_F(CollectionWindow, LayoutsAndColumns) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    Key(*form, Qt::Key_PageDown);
    Key(*form, Qt::Key_Down);

    Key(*form, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(form->Item("Layout21")->isChecked());
    EXPECT_FALSE(form->Item("Standard1")->isChecked());
    EXPECT_EQ(form->Content.TitlesPerPage, 11);
    EXPECT_EQ(form->Albums.CurrentAlbum, 1); // the same album, from its first page
    EXPECT_EQ(form->Content.SelectedRow, 1);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Number12")));
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadInteger("Config", "Layout", 0), 3);

    Key(*form, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(Visible(*form, QStringLiteral("Image1")));
    EXPECT_FALSE(Visible(*form, QStringLiteral("MP3InfoF1")));
    EXPECT_FALSE(form->Item("MP3Infosanzeigen1")->isEnabled());
    EXPECT_TRUE(Visible(*form, QStringLiteral("Number12")));

    Key(*form, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(form->Item("MP3Infosanzeigen1")->isChecked());
    EXPECT_TRUE(Visible(*form, QStringLiteral("MP3InfoF1")));

    form->Item("Nummernanzeigen1")->trigger();
    EXPECT_FALSE(form->Item("Nummernanzeigen1")->isChecked());
    EXPECT_FALSE(Visible(*form, QStringLiteral("Number1")));
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("003")); // still read back
    EXPECT_EQ(form->Page.Element(QStringLiteral("Title1")).geometry.left(), 40);

    form->Item("Zeitanzeigen1")->trigger();
    EXPECT_FALSE(Visible(*form, QStringLiteral("Time1")));
    form->Item("MP3Infosanzeigen1")->trigger();
    EXPECT_FALSE(Visible(*form, QStringLiteral("MP3InfoV1")));
    ini::IniFile settings(dir.File("lumora.ini"));
    EXPECT_FALSE(settings.ReadBool("Config", "ShowNumber", true));
    EXPECT_FALSE(settings.ReadBool("Config", "ShowTime", true));
    EXPECT_FALSE(settings.ReadBool("Config", "MP3Info", true));
}

TEST_F(CollectionWindow, NumberWidthComesFromTheInputBox) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    WhenModalShows([](QWidget* box) {
        QTest::keyClicks(box->focusWidget(), QStringLiteral("1"));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
    });
    form->Item("Nummernbreite1")->trigger();
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("1"));
    EXPECT_EQ(form->Item("Nummernbreite1")->text(), form->GetLang("M610") + QStringLiteral(" (1)"));
    // The hyphens and titles follow the width of the new number, not of the old one.
    const page::PageElement& number = form->Page.Number(1);
    EXPECT_EQ(number.Width(), page::TextWidth(number.Font(), QStringLiteral("1")));
    EXPECT_EQ(form->Page.Hyphen(1).Left(), number.Left() + number.Width() + 2);
    EXPECT_EQ(form->Page.Title(1).Left(), form->Page.Hyphen(1).Left() + 10);

    QString notice;
    WhenModalShows([&notice](QWidget* box) {
        QTest::keyClicks(box->focusWidget(), QStringLiteral("4"));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        WhenModalShows([&notice](QWidget* message) {
            notice = message->findChild<QLabel*>()->text();
            message->close();
        });
    });
    form->Item("Nummernbreite1")->trigger();
    EXPECT_EQ(notice, form->GetLang("D11"));
    EXPECT_EQ(Text(*form, QStringLiteral("Number1")), QStringLiteral("1"));
}

TEST_F(CollectionWindow, AFolderWithoutAlbumsKeepsThePageAsItWas) {
    fs::create_directory(dir.File("empty"));
    QString notice;
    WhenModalShows([&notice](QWidget* message) {
        notice = message->findChild<QLabel*>()->text();
        message->close();
    });
    auto form = Start(dir.File("empty"));
    EXPECT_EQ(notice, form->GetLang("D111"));
    EXPECT_TRUE(form->Albums.IsEmpty());
    EXPECT_FALSE(form->Item("SaveBitmap1")->isEnabled());
    EXPECT_FALSE(Visible(*form, QStringLiteral("Shape1")));
}

TEST_F(CollectionWindow, AMissingFolderIsNamedWithTheReason) {
    QString notice;
    WhenModalShows([&notice](QWidget* message) {
        notice = message->findChild<QLabel*>()->text();
        message->close();
    });
    auto form = Start(dir.File("missing"));
    EXPECT_EQ(notice.toStdString(),
              "Cannot open the folder " + dir.File("missing") + "/: No such file or directory");
    EXPECT_TRUE(form->Albums.IsEmpty());
    EXPECT_FALSE(form->Item("SaveBitmap1")->isEnabled());
}

TEST_F(CollectionWindow, TheRenderedPageShowsTheSelectionBarAndTheFrame) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    const QImage page = form->RenderPage();
    ASSERT_EQ(page.size(), QSize(704, 576));
    const QRect bar = form->Page.Element(QStringLiteral("Shape1")).geometry;
    // The bar is blue (0xFF0000 as BBGGRR), the frame black, outside the frame the overscan.
    EXPECT_EQ(page.pixelColor(bar.left() + 1, bar.bottom() - 1), QColor(0, 0, 255));
    // The first title has no cover: the silver cover frame shows through the cover area.
    const QRect cover = form->Page.Element(QStringLiteral("Shape3")).geometry;
    EXPECT_EQ(page.pixelColor(cover.left(), cover.top()), QColor(192, 192, 192));
    EXPECT_EQ(page.pixelColor(cover.center()), QColor(192, 192, 192));
}

TEST_F(CollectionWindow, TheStoredFrameIsThePagesFromTheStart) {
    ini::IniFile settings(dir.File("lumora.ini"));
    const QRect stored(20, 10, 664, 556);
    settings.WriteInteger("Config", "OverScanLeft", stored.left());
    settings.WriteInteger("Config", "OverScanTop", stored.top());
    settings.WriteInteger("Config", "OverScanWidth", stored.width());
    settings.WriteInteger("Config", "OverScanHeight", stored.height());
    settings.WriteInteger("ColorCfg", "OverScan", 0x0000FF); // red around the frame
    auto form = Start(LUMORA_SAMPLE_DIR);
    EXPECT_EQ(form->Page.Shape2().geometry, stored);
    EXPECT_EQ(form->Page.Image3().geometry, stored);
    const QImage page = form->RenderPage();
    EXPECT_EQ(page.pixelColor(25, 560), QColor(Qt::black)) << "inside the stored frame";
    EXPECT_EQ(page.pixelColor(15, 560), QColor(Qt::red)) << "outside it";

    // Opening the frame dialog and pressing OK keeps the frame the user stored.
    WhenModalShows([](QWidget* dialog) { qobject_cast<TForm5*>(dialog)->Button1->click(); });
    form->Item("OsREinstellen1")->trigger();
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanLeft", 0), stored.left());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanTop", 0), stored.top());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanWidth", 0), stored.width());
    EXPECT_EQ(settings.ReadInteger("Config", "OverScanHeight", 0), stored.height());
}

TEST_F(CollectionWindow, OutputSettingsAndARunFromTheWindow) {
    auto form = Start(LUMORA_SAMPLE_DIR);
    ini::IniFile settings(dir.File("lumora.ini"));
    form->Item("BMPspeichern1")->trigger();
    EXPECT_FALSE(settings.ReadBool("Config", "WantBMP", true));
    form->Item("SpeichernNrName")->trigger();
    EXPECT_EQ(settings.ReadInteger("Config", "SaveName", 0), 2);
    EXPECT_FALSE(form->Item("SpeichernNr")->isChecked());
    form->Item("OutputMP3Dir")->trigger();
    EXPECT_FALSE(form->Item("AusgabeDir1")->isEnabled());
    form->Item("OutputMP3Dir")->trigger();
    EXPECT_TRUE(form->Item("AusgabeDir1")->isEnabled());
    EXPECT_FALSE(settings.ReadBool("Config", "OutMP3Path", true));

    fs::create_directory(dir.File("out"));
    settings.WriteString("Path", "OutPath", dir.File("out") + "/");
    // A title of an earlier output that this run does not write goes to a trash of the test's.
    dir.Write("out/0099.bin", "old");
    dir.Write("out/0099.mp3", "old");
    const ScopedEnv trash("XDG_DATA_HOME", dir.File("share"));
    QString question;
    WhenModalShows([&question](QWidget* box) {
        question = box->findChild<QLabel*>()->text();
        QTest::keyClick(box, Qt::Key_Return); // yes
    });
    form->Item("SaveBitmap1")->trigger();
    EXPECT_TRUE(question.startsWith(form->GetLang("D91")));
    EXPECT_TRUE(question.contains(form->GetLang("D901") + QStringLiteral(" 2")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(form->GetLang("D902")));
    EXPECT_FALSE(fs::exists(dir.File("out/0099.bin")));
    EXPECT_EQ(ReadFileBytes(dir.File("share/Trash/files/0099.mp3")), "old");
    EXPECT_TRUE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.bin")));
    EXPECT_TRUE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.jpg")));
    EXPECT_FALSE(fs::exists(dir.File("out/0001-Abendlieder/0004-02 Abendstern.bmp")));
    // The progress window waits for its OK; the page is back on album 0.
    EXPECT_TRUE(form->Form3->isVisible());
    EXPECT_TRUE(form->Form3->Label1->text().startsWith(form->GetLang("R15")));
    EXPECT_EQ(form->Albums.CurrentAlbum, 0);
    EXPECT_TRUE(form->Ready);
    QTest::keyClick(form->Form3, Qt::Key_Return);
    EXPECT_FALSE(form->Form3->isVisible());
}

} // namespace
