// The page with the mouse and the desktop: clicks, double-clicks, the wheel and the context
// menu on the rows, folders, projects and pictures dropped onto the window, and the page
// shown larger.

#include "core/album/ProjectFile.h"
#include "core/config/IniFile.h"
#include "gui/app/PageWidget.h"
#include "gui/app/TForm1.h"

#include "TwoAlbumWindow.h"
#include "support/ModalSteps.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The two albums, with a JPEG and a text file beside them.
class PageMouseTest : public TwoAlbumWindow {
protected:
    PageMouseTest() {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString(dir.File("red.jpg")), "JPEG");
        dir.Write("notes.txt", "x");
    }

    void Start(const std::string& folder) {
        TwoAlbumWindow::Start(folder);
        page = form->findChild<PageWidget*>(QStringLiteral("Page"));
        ASSERT_NE(page, nullptr);
    }

    // The middle of an element, where the widget shows it.
    QPoint Spot(const QString& element) const {
        const QPointF centre = QRectF(form->Page.Element(element).Box()).center();
        return (centre * page->Scale()).toPoint();
    }

    void Click(const QString& element) {
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, Spot(element));
    }

    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF spot = Spot(QStringLiteral("Title3"));
        QWheelEvent event(spot, page->mapToGlobal(spot), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &event);
    }

    // Drags one path over the page and drops it at the spot; false when the page refused it.
    bool Drop(const std::string& path, QPoint spot) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(spot), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &drop);
        QCoreApplication::processEvents(); // the drop is answered once the drag has ended
        return true;
    }

    int SelectedNumber() const { return form->View.NumberOnRow(form->Content.SelectedRow); }

    QString Text(const QString& element) const { return form->Page.Element(element).text; }

    static ModalStep Button(const QString& text) {
        return [text](QWidget* box) {
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                if (button->text() == text) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << text.toStdString();
        };
    }

    PageWidget* page = nullptr;
};

TEST_F(PageMouseTest, ClicksAndTheWheelMoveTheSelectionBarAsTheKeysDo) {
    Start(dir.File("music"));
    Click(QStringLiteral("Title5"));
    EXPECT_EQ(form->Content.SelectedRow, 5);
    EXPECT_EQ(form->Page.Shape1().Top(), form->Page.Title(5).Top())
        << "the bar stands on the row clicked";
    Click(QStringLiteral("Time7")); // anywhere on the row
    EXPECT_EQ(SelectedNumber(), 7);
    Click(QStringLiteral("Image1")); // the cover is no row
    EXPECT_EQ(SelectedNumber(), 7);

    Wheel(-240); // two notches towards the user
    EXPECT_EQ(SelectedNumber(), 9);
    Wheel(-60); // half a notch is kept, not lost
    EXPECT_EQ(SelectedNumber(), 9);
    Wheel(-60);
    EXPECT_EQ(SelectedNumber(), 10);
    Wheel(120);
    EXPECT_EQ(SelectedNumber(), 9);
    Wheel(-120 * 11); // on across the page's end
    EXPECT_EQ(SelectedNumber(), 20);
    EXPECT_EQ(Text(QStringLiteral("Number1")), QStringLiteral("020"));

    Wheel(-120, Qt::ControlModifier); // with Ctrl, the next album
    EXPECT_EQ(form->Albums.CurrentAlbum, 1);
    Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(form->Albums.CurrentAlbum, 0);

    Click(QStringLiteral("NPage")); // the page signs turn the page
    EXPECT_EQ(SelectedNumber(), 20);
    Click(QStringLiteral("Title7")); // past the album's last title: nothing
    EXPECT_EQ(SelectedNumber(), 20);
    Click(QStringLiteral("PPage"));
    EXPECT_EQ(SelectedNumber(), 1);
}

