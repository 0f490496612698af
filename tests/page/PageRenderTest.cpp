#include "core/album/PageContent.h"
#include "core/app/SettingsFile.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"
#include "page/PictureFiles.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using page::PageElement;
using page::PageModel;

// Colours that differ from each other and from every default, so that a pixel tells which
// element painted it.
const QColor kOverscan(60, 0, 60);
const QColor kFrame(10, 20, 30);
const QColor kMarker(0, 0, 200);
const QColor kCoverFrame(190, 180, 170);
const QColor kTitle(0, 230, 230);
const QColor kHeading(0, 160, 0);
const QColor kValue(250, 250, 0);

// Nine pixels of one colour are enough: stretched over a box, they must give that colour right up
// to its edges.
PictureRef Filled(const QColor& colour) {
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(colour);
    return std::make_shared<const page::ImagePicture>(image);
}

// A page in layout 1 with five titles, the third selected.
class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetColour(Setting::OverScan, kOverscan);
        model.SetColour(Setting::BackGround, kFrame);
        model.SetColour(Setting::Marker, kMarker);
        model.SetColour(Setting::PixFrame, kCoverFrame);
        model.SetColour(Setting::Title, kTitle);
        model.SetColour(Setting::MP3InfoF, kHeading);
        model.SetColour(Setting::MP3InfoV, kValue);
        model.ClearStartTexts();
        model.Number(1).text = QStringLiteral("001");
        page::ApplyLayout(model, 1, {true, true, true});
        // Rows counts from 0 and the titles from 1, so Rows[0] becomes "001" with the title "Title
        // 001" and Rows[4] becomes "005".
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string number = "00" + std::to_string(i + 1);
            content.Rows[i] = {number, "-", "Title " + number, "(3:00)"};
        }
        content.Rows[1].Time.clear(); // row 2 leaves the time column empty
        content.Artist = "Artist";
        content.Album = "Album";
        content.Hyphen0 = "-";
        content.MP3InfoV = {"MPEG 1 Layer III", "Stereo", "128 kBit/s", "44100 Hz"};
        content.SelectionVisible = true;
        // Counted from 1, unlike Rows: 3 selects Rows[2], which stands at 25 * 3 + 45 = 120.
        content.SelectedRow = 3;
    }

    // Changes to content reach the picture only through ApplyContent, so a test edits content
    // first and then calls this, as often as it needs.
    QImage Render() {
        page::ApplyContent(model, content);
        return page::RenderPage(model);
    }

    PageModel model;
    PageContent content;
};

struct PixelCase {
    const char* what;
    QPoint point;
    QColor expected;
};

// Colours are compared by their "#rrggbb" names, which makes a failure readable. A wrong pixel
// does not end the loop, so one run reports all the wrong points.
void ExpectPixels(const QImage& image, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        EXPECT_EQ(image.pixelColor(c.point).name(), c.expected.name())
            << c.what << " at " << c.point.x() << ", " << c.point.y();
    }
}

TEST_F(PageRenderTest, EachAreaShowsTheColourOfItsElement) {
    const QImage image = Render();
    // The points below are fixed to this size; outside the picture pixelColor would give no usable
    // colour.
    ASSERT_EQ(image.size(), QSize(704, 576));
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // Row n stands at 25 n + 45 and is 22 pixels high; below its text the bar still shows.
    ExpectPixels(image, {
                            {"overscan, top left", {10, 10}, kOverscan},
                            {"overscan, bottom right", {700, 570}, kOverscan},
                            {"overscan, left of the frame", {20, 300}, kOverscan},
                            {"frame below the rows", {300, 548}, kFrame},
                            {"frame right of the panel", {668, 290}, kFrame},
                            {"bar on row 3, before the number", {37, 143}, kMarker},
                            {"bar on row 3, after the time", {464, 122}, kMarker},
                            {"no bar on row 1", {37, 93}, kFrame},
                            {"cover frame", {467, 150}, kCoverFrame},
                            {"cover area before any title", {560, 170}, kFrame},
                        });

    // Once a page was shown, a title without a cover leaves the cover area empty and the
    // cover frame shows through it.
    content.CoverAreaPainted = false;
    ExpectPixels(Render(), {{"title without a cover", {560, 170}, kCoverFrame}});
}

