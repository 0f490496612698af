// The file dialog, driven inside its modal loop with keys, clicks and its controls.

#include "gui/pictures/TFileDialogForm.h"
#include "page/JpegFile.h"

#include "support/ModalHelper.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Each pair is a label and its mask, and a filter index counts pairs from 0. With kPictures, 0 is
// JPEG, 1 is Bitmap and 2 is past the end; with kPicturesOrAll, 2 is the entry that lists
// everything.
const QString kPictures = QStringLiteral("JPEG|*.jpg|Bitmap|*.bmp");
const QString kPicturesOrAll = QStringLiteral("JPEG|*.jpg|Bitmap|*.bmp|All|*");

// Cleaned because the tests compare it as a string with CurrentDir() and the data of the places; a
// home path with a trailing slash would otherwise differ from the same folder without one.
QString Home() {
    return QDir::cleanPath(QDir::homePath());
}

// A folder of pictures and other files: a real JPEG in capitals, a bitmap, a text file, a
// ".jpg" that is no picture, hidden entries and a sub-folder.
class FileDialogTest : public ::testing::Test {
protected:
    // Failing ASSERTs here keep the test body from running, so no test works with a half-made
    // folder. The sizes, spellings and hidden entries below are relied on by the expectations
    // further down; adding a visible entry to the folder changes the lists several tests compare.
    void SetUp() override {
        QImage picture(40, 30, QImage::Format_RGB32);
        // The 40 by 30 size comes back in the preview test, which expects the pixmap in exactly
        // that size.
        picture.fill(Qt::red);
        std::string error;
        ASSERT_TRUE(page::WriteJpeg(picture, temp.File("ALBUM.JPG"), 75, error)) << error;
        ASSERT_TRUE(picture.save(Q(temp.File("cover.bmp")), "BMP"));
        temp.Write("notes.txt", "text");
        // The name matches "*.jpg", so the file is listed and can be clicked, but its content
        // cannot be decoded. That is the case in which the preview has to stay empty.
        temp.Write("broken.jpg", "no picture at all");
        temp.Write(".hidden.jpg", "x");
        fs::create_directories(temp.Path() / "sub");
        // The tree test counts one child under the start folder, which holds only if this hidden
        // folder is left out and "sub" is shown.
        fs::create_directories(temp.Path() / ".cache");
        temp.Write("sub/inside.jpg", "x");
        // In() builds on this string, and so do the case tables in the test bodies, which are
        // filled after SetUp has run.
        folder = Q(temp.Path().string());

        // The window needs a known place and size on the screen, because the caption test measures
        // how far the dialog's centre lies from this window's centre.
        mainWindow.setGeometry(60, 40, 700, 500);
        mainWindow.show();
    }

    // Runs the dialog; `answer` acts inside its modal loop and must close it.
    bool Run(int mode, const QString& filter, std::function<void()> answer,
             const QString& start = {}) {
        // Registered before Execute, since Execute does not return until the dialog closes; an
        // answer set up afterwards would never run. An empty `start` stands for the fixture's
        // folder, so an empty start path cannot be tested through this helper.
        WhenModalShows([answer](QWidget*) { answer(); });
        return dialog.Execute(start.isEmpty() ? folder : start, mode, filter);
    }

    // The rows keep the order of the list box, so comparing the result checks the sorting as well
    // as the selection of files.
    QStringList Listed() const {
        QStringList names;
        for (int i = 0; i < dialog.FileListBox1->count(); ++i) {
            names << dialog.FileListBox1->item(i)->text();
        }
        return names;
    }