// The row double-clicked is selected first: the bar, the prompt and the title edited agree.
TEST_F(PageMouseTest, ADoubleClickSelectsTheRowAndEditsIt) {
    Start(dir.File("music"));
    QTest::keyClick(form.get(), Qt::Key_Down);
    QString prompt;
    Answer({[&prompt](QWidget* box) {
                prompt = box->findChild<QLabel*>()->text();
                Type(QStringLiteral("Acht"))(box);
            },
            Key(Qt::Key_Escape)}); // the tags stay
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, Spot(QStringLiteral("Title8")));
    EXPECT_EQ(form->Content.SelectedRow, 8);
    EXPECT_EQ(prompt, form->GetLang("R18") + QStringLiteral(" 8 ") + form->GetLang("R19"));
    EXPECT_EQ(Text(QStringLiteral("Title8")), QStringLiteral("Acht"));
    EXPECT_EQ(form->Albums.Tracks[0][7].Title, "Acht");
    EXPECT_EQ(form->Albums.Tracks[0][1].Title, "Song 02");
}

TEST_F(PageMouseTest, ARightClickOffersTheEditMenuForItsRow) {
    Start(dir.File("music"));
    QMenu* edit = form->Menu("Bearbeiten1");
    const QPoint spot = Spot(QStringLiteral("Title4"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, spot, page->mapToGlobal(spot));
    QApplication::sendEvent(page, &event);
    EXPECT_EQ(form->Content.SelectedRow, 4);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->actions().contains(form->Item("Titeleditieren1")));
    edit->close();

    // From the keyboard's menu key: the selected row stays.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), page->mapToGlobal(QPoint()));
    QApplication::sendEvent(page, &key);
    EXPECT_EQ(form->Content.SelectedRow, 4);
    EXPECT_TRUE(edit->isVisible());
    edit->close();
}

TEST_F(PageMouseTest, DroppedFoldersProjectsAndPictures) {
    Start("");
    const QPoint anywhere = Spot(QStringLiteral("Title3"));
    EXPECT_FALSE(Drop(dir.File("notes.txt"), anywhere)) << "nothing the page takes";
    EXPECT_FALSE(Drop(dir.File("music/A/01.mp3"), anywhere));
    QString note;
    Answer({Read(note)});
    ASSERT_TRUE(Drop(dir.File("red.jpg"), anywhere));
    EXPECT_EQ(note, form->GetLang("E2505")) << "a picture without a collection";

    ASSERT_TRUE(Drop(dir.File("music"), anywhere));
    ASSERT_EQ(form->Albums.AlbumCount(), 2);
    EXPECT_EQ(Text(QStringLiteral("Title1")), QStringLiteral("Song 01"));

    // On the cover, for the whole album; elsewhere the background, for the title alone.
    Answer({Key(Qt::Key_Return)});
    ASSERT_TRUE(Drop(dir.File("red.jpg"), Spot(QStringLiteral("Image1"))));
    EXPECT_NE(form->Albums.Tracks[0][0].Cover, nullptr);
    EXPECT_NE(form->Albums.Tracks[0][24].Cover, nullptr);
    EXPECT_NE(form->Content.Cover, nullptr);
    EXPECT_TRUE(fs::exists(form->Albums.Tracks[0][24].CoverPath));
    Click(QStringLiteral("Title2"));
    Answer({Key(Qt::Key_Escape)});
    ASSERT_TRUE(Drop(dir.File("red.jpg"), Spot(QStringLiteral("Title5"))));
    EXPECT_NE(form->Albums.Tracks[0][1].Background, nullptr);
    EXPECT_EQ(form->Albums.Tracks[0][0].Background, nullptr);

    // The collection holds work now: another drop asks first, and a cancel keeps it.
    std::string error;
    AlbumList other;
    other.AlbumDirs = form->Albums.AlbumDirs;
    other.Tracks = {form->Albums.Tracks[1]};
    other.AlbumDirs.resize(1);
    other.Tracks[0][0].Title = "Aus dem Projekt";
    ASSERT_TRUE(album::SaveProject(other, dir.File("one.lrp"), error)) << error;
    Answer({Button(form->GetLang("B2"))});
    ASSERT_TRUE(Drop(dir.File("one.lrp"), anywhere));
    EXPECT_EQ(form->Albums.AlbumCount(), 2);
    Answer({Button(form->GetLang("E2502"))});
    ASSERT_TRUE(Drop(dir.File("one.lrp"), anywhere));
    ASSERT_EQ(form->Albums.AlbumCount(), 1);
    EXPECT_EQ(Text(QStringLiteral("Title1")), QStringLiteral("Aus dem Projekt"));
}

