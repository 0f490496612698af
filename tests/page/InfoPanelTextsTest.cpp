#include "core/i18n/LanguageFile.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"

#include "support/CheckedLanguageFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using page::PageElement;
using page::PageModel;

// The information panel's captions in every language of the file fit the panel's column, the
// width of its heading's box, in each layout that shows the panel: the page draws them at
// their full width and nothing stops them running past the cover's edge.
TEST(InfoPanelTexts, FitThePanelInEveryLanguage) {
    struct Caption {
        const char* key;
        int element; // MP3InfoF n: 1 the heading, 2 to 5 the captions
    };
    const std::vector<Caption> captions = {
        {"I1", 1},    {"I2", 2},    {"I3", 3},    {"I4", 4}, {"I5", 5}, // an MP3 title
        {"E2751", 1}, {"E2752", 2}, {"E2753", 3},                       // a title of another format
    };
    const i18n::LanguageFile file(CheckedLanguageFile());
    ASSERT_TRUE(file.Exists()) << file.Path();
    for (int layout = 1; layout <= 3; ++layout) {
        PageModel model;
        ASSERT_GT(page::ApplyLayout(model, layout, {true, true, true}), 0);
        const PageElement& heading = model.MP3InfoF(1);
        ASSERT_TRUE(heading.visible) << "layout " << layout;
        for (const std::string& language : file.Languages()) {
            for (const Caption& caption : captions) {
                const PageElement& label = model.MP3InfoF(caption.element);
                const QString text = QString::fromStdString(file.Lookup(language, caption.key));
                EXPECT_EQ(label.Left(), heading.Left());
                EXPECT_LE(page::TextWidth(label.Font(), text), heading.Width())
                    << language << " " << caption.key << " \"" << text.toStdString()
                    << "\" in layout " << layout;
            }
        }
    }
}

} // namespace