    // The match respects case: a row "ALBUM.JPG" is not found as "album.jpg". Null means that the
    // list does not show the file at the moment, for instance because the current mask excludes
    // it.
    QListWidgetItem* Item(const char* name) const {
        const auto found =
            dialog.FileListBox1->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The ASSERT leaves only this helper, so the calling answer goes on after a missing row and
    // still has to close the dialog.
    void ClickFile(const char* name, bool twice = false) {
        QListWidgetItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name;
        QListWidget* list = dialog.FileListBox1;
        // visualItemRect gives viewport coordinates, and an item view takes its mouse events
        // there, so the clicks go to the viewport and not to the list itself.
        const QPoint spot = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, spot);
        if (twice) {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, spot);
        }
    }

    // Clears the proposal first, then sends the characters as single key events, so the dialog
    // reacts as it does to a user's typing. An empty name sends no key and leaves the field empty.
    void Type(const QString& name) {
        dialog.Edit1->clear();
        QTest::keyClicks(dialog.Edit1, name);
    }

    // The key goes to the control that holds the focus within the dialog, as a real key press
    // would. The dialog's own focusWidget() is asked because it is also set while the window is
    // not the active one.
    void Press(Qt::Key key) {
        QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, key);
    }

    // Only joins the strings and does not look at the disk, so it also serves for names that are
    // meant to be missing.
    QString In(const char* name) const { return folder + u'/' + QString::fromUtf8(name); }

    TempDir temp;
    QString folder;
    // Put in front of each text key by the lookup below: key R27 gives "de(R27)" here and
    // "en(R27)" after a change to "en". An expectation therefore shows both which key was asked
    // for and in which language.
    std::string language = "de";
    QWidget mainWindow;
    // The lookup captures the fixture and reads `language` at the moment of the call, so a test
    // can switch languages between two runs of the same dialog. Declared last, the dialog is
    // destroyed before the window and the string it refers to.
    TFileDialogForm dialog{[this](const std::string& key) { return language + "(" + key + ")"; },
                           &mainWindow};
};

