// The common dialogs, driven the way a user drives them: keys, buttons and the close box.

#include "gui/dialogs/AboutBox.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TForm6.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"

#include "support/ModalHelper.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Marks every looked-up text with its key, so a test sees which key a caption came from.
std::string Marked(const std::string& key) {
    // The key comes back inside a fixed wrapper, so "B1" gives "T(B1)". The wrapped text holds no
    // %1 placeholder, which is why the expected captions in these tests name no folder.
    return "T(" + key + ")";
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Sends a key to whatever has the focus in the window, as the keyboard would.
void PressKey(QWidget* window, Qt::Key key) {
    // A window's focusWidget() is the child that has, or would get, the focus, so this works even
    // if the window manager has not activated the window. A key that the child ignores travels up
    // to its parent, which is how Esc sent to a button or field reaches the dialog. With no focus
    // child the window gets the key itself.
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

// The box is found by its object name because the tests get no pointer to it from ShowAboutBox.
// topLevelWidgets() lists hidden windows too, so a null result after closing means the box is
// gone, not merely hidden.
QWidget* FindAboutBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("AboutBox")) {
            return widget;
        }
    }
    return nullptr;
}

// ---- Message box --------------------------------------------------------------------------

struct MsgLayoutCase {
    const char* what;
    const char* text;
    // One of the TMsgDlg kinds. It decides whether the picture and the second button are shown.
    int kind;
    // Lines expected in the label once the line ends are converted.
    int lines;
    // True where the text's bottom edge places the buttons, false where the picture's does. A box
    // without a picture has true even for a single letter.
    bool buttonsBelowText;
};

// One box serves all the cases, so a question's picture or second button left over from the case
// before would show in the next one. The geometry is read after Execute has returned, because a
// hidden widget keeps its last geometry.
TEST(TMsgDlg, SizesItselfToTheMessage) {
    // Both "\r" and "\r\n" have to count as a single line break: three words give three lines in
    // either form, not five with blank ones between.
    const MsgLayoutCase cases[] = {
        {"question, one short word", "Ja", TMsgDlg::kQuestion, 1, false},
        {"question, three lines", "eins\rzwei\rdrei", TMsgDlg::kQuestion, 3, true},
        {"question, Windows line ends", "eins\r\nzwei\r\ndrei", TMsgDlg::kQuestion, 3, true},
        {"information, three lines", "eins\rzwei\rdrei", TMsgDlg::kInformation, 3, true},
        {"information, one letter", "x", TMsgDlg::kInformation, 1, true},
    };
    TMsgDlg box(Marked, nullptr);
    for (const MsgLayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is set up before Execute because Execute blocks until the box is closed. Set
        // up afterwards, it would come too late and the test would hang.
        WhenModalShows([&box](QWidget*) { box.Button1->click(); });
        ASSERT_TRUE(box.Execute(QString::fromUtf8(c.text), c.kind));

        const bool question = c.kind == TMsgDlg::kQuestion;
        const QRect client = box.rect();
        const QRect label = box.Label1->geometry();
        const int lineHeight = QFontMetrics(box.Label1->font()).height();
        // With the picture shown the text starts at x 50, without it at x 10.
        EXPECT_EQ(label.topLeft(), QPoint(question ? 50 : 10, 10));
        // The two bounds pin the number of lines without fixing the label's exact height. With a
        // line height of 15, three lines must give 45 to 59 pixels, so a lost line and an extra
        // wrapped one both fail.
        EXPECT_GE(label.height(), c.lines * lineHeight);
        EXPECT_LT(label.height(), (c.lines + 1) * lineHeight);
        EXPECT_EQ(box.Label1->text().count(u'\n'), c.lines - 1);
        // isHidden() is asked rather than isVisible(): the box is closed by now, so isVisible()
        // would be false for each child, whatever the box had set for it.
        EXPECT_EQ(box.Image1->isHidden(), !question);
        EXPECT_EQ(box.Button2->isHidden(), !question);
        EXPECT_EQ(box.Button1->size(), QSize(75, 25));

        // The buttons go below the text, or below the picture where that is taller.
        const int textBottom = label.y() + label.height();
        // For the question "Ja" the picture decides: it ends at 10 + 32 = 42 and the buttons start
        // at 52. A three-line label 45 pixels high ends at 10 + 45 = 55, which puts them at 65.
        EXPECT_EQ(box.Button1->y(), (c.buttonsBelowText ? textBottom : 10 + 32) + 10);
        // Button height plus a bottom margin of 10. With the buttons at 52 the client area is 52 +
        // 25 + 10 = 87 pixels high.
        EXPECT_EQ(client.height(), box.Button1->y() + 25 + 10);
        if (question) {
            // The least width of a question. At 163 the second button starts at 81 + 3 = 84 and
            // ends before 159, and the first starts at 84 - 6 - 75 = 3, so both fit inside.
            EXPECT_GE(client.width(), 163);
            // QRect::right() is the last pixel inside the rectangle, so the 1 turns it into the
            // first one past the label before the margin of 10 is added.
            EXPECT_GE(client.width(), label.right() + 1 + 10);
            EXPECT_TRUE(client.contains(box.Button1->geometry()));
            EXPECT_TRUE(client.contains(box.Button2->geometry()));
            EXPECT_EQ(box.Button2->y(), box.Button1->y());
            EXPECT_EQ(box.Button2->x(), client.width() / 2 + 3);
            EXPECT_EQ(box.Button2->x() - box.Button1->geometry().right() - 1, 6);
        } else {
            // The width follows the text alone, even when the button is wider.
            EXPECT_EQ(client.width(), label.right() + 1 + 10);
            // 37 is half of the button's 75 pixels, rounded down, which centres the single button.
            EXPECT_EQ(box.Button1->x(), client.width() / 2 - 37);
        }
    }
}

struct MsgAnswerCase {
    const char* what;
    int kind;
    // Runs while the box is open and has to close it, since Execute does not return before that.
    std::function<void(TMsgDlg&)> answer;
    bool expected;
};

