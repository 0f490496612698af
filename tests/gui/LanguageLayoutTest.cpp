// The dialogs in every language of the language file: each text shows whole.

#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"
#include "gui/colours/TColorDialog.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TForm6.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/output/TForm3.h"
#include "gui/output/TForm4.h"
#include "gui/output/TForm5.h"
#include "gui/pictures/TFileDialogForm.h"

#include "support/CheckedLanguageFile.h"
#include "support/ModalHelper.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The room a push button's style leaves for its text (inside the frame) is as wide as the
// text; a label is as wide as it asks to be; and every control lies inside its dialog.
void ExpectTextsWhole(const QWidget* dialog, const std::string& what) {
    // findChildren searches the whole tree below the dialog, so buttons of a nested window turn up
    // too; the comparison with window() leaves those out, since they are laid out in another
    // window.
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isHidden() || button->text().isEmpty() || button->window() != dialog) {
            continue;
        }
        // The style works out the room from an option rather than from the widget, so the option
        // takes over the button's state, size and text first. The result then holds for whichever
        // style the run uses.
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // TextShowMnemonic measures the caption as it is drawn: "&Ja" counts as "Ja" with an
        // underline, not as three characters.
        const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        EXPECT_GE(inside.width(), text) << what << ": button \"" << button->text().toStdString();
        EXPECT_TRUE(dialog->rect().contains(button->geometry()))
            << what << ": button \"" << button->text().toStdString() << "\" leaves the dialog";
    }
    // Labels with word wrap are passed over: they may break into several lines, so a width below
    // that of the whole text is no sign of a cut.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty() || label->wordWrap() ||
            label->window() != dialog) {
            continue;
        }
        EXPECT_GE(label->width(), label->sizeHint().width())
            << what << ": label \"" << label->text().toStdString() << "\"";
        EXPECT_LE(label->geometry().right(), dialog->width())
            << what << ": label \"" << label->text().toStdString() << "\" leaves the dialog";
    }
}

// Runs dialogs in the languages of one file and measures them while they are open.
// ForEveryLanguage supplies the texts, CheckModal opens a dialog and closes it again, and
// ExpectTextsWhole does the measuring.
class LanguageLayout : public ::testing::Test {
protected:
    // Runs `open` for every language of the file; `check` runs inside the opened modal
    // dialog, which is then closed.
    void ForEveryLanguage(const std::function<void(const i18n::Translator&)>& open) {
        // A fatal assertion leaves this helper but not the test that called it; the message gives
        // the path that was looked for.
        ASSERT_TRUE(file.Exists()) << file.Path();
        for (const std::string& language : file.Languages()) {
            // Failures inside `open` carry the language's name, without which the same dialog text
            // would be reported with no hint of where it came from.
            SCOPED_TRACE(language);
            // The language is captured by copy and the file through the fixture, so the translator
            // may be used for as long as the fixture lives.
            const i18n::Translator texts = [this, language](const std::string& key) {
                return file.Lookup(language, key);
            };
            open(texts);
        }
    }

    // Checks the modal dialog that `run` opens, then leaves it by Esc (reject).
    static void CheckModal(const std::string& what, const std::function<void()>& run) {
        bool checked = false;
        // The callback has to be in place before run(), which blocks in the dialog's own loop
        // until the callback closes it. The texts are measured before the close, while the layout
        // is that of a shown dialog.
        WhenModalShows([&](QWidget* modal) {
            ExpectTextsWhole(modal, what);
            checked = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        });
        run();
        // A dialog that does not open would leave nothing measured and the test would pass; the
        // flag turns that into a failure.
        EXPECT_TRUE(checked) << what << " did not show";
    }

    const i18n::LanguageFile file{CheckedLanguageFile()};
    TempDir temp;
};