TEST_F(FileDialogTest, EachModeHasItsCaptionButtonsAndWidth) {
    const struct {
        int mode;
        const char* language;
        const char* caption;
        const char* button;
        int width;
    } cases[] = {
        {TFileDialogForm::Open, "de", "de(R27)", "de(B4)", 330},
        {TFileDialogForm::Save, "en", "en(R28)", "en(B5)", 330},
        {TFileDialogForm::OpenPicture, "fr", "fr(R29)", "fr(B4)", 535},
        {TFileDialogForm::SavePicture, "it", "it(R30)", "it(B5)", 535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Set before Run because the texts are fetched through the lookup. The same dialog object
        // serves all four cases, so texts kept from an earlier run would show the wrong language
        // here.
        language = c.language;
        const bool shown = Run(c.mode, kPictures, [this, &c] {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(dialog.Button1->text(), QString::fromUtf8(c.button));
            EXPECT_EQ(dialog.Button2->text(),
                      QString::fromUtf8(c.language) + QStringLiteral("(B2)"));
            EXPECT_EQ(dialog.width(), c.width);
            EXPECT_EQ(dialog.windowType(), Qt::Tool);
            // The narrow dialogs leave the preview outside the visible area.
            EXPECT_EQ(dialog.rect().contains(dialog.Image1->geometry()), c.width == 535);
            EXPECT_EQ(dialog.Image1->size(), QSize(200, 200));
            EXPECT_TRUE(dialog.Image1->pixmap().isNull());
            // Frames are compared, not client areas, so title bars and borders count. The
            // tolerance of 2 below leaves a pixel on each axis for the rounding of whole-number
            // centres.
            const QPoint offCentre =
                dialog.frameGeometry().center() - mainWindow.frameGeometry().center();
            EXPECT_LE(offCentre.manhattanLength(), 2);
            Press(Qt::Key_Escape);
        });
        // Esc must both make Execute return false and hide the dialog, which the next case opens
        // again.
        EXPECT_FALSE(shown);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(FileDialogTest, MasksMatchWithoutCaseAndFollowTheFileType) {
    Run(TFileDialogForm::Open, kPicturesOrAll, [this] {
        // No hidden file, no folder.
        EXPECT_EQ(Listed(),
                  (QStringList{QStringLiteral("ALBUM.JPG"), QStringLiteral("broken.jpg")}));
        dialog.FilterComboBox1->setFocus();
        // Each Down moves the file type on by one entry, from JPEG (0) to Bitmap (1) and then to
        // All (2). The file list has to follow at once, without a further confirmation.
        QTest::keyClick(dialog.FilterComboBox1, Qt::Key_Down);
        EXPECT_EQ(Listed(), QStringList{QStringLiteral("cover.bmp")});
        QTest::keyClick(dialog.FilterComboBox1, Qt::Key_Down);
        EXPECT_EQ(Listed(),
                  (QStringList{QStringLiteral("ALBUM.JPG"), QStringLiteral("broken.jpg"),
                               QStringLiteral("cover.bmp"), QStringLiteral("notes.txt")}));
        Press(Qt::Key_Escape);
    });
    // The file type at closing counts, also when cancelled.
    EXPECT_EQ(dialog.FilterIndex(), 2);
}

// The cases depend on their order, since they share one dialog: the third only means something
// after the second has preselected Bitmap. In the last one, index 2 lies past the two entries of
// kPictures (0 and 1), so the dialog falls back to 0.
TEST_F(FileDialogTest, PreselectedFilterStaysForOneCall) {
    const struct {
        const char* what;
        int preselect; // -1: none
        int expected;
        QStringList listed;
    } cases[] = {
        {"no preselection", -1, 0, {QStringLiteral("ALBUM.JPG"), QStringLiteral("broken.jpg")}},
        {"Bitmap preselected", 1, 1, {QStringLiteral("cover.bmp")}},
        {"the preselection was for one call only",
         -1,
         0,
         {QStringLiteral("ALBUM.JPG"), QStringLiteral("broken.jpg")}},
        {"an entry the filter does not have",
         2,
         0,
         {QStringLiteral("ALBUM.JPG"), QStringLiteral("broken.jpg")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a preselection the call is left out altogether, so these cases show what the
        // dialog does on its own.
        if (c.preselect >= 0) {
            dialog.PreselectFilter(c.preselect);
        }
        Run(TFileDialogForm::SavePicture, kPictures, [this, &c] {
            EXPECT_EQ(dialog.FilterComboBox1->currentIndex(), c.expected);
            EXPECT_EQ(Listed(), c.listed);
            // Some name is needed for the save button to accept the dialog; no file "x" has to
            // exist.
            Type(QStringLiteral("x"));
            dialog.Button1->click();
        });
        EXPECT_EQ(dialog.FilterIndex(), c.expected);
    }
}

// What follows the last dot gives way to the extension of the chosen mask: "mine.txt" with "*.lrp"
// becomes "mine.lrp", and "a.b.JPG" with "*.jpg" becomes "a.b.jpg". The mask "*" has no extension
// to give, so "plain.dat" stays as typed.
TEST_F(FileDialogTest, SaveModesGiveTheNameTheMasksExtension) {
    const struct {
        const char* what;
        int mode;
        QString filter;
        int preselect;
        QString typed;
        bool byEnter;
        QString expected; // empty: nothing chosen
    } cases[] = {
        {"project, no extension", TFileDialogForm::Save, QStringLiteral("Lumora Projekt|*.lrp"), -1,
         QStringLiteral("mine"), true, In("mine.lrp")},
        {"project, other extension replaced", TFileDialogForm::Save,
         QStringLiteral("Lumora Projekt|*.lrp"), -1, QStringLiteral("mine.txt"), false,
         In("mine.lrp")},
        {"picture, only the last extension", TFileDialogForm::SavePicture, kPictures, -1,
         QStringLiteral("a.b.JPG"), true, In("a.b.jpg")},
        {"picture as bitmap", TFileDialogForm::SavePicture, kPictures, 1, QStringLiteral("album"),
         false, In("album.bmp")},
        {"mask without extension", TFileDialogForm::Save, QStringLiteral("All|*"), -1,
         QStringLiteral("plain.dat"), true, In("plain.dat")},
        {"empty name", TFileDialogForm::SavePicture, kPictures, -1, QString(), false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An older path stands here on purpose. With an empty name the result must be empty, which
        // shows that the dialog clears the field instead of leaving the previous choice in it.
        dialog.SelectedFile = QStringLiteral("/before/old.jpg");
        // Here -1 is passed on to the dialog, which has to take it as no preselection: the cases
        // with -1 still expect the extension of the first mask.
        dialog.PreselectFilter(c.preselect);
        const bool chosen = Run(c.mode, c.filter, [this, &c] {
            Type(c.typed);
            if (c.byEnter) {
                QTest::keyClick(dialog.Edit1, Qt::Key_Return);
            } else {
                dialog.Button1->click();
            }
        });
        EXPECT_EQ(chosen, !c.expected.isEmpty());
        EXPECT_EQ(dialog.SelectedFile, c.expected);
    }
}

TEST_F(FileDialogTest, ProposesTheNamePartOfSelectedFile) {
    const struct {
        QString selected;
        QString proposed;
    } cases[] = {
        {QStringLiteral("/somewhere/else/!a"), QStringLiteral("!a")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.toStdString());
        dialog.SelectedFile = c.selected;
        Run(TFileDialogForm::SavePicture, kPictures, [this, &c] {
            // The name field has the focus as soon as the dialog opens, so the user can type or
            // press Enter straight away.
            EXPECT_EQ(dialog.focusWidget(), dialog.Edit1);
            EXPECT_EQ(dialog.Edit1->text(), c.proposed);
            // Selected, so typing replaces the proposal.
            EXPECT_EQ(dialog.Edit1->selectedText(), c.proposed);
            QTest::keyClick(dialog.Edit1, Qt::Key_Return);
        });
        // Only the name part of the earlier path survives. "/somewhere/else/!a" is proposed as
        // "!a", and accepting it gives "!a.jpg" in the folder the dialog was started with. An
        // empty proposal accepted with Enter chooses nothing.
        EXPECT_EQ(dialog.SelectedFile,
                  c.proposed.isEmpty() ? QString() : folder + QStringLiteral("/!a.jpg"));
    }
}

TEST_F(FileDialogTest, OpenModesChooseAnExistingFile) {
    const struct {
        const char* what;
        // Runs inside the modal loop and is expected to close the dialog itself.
        std::function<void()> answer;
        QString expected; // empty: nothing chosen
    } cases[] = {
        {"click, then the open button",
         [this] {
             ClickFile("cover.bmp");
             EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("cover.bmp"));
             dialog.Button1->click();
         },
         In("cover.bmp")},
        {"double-click", [this] { ClickFile("notes.txt", true); }, In("notes.txt")},
        {"name typed in another case, Enter",
         [this] {
             Type(QStringLiteral("album.jpg"));
             // Typing a name in another case selects the matching row, and the result then carries
             // the spelling on the disk, ALBUM.JPG, not the typed one.
             EXPECT_EQ(dialog.FileListBox1->currentItem(), Item("ALBUM.JPG"));
             QTest::keyClick(dialog.Edit1, Qt::Key_Return);
         },
         In("ALBUM.JPG")},
        {"list by keys: Tab back to it, Down, Enter",
         [this] {
             // Shift+Tab works because the file list comes directly before the name field in the
             // tab order.
             QTest::keyClick(dialog.Edit1, Qt::Key_Tab, Qt::ShiftModifier);
             ASSERT_EQ(dialog.focusWidget(), dialog.FileListBox1);
             // Home selects ALBUM.JPG, the first row, and Down the second, broken.jpg. The name
             // field must follow the selection made by keys just as it follows a click.
             Press(Qt::Key_Home);
             Press(Qt::Key_Down);
             EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("broken.jpg"));
             Press(Qt::Key_Return);
         },
         In("broken.jpg")},
        {"nothing selected", [this] { dialog.Button1->click(); }, QString()},
        {"cancel after a click",
         [this] {
             ClickFile("cover.bmp");
             dialog.Button2->click();
         },
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the file chosen in the case before would be proposed in the next one and
        // could pass for its result.
        dialog.SelectedFile.clear();
        const bool chosen = Run(TFileDialogForm::Open, QStringLiteral("All|*"), [this, &c] {
            c.answer();
            // An answer that failed, or an ASSERT that left it early, would keep the dialog open
            // and Execute waiting for ever. Cancelling here turns that into an ordinary failure.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "still open";
                dialog.Button2->click();
            }
        });
        EXPECT_EQ(chosen, !c.expected.isEmpty());
        EXPECT_EQ(dialog.SelectedFile, c.expected);
    }
}

// The name field takes paths: a folder opens in the dialog, a file anywhere is chosen, and
// in the open modes a name that names no file leaves the dialog open with a message.
TEST_F(FileDialogTest, TypedPathsOpenFoldersAndChooseFiles) {
    const QString sub = In("sub");
    const struct {
        const char* what;
        int mode;
        QString typed;
        QString shownAfter; // the folder shown after Enter
        QString message;    // the message's key, when one shows
        QString expected;   // what the dialog chose at the end (the open button once more)
    } cases[] = {
        {"full path of a file",
         TFileDialogForm::Open,
         In("sub/inside.jpg"),
         folder,
         {},
         In("sub/inside.jpg")},
        {"relative path, name in another case",
         TFileDialogForm::Open,
         QStringLiteral("sub/Inside.JPG"),
         folder,
         {},
         In("sub/inside.jpg")},
        {"a folder's name opens it", TFileDialogForm::Open, QStringLiteral("sub"), sub, {}, {}},
        {"a folder's full path opens it", TFileDialogForm::OpenPicture, sub + u'/', sub, {}, {}},
        {"a name that is not there",
         TFileDialogForm::Open,
         QStringLiteral("missing.jpg"),
         folder,
         QStringLiteral("de(E2407)"),
         {}},
        {"a path into a missing folder",
         TFileDialogForm::OpenPicture,
         QStringLiteral("nowhere/x.jpg"),
         folder,
         QStringLiteral("de(E2407)"),
         {}},
        {"saved by a full path",
         TFileDialogForm::Save,
         In("sub/new"),
         folder,
         {},
         In("sub/new.lrp")},
        {"saved into a missing folder",
         TFileDialogForm::Save,
         In("nowhere/new"),
         folder,
         QStringLiteral("de(E2403)"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.SelectedFile.clear();
        QString message;
        const bool chosen = Run(c.mode, QStringLiteral("Lumora|*.lrp|All|*"), [this, &c, &message] {
            // Saving uses the first entry, which is why "sub/new" ends as "sub/new.lrp". The open
            // modes use "*", so the mask does not stand in the way of the .jpg names.
            dialog.FilterComboBox1->setCurrentIndex(c.mode == TFileDialogForm::Save ? 0 : 1);
            Type(c.typed);
            if (!c.message.isEmpty()) {
                // Set up before Enter is pressed, because the message box runs a modal loop of its
                // own inside that key press. Closing it there hands control back to this answer.
                WhenModalShows([&message](QWidget* box) {
                    message = box->findChild<QLabel*>()->text();
                    box->close();
                });
            }
            QTest::keyClick(dialog.Edit1, Qt::Key_Return);
            // A dialog still open has either moved to a folder or refused the name. The folder it
            // shows tells which: "sub" after a folder was typed, the unchanged start folder after
            // a message. Cancel then ends the run with nothing chosen.
            if (dialog.isVisible()) {
                EXPECT_EQ(dialog.CurrentDir(), c.shownAfter);
                dialog.Button2->click();
            }
        });
        EXPECT_EQ(chosen, !c.expected.isEmpty());
        EXPECT_EQ(dialog.SelectedFile, c.expected);
        // Only the beginning is compared, so the message may go on after the translated text.
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_EQ(message.isEmpty(), c.message.isEmpty()) << message.toStdString();
    }
}

// A name of another kind than the dialog's file types is not proposed; a name without an
// extension, or of the dialog's kind, is.
TEST_F(FileDialogTest, ProposesOnlyNamesOfItsOwnKind) {
    // All masks of the filter count, not just the one shown first, and case does not matter:
    // "Cover.BMP" is proposed although the dialog starts on "*.jpg". "album.lrf" against "*.lrp"
    // is another kind and leaves the field empty.
    const struct {
        QString selected;
        int mode;
        QString filter;
        QString proposed;
    } cases[] = {
        {QStringLiteral("/x/album.lrp"), TFileDialogForm::OpenPicture, kPictures, QString()},
        {QStringLiteral("/x/album.lrf"), TFileDialogForm::Save, QStringLiteral("P|*.lrp"),
         QString()},
        {QStringLiteral("/x/album.lrp"), TFileDialogForm::Save, QStringLiteral("P|*.lrp"),
         QStringLiteral("album.lrp")},
        {QStringLiteral("/x/Cover.BMP"), TFileDialogForm::SavePicture, kPictures,
         QStringLiteral("Cover.BMP")},
        {QStringLiteral("/x/album"), TFileDialogForm::Save, QStringLiteral("P|*.lrp"),
         QStringLiteral("album")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.toStdString());
        dialog.SelectedFile = c.selected;
        Run(c.mode, c.filter, [this, &c] {
            EXPECT_EQ(dialog.Edit1->text(), c.proposed);
            dialog.Button2->click();
        });
    }
}

TEST_F(FileDialogTest, PreviewOnlyInOpenPictureModeAndNeverAnError) {
    const struct {
        int mode;
        bool preview;
    } cases[] = {
        {TFileDialogForm::Open, false},
        {TFileDialogForm::OpenPicture, true},
        {TFileDialogForm::SavePicture, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Run(c.mode, kPicturesOrAll, [this, &c] {
            ClickFile("ALBUM.JPG");
            EXPECT_EQ(!dialog.Image1->pixmap().isNull(), c.preview);
            if (c.preview) {
                // The pixmap keeps the picture's own 40 by 30 pixels; the label scales it to its
                // fixed 200 by 200 when painting.
                EXPECT_EQ(dialog.Image1->pixmap().size(), QSize(40, 30));
                EXPECT_TRUE(dialog.Image1->hasScaledContents());
            }
            // Clicked right after a good picture, so an empty pixmap shows that the earlier
            // preview was removed and not merely left alone.
            ClickFile("broken.jpg");
            EXPECT_TRUE(dialog.Image1->pixmap().isNull());
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            // The active modal widget alone would miss a message box that is not modal, so the
            // visible top-level windows are searched too.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                EXPECT_FALSE(qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible());
            }
            Press(Qt::Key_Escape);
        });
    }
}

TEST_F(FileDialogTest, TabReachesEveryControl) {
    Run(TFileDialogForm::OpenPicture, kPictures, [this] {
        EXPECT_EQ(dialog.focusWidget(), dialog.Edit1);
        const QSet<QWidget*> controls = {dialog.DriveComboBox1,  dialog.DirectoryListBox1,
                                         dialog.FilterComboBox1, dialog.FileListBox1,
                                         dialog.Edit1,           dialog.Button1,
                                         dialog.Button2};
        QSet<QWidget*> reached;
        // Seven controls and seven steps: starting from the name field, a full round ends there
        // again. Equal sets therefore mean that no control is skipped and that Tab stops nowhere
        // else.
        for (int i = 0; i < controls.size(); ++i) {
            Press(Qt::Key_Tab);
            reached << dialog.focusWidget();
        }
        EXPECT_EQ(reached, controls);
        // Enter on the focused cancel button presses it.
        dialog.Button2->setFocus();
        Press(Qt::Key_Return);
    });
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FileDialogTest, FolderTreeAndPlacesMoveTheFileList) {
    Run(TFileDialogForm::Open, kPictures, [this] {
        QTreeWidget* tree = dialog.DirectoryListBox1;
        QTreeWidgetItem* current = tree->currentItem();
        ASSERT_NE(current, nullptr);
        // The sub-folder is listed, the hidden folder not.
        ASSERT_EQ(current->childCount(), 1);
        EXPECT_EQ(current->child(0)->text(0), QStringLiteral("sub"));

        tree->setFocus();
        tree->setCurrentItem(current->child(0));
        // Enter in the tree must open the folder and not press the dialog's default button, hence
        // the check that the dialog is still visible.
        QTest::keyClick(tree, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.CurrentDir(), In("sub"));
        EXPECT_EQ(Listed(), QStringList{QStringLiteral("inside.jpg")});

        // Choosing another place moves tree and files there: the root, or the home folder
        // when the temporary folder lies on the root's volume.
        QComboBox* places = dialog.DriveComboBox1;
        // The current place is "/" when no other listed place covers the temporary folder; the
        // test then moves to the home folder, otherwise to the root.
        const bool onRoot = places->currentData().toString() == QStringLiteral("/");
        if (onRoot && Home() == QStringLiteral("/")) {
            // GTEST_SKIP leaves only this lambda, so the dialog has to be closed first or its
            // modal loop would go on.
            dialog.Button2->click();
            GTEST_SKIP() << "the home folder is the root";
        }
        const QString place = onRoot ? Home() : QStringLiteral("/");
        places->setFocus();
        // Relies on the order of the places: the root is the first entry, reached with Home, and
        // the home folder comes directly after it, one Down away.
        QTest::keyClick(places, onRoot ? Qt::Key_Down : Qt::Key_Home);
        EXPECT_EQ(places->currentData().toString(), place);
        EXPECT_EQ(dialog.CurrentDir(), place);
        // A place appears in the tree with its whole path, while the folders below it show only
        // their names, like "sub" above.
        EXPECT_EQ(tree->currentItem()->text(0), place);
        dialog.Button2->click();
    });
}

TEST_F(FileDialogTest, MissingStartFolderOpensTheHomeFolder) {
    // Two kinds of unusable start are tried: a path that does not exist and one that names a file
    // instead of a folder.
    for (const QString& start : {In("missing"), In("notes.txt")}) {
        SCOPED_TRACE(start.toStdString());
        Run(
            TFileDialogForm::Open, kPictures,
            [this] {
                EXPECT_EQ(dialog.CurrentDir(), Home());
                QStringList places;
                for (int i = 0; i < dialog.DriveComboBox1->count(); ++i) {
                    places << dialog.DriveComboBox1->itemData(i).toString();
                }
                EXPECT_TRUE(places.contains(QStringLiteral("/")));
                EXPECT_TRUE(places.contains(Home()));
                // removeDuplicates returns how many entries it took out, so 0 means that each
                // place is listed once.
                EXPECT_EQ(places.removeDuplicates(), 0);
                EXPECT_EQ(dialog.DriveComboBox1->currentData().toString(), Home());
                Press(Qt::Key_Escape);
            },
            start);
    }
}

} // namespace