TEST(TMsgDlg, AnswersByButtonKeyAndCloseBox) {
    // A factory: key(Qt::Key_Return) gives a function that presses this key in the box. The inner
    // lambda takes k by value because it is called long after the factory has returned.
    const auto key = [](Qt::Key k) { return [k](TMsgDlg& box) { PressKey(&box, k); }; };
    const auto closeBox = [](TMsgDlg& box) { box.close(); };
    // One box for all: each Execute starts with the answer false again.
    const MsgAnswerCase cases[] = {
        {"question, Enter is yes", TMsgDlg::kQuestion, key(Qt::Key_Return), true},
        {"question, close box", TMsgDlg::kQuestion, closeBox, false},
        {"question, yes button", TMsgDlg::kQuestion, [](TMsgDlg& b) { b.Button1->click(); }, true},
        {"question, Esc is no", TMsgDlg::kQuestion, key(Qt::Key_Escape), false},
        {"question, no button", TMsgDlg::kQuestion, [](TMsgDlg& b) { b.Button2->click(); }, false},
        {"information, Esc presses its button", TMsgDlg::kInformation, key(Qt::Key_Escape), true},
        {"information, close box", TMsgDlg::kInformation, closeBox, false},
        {"information, Enter", TMsgDlg::kInformation, key(Qt::Key_Enter), true},
    };
    // The order of the cases matters with a shared box. Each close-box case comes right after one
    // that answered true, so an answer that was not reset would be returned again and fail. Esc
    // and the close box differ for an information: Esc counts as pressing its only button, while
    // closing gives false.
    TMsgDlg box(Marked, nullptr);
    for (const MsgAnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback may hold c by reference because it runs inside the Execute call below,
        // before the loop moves on.
        WhenModalShows([&box, &c](QWidget*) { c.answer(box); });
        EXPECT_EQ(box.Execute(QStringLiteral("Weiter?"), c.kind), c.expected);
        EXPECT_FALSE(box.isVisible());
    }
}

// A question whose safe answer is no: the focus and Enter are on the no button, and the
// ordinary question right after it has yes as its default again.
TEST(TMsgDlg, DefaultNoPutsEnterAndTheFocusOnTheSecondButton) {
    struct Case {
        const char* what;
        bool defaultNo;
        Qt::Key key;
        bool expected;
    };
    // The plain question stands between two that default to no, so a default that sticks fails in
    // one direction or the other. Space presses the button that has the focus, so that case tests
    // the focus apart from Enter.
    const Case cases[] = {
        {"default no, Enter", true, Qt::Key_Return, false},
        {"default no, Space", true, Qt::Key_Space, false},
        {"plain question after it, Enter", false, Qt::Key_Return, true},
        {"default no again, Enter", true, Qt::Key_Enter, false},
    };
    TMsgDlg box(Marked, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken while the box is open and before the key is sent, because the key closes the box.
        QWidget* focused = nullptr;
        WhenModalShows([&box, &c, &focused](QWidget*) {
            focused = box.focusWidget();
            PressKey(&box, c.key);
        });
        const bool answer = c.defaultNo
                                ? box.ExecuteDefaultNo(QStringLiteral("Weiter?"), {})
                                : box.Execute(QStringLiteral("Weiter?"), TMsgDlg::kQuestion);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(focused, c.defaultNo ? box.Button2 : box.Button1);
        EXPECT_EQ(box.Button2->isDefault(), c.defaultNo);
    }
}

TEST(TMsgDlg, LooksItsTextsUpAtEveryOpening) {
    std::string language = "de";
    // The lambda holds language by reference, so assigning "en" further down changes what the same
    // box gets at its next opening. Captions stored once in the constructor would still read
    // "de(...)". The two bytes at the end are one UTF-8 character; a caption converted as Latin-1
    // would show two characters there and fail.
    const i18n::Translator getLang = [&language](const std::string& key) {
        return language + "(" + key + ")\xC3\xA4";
    };
    QWidget mainWindow;
    mainWindow.setGeometry(60, 40, 600, 400);
    mainWindow.show();
    TMsgDlg box(getLang, &mainWindow);

    // Filled while the box is open and compared after it has closed.
    struct Seen {
        QString title, button1, button2;
        QPoint centre;
    } seen;
    const auto answer = [&box, &seen](QWidget*) {
        seen = {box.windowTitle(), box.Button1->text(), box.Button2->text(),
                box.frameGeometry().center()};
        box.Button1->click();
    };

    WhenModalShows(answer);
    box.Execute(QStringLiteral("Frage"), TMsgDlg::kQuestion);
    EXPECT_EQ(seen.title, QString::fromUtf8("de(R32)\xC3\xA4"));
    EXPECT_EQ(seen.button1, QString::fromUtf8("de(B7)\xC3\xA4"));
    EXPECT_EQ(seen.button2, QString::fromUtf8("de(B8)\xC3\xA4"));
    const QPoint offCentre = seen.centre - mainWindow.frameGeometry().center();
    // Halving odd widths and heights can shift each centre by a pixel. The limit is on the sum of
    // both distances: an offset of (1, -1) gives 2 and passes, (2, 1) gives 3 and fails.
    EXPECT_LE(offCentre.manhattanLength(), 2);

    language = "en";
    WhenModalShows(answer);
    box.Execute(QStringLiteral("Info"), TMsgDlg::kInformation);
    // An information's title does not go through the translator, otherwise it would come wrapped
    // in "en(...)" like the button below.
    EXPECT_EQ(seen.title, QStringLiteral("Lumora"));
    EXPECT_EQ(seen.button1, QString::fromUtf8("en(B1)\xC3\xA4"));
}

// What the screen showed of an open message box, taken while it is open.
struct ShownBox {
    QRect frame;   // the whole box on the screen
    QRect screen;  // the room the screen offers
    QRect button1; // the buttons, on the screen
    QRect button2;
    // Stays 0 when the box shows no list.
    int listLines = 0;
    bool listScrolls = false;
};

// Opens the box, measures it from inside its modal loop and then presses the first button, so
// Execute has to return true for either kind. The caller gets the values after the box has closed.
ShownBox ExecuteAndMeasure(TMsgDlg& box, const QString& text, int kind,
                           const QStringList& details) {
    ShownBox seen;
    WhenModalShows([&box, &seen](QWidget*) {
        seen.frame = box.frameGeometry();
        seen.screen = box.screen()->availableGeometry();
        // Button positions are relative to their parent; mapped to the screen they can be compared
        // with the screen's free area.
        seen.button1 = QRect(box.Button1->mapToGlobal(QPoint(0, 0)), box.Button1->size());
        seen.button2 = QRect(box.Button2->mapToGlobal(QPoint(0, 0)), box.Button2->size());
        if (box.Memo1->isVisible()) {
            // Counts text blocks, one for each entry, and not the lines on the display. A long
            // path that wraps over two lines still counts once.
            seen.listLines = box.Memo1->document()->blockCount();
            // The range of the scroll bar is empty as long as all the lines fit, so a maximum
            // above 0 means there is something to scroll to.
            seen.listScrolls = box.Memo1->verticalScrollBar()->maximum() > 0;
        }
        box.Button1->click();
    });
    EXPECT_TRUE(box.Execute(text, kind, details));
    return seen;
}