TEST_F(LanguageLayout, EveryDialogShowsItsTextsWhole) {
    ForEveryLanguage([this](const i18n::Translator& texts) {
        const QString folder = QString::fromStdString(temp.Path().string());
        // The settings file lies in the test's own folder, which the languages share, and the
        // dialogs that take settings are left by reject.
        SettingsFile settings{temp.File("lumora.ini")};

        TMsgDlg message(texts, nullptr);
        CheckModal("question", [&] {
            message.Execute(QString::fromStdString(texts("D91")), TMsgDlg::kQuestion);
        });
        CheckModal("notice", [&] {
            message.Execute(QString::fromStdString(texts("D21")), TMsgDlg::kInformation);
        });

        TInputBx input(texts, nullptr);
        CheckModal("input box", [&] {
            input.Execute(QString::fromStdString(texts("M23")),
                          QString::fromStdString(texts("M23")), QStringLiteral("Album"));
        });

        TForm2 folders(texts, nullptr);
        folders.setWindowTitle(QString::fromStdString(texts("M14")));
        CheckModal("folder choice", [&] { folders.Execute(folder); });

        TForm4 quality(texts, settings, nullptr);
        CheckModal("JPG quality", [&] { quality.Execute(); });

        // The dialog reads and writes the frame through the two functions. Both refer to this
        // local, which is declared first and so outlives the dialog.
        QRect frame(35, 35, 634, 516);
        TForm5 overscan(
            texts, settings, [&frame] { return frame; },
            [&frame](const QRect& box) { frame = box; }, nullptr);
        CheckModal("overscan frame", [&] { overscan.Execute(); });

        TColorDialog colours(texts, settings, nullptr);
        CheckModal("colours", [&] { colours.Execute(Qt::blue); });

        TFileDialogForm files(texts, nullptr);
        // One dialog object serves both modes, so the second pass also shows that the texts fit
        // after a change from opening to saving.
        for (const int mode : {TFileDialogForm::Open, TFileDialogForm::SavePicture}) {
            CheckModal("file dialog", [&] {
                files.Execute(folder, mode, QStringLiteral("Projekt (*.lpr)|*.lpr"));
            });
        }

        bool cancelRequested = false;
        TForm3 progress(texts, cancelRequested, nullptr);
        // Begin returns while the window is still in use, so the texts are measured directly
        // instead of through CheckModal: once during the run and once after Finish, before End.
        progress.Begin(QString::fromStdString(texts("D41")), QStringLiteral("1"), 10, true);
        ExpectTextsWhole(&progress, "progress");
        progress.Finish(QStringLiteral("1"));
        ExpectTextsWhole(&progress, "progress at its end");
        progress.End();
    });
}

// The first start offers every language of the file, in its order; each language's QtLocale
// names a translation of Qt's own texts that is installed (English is Qt's own).
TEST_F(LanguageLayout, EveryLanguageIsOfferedWithQtsOwnTexts) {
    ASSERT_TRUE(file.Exists()) << file.Path();
    TForm6 setup(file, nullptr);
    setup.LanguageName = QString::fromUtf8(i18n::kNoLanguage);
    // The button is clicked with nothing chosen in the box. LanguageName, set to kNoLanguage
    // before, must then hold the file's first language, so the preselected entry is checked as
    // well.
    WhenModalShows([&setup](QWidget*) { setup.Button1->click(); });
    setup.exec();
    std::vector<std::string> offered;
    for (int i = 0; i < setup.ComboBox1->count(); ++i) {
        offered.push_back(setup.ComboBox1->itemText(i).toStdString());
    }
    // Comparing the vectors checks number, names and order of the entries together.
    EXPECT_EQ(offered, file.Languages());
    EXPECT_EQ(setup.LanguageName.toStdString(), file.Languages().front());

    for (const std::string& language : file.Languages()) {
        const std::string locale = file.Lookup(language, "QtLocale");
        if (locale == "en") {
            continue;
        }
        QTranslator qt;
        // The locale completes the file name: "de" makes load() look for qtbase_de in Qt's
        // translations folder.
        EXPECT_TRUE(qt.load(QStringLiteral("qtbase_") + QString::fromStdString(locale),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            << language << " names " << locale;
    }
}

} // namespace
