// The colour picker, driven inside its modal loop by its controls and keys against a real
// settings file, and the colour swatch button it is built from.

#include "gui/colours/ColorSwatch.h"
#include "gui/colours/TColorDialog.h"

#include "core/app/SettingsFile.h"
#include "page/SettingColour.h"
#include "support/ModalSteps.h"
#include "support/TempDir.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using Colours = std::array<int, 16>;
using Components = std::array<int, 3>;

// The sixteen standard colours as the settings store them: blue * 65536 + green * 256 + red. Entry
// n - 1 belongs to swatch n, so swatch 5 is 128, a dark red, and swatch 10 is 16711680, which is
// 255 * 65536 and therefore pure blue.
const Colours kStandard = {0,       8388608,  32768, 8421376,  128, 8388736,  32896, 12632256,
                           8421504, 16711680, 65280, 16776960, 255, 16711935, 65535, 16777215};

// Marks every looked-up text with its key, so a test sees which key a caption came from.
std::string Marked(const std::string& key) {
    return "T(" + key + ")";
}

// Counts from 1 like the swatches, so n = 5 gives the setting four places behind UserColor1. This
// holds as long as the sixteen user colours stand one after another in the Setting enumeration.
Setting UserColour(int n) {
    return static_cast<Setting>(static_cast<int>(Setting::UserColor1) + n - 1);
}

// Holds one dialog for the whole test, which may be shown several times; the selected swatch
// therefore carries over from one showing to the next, while the start colour is given anew.
// Colours are compared as stored integers, with helpers that read them from the swatches, from the
// settings and from the preview.
class ColourDialog : public ::testing::Test {
protected:
    // Runs the action inside the modal loop; the action must close the dialog.
    bool ExecuteWith(int start, const std::function<void()>& action) {
        // The action is copied into the callback, which runs inside Execute. If the action leaves
        // the dialog open, the failure is recorded and the dialog rejected, since Execute would
        // otherwise never return and the test would hang.
        WhenModalShows([this, action](QWidget*) {
            action();
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog.reject();
            }
        });
        return dialog.Execute(page::ColourFromSetting(start));
    }

    Colours Swatches() const {
        Colours colours{};
        for (int n = 1; n <= 16; ++n) {
            // Swatches count from 1 and the array from 0. The colour is turned back into its
            // stored form so that it can be compared directly with what Stored reads.
            colours.at(n - 1) = page::SettingFromColour(dialog.ColorButton(n)->Colour());
        }
        return colours;
    }

    Colours Stored() const {
        Colours colours{};
        for (int n = 1; n <= 16; ++n) {
            colours.at(n - 1) = settings.ReadInteger(UserColour(n));
        }
        return colours;
    }

    // Button 17 follows the sixteen palette swatches and shows the colour being mixed.
    int Preview() const { return page::SettingFromColour(dialog.ColorButton(17)->Colour()); }
    int Selected() const { return page::SettingFromColour(dialog.SelectedColor); }

    Components Fields() const {
        return {dialog.SpinEdit1->value(), dialog.SpinEdit2->value(), dialog.SpinEdit3->value()};
    }

    // The order of these members matters: the path needs the folder, the settings need the path
    // and the dialog needs the settings. They are destroyed in reverse, so the dialog goes before
    // the settings it refers to.
    TempDir temp;
    std::string iniPath = temp.File("lumora.ini");
    SettingsFile settings{iniPath};
    TColorDialog dialog{Marked, settings, nullptr};
};