// 72 files of a failed run, each with its reason, as the output and the title writes report.
QStringList FailedFiles() {
    QStringList lines;
    for (int i = 1; i <= 72; ++i) {
        // The first arg() fills %1 with the plain number, the second fills %2 padded with zeros to
        // two digits: i = 7 gives "Album 7 (Remastered Deluxe Edition)/07 Titel.mp3".
        lines.append(QStringLiteral("/home/musik/Sammlung/Interpret mit langem Namen/Album %1 "
                                    "(Remastered Deluxe Edition)/%2 Titel.mp3: Permission denied")
                         .arg(i)
                         .arg(i, 2, 10, QLatin1Char('0')));
    }
    return lines;
}

TEST(TMsgDlg, LongListsScrollInsideABoxThatFitsTheScreen) {
    const QStringList failed = FailedFiles();
    struct Case {
        const char* what;
        QString text;
        int kind;
        QStringList details;
    };
    // The long content comes in through the details list, through the text itself, and through
    // both at once. The last case is the tightest, because text and list have to share the height
    // of the screen with the buttons.
    const Case cases[] = {
        {"information with a list", QStringLiteral("72 Dateien:"), TMsgDlg::kInformation, failed},
        {"question with a list", QStringLiteral("Trotzdem weiter?"), TMsgDlg::kQuestion, failed},
        {"the list in the text itself", failed.join(u'\r'), TMsgDlg::kInformation, {}},
        {"a long text and a list", failed.join(u'\r'), TMsgDlg::kQuestion, failed},
    };
    QWidget mainWindow;
    mainWindow.setGeometry(20, 20, 600, 400);
    mainWindow.show();
    TMsgDlg box(Marked, &mainWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownBox seen = ExecuteAndMeasure(box, c.text, c.kind, c.details);
        EXPECT_TRUE(seen.screen.contains(seen.frame)) << "box height " << seen.frame.height();
        EXPECT_TRUE(seen.screen.contains(seen.button1));
        if (c.kind == TMsgDlg::kQuestion) {
            EXPECT_TRUE(seen.screen.contains(seen.button2));
        }
        // However little of a long text fits on the screen, the label has to hold all of it, with
        // only the line ends changed.
        EXPECT_EQ(box.Label1->text(), QString(c.text).replace(u'\r', u'\n'));
        if (!c.details.isEmpty()) {
            // The list's lines and scrolling were recorded while the box was open; the remaining
            // checks read the closed box, which keeps its contents and geometry until it is opened
            // again.
            EXPECT_EQ(seen.listLines, 72);
            EXPECT_TRUE(seen.listScrolls);
            EXPECT_EQ(box.Memo1->toPlainText().split(u'\n'), failed);
            // The list starts below the text, and the buttons below the list.
            EXPECT_GE(box.Memo1->y(), box.Label1->geometry().bottom());
            EXPECT_GT(box.Button1->y(), box.Memo1->geometry().bottom());
        }
    }
}

TEST(TMsgDlg, WrapsAPathTooWideForTheScreenAndKeepsShortMessagesAsTheyWere) {
    QString path = QStringLiteral("/");
    // Each round appends a part that carries the length so far, which makes the parts differ: the
    // first ends in "-1/", the second in "-32/". The loop overshoots 275, so the path is cut to
    // 274 and ended with "x". All of it is ASCII, so bytes and characters are the same count.
    while (path.toUtf8().size() < 275) {
        path += QStringLiteral("Verzeichnis_ohne_Leerzeichen-%1/").arg(path.size());
    }
    path.truncate(274);
    path += u'x';
    ASSERT_EQ(path.toUtf8().size(), 275);
    const QString longText = QStringLiteral("Das Bild kann nicht gelesen werden:\r") + path;

    TMsgDlg box(Marked, nullptr);
    const int lineHeight = QFontMetrics(box.Label1->font()).height();
    // Taken before the long message, as the size to compare with at the end.
    const ShownBox shortBefore = ExecuteAndMeasure(box, QStringLiteral("x"), 0, {});
    const ShownBox wide = ExecuteAndMeasure(box, longText, TMsgDlg::kInformation, {});
    EXPECT_LE(wide.frame.width(), wide.screen.width());
    EXPECT_TRUE(wide.screen.contains(wide.frame));
    EXPECT_TRUE(wide.screen.contains(wide.button1));
    // Wrapped, not cut: the whole path is there, over more lines than the two given.
    EXPECT_EQ(box.Label1->text(), QString(longText).replace(u'\r', u'\n'));
    // Two lines were given, the sentence and the path, so a third can only come from wrapping the
    // path.
    EXPECT_GE(box.Label1->height(), 3 * lineHeight);
    // grab() renders the label into an image even though the box is closed again. The label's text
    // and height alone would not show that the wrapped part is painted.
    const QImage drawn = box.Label1->grab().toImage();
    // Looks for one dark pixel in the rows from top up to, but not including, bottom. The limit of
    // 128 takes dark text on a light background for granted.
    const auto inkInRow = [&drawn](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qGray(drawn.pixel(x, y)) < 128) {
                    return true;
                }
            }
        }
        return false;
    };
    // The third line of text: with a line height of 15 these are the rows 30 to 44.
    EXPECT_TRUE(inkInRow(2 * lineHeight, 3 * lineHeight)) << "the wrapped path is not drawn";

    // The box is reused: a short message afterwards has the size it had before.
    const ShownBox shortAfter = ExecuteAndMeasure(box, QStringLiteral("x"), 0, {});
    EXPECT_EQ(shortAfter.frame.size(), shortBefore.frame.size());
    EXPECT_FALSE(box.Memo1->isVisible());
}