// The two cover corners, 468, 72 and 667, 271, span 200 x 200 pixels, and the frame is probed one
// pixel to the left of them, so a cover that is shifted or too small fails.
TEST_F(PageRenderTest, PicturesAreStretchedOverTheirBoxes) {
    content.Cover = Filled(Qt::red);
    content.Background = Filled(Qt::darkGreen);
    const QImage image = Render();
    ExpectPixels(image, {
                            {"cover, top left", {468, 72}, Qt::red},
                            {"cover, middle", {560, 170}, Qt::red},
                            {"cover, bottom right", {667, 271}, Qt::red},
                            {"cover frame around it", {467, 150}, kCoverFrame},
                            {"background in the frame", {668, 290}, Qt::darkGreen},
                            {"background, frame corner", {35, 35}, Qt::darkGreen},
                            {"bar over the background", {37, 143}, kMarker},
                            {"overscan outside", {34, 300}, kOverscan},
                        });
}

// Pixels of the box nearer to the text colour than to the background: the text's ink.
QRect Ink(const QImage& image, const QRect& box, const QColor& text, const QColor& background) {
    // The sum of the differences in red, green and blue. Between kTitle and kFrame it is 10 + 210
    // + 200 = 420; a smoothed edge pixel halfway between them is 210 from both and does not count
    // as ink.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // Starts empty; uniting it with the first ink pixel gives just that pixel. Without any ink it
    // stays empty, which callers check before they trust its edges.
    QRect ink;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (distance(pixel, text) < distance(pixel, background)) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST_F(PageRenderTest, TextIsCutOffAtTheEdgesOfItsLabel) {
    // Sixty wide letters cannot fit into 300 pixels. Title 2 is used because its time is empty, so
    // no time text to its right can be taken for the title's ink.
    content.Rows[1].Title = std::string(60, 'M');
    const QImage image = Render();
    const QRect title = model.Title(2).Box();
    ASSERT_EQ(title, QRect(85, 95, 300, 22));
    // The strip searched ends at 464, 80 pixels past the label's last column 384, so that text
    // running over the edge is found.
    const QRect ink = Ink(image, QRect(85, 95, 380, 22), kTitle, kFrame);
    EXPECT_GE(ink.left(), title.left());
    EXPECT_LE(ink.left(), title.left() + 3);
    // The ink must also come close to the right edge, or a title shortened too early would pass.
    EXPECT_GE(ink.right(), title.right() - 4);
    EXPECT_LE(ink.right(), title.right()) << "the title runs on past its label";
}

// The picture of an HD video: the page drawn at 1440 x 1080 in the middle of 1920 x 1080, the
// overscan colour at its sides. Every element stands where it stands on the 704 x 576 page,
// stretched as the television stretches it, and every text is cut where it is cut there.
TEST_F(PageRenderTest, TheVideoPictureIsThePageAtItsHeightWithTheSameTexts) {
    content.Rows[1].Title = std::string(60, 'M');
    const QImage page = Render();
    QImage picture;
    page::RenderPageInto(model, picture, QSize(1920, 1080), QRect(240, 0, 1440, 1080));
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    const double sx = 1440.0 / 704;
    const double sy = 1080.0 / 576;
    const auto at = [&](QPoint point) {
        return QPoint(240 + static_cast<int>((point.x() + 0.5) * sx),
                      static_cast<int>((point.y() + 0.5) * sy));
    };
    for (const QPoint point :
         {QPoint(10, 10), QPoint(20, 300), QPoint(300, 548), QPoint(668, 290), QPoint(37, 143),
          QPoint(464, 122), QPoint(37, 93), QPoint(467, 150), QPoint(560, 170)}) {
        EXPECT_EQ(picture.pixelColor(at(point)).name(), page.pixelColor(point).name())
            << point.x() << ", " << point.y();
    }
    for (const QPoint side :
         {QPoint(0, 0), QPoint(239, 540), QPoint(1680, 540), QPoint(1919, 1079)}) {
        EXPECT_EQ(picture.pixelColor(side).name(), kOverscan.name())
            << side.x() << ", " << side.y();
    }
    // The long title is cut at the end of its label, as on the page; each text begins and
    // ends where it does there, to the pixel of the page.
    for (const int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        const QRect band(85, model.Title(row).Top(), 380, 22);
        const QRect small = Ink(page, band, kTitle, kFrame);
        const QRect large =
            Ink(picture, QRect(at(band.topLeft()), at(band.bottomRight() + QPoint(1, 1))), kTitle,
                kFrame);
        ASSERT_FALSE(small.isEmpty());
        ASSERT_FALSE(large.isEmpty());
        EXPECT_NEAR((large.left() - 240) / sx, small.left(), 1.5);
        EXPECT_NEAR((large.right() + 1 - 240) / sx, small.right() + 1, 1.5);
    }
}

// Under today's rules a long title ends in "…" inside its label, and the HD picture, drawn
// from the same page at another scale, ends it at the same place.
TEST_F(PageRenderTest, ACutTitleEndsInsideItsLabelOnThePageAndInTheVideoAlike) {
    content.ElideTexts = true;
    content.Rows[1].Title = std::string(60, 'M');
    const QImage page = Render();
    ASSERT_TRUE(model.Title(2).text.endsWith(QChar(0x2026)));
    QImage picture;
    page::RenderPageInto(model, picture, QSize(1920, 1080), QRect(240, 0, 1440, 1080));
    const double sx = 1440.0 / 704;
    const double sy = 1080.0 / 576;
    const QRect title = model.Title(2).Box();
    const QRect band(85, title.top(), 380, 22);
    const QRect small = Ink(page, band, kTitle, kFrame);
    const QRect large = Ink(
        picture,
        QRect(QPoint(240 + static_cast<int>(band.left() * sx), static_cast<int>(band.top() * sy)),
              QSize(static_cast<int>(band.width() * sx), static_cast<int>(band.height() * sy))),
        kTitle, kFrame);
    ASSERT_FALSE(small.isEmpty());
    ASSERT_FALSE(large.isEmpty());
    EXPECT_LE(small.right(), title.right());
    // The last ink is the dots of "…", not a letter cut at the label's edge.
    const QRect last =
        Ink(page, QRect(small.right() - 1, band.top(), 2, band.height()), kTitle, kFrame);
    EXPECT_LE(last.height(), 5) << "the text ends in a letter cut at the label's edge";
    EXPECT_NEAR((large.right() + 1 - 240) / sx, small.right() + 1, 1.5);
}

TEST_F(PageRenderTest, PanelTextsAreCentredAndRightAligned) {
    const QImage image = Render();

    const QRect valueBox = model.MP3InfoV(3).Box();
    const QRect value = Ink(image, valueBox, kValue, kFrame);
    ASSERT_FALSE(value.isEmpty());
    EXPECT_GE(value.right(), valueBox.right() - 3) << "values end at the right of their box";
    EXPECT_GT(value.left(), valueBox.left() + 20);

    const QRect headingBox = model.MP3InfoF(1).Box();
    const QRect heading = Ink(image, headingBox, kHeading, kFrame);
    ASSERT_FALSE(heading.isEmpty());
    const int leftGap = heading.left() - headingBox.left();
    const int rightGap = headingBox.right() - heading.right();
    // A clear gap shows that the heading is narrower than its box; one that filled it would have
    // equal gaps however it was aligned.
    EXPECT_GT(leftGap, 10);
    EXPECT_NEAR(leftGap, rightGap, 3) << "the heading stands in the middle of its box";
    // The underline is one unbroken line under the whole heading.
    const auto isInk = [&](int x, int y) {
        return Ink(image, QRect(x, y, 1, 1), kHeading, kFrame).isValid();
    };
    // Looks for one row of pixels that is ink from end to end. Letters leave gaps in a row, an
    // underline does not; two pixels at each end are spared for soft edges.
    bool underlined = false;
    for (int y = heading.top(); y <= heading.bottom() && !underlined; ++y) {
        underlined = true;
        for (int x = heading.left() + 2; x <= heading.right() - 2 && underlined; ++x) {
            underlined = isInk(x, y);
        }
    }
    EXPECT_TRUE(underlined);
}

TEST_F(PageRenderTest, AValueTooWideForItsBoxIsDrawnSmallerAndWhole) {
    content.MP3InfoV[1] = "Dual-Channel Stereo";
    const QImage image = Render();
    // A reference into the model, so that after the second render it shows the new size.
    const PageElement& mode = model.MP3InfoV(2);
    EXPECT_LT(mode.pixelSize, PageModel::kInfoPixels);
    const QRect ink = Ink(image, mode.Box(), kValue, kFrame);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.left(), mode.Box().left()) << "the value is cut at the left of its box";
    EXPECT_GE(ink.right(), mode.Box().right() - 3) << "still right-aligned";

    // The next title's value fits again and takes the panel's size.
    content.MP3InfoV[1] = "Stereo";
    Render();
    EXPECT_EQ(mode.pixelSize, PageModel::kInfoPixels);
}