// The page is shown larger as a whole; the model, the output and the rows the mouse finds
// stay those of the 704 x 576 page, and the choice is kept for the next start.
TEST_F(PageMouseTest, ThePageShownLargerIsThePageScaled) {
    Start(dir.File("music"));
    form->Item("Ansicht200")->trigger();
    EXPECT_EQ(page->size(), QSize(1408, 1152));
    EXPECT_TRUE(form->Item("Ansicht200")->isChecked());
    EXPECT_FALSE(form->Item("Ansicht100")->isChecked());
    EXPECT_EQ(form->RenderPage().size(), QSize(704, 576));
    EXPECT_EQ(ini::IniFile(dir.File("lumora.ini")).ReadInteger("Config", "PageZoom", -1), 200);

    const QImage shown = page->grab().toImage();
    const QImage model = form->RenderPage();
    // Inside flat areas the scaled page has the page's own colours: the overscan, the frame's
    // inside, the selection bar.
    for (const QPoint point : {QPoint(10, 10), QPoint(300, 530), QPoint(300, 80)}) {
        EXPECT_EQ(shown.pixelColor(point * 2 + QPoint(1, 1)), model.pixelColor(point))
            << point.x() << "," << point.y();
    }
    Click(QStringLiteral("Title11"));
    EXPECT_EQ(form->Content.SelectedRow, 11);

    form->close();
    Start(dir.File("music"));
    EXPECT_DOUBLE_EQ(page->Scale(), 2.0);
    form->Item("AnsichtEinpassen")->trigger();
    EXPECT_TRUE(form->Item("AnsichtEinpassen")->isChecked());
    EXPECT_NEAR(page->width() * 576.0 / 704.0, page->height(), 1.0) << "the page's proportions";
    form->Item("Ansicht100")->trigger();
    EXPECT_EQ(page->size(), QSize(704, 576));
}

// Fitted to the screen, the whole window stands in the screen's free area, its frame
// included, wherever it was placed before; the page keeps its proportions.
TEST_F(PageMouseTest, FittedTheWholeWindowStandsInsideTheScreen) {
    const struct {
        const char* what;
        const char* left;
        const char* top;
    } cases[] = {
        {"at the usual corner", "10", "10"},
        {"placed low and to the right", "400", "300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ini::IniFile settings(dir.File("lumora.ini"));
        settings.WriteString("Config", "PageZoom", "0");
        settings.WriteString("Config", "WinLeft", c.left);
        settings.WriteString("Config", "WinTop", c.top);
        Start(dir.File("music"));
        ASSERT_TRUE(form->Item("AnsichtEinpassen")->isChecked());
        QCoreApplication::processEvents();
        const QRect available = form->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(form->frameGeometry()))
            << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " in "
            << available.width() << "x" << available.height();
        const QWidget* page = form->centralWidget();
        EXPECT_NEAR(page->width() * 576.0 / 704.0, page->height(), 1.0);
        // Fitted means as large as fits: across or down, it nearly fills the free area.
        const QSize outer = form->frameGeometry().size();
        EXPECT_TRUE(outer.width() > available.width() * 9 / 10 ||
                    outer.height() > available.height() * 9 / 10);
        form->close();
    }
}

} // namespace
