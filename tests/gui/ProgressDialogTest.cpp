// The progress window: sized to its status line, and a cancel that asks first.

#include "gui/output/TForm3.h"

#include "support/ModalHelper.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Shows the progress window over a plain widget and checks its size and the two ways it closes.
// The lookup handed to it wraps a key as T(key), so an expected text shows which key was used. The
// dialog sets the fixture's cancelRequested flag itself, so the flag is declared before it.
class ProgressDialog : public ::testing::Test {
protected:
    QWidget mainWindow;
    bool cancelRequested = false;
    TForm3 dialog{[](const std::string& key) { return "T(" + key + ")"; }, cancelRequested,
                  &mainWindow};
};

TEST_F(ProgressDialog, SizesItselfToTheStatusLine) {
    dialog.SetStatus(QStringLiteral("A status line that is rather long"));
    dialog.Execute();
    const int labelWidth = dialog.Label1->width();
    EXPECT_EQ(dialog.width(), labelWidth + 10);
    EXPECT_EQ(dialog.ProgressBar1->width(), labelWidth);
    // Centres a button 75 wide in whole pixels: a dialog 200 wide puts it at 100 - 37 = 63.
    EXPECT_EQ(dialog.Button1->x(), dialog.width() / 2 - 75 / 2);
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("T(B2)"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
}

TEST_F(ProgressDialog, EscAsksBeforeItCancels) {
    dialog.SetButtonAction([this] { dialog.ButtonAbbClick(); });
    dialog.SetStatus(QStringLiteral("x"));
    dialog.Execute();

    QString question;
    // Set up before the key press, because the question is modal and must be answered before the
    // press returns.
    WhenModalShows([&question](QWidget* box) {
        question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(question, QStringLiteral("T(D412)")) << "asked in the window's language";
    EXPECT_FALSE(cancelRequested);
    EXPECT_TRUE(dialog.isVisible());

    WhenModalShows(
        [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(cancelRequested);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgressDialog, EnterClosesItOnceTheRunHasEnded) {
    // With this action the same window closes without a question and leaves the cancel flag alone.
    dialog.SetButtonAction([this] { dialog.ButtonOkClick(); });
    dialog.Execute();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(cancelRequested);
}

} // namespace