// Output paints each page into the picture of a page written before it.
TEST_F(PageRenderTest, APicturePaintedAgainShowsOnlyTheNewPage) {
    const QImage first = Render();
    content.SelectedRow = 1;
    content.Rows[0].Title = "Another title";
    page::ApplyContent(model, content);
    const QImage second = page::RenderPage(model);
    // If both pages looked alike, the comparisons below would prove nothing.
    ASSERT_NE(first, second);

    // A deep copy is the only holder of its memory, so it may be painted in place. constBits reads
    // the address without detaching, which keeps it comparable afterwards.
    QImage reused = first.copy();
    const uchar* memory = reused.constBits();
    page::RenderPage(model, reused);
    EXPECT_EQ(reused, second);
    EXPECT_EQ(reused.constBits(), memory) << "the picture's memory was not reused";

    // A picture that someone else still holds is left as it is.
    const QImage firstPage = first.copy();
    // Plain assignment shares the pixels with first, so painting has to detach. The deep copy
    // firstPage would reveal it if first were changed through the shared memory.
    QImage shared = first;
    page::RenderPage(model, shared);
    EXPECT_EQ(shared, second);
    EXPECT_EQ(first, firstPage) << "the other holder's picture was painted over";
}

TEST_F(PageRenderTest, WindowAndCapturePaintTheSamePage) {
    content.Cover = Filled(Qt::red);
    const QImage captured = Render();
    // The window paints over whatever its surface held before.
    QImage window(704, 576, QImage::Format_RGB32);
    // No colour of the page set here is white, so a spot that PaintPage leaves out differs from
    // the capture.
    window.fill(Qt::white);
    QPainter painter(&window);
    page::PaintPage(painter, model);
    // Ends painting before the picture is compared, while the painter object still exists.
    painter.end();
    EXPECT_EQ(window, captured);
}

} // namespace

// The panel's captions follow the selected title's kind once they are given: an MP3 title's
// name MPEG facts, another format's name its format and channels; before, the page keeps its
// captions whatever it shows.
TEST(PageInfoCaptions, FollowTheSelectedTitlesKind) {
    page::PageModel model;
    const QString designed = model.MP3InfoF(2).text;
    PageContent content;
    content.OtherFormat = true;
    page::ApplyContent(model, content);
    EXPECT_EQ(model.MP3InfoF(2).text, designed);

    page::PageModel::InfoCaptions mpeg;
    page::PageModel::InfoCaptions other;
    for (std::size_t n = 0; n < mpeg.size(); ++n) {
        mpeg[n] = QStringLiteral("mpeg %1").arg(n + 1);
        other[n] = QStringLiteral("other %1").arg(n + 1);
    }
    model.SetInfoCaptions(mpeg, other);
    for (const bool otherFormat : {true, false, true}) {
        content.OtherFormat = otherFormat;
        page::ApplyContent(model, content);
        for (int n = 1; n <= page::PageModel::kInfoCaptions; ++n) {
            EXPECT_EQ(model.MP3InfoF(n).text,
                      (otherFormat ? other : mpeg)[static_cast<std::size_t>(n - 1)]);
        }
    }
}