// A notice naming long paths wraps to a readable width, and a path of 300 characters without
// a blank stays inside the screen, over the main window.
TEST(TMsgDlg, WrapsLongPathsToAReadableWidth) {
    QString deep = QStringLiteral("/home/musik");
    // Adds folders numbered by the length so far, starting with "/Verzeichnis_11", until 300
    // characters are reached; the cut below makes the length exact.
    while (deep.size() < 300) {
        deep += QStringLiteral("/Verzeichnis_%1").arg(deep.size());
    }
    deep.truncate(300);
    const QString link =
        QStringLiteral("Did not follow the link /home/musik/Sammlung/Aktuelle Alben/Interpret "
                       "mit langem Namen/Verknüpfung zum Album to the folder /media/usb/Archiv/"
                       "Interpret mit langem Namen/Album (Remastered Deluxe Edition); it is read "
                       "under its own name");
    QWidget mainWindow;
    mainWindow.setGeometry(20, 20, 600, 400);
    mainWindow.show();
    TMsgDlg box(Marked, &mainWindow);
    const QFontMetrics metrics(box.Label1->font());
    // The first text has blanks to break at, the second has none, so it can only wrap inside the
    // path.
    for (const QString& text : {link, deep}) {
        SCOPED_TRACE(text.toStdString());
        const ShownBox seen = ExecuteAndMeasure(box, text, TMsgDlg::kInformation, {});
        EXPECT_TRUE(seen.screen.contains(seen.frame));
        // The readable width is measured in the label's own font, 80 average characters, so the
        // limit follows the font and not the screen.
        EXPECT_LE(box.Label1->width(), 80 * metrics.averageCharWidth());
        EXPECT_GE(box.Label1->height(), 2 * metrics.height());
        EXPECT_EQ(box.parentWidget(), &mainWindow);
    }
}

// ---- Input box ----------------------------------------------------------------------------

struct InputCase {
    const char* what;
    std::function<void(TInputBx&)> answer;
    // What Execute has to return: the field's text after OK, and the default passed in after any
    // other way of closing.
    QString expected;
};

// Every case starts from the default "alt" in the same box, so text left from the case before
// would show up in the checks made at each opening.
TEST(TInputBx, ReturnsTheEditedTextOnlyOnOk) {
    // Types without clearing the field first. The result is "neu" only because the default is
    // selected when the box opens; without the selection the old text would stay beside the new
    // one.
    const auto typeNew = [](TInputBx& box) { QTest::keyClicks(box.Edit1, QStringLiteral("neu")); };
    const InputCase cases[] = {
        {"typing replaces the whole default, then OK",
         [&](TInputBx& b) {
             typeNew(b);
             b.Button1->click();
         },
         QStringLiteral("neu")},
        {"Cancel after editing gives the default",
         [&](TInputBx& b) {
             typeNew(b);
             b.Button2->click();
         },
         QStringLiteral("alt")},
        {"Enter in the field is OK",
         [&](TInputBx& b) {
             typeNew(b);
             QTest::keyClick(b.Edit1, Qt::Key_Return);
         },
         QStringLiteral("neu")},
        {"Esc gives the default",
         [&](TInputBx& b) {
             typeNew(b);
             QTest::keyClick(b.Edit1, Qt::Key_Escape);
         },
         QStringLiteral("alt")},
        {"close box gives the default",
         [&](TInputBx& b) {
             typeNew(b);
             b.close();
         },
         QStringLiteral("alt")},
        {"OK with an emptied field gives the empty text",
         [](TInputBx& b) {
             b.Edit1->clear();
             b.Button1->click();
         },
         QString()},
    };
    TInputBx box(Marked, nullptr);
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        WhenModalShows([&box, &c](QWidget*) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Titel"));
            EXPECT_EQ(box.Label1->text(), QStringLiteral("Eingabe:"));
            EXPECT_EQ(box.Button1->text(), QStringLiteral("T(B1)"));
            EXPECT_EQ(box.Button2->text(), QStringLiteral("T(B2)"));
            EXPECT_EQ(box.focusWidget(), box.Edit1);
            // Checks both that the default is back in the field and that all of it is selected,
            // which the typing cases depend on.
            EXPECT_EQ(box.Edit1->selectedText(), QStringLiteral("alt"));
            c.answer(box);
        });
        EXPECT_EQ(
            box.Execute(QStringLiteral("Titel"), QStringLiteral("Eingabe:"), QStringLiteral("alt")),
            c.expected);
    }
}

// ---- Folder chooser -----------------------------------------------------------------------

// Answers no to the question box that opens next.
std::function<void(QWidget*)> Decline() {
    // Only builds the callback. It has to be handed to WhenModalShows before the key or click that
    // opens the question, because that call does not return until the question is answered.
    return [](QWidget* box) {
        auto* question = qobject_cast<TMsgDlg*>(box);
        // ASSERT leaves only the function it stands in, and works here because the lambda returns
        // nothing. If another kind of window opened, the cast gives null and the button is not
        // touched.
        ASSERT_NE(question, nullptr);
        question->Button2->click();
    };
}

// A folder "a" with sub-folders in mixed case, a hidden one and a file.
class TForm2Test : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture, so folders made by one test are not there for the
    // next. Creating "a/b" also creates "a".
    void SetUp() override {
        // The capital C is there for the sorting check: by character code it would come before b,
        // without regard to case it comes between b and d.
        for (const char* name : {"a/b", "a/C", "a/d", "a/.hidden"}) {
            fs::create_directories(temp.Path() / name);
        }
        temp.Write("a/f.txt", "x");
        a = Q(temp.File("a"));
    }

    static QString PathOf(const QTreeWidgetItem* item) {
        // An entry shows only the folder's name; its full path is kept as item data in the first
        // column.
        return item->data(0, Qt::UserRole).toString();
    }

    // Runs inside the chooser opened at "a".
    void BrowseFromAUpToTheTempFolder() {
        // A failing ASSERT in this helper ends only the helper. The calling callback then still
        // presses OK, so the chooser closes and the test fails instead of hanging.
        QTreeWidget* list = chooser.DirectoryListBox1;
        QTreeWidgetItem* current = list->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("a"));
        EXPECT_EQ(PathOf(current), a);
        // The chain above leads from the place down to the folder.
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The top entry has to be the place picked in the combo box, so that list and box agree on
        // where the chain starts.
        EXPECT_EQ(PathOf(list->topLevelItem(0)), chooser.DriveComboBox1->currentData().toString());
        ASSERT_NE(current->parent(), nullptr);
        EXPECT_EQ(PathOf(current->parent()), Q(temp.Path().string()));

        // Sub-folders sorted without regard to case; no hidden folder, no file.
        QStringList names;
        for (int i = 0; i < current->childCount(); ++i) {
            names << current->child(i)->text(0);
        }
        ASSERT_EQ(names,
                  (QStringList{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("d")}));

        // Enter opens the selected sub-folder and leaves the dialog open.
        list->setFocus();
        // Index 1 is "C" in the order just checked.
        list->setCurrentItem(current->child(1));
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(chooser.isVisible());
        ASSERT_EQ(chooser.CurrentDir(), a + QStringLiteral("/C"));

        // A double-click on an entry of the chain goes back up.
        QTreeWidgetItem* up = list->currentItem()->parent()->parent();
        // The current entry is asked for anew because the list now stands at "C". From there the
        // first parent is "a" and the second the temp folder.
        ASSERT_NE(up, nullptr);
        // visualItemRect() gives viewport coordinates, and for an entry scrolled out of view they
        // lie outside the visible part, where a click would not hit it.
        list->scrollToItem(up);
        const QPoint spot = list->visualItemRect(up).center();
        // Mouse events go to the viewport, since that is the widget in an item view which receives
        // them. The single click comes first, as in a real double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, spot);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, spot);
        QCoreApplication::processEvents();
        EXPECT_EQ(chooser.CurrentDir(), Q(temp.Path().string()));
    }

    TempDir temp;
    // Full path of the folder "a", without a slash at the end; set in SetUp.
    QString a;
    TForm2 chooser{Marked, nullptr};
};