TEST_F(ColourDialog, FirstUseShowsTheStandardPaletteAndCancelStoresIt) {
    const int start = 0x123456; // blue 0x12, green 0x34, red 0x56
    // No swatch is selected until the first showing, which selects the first one.
    EXPECT_EQ(dialog.SelectedSlot, 0);
    const bool confirmed = ExecuteWith(start, [&] {
        EXPECT_EQ(Swatches(), kStandard);
        EXPECT_EQ(dialog.SelectedSlot, 1);
        EXPECT_EQ(Preview(), start);
        // The fields stand in the order red, green, blue, the reverse of the hexadecimal notation:
        // 0x123456 gives 0x56, 0x34, 0x12.
        EXPECT_EQ(Fields(), (Components{0x56, 0x34, 0x12}));

        EXPECT_EQ(dialog.size(), QSize(359, 177));
        // The swatches form a grid of four columns in steps of 35 from 5. Swatch 16 is in the
        // fourth column and fourth row, so it stands at 5 + 3 * 35 = 110 both ways. The preview is
        // as high as the four rows together, 140.
        EXPECT_EQ(dialog.ColorButton(1)->geometry(), QRect(5, 5, 35, 35));
        EXPECT_EQ(dialog.ColorButton(4)->geometry(), QRect(110, 5, 35, 35));
        EXPECT_EQ(dialog.ColorButton(5)->geometry(), QRect(5, 40, 35, 35));
        EXPECT_EQ(dialog.ColorButton(16)->geometry(), QRect(110, 110, 35, 35));
        EXPECT_EQ(dialog.ColorButton(17)->geometry(), QRect(150, 5, 140, 140));
        EXPECT_EQ(dialog.SpinEdit3->geometry(), QRect(310, 105, 46, 22));
        EXPECT_EQ(dialog.Button4->geometry(), QRect(280, 150, 75, 25));

        // The captions were looked up through Marked, so they show their keys. The letter R on the
        // label comes out unmarked and is therefore not a translated text.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("T(R31)"));
        EXPECT_EQ(dialog.Button1->text(), QStringLiteral("T(B1)"));
        EXPECT_EQ(dialog.Button2->text(), QStringLiteral("T(B2)"));
        EXPECT_EQ(dialog.Button3->text(), QStringLiteral("T(B6)"));
        EXPECT_EQ(dialog.Button4->text(), QStringLiteral("T(B3)"));
        EXPECT_EQ(dialog.Label1->text(), QStringLiteral("R"));
        EXPECT_TRUE(dialog.Label1->font().bold());
        dialog.Button2->click();
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(Selected(), start);
    // Cancel gives up the chosen colour but not the palette: the standard colours filled in on
    // first use are stored all the same.
    EXPECT_EQ(Stored(), kStandard);
}

TEST_F(ColourDialog, SwatchesShowTheStoredUserColours) {
    Colours onlyFirst{};
    onlyFirst[0] = 255;
    Colours full{};
    for (int n = 1; n <= 16; ++n) {
        full.at(n - 1) = n * 1000;
    }
    std::string fullIni = "[ColorCfg]\n";
    for (int n = 1; n <= 16; ++n) {
        fullIni += "UserColor" + std::to_string(n) + "=" + std::to_string(n * 1000) + "\n";
    }
    struct Case {
        const char* what;
        std::string ini;
        Colours shown;
    };
    // The first entry decides for the whole palette. If it is missing or holds the marker
    // 12345678, stored values behind it are dropped too: the 65535 in entry 16 gives way to the
    // standard 16777215. If it is valid, missing entries become black.
    const Case cases[] = {
        {"all sixteen stored", fullIni, full},
        {"only the first stored: the others black", "[ColorCfg]\nUserColor1=255\n", onlyFirst},
        {"first missing: standard palette", "[ColorCfg]\nUserColor16=65535\n", kStandard},
        {"first holds the marker: standard palette",
         "[ColorCfg]\nUserColor1=12345678\nUserColor2=5\n", kStandard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is replaced under the same settings object and the same dialog, so the swatches
        // have to be read again for each showing.
        temp.Write("lumora.ini", c.ini);
        ExecuteWith(0, [&] {
            EXPECT_EQ(Swatches(), c.shown);
            dialog.Button2->click();
        });
        EXPECT_EQ(Stored(), c.shown);
    }
}

TEST_F(ColourDialog, OkTakesThePreviewAndEveryOtherWayKeepsTheStartColour) {
    const int blue = 16711680;
    // The sum is 25600 + 16711680 = 16737280: the blue of the start colour stays and the green
    // comes in at its own byte.
    const int changed = 100 * 256 + blue; // green 100 added
    struct Case {
        const char* what;
        std::function<void(TColorDialog&)> leave;
        bool confirmed;
        int selected;
    };
    const Case cases[] = {
        {"OK button", [](TColorDialog& d) { d.Button1->click(); }, true, changed},
        {"Enter in a field",
         [](TColorDialog& d) {
             // The key is sent from within the field because Enter there has to reach the dialog
             // and confirm it like the OK button.
             d.SpinEdit2->setFocus();
             QTest::keyClick(d.SpinEdit2, Qt::Key_Return);
         },
         true, changed},
        {"cancel button", [](TColorDialog& d) { d.Button2->click(); }, false, blue},
        {"Esc", [](TColorDialog& d) { QTest::keyClick(d.SpinEdit2, Qt::Key_Escape); }, false, blue},
        {"closing the window", [](TColorDialog& d) { d.close(); }, false, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool confirmed = ExecuteWith(blue, [&] {
            // The dialog is the same for all five ways out, so this also checks that the green 100
            // of the round before has not stayed in the fields.
            EXPECT_EQ(Fields(), (Components{0, 0, 255}));
            dialog.SpinEdit2->setValue(100);
            EXPECT_EQ(Preview(), changed);
            c.leave(dialog);
        });
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(Selected(), c.selected);
    }
}

TEST_F(ColourDialog, TypedComponentsFollowThePreviewAndComeWithinRangeOnLeaving) {
    const bool confirmed = ExecuteWith(0, [&] {
        QSpinBox* red = dialog.SpinEdit1;
        QSpinBox* green = dialog.SpinEdit2;
        QSpinBox* blue = dialog.SpinEdit3;

        // Beyond 255 while typing counts modulo 256; leaving the field brings it to 255.
        Retype(red, QStringLiteral("300"));
        EXPECT_EQ(red->text(), QStringLiteral("300"));
        EXPECT_EQ(Preview(), 44);
        QTest::keyClick(red, Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), green);
        EXPECT_EQ(red->text(), QStringLiteral("255"));
        EXPECT_EQ(Preview(), 255);

        // The arrow keys stop at 255.
        red->setFocus();
        QTest::keyClick(red, Qt::Key_Up);
        EXPECT_EQ(red->value(), 255);

        // At most three digits, no letters; an emptied field counts as 0 and shows 0 on
        // leaving.
        Retype(green, QStringLiteral("1234"));
        // The fourth digit is refused and the first three stay; the preview is then 255 + 123 *
        // 256 = 31743, with red still at 255 from above.
        EXPECT_EQ(green->text(), QStringLiteral("123"));
        EXPECT_EQ(Preview(), 255 + 123 * 256);
        Retype(green, QStringLiteral("x"));
        EXPECT_EQ(green->text(), QString());
        EXPECT_EQ(Preview(), 255);
        QTest::keyClick(green, Qt::Key_Tab);
        EXPECT_EQ(green->text(), QStringLiteral("0"));

        // Enter presses OK without leaving the field: the typed number still comes within
        // range first, as a mouse click on OK would make it.
        Retype(blue, QStringLiteral("999"));
        // While typing, 999 counts as 999 % 256 = 231. After Return the result must hold 255
        // instead, so the range has to be applied before the dialog takes over the preview.
        EXPECT_EQ(Preview(), 255 + (999 % 256) * 65536);
        QTest::keyClick(blue, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Selected(), 255 + 255 * 65536);
}

TEST_F(ColourDialog, ReplaceTargetsTheLastClickedSwatchAndIsKeptAfterCancel) {
    const int replaced = 128 + 200 * 256; // maroon with green 200
    ExecuteWith(0, [&] {
        // A click on a swatch does two things: it loads the colour into the preview and the
        // fields, and it makes the swatch the target of Replace.
        dialog.ColorButton(5)->click();
        EXPECT_EQ(dialog.SelectedSlot, 5);
        EXPECT_EQ(Preview(), 128);
        EXPECT_EQ(Fields(), (Components{128, 0, 0}));
        dialog.SpinEdit2->setValue(200);
        dialog.Button3->click();
        Colours expected = kStandard;
        expected[4] = replaced;
        EXPECT_EQ(Swatches(), expected);
        dialog.Button2->click();
    });
    // The palette and the chosen colour are separate results. The replaced swatch is stored
    // despite the cancel, while the selected colour goes back to the start colour.
    EXPECT_EQ(Stored()[4], replaced);
    EXPECT_EQ(Selected(), 0);

    // The next showing shows it, and Replace still targets swatch 5.
    ExecuteWith(16777215, [&] {
        // Only the target survives from the last showing. The preview starts from the new colour,
        // white, so pressing Replace at once writes white into swatch 5.
        EXPECT_EQ(dialog.SelectedSlot, 5);
        EXPECT_EQ(Swatches()[4], replaced);
        EXPECT_EQ(Preview(), 16777215);
        dialog.Button3->click();
        QTest::keyClick(dialog.SpinEdit1, Qt::Key_Escape);
    });
    EXPECT_EQ(Stored()[4], 16777215);
}

TEST_F(ColourDialog, StandardReplacesTheSwatchesButNotThePreview) {
    std::string ini = "[ColorCfg]\n";
    for (int n = 1; n <= 16; ++n) {
        ini += "UserColor" + std::to_string(n) + "=" + std::to_string(n) + "\n";
    }
    temp.Write("lumora.ini", ini);
    ExecuteWith(0, [&] {
        dialog.ColorButton(3)->click();
        dialog.SpinEdit1->setValue(7);
        // The click on swatch 3 loaded its colour 3, and the red field then made it 7. The mixed
        // colour is remembered here to show that restoring the palette does not touch it, nor the
        // fields or the target.
        const int preview = Preview();
        EXPECT_EQ(preview, 7);
        dialog.Button4->click();
        EXPECT_EQ(Swatches(), kStandard);
        EXPECT_EQ(Preview(), preview);
        EXPECT_EQ(Fields(), (Components{7, 0, 0}));
        EXPECT_EQ(dialog.SelectedSlot, 3);
        dialog.Button2->click();
    });
    EXPECT_EQ(Stored(), kStandard);
}

TEST_F(ColourDialog, SwatchesAnswerTheKeyboardLikeButtons) {
    ExecuteWith(0, [&] {
        ColorSwatch* grey = dialog.ColorButton(9);
        grey->setFocus();
        QTest::keyClick(grey, Qt::Key_Space);
        EXPECT_EQ(dialog.SelectedSlot, 9);
        EXPECT_EQ(Preview(), 8421504);

        // Enter on a swatch clicks it rather than OK.
        ColorSwatch* blue = dialog.ColorButton(10);
        blue->setFocus();
        QTest::keyClick(blue, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.SelectedSlot, 10);
        EXPECT_EQ(Fields(), (Components{0, 0, 255}));

        // Tab passes the preview by, from the last swatch to the red field.
        dialog.ColorButton(16)->setFocus();
        // The preview follows swatch 16 in number but takes no focus by Tab, since it is a display
        // and not a choice.
        QTest::keyClick(dialog.ColorButton(16), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), dialog.SpinEdit1);
        dialog.Button2->click();
    });
}

TEST(ColorSwatchTest, PaintsItsColourInsideABorder) {
    ColorSwatch swatch;
    swatch.resize(35, 35);
    // The second colour has three different components, so red and blue swapped somewhere between
    // setting and painting would be noticed.
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0x56, 0x34, 0x12)}) {
        swatch.SetColour(colour);
        EXPECT_EQ(swatch.Colour(), colour);
        const QImage image = swatch.grab().toImage();
        // The centre of the 35 by 35 swatch must show the exact colour, the corner pixel the
        // border.
        EXPECT_EQ(image.pixelColor(17, 17), colour);
        EXPECT_NE(image.pixelColor(0, 0), colour);
    }
}

} // namespace
