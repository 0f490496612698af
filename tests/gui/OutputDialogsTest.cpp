// The JPEG quality dialog and the overscan frame dialog, driven by their controls and keys
// against a real settings file and a frame that stands in for the one on the main window.

#include "gui/output/TForm4.h"
#include "gui/output/TForm5.h"

#include "core/app/SettingsFile.h"
#include "support/ModalSteps.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

// Frames in failure messages as left, top, width x height.
static void PrintTo(const QRect& box, std::ostream* out) {
    *out << box.left() << ", " << box.top() << ", " << box.width() << " x " << box.height();
}

namespace {

// Marks every looked-up text with its key, so a test sees which key a caption came from.
std::string Marked(const std::string& key) {
    // The key "R7" comes back as "T(R7)", so an expected line such as "T(R7) 075" checks both the
    // key used and the number appended to it.
    return "T(" + key + ")";
}

// Runs the action inside the dialog's modal loop; the action must close the dialog.
template <typename Dialog>
int ExecuteWith(Dialog& dialog, std::function<void()> action) {
    // Registered first, because Execute() blocks until the dialog closes. The action may capture
    // the test's locals by reference, since it runs before Execute() returns.
    WhenModalShows([action](QWidget*) { action(); });
    return dialog.Execute();
}

// ---- JPEG quality ---------------------------------------------------------------------------

class JpegQualityDialog : public ::testing::Test {
protected:
    // The order of these members matters: the path needs the directory, the settings need the path
    // and the dialog needs the settings. Members are built from top to bottom and destroyed in
    // reverse.
    TempDir temp;
    std::string iniPath = temp.File("lumora.ini");
    SettingsFile settings{iniPath};
    TForm4 dialog{Marked, settings, nullptr};
};

TEST_F(JpegQualityDialog, ShowsTheStoredQualityWithinItsRange) {
    struct Case {
        const char* what;
        const char* stored; // nullptr: the key is missing
        int position;
        const char* line;
    };
    const Case cases[] = {
        {"missing key gives the default", nullptr, 75, "T(R7) 075"},
        {"small value with leading zeros", "7", 7, "T(R7) 007"},
        {"hand-edited value above the range", "150", 100, "T(R7) 100"},
        {"hand-edited value below the range", "0", 1, "T(R7) 001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten behind the same settings object and the same dialog, so each
        // opening has to pick up the current value and not the one from the row before.
        temp.Write("lumora.ini", c.stored == nullptr
                                     ? std::string("[Config]\n")
                                     : std::string("[Config]\nJPGQuality=") + c.stored + "\n");
        // The checks run while the dialog is open, and Button2 then cancels it, so nothing is
        // stored between rows.
        ExecuteWith(dialog, [&] {
            EXPECT_EQ(dialog.TrackBar1->value(), c.position);
            EXPECT_EQ(dialog.ValueLabel->text(), QString::fromUtf8(c.line));
            dialog.Button2->click();
        });
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("T(R6)"));
    EXPECT_EQ(dialog.LowerLabel->text(), QStringLiteral("T(R8)"));
    EXPECT_EQ(dialog.HigherLabel->text(), QStringLiteral("T(R9)"));
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("T(B1)"));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("T(B2)"));
}