TEST_F(TForm2Test, OkChoosesTheFolderWithoutTrailingSlash) {
    const QString home = QDir::cleanPath(QDir::homePath());
    // A start that is an existing folder is taken, minus its trailing slash, while "/" stays as it
    // is. A missing path, a file and an empty start all lead to the home folder.
    const struct {
        QString start;
        QString expected;
    } cases[] = {
        {a + QStringLiteral("/"), a},
        {a, a},
        {QStringLiteral("/"), QStringLiteral("/")},
        {a + QStringLiteral("/missing"), home},
        {a + QStringLiteral("/f.txt"), home},
        {QString(), home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        WhenModalShows([this](QWidget*) { chooser.Button1->click(); });
        EXPECT_TRUE(chooser.Execute(c.start));
        EXPECT_EQ(chooser.ChosenDir, c.expected);
    }
}

TEST_F(TForm2Test, CancelEscAndOkWithCallersTitle) {
    // Set once, before the first opening, and checked at each one: Execute must leave the caller's
    // title alone.
    chooser.setWindowTitle(QStringLiteral("T(R25)"));
    const struct {
        const char* what;
        std::function<void(TForm2&)> answer;
        bool expected;
    } cases[] = {
        {"OK", [](TForm2& f) { f.Button1->click(); }, true},
        {"Cancel", [](TForm2& f) { f.Button2->click(); }, false},
        {"OK again", [](TForm2& f) { f.Button1->click(); }, true},
        {"Esc", [](TForm2& f) { PressKey(&f, Qt::Key_Escape); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WhenModalShows([this, &c](QWidget*) {
            EXPECT_EQ(chooser.windowTitle(), QStringLiteral("T(R25)"));
            EXPECT_EQ(chooser.Button1->text(), QStringLiteral("T(B1)"));
            EXPECT_EQ(chooser.Button2->text(), QStringLiteral("T(B2)"));
            c.answer(chooser);
        });
        EXPECT_EQ(chooser.Execute(a), c.expected);
        // Nothing is chosen unless OK was pressed in this opening.
        EXPECT_EQ(chooser.ChosenDir, c.expected ? a : QString());
    }
}

TEST_F(TForm2Test, ListShowsChainAndSubfoldersAndOpensEntries) {
    WhenModalShows([this](QWidget*) {
        BrowseFromAUpToTheTempFolder();
        chooser.Button1->click();
    });
    EXPECT_TRUE(chooser.Execute(a));
    // The walk ended with the double-click on the temp folder, so that is what OK takes, not the
    // folder the chooser was opened at.
    EXPECT_EQ(chooser.ChosenDir, Q(temp.Path().string()));
}

TEST_F(TForm2Test, ChoosingAPlaceMovesTheList) {
    const QString home = QDir::cleanPath(QDir::homePath());
    // With the root as home folder there would be no separate entry above it for the Up key to
    // reach.
    if (home == QStringLiteral("/")) {
        GTEST_SKIP() << "the home folder is the root";
    }
    WhenModalShows([this, &home](QWidget*) {
        QComboBox* places = chooser.DriveComboBox1;
        EXPECT_EQ(places->currentData().toString(), home);
        places->setFocus();
        // Changes the choice as the keyboard would, without opening the drop-down. It expects the
        // root right above the home folder in the list of places.
        QTest::keyClick(places, Qt::Key_Up);
        EXPECT_EQ(places->currentData().toString(), QStringLiteral("/"));
        EXPECT_EQ(chooser.CurrentDir(), QStringLiteral("/"));
        EXPECT_EQ(chooser.DirectoryListBox1->currentItem()->text(0), QStringLiteral("/"));
        chooser.Button1->click();
    });
    EXPECT_TRUE(chooser.Execute(home));
    EXPECT_EQ(chooser.ChosenDir, QStringLiteral("/"));
}

// Typing into the path field: Enter goes to the folder, a path that names no folder leaves
// the list where it was and says so, and OK takes a typed path without Enter too.
TEST_F(TForm2Test, PathFieldTakesTypedAndPastedPaths) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString root = Q(temp.Path().string());
    const struct {
        const char* what;
        QString typed;
        bool enter;
        QString expectedDir; // where the list stands after Enter
        bool problem;
        // Cases that leave this out get false. A path that names a file is a problem too, but no
        // folder is offered for it.
        bool offered = false; // the folder is missing and offered to be made
    } cases[] = {
        {"absolute path", a + QStringLiteral("/d"), true, a + QStringLiteral("/d"), false},
        {"relative to the shown folder", QStringLiteral("a/C"), true, a + QStringLiteral("/C"),
         false},
        {"with blanks and a trailing slash", QStringLiteral("  ") + a + QStringLiteral("/b/ "),
         true, a + QStringLiteral("/b"), false},
        {"tilde is the home folder", QStringLiteral("~"), true, home, false},
        {"a missing folder, not made", QStringLiteral("a/missing"), true, root, true, true},
        {"a file", QStringLiteral("a/f.txt"), true, root, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WhenModalShows([this, &c](QWidget*) {
            chooser.PathEdit->setFocus();
            // Typing replaces the selection; otherwise the new path would be added to the one
            // already in the field.
            chooser.PathEdit->selectAll();
            QTest::keyClicks(chooser.PathEdit, c.typed);
            if (c.offered) {
                // Has to be set before Enter is sent: the question opens while that key is
                // handled, and keyClick returns only after it is answered.
                WhenModalShows(Decline());
            }
            QTest::keyClick(chooser.PathEdit, Qt::Key_Return);
            // Enter in the field only moves the list; it must not accept the dialog.
            EXPECT_TRUE(chooser.isVisible());
            EXPECT_EQ(chooser.CurrentDir(), c.expectedDir);
            // isVisibleTo() asks whether the label would show with the chooser, so the result
            // depends on the label's own state and not on the chooser being on the screen.
            EXPECT_EQ(chooser.ProblemLabel->isVisibleTo(&chooser), c.problem);
            if (c.problem) {
                EXPECT_TRUE(chooser.ProblemLabel->text().startsWith(QStringLiteral("T(E2403)")));
                // OK with the bad path still typed stays open as well (the offer to make a
                // missing folder declined once more).
                if (c.offered) {
                    // OK tries the typed path again and so asks again. The first answer is used
                    // up, and without a second one the new question would stay open.
                    WhenModalShows(Decline());
                }
                chooser.Button1->click();
                EXPECT_TRUE(chooser.isVisible());
                // With a bad path in the field OK cannot end the dialog, so the case leaves by
                // Cancel, and Execute has to return false.
                chooser.Button2->click();
            } else {
                chooser.Button1->click();
            }
        });
        EXPECT_EQ(chooser.Execute(root), !c.problem);
        EXPECT_EQ(chooser.ChosenDir, c.problem ? QString() : c.expectedDir);
    }

    // Typed and confirmed with OK alone.
    WhenModalShows([this](QWidget*) {
        chooser.PathEdit->selectAll();
        QTest::keyClicks(chooser.PathEdit, QStringLiteral("a/d"));
        chooser.Button1->click();
    });
    EXPECT_TRUE(chooser.Execute(root));
    EXPECT_EQ(chooser.ChosenDir, a + QStringLiteral("/d"));
}

// A typed folder that is not there is offered to be made, with its parents; made, it is
// taken as if it had been there. A folder that cannot be made says why.
TEST_F(TForm2Test, MakesATypedMissingFolderWhenTheUserSaysSo) {
    const QString root = Q(temp.Path().string());
    const struct {
        const char* what;
        QString typed;
        bool enter; // Enter in the field, else OK
        // Whether the folder can be made. It also decides what Execute returns, because the case
        // that fails is left by Cancel.
        bool made;
    } cases[] = {
        {"Enter, with a missing parent", QStringLiteral("a/neu/tiefer"), true, true},
        {"OK", QStringLiteral("a/ok"), false, true},
        {"below a file", QStringLiteral("a/f.txt/x"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = root + u'/' + c.typed;
        QString asked;
        WhenModalShows([this, &c, &asked, &folder](QWidget*) {
            chooser.PathEdit->setFocus();
            chooser.PathEdit->selectAll();
            QTest::keyClicks(chooser.PathEdit, c.typed);
            // Set up inside the chooser's callback because the question opens on top of the
            // chooser. Its text is copied before the click, which closes the box.
            WhenModalShows([&asked](QWidget* box) {
                auto* question = qobject_cast<TMsgDlg*>(box);
                ASSERT_NE(question, nullptr);
                asked = question->Label1->text();
                question->Button1->click();
            });
            if (c.enter) {
                QTest::keyClick(chooser.PathEdit, Qt::Key_Return);
                // After Enter the new folder is open in the list and the chooser is still there,
                // waiting for OK.
                EXPECT_EQ(chooser.CurrentDir(), folder);
                EXPECT_FALSE(chooser.ProblemLabel->isVisibleTo(&chooser));
            } else {
                chooser.Button1->click();
            }
            if (!c.made) {
                EXPECT_TRUE(chooser.isVisible());
                EXPECT_TRUE(chooser.ProblemLabel->text().startsWith(QStringLiteral("T(E2405)")));
                chooser.Button2->click();
            } else if (chooser.isVisible()) {
                chooser.Button1->click();
            }
        });
        EXPECT_EQ(chooser.Execute(root), c.made);
        // The question is built from two looked-up texts on separate lines: what is wrong, then
        // the offer. It is asked in the failing case too, since the failure shows only when the
        // folder is made.
        EXPECT_EQ(asked, QStringLiteral("T(E2403)\nT(E2851)"));
        EXPECT_EQ(QFileInfo(folder).isDir(), c.made);
        EXPECT_EQ(chooser.ChosenDir, c.made ? folder : QString());
    }
}

// The chooser grows to its texts and a long path; its old fixed size is its least.
TEST_F(TForm2Test, HoldsItsTextsAndALongPath) {
    // Stands in for a translation with longer captions, and unlike Marked it has a %1 for the
    // folder's name. The return type is spelled out because the branches return both literals and
    // a std::string.
    const auto german = [](const std::string& key) -> std::string {
        if (key == "E2401") {
            return "Neues Verzeichnis";
        }
        if (key == "B2") {
            return "Abbrechen";
        }
        if (key == "E2403") {
            return "Das Verzeichnis %1 gibt es nicht.";
        }
        return Marked(key);
    };
    // Hides the fixture's chooser of the same name; the callback takes only the folder "a" from
    // the fixture.
    TForm2 chooser(german, nullptr);
    const QString path =
        QStringLiteral("/home/musik/Sammlung/Interpreten/Alben 2024/Bonus Titel 1234");
    ASSERT_EQ(path.size(), 60);
    WhenModalShows([this, &chooser, &path](QWidget*) {
        EXPECT_GE(chooser.width(), 251);
        EXPECT_GE(chooser.height(), 268);
        for (const QPushButton* button :
             {chooser.NewFolderButton, chooser.Button1, chooser.Button2}) {
            SCOPED_TRACE(button->text().toStdString());
            // A button narrower than its size hint would cut its caption.
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_TRUE(chooser.rect().contains(button->geometry()));
        }
        EXPECT_EQ(chooser.NewFolderButton->text(), QStringLiteral("Neues Verzeichnis"));
        QLineEdit* field = chooser.PathEdit;
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // QLineEdit keeps 2 pixels on either side of its text inside the frame.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(path) + 2 * frame + 4, field->width());
        EXPECT_TRUE(chooser.rect().contains(field->geometry()));

        // A missing folder of 300 characters, not made, is named whole, wrapped in the
        // dialog, which stays inside the screen.
        QString missing = a;
        while (missing.size() < 300) {
            missing += QStringLiteral("/Unterverzeichnis");
        }
        missing.truncate(300);
        field->selectAll();
        QTest::keyClicks(field, missing);
        WhenModalShows(Decline());
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        const QLabel* problem = chooser.ProblemLabel;
        ASSERT_TRUE(problem->isVisibleTo(&chooser));
        // The label may carry zero-width spaces (U+200B), which let a path without blanks wrap.
        // They are removed before comparing, as they would break up the path being searched for.
        EXPECT_TRUE(QString(problem->text()).remove(QChar(0x200B)).contains(missing));
        EXPECT_TRUE(chooser.rect().contains(problem->geometry()));
        // heightForWidth() is the height the wrapped text needs at the label's present width;
        // anything less would cut off its last lines.
        EXPECT_GE(problem->height(), problem->heightForWidth(problem->width()));
        EXPECT_GE(problem->height(), 2 * problem->fontMetrics().height());
        EXPECT_LE(chooser.frameGeometry().width(), chooser.screen()->availableGeometry().width());
        // Checked again after the message has appeared, so that making room for it does not
        // squeeze the buttons.
        EXPECT_GE(chooser.Button1->width(), chooser.Button1->sizeHint().width());
        chooser.Button2->click();
    });
    EXPECT_FALSE(chooser.Execute(a));
}

// OK takes the highlighted folder, not the one the list is open at.
TEST_F(TForm2Test, OkTakesTheHighlightedFolder) {
    WhenModalShows([this](QWidget*) {
        QTreeWidgetItem* current = chooser.DirectoryListBox1->currentItem();
        // Index 2 is "d", after "b" and "C". Selecting an entry does not open it, but the path
        // field follows at once.
        chooser.DirectoryListBox1->setCurrentItem(current->child(2));
        EXPECT_EQ(chooser.PathEdit->text(), a + QStringLiteral("/d"));
        chooser.Button1->click();
    });
    EXPECT_TRUE(chooser.Execute(a));
    EXPECT_EQ(chooser.ChosenDir, a + QStringLiteral("/d"));
}

// A new folder is made below the highlighted one and highlighted; a name that cannot be made
// says why and makes nothing.
TEST_F(TForm2Test, NewFolderBelowTheHighlightedOne) {
    const struct {
        const char* what;
        QString name;
        QString made; // empty when nothing may be made
    } cases[] = {
        {"a new name", QStringLiteral("Neu 1"), a + QStringLiteral("/b/Neu 1")},
        {"an existing folder", QStringLiteral("Neu 1"), QString()},
        {"a name with a slash", QStringLiteral("x/y"), QString()},
        {"Cancel in the name box", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Shows that the name box really opened; otherwise the Cancel case would pass even if the
        // button did nothing.
        bool asked = false;
        WhenModalShows([this, &c, &asked](QWidget*) {
            QTreeWidgetItem* current = chooser.DirectoryListBox1->currentItem();
            chooser.DirectoryListBox1->setCurrentItem(current->child(0)); // "b"
            // Set up before the button is pressed, because the click returns only after the name
            // box has closed.
            WhenModalShows([&c, &asked](QWidget* box) {
                auto* input = box->findChild<QLineEdit*>();
                asked = input != nullptr && box->isVisible();
                if (c.name.isEmpty()) {
                    box->close();
                    return;
                }
                input->setText(c.name);
                QTest::keyClick(input, Qt::Key_Return);
            });
            chooser.NewFolderButton->click();
            // Only a name that was entered and refused counts as a failure. Cancel also makes
            // nothing, but must show no problem text.
            const bool failed = !c.name.isEmpty() && c.made.isEmpty();
            EXPECT_EQ(chooser.ProblemLabel->isVisibleTo(&chooser), failed);
            if (failed) {
                EXPECT_TRUE(chooser.ProblemLabel->text().startsWith(QStringLiteral("T(E2405)")));
            }
            chooser.Button1->click();
        });
        ASSERT_TRUE(chooser.Execute(a));
        EXPECT_TRUE(asked);
        // When nothing was made, "b" is still highlighted and OK takes it.
        EXPECT_EQ(chooser.ChosenDir, c.made.isEmpty() ? a + QStringLiteral("/b") : c.made);
    }
    EXPECT_TRUE(QFileInfo(a + QStringLiteral("/b/Neu 1")).isDir());
    // The name "x/y" must be refused as a whole; not even its first part may be left behind as a
    // folder.
    EXPECT_FALSE(QFileInfo(a + QStringLiteral("/b/x")).exists());
}

// ---- Language dialog ----------------------------------------------------------------------

struct LanguageCase {
    const char* what;
    // The content written to the language file, with one section for each language.
    const char* file;
    const char* languageName;
    QStringList listed;
    // Index in the combo box, or -1 when nothing is selected.
    int preselected;
    std::function<void(TForm6&)> close;
    // LanguageName after the dialog has closed. It has the spelling used in the file, so "aLPHA"
    // comes back as "Alpha".
    const char* expected;
};

// This dialog has no way to cancel: OK, Esc and the close box all report the current selection,
// and no selection gives an empty name.
TEST(TForm6, PreselectsAndReportsTheLanguageHoweverClosed) {
    // Zulu stands before Alpha on purpose for the checks: a sorted list would swap the two and
    // move each expected index.
    const char* twoLanguages = "[Zulu]\nB1=Ok\n[Alpha]\nB1=OK\n";
    const QStringList both = {QStringLiteral("Zulu"), QStringLiteral("Alpha")};
    const auto ok = [](TForm6& f) { f.Button1->click(); };
    const auto closeBox = [](TForm6& f) { f.close(); };
    // "XxX" selects the first language if there is one, while another name that the file lacks
    // selects nothing. The two must not be treated alike.
    const LanguageCase cases[] = {
        {"first run preselects the first", twoLanguages, "XxX", both, 0, ok, "Zulu"},
        {"close box reports the selection", twoLanguages, "Alpha", both, 1, closeBox, "Alpha"},
        {"name matched without regard to case", twoLanguages, "aLPHA", both, 1,
         [](TForm6& f) { PressKey(&f, Qt::Key_Escape); }, "Alpha"},
        {"another choice, then close box", twoLanguages, "XxX", both, 0,
         [](TForm6& f) {
             f.ComboBox1->setCurrentIndex(1);
             f.close();
         },
         "Alpha"},
        {"unknown name selects nothing", twoLanguages, "Klingonisch", both, -1, ok, ""},
        {"file without languages", "; empty\n", "XxX", {}, -1, ok, ""},
    };
    TempDir temp;
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const i18n::LanguageFile file(temp.Write("language.cfg", c.file));
        TForm6 dialog(file, nullptr);
        // Set before exec() because it decides the preselection. The same field holds the result
        // afterwards, so the return value of exec() is not needed.
        dialog.LanguageName = QString::fromUtf8(c.languageName);
        QStringList listed;
        // A value the combo box does not give, so a callback that never ran is not mistaken for
        // "nothing selected", which is -1.
        int preselected = -2;
        WhenModalShows([&](QWidget*) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Language Setup"));
            for (int i = 0; i < dialog.ComboBox1->count(); ++i) {
                listed << dialog.ComboBox1->itemText(i);
            }
            preselected = dialog.ComboBox1->currentIndex();
            c.close(dialog);
        });
        dialog.exec();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(preselected, c.preselected);
        EXPECT_EQ(dialog.LanguageName, QString::fromUtf8(c.expected));
    }
}

// ---- About box ----------------------------------------------------------------------------

void ShowTestBox(bool splash, QWidget* mainWindow) {
    // Any picture that is not empty will do: CheckAboutBox tells the picture label from the text
    // labels by its pixmap.
    QPixmap logo(64, 64);
    logo.fill(Qt::darkBlue);
    ShowAboutBox(QStringLiteral("Lumora"), QStringLiteral("1.02 27.05.2000"),
                 QStringLiteral("Autor"), QStringLiteral("web"), QStringLiteral("mail"),
                 QStringLiteral("Translation by T(TransName)"), logo, splash, 1, mainWindow);
}

TEST(AboutBox, SplashClosesByItselfWhileTheMainWindowWorks) {
    QWidget mainWindow;
    auto* button = new QPushButton(QStringLiteral("x"), &mainWindow);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    mainWindow.show();

    QSize shownSize;
    // A plain timer is used because the splash is not modal, as the check inside confirms. 300 ms
    // falls well within its time on the screen.
    QTimer::singleShot(300, [&] {
        QWidget* box = FindAboutBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        shownSize = box->size();
        // The main window has to react while the splash is up; the click is counted and checked at
        // the end.
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    ShowTestBox(true, &mainWindow);
    // ShowAboutBox returns only when the splash has gone, so the clock measures how long it was
    // shown. The lower bound leaves 5 percent below one second, the tolerance of Qt's coarse
    // timers; the upper one leaves time for a slow machine.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 3000);
    // 30 pixels less than the about box, which has a button at the bottom.
    EXPECT_EQ(shownSize, QSize(460, 180));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(FindAboutBox(), nullptr);
}

// The about box's layout: six text lines on the left, the second right under the first,
// the others 5 pixels apart; the picture on the right reaches down to the last line; the
// OK button fills the bottom.
void CheckAboutBox(QWidget* box) {
    EXPECT_EQ(box->objectName(), QStringLiteral("AboutBox"));
    EXPECT_EQ(box->size(), QSize(460, 210));
    std::vector<QLabel*> lines;
    QLabel* picture = nullptr;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        // A label that shows text has a null pixmap, which separates the six lines from the
        // picture.
        if (label->pixmap().isNull()) {
            lines.push_back(label);
        } else {
            picture = label;
        }
    }
    // findChildren() says nothing about positions, so the lines are put in order from top to
    // bottom before they are checked by index.
    std::sort(lines.begin(), lines.end(), [](QLabel* l, QLabel* r) { return l->y() < r->y(); });
    ASSERT_EQ(lines.size(), 6u);
    ASSERT_NE(picture, nullptr);
    // The "v" is put in front by the box; the caller passes only the number and the date.
    EXPECT_EQ(lines[1]->text(), QStringLiteral("v1.02 27.05.2000"));
    EXPECT_EQ(lines[1]->font().pixelSize(), 24);
    EXPECT_TRUE(lines[1]->font().bold());
    EXPECT_EQ(lines[5]->font().pixelSize(), 13);
    EXPECT_FALSE(lines[5]->font().bold());
    EXPECT_EQ(lines[0]->y(), 5);
    // bottom() is the last row inside the label, so one more is the row directly below it: no gap
    // between the first two lines, 5 pixels before the third.
    EXPECT_EQ(lines[1]->y(), lines[0]->geometry().bottom() + 1);
    EXPECT_EQ(lines[2]->y(), lines[1]->geometry().bottom() + 1 + 5);
    EXPECT_EQ(lines[5]->width(), 230);
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(240, 0));
    EXPECT_EQ(picture->geometry().bottom(), lines[5]->geometry().bottom());

    auto* ok = box->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    const QRect client = ok->parentWidget()->rect();
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_FALSE(ok->icon().isNull());
    // The button keeps 5 pixels to the left, right and bottom. In a client area of 460 by 210 that
    // is x 5, y 180, width 450 and height 25.
    EXPECT_EQ(ok->geometry(), QRect(5, client.height() - 30, client.width() - 10, 25));
}

TEST(AboutBox, StaysUntilItsButtonEnterOrEsc) {
    const struct {
        const char* what;
        // With 1300 ms the box is looked for after a splash of the same setting would have closed,
        // so finding it shows that it stays.
        int waitMs; // longer than the splash time, which the about box ignores
        std::function<void(QWidget*)> close;
    } cases[] = {
        {"OK button", 1300, [](QWidget* box) { box->findChild<QPushButton*>()->click(); }},
        {"Enter", 0, [](QWidget* box) { PressKey(box, Qt::Key_Return); }},
        {"Esc", 0, [](QWidget* box) { PressKey(box, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool checked = false;
        // The timer is started first because ShowTestBox blocks. Even at 0 ms it fires only once
        // the box's event loop is running.
        QTimer::singleShot(c.waitMs, [&] {
            QWidget* box = FindAboutBox();
            // Without a box the callback does nothing, and the test fails on checked below instead
            // of using a null pointer.
            if (box == nullptr) {
                return;
            }
            // Unlike the splash, the about box is modal.
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            CheckAboutBox(box);
            checked = true;
            c.close(box);
        });
        ShowTestBox(false, nullptr);
        EXPECT_TRUE(checked);
        EXPECT_EQ(FindAboutBox(), nullptr);
    }
}

} // namespace