TEST_F(JpegQualityDialog, OkStoresThePositionTheLineShows) {
    // A hand-edited 150 is confirmed as 100.
    temp.Write("lumora.ini", "[Config]\nJPGQuality=150\n");
    // The slider is not touched: opening limits 150 to 100, and OK writes the limited value back.
    EXPECT_EQ(ExecuteWith(dialog, [&] { dialog.Button1->click(); }), QDialog::Accepted);
    EXPECT_EQ(settings.ReadInteger(Setting::JPGQuality), 100);

    // Moving with the keys: a page step is 5.
    const int result = ExecuteWith(dialog, [&] {
        // The slider opens at the 100 stored just before. Page Down takes it to 95 and Left to 94,
        // which the line shows as 094.
        QTest::keyClick(dialog.TrackBar1, Qt::Key_PageDown);
        QTest::keyClick(dialog.TrackBar1, Qt::Key_Left);
        EXPECT_EQ(dialog.ValueLabel->text(), QStringLiteral("T(R7) 094"));
        // Return is sent to the slider and not to a button, so this also checks that the key
        // reaches OK from there.
        QTest::keyClick(dialog.TrackBar1, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(settings.ReadInteger(Setting::JPGQuality), 94);
}

TEST_F(JpegQualityDialog, CancelEscAndClosingWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(TForm4&)> leave;
    };
    const Case cases[] = {
        {"cancel button", [](TForm4& d) { d.Button2->click(); }},
        {"Esc", [](TForm4& d) { QTest::keyClick(d.TrackBar1, Qt::Key_Escape); }},
        {"closing the window", [](TForm4& d) { d.close(); }},
    };
    temp.Write("lumora.ini", "[Config]\nJPGQuality=60\n");
    // Comparing raw bytes also catches a write that leaves the value at 60 but changes the layout
    // of the file.
    const std::string before = ReadFileBytes(iniPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int result = ExecuteWith(dialog, [&] {
            // Moves away from the stored 60 first; without a change, an unwanted write could go
            // unnoticed.
            dialog.TrackBar1->setValue(20);
            EXPECT_EQ(dialog.ValueLabel->text(), QStringLiteral("T(R7) 020"));
            c.leave(dialog);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(ReadFileBytes(iniPath), before);
    }
}

// ---- Overscan frame -------------------------------------------------------------------------

const QRect kDefaultFrame(35, 35, 635, 516);
// One pixel narrower than the default frame. On the page of 704 x 576 the default leaves 704 - 35
// - 635 = 34 on the right, while this one leaves 35. Both leave 576 - 35 - 516 = 25 at the bottom.
const QRect kStandardFrame(35, 35, 634, 516);

// Distances from the page edges, with top before left, whereas QRect takes left before top. Keep
// that in mind when adding rows, as both are filled by position.
struct Margins {
    int top;
    int left;
    int right;
    int bottom;
};

// The frame of the main window is a plain box here; every move the dialog makes is counted.
class OverscanDialog : public ::testing::Test {
protected:
    Margins Fields() const {
        return {dialog.SpinEditTop->value(), dialog.SpinEditLeft->value(),
                dialog.SpinEditRight->value(), dialog.SpinEditBottom->value()};
    }

    // Reads in QRect's order of left, top, width and height. What is stored is the frame itself
    // and not the margins shown in the fields.
    QRect Stored() const {
        return {settings.ReadInteger(Setting::OverScanLeft),
                settings.ReadInteger(Setting::OverScanTop),
                settings.ReadInteger(Setting::OverScanWidth),
                settings.ReadInteger(Setting::OverScanHeight)};
    }

    TempDir temp;
    std::string iniPath = temp.File("lumora.ini");
    SettingsFile settings{iniPath};
    QRect frame = kDefaultFrame;
    int moves = 0;
    // The dialog reaches the frame through these two callbacks only: the first reports where it
    // is, the second replaces it. Both use fixture members, so frame and moves have to be declared
    // before the dialog.
    TForm5 dialog{Marked, settings, [this] { return frame; },
                  [this](const QRect& box) {
                      frame = box;
                      ++moves;
                  },
                  nullptr};
};

// Four separate checks, so that a failure names the margin that is wrong and the others are still
// reported.
void ExpectMargins(const Margins& actual, const Margins& expected) {
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

TEST_F(OverscanDialog, OpeningShowsTheMarginsAndLeavesTheFrameWhereItWas) {
    struct Case {
        const char* what;
        Margins before; // what the fields hold from an earlier showing
        QRect shown;
        Margins expected;
    };
    // Right and bottom follow from the page size: QRect(10, 20, 680, 540) leaves 704 - 10 - 680 =
    // 14 and 576 - 20 - 540 = 16. The rows with half the fields already right matter because a
    // spin box signals only real changes. The last row expects 64 on the right, beyond the limit
    // of 35 for typed values, so opening must show it unchanged.
    const Case cases[] = {
        {"default frame, fields never filled", {0, 0, 0, 0}, kDefaultFrame, {35, 35, 34, 25}},
        {"fields far from the frame", {3, 30, 5, 20}, QRect(10, 20, 680, 540), {20, 10, 14, 16}},
        {"left and top already right, right and bottom not",
         {20, 10, 0, 0},
         QRect(10, 20, 680, 540),
         {20, 10, 14, 16}},
        {"right and bottom already right, left and top not",
         {0, 0, 14, 16},
         QRect(10, 20, 680, 540),
         {20, 10, 14, 16}},
        {"whole page", {35, 35, 35, 25}, QRect(0, 0, 704, 576), {0, 0, 0, 0}},
        {"frame that no margins within the limits give",
         {1, 2, 3, 4},
         QRect(40, 2, 600, 560),
         {2, 40, 64, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.SpinEditTop->setValue(c.before.top);
        dialog.SpinEditLeft->setValue(c.before.left);
        dialog.SpinEditRight->setValue(c.before.right);
        dialog.SpinEditBottom->setValue(c.before.bottom);
        // Set after the fields, because changing those may already have moved the frame through
        // the callback.
        frame = c.shown;
        moves = 0;
        // Filling the fields must not drag the frame along. In the second row, a move made after
        // only the top field was filled would give left 30, width 704 - 30 - 5 = 669 and height
        // 576 - 20 - 20 = 536.
        dialog.show();
        // The number of moves is only printed as a hint. What counts is that the frame ends where
        // it started.
        EXPECT_EQ(frame, c.shown) << "after " << moves << " moves";
        ExpectMargins(Fields(), c.expected);
        // Hiding makes the show() of the next row a new opening, which reads the frame again.
        dialog.hide();
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("T(R1)"));
    EXPECT_EQ(dialog.LabelTop->text(), QStringLiteral("T(R2)"));
    EXPECT_EQ(dialog.LabelBottom->text(), QStringLiteral("T(R3)"));
    EXPECT_EQ(dialog.LabelLeft->text(), QStringLiteral("T(R4)"));
    EXPECT_EQ(dialog.LabelRight->text(), QStringLiteral("T(R5)"));
    EXPECT_EQ(dialog.Button3->text(), QStringLiteral("T(B3)"));
}

TEST_F(OverscanDialog, MarginsMoveTheFrameAndOkStoresIt) {
    struct Case {
        const char* what;
        std::function<void(TForm5&)> change;
        QRect expected;
    };
    // Every row starts from margins of 35 top, 35 left, 34 right and 25 bottom, and a changed
    // margin moves its own edge while the opposite one stays. Left 0 gives a width of 704 - 0 - 34
    // = 670, and top 10 gives a height of 576 - 10 - 25 = 541.
    const Case cases[] = {
        {"top and bottom 0 give the full height",
         [](TForm5& d) {
             d.SpinEditBottom->setValue(0);
             d.SpinEditTop->setValue(0);
         },
         QRect(35, 0, 635, 576)},
        {"left 0 widens to the left edge", [](TForm5& d) { d.SpinEditLeft->setValue(0); },
         QRect(0, 35, 670, 516)},
        {"right 0 widens to the right edge", [](TForm5& d) { d.SpinEditRight->setValue(0); },
         QRect(35, 35, 669, 516)},
        {"bottom 10 lengthens downwards", [](TForm5& d) { d.SpinEditBottom->setValue(10); },
         QRect(35, 35, 635, 531)},
        {"top 10 moves the top edge up", [](TForm5& d) { d.SpinEditTop->setValue(10); },
         QRect(35, 10, 635, 541)},
        {"standard values", [](TForm5& d) { d.Button3->click(); }, kStandardFrame},
        {"standard values from the whole page",
         [](TForm5& d) {
             // Clears all four fields first, so the standard button has to set each of them; from
             // the default frame only the right margin would differ.
             for (QSpinBox* field :
                  {d.SpinEditTop, d.SpinEditLeft, d.SpinEditRight, d.SpinEditBottom}) {
                 field->setValue(0);
             }
             d.Button3->click();
         },
         kStandardFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the file keeps the values stored by the previous row from satisfying the check
        // on this one.
        temp.Write("lumora.ini", "");
        frame = kDefaultFrame;
        const int result = ExecuteWith(dialog, [&] {
            c.change(dialog);
            // Checked before OK is pressed, since the frame has to follow the fields at once and
            // not only when they are confirmed.
            EXPECT_EQ(frame, c.expected);
            dialog.Button1->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(OverscanDialog, CancelEscAndClosingPutTheStoredFrameBack) {
    struct Case {
        const char* what;
        const char* ini;
        QRect stored;
        std::function<void(TForm5&)> leave;
    };
    // The frame to return to comes from the settings, and a missing key counts as its default. The
    // second row leaves out the height and so expects 516.
    const Case cases[] = {
        {"cancel, keys missing", "", kDefaultFrame, [](TForm5& d) { d.Button2->click(); }},
        {"cancel, stored frame", "[Config]\nOverScanLeft=20\nOverScanTop=30\nOverScanWidth=660\n",
         QRect(20, 30, 660, 516), [](TForm5& d) { d.Button2->click(); }},
        {"Esc", "", kDefaultFrame,
         [](TForm5& d) { QTest::keyClick(d.SpinEditTop, Qt::Key_Escape); }},
        {"closing the window", "", kDefaultFrame, [](TForm5& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp.Write("lumora.ini", c.ini);
        const std::string before = ReadFileBytes(iniPath);
        // The frame opens as the whole page, which differs from each stored frame. This tells
        // going back to the stored frame apart from going back to the one seen on opening.
        frame = QRect(0, 0, 704, 576);
        const int result = ExecuteWith(dialog, [&] {
            dialog.SpinEditLeft->setValue(5);
            dialog.SpinEditBottom->setValue(3);
            // Starting from margins of 0, left 5 gives a width of 704 - 5 = 699 and bottom 3 a
            // height of 576 - 3 = 573.
            EXPECT_EQ(frame, QRect(5, 0, 699, 573));
            c.leave(dialog);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(frame, c.stored);
        EXPECT_EQ(ReadFileBytes(iniPath), before);
    }
}

TEST_F(OverscanDialog, TypedValuesFollowThePreviewAndComeWithinTheLimitsOnLeaving) {
    // All steps share one showing, so each builds on the margins left by the one before. It opens
    // on the default frame, with 35, 35, 34 and 25.
    ExecuteWith(dialog, [&] {
        QSpinBox* right = dialog.SpinEditRight;
        QSpinBox* bottom = dialog.SpinEditBottom;

        // Beyond the limit while typing, back to it on leaving the field.
        Retype(right, QStringLiteral("50"));
        EXPECT_EQ(right->value(), 50);
        EXPECT_EQ(frame, QRect(35, 35, 704 - 35 - 50, 516));
        // Leaving the field is what applies the limit: 50 becomes 35, and the width goes from 619
        // to 634.
        QTest::keyClick(right, Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), bottom);
        EXPECT_EQ(right->value(), 35);
        EXPECT_EQ(frame, kStandardFrame);

        // The arrow keys stop at the limits.
        right->setFocus();
        QTest::keyClick(right, Qt::Key_Up);
        EXPECT_EQ(right->value(), 35);
        QTest::keyClick(right, Qt::Key_Down);
        EXPECT_EQ(right->value(), 34);

        // At most two digits; the bottom field has its own limit.
        Retype(bottom, QStringLiteral("123"));
        // The third digit is refused while typing, so "123" stays at "12" and is not cut down to
        // the limit.
        EXPECT_EQ(bottom->text(), QStringLiteral("12"));
        Retype(bottom, QStringLiteral("99"));
        // The preview follows even a value beyond the limit: the height is 442 until Tab brings
        // the margin back to 25.
        EXPECT_EQ(frame.height(), 576 - 35 - 99);
        QTest::keyClick(bottom, Qt::Key_Tab);
        EXPECT_EQ(bottom->value(), 25);
        EXPECT_EQ(frame.height(), 516);

        // Letters cannot be typed; an emptied field counts as 0 and shows 0 on leaving.
        Retype(right, QStringLiteral("x"));
        EXPECT_EQ(right->text(), QString());
        // An empty field already counts as 0 for the preview, so the width is 704 - 35 = 669
        // although no digit is shown until the field is left.
        EXPECT_EQ(right->value(), 0);
        EXPECT_EQ(frame, QRect(35, 35, 669, 516));
        QTest::keyClick(right, Qt::Key_Tab);
        EXPECT_EQ(right->text(), QStringLiteral("0"));

        // Enter presses OK without leaving the field: the typed value still comes within the
        // limit before the frame is stored.
        Retype(dialog.SpinEditLeft, QStringLiteral("80"));
        EXPECT_EQ(frame.left(), 80);
        QTest::keyClick(dialog.SpinEditLeft, Qt::Key_Return);
        // Had Enter not closed the dialog, its modal loop would go on and the test would hang.
        // Rejecting it turns that into an ordinary failure.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "Enter did not close the dialog";
            dialog.reject();
        }
    });
    // Left was limited from 80 to 35, and right kept the 0 of the emptied field. The width of 669
    // differs from the default 635, so it must have been stored by Enter.
    EXPECT_EQ(Stored(), QRect(35, 35, 704 - 35 - 0, 516));
}

} // namespace
