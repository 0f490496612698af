/*
 * Checks where the page's elements stand, which of them are visible, and what texts, pictures and
 * colours they take, all on a PageModel in memory. The usual path is StartPage for an emptied
 * model, ApplyLayout to place and hide the elements, then FitHeader or ApplyContent to put texts
 * in, after which boxes are compared with pixel numbers. The order counts: ApplyLayout reads the
 * width of the first row's number, and a long title is cut to the width its layout gave it. Rows,
 * captions and values count from 1 in the model, whereas the rows of a PageContent count from 0.
 */
#include "page/PageLayouts.h"
#include "core/album/PageContent.h"
#include "core/app/SettingsFile.h"
#include "page/PageFill.h"
#include "page/PageFont.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include "support/TempDir.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using page::ApplyLayout;
using page::LayoutSwitches;
using page::PageElement;
using page::PageModel;

// The tests take this as 19: layouts 1, 2 and 4 must return 19 and show rows 1 to kRows, and the
// name Number20 must be unknown to the model.
constexpr int kRows = PageModel::kRows;
// The switches are positional: the numbers with their hyphens, then the times, then the
// information panel.
constexpr LayoutSwitches kEverything{true, true, true};

// The page after start with row 1 numbered in three digits, the width the design assumes.
PageModel StartPage() {
    // The number in row 1 matters beyond its own label, because ApplyLayout places the hyphens and
    // titles of all rows by its width. Without it the column would collapse: in layout 1 the
    // hyphens would stand at 42 instead of 75.
    PageModel model;
    model.ClearStartTexts();
    model.Number(1).text = QStringLiteral("001");
    return model;
}

// The first pixel past the element, so that gaps can be added directly. A title at 85 that is 300
// wide gives 385, where Qt's QRect::right() would give 384.
int RightEdge(const PageElement& element) {
    return element.Left() + element.Width();
}

// Covers both kinds of label: one whose box is computed from its text at each call, and one whose
// box stays as designed. It also covers the two ways to reach an element, by name and by row, and
// their limits.
TEST(PageModelTest, LabelsThatSizeThemselvesTakeTheSizeOfTheirText) {
    PageModel model;
    PageElement& number = model.Number(1);
    number.text = QStringLiteral("001");
    // Three digits of 11 pixels make the width of 33. The top of 70 is row 1 in the rule used for
    // all rows, 25 * row + 45.
    EXPECT_EQ(number.Box(), QRect(40, 70, 33, 22));
    number.text.clear();
    // An empty label loses its width but keeps the height of a line, so the box becomes empty
    // without the row's height changing.
    EXPECT_EQ(number.Box().size(), QSize(0, 22));

    PageElement& title = model.Title(1);
    const QRect designed = title.Box();
    title.text = QString(80, QLatin1Char('W'));
    EXPECT_EQ(title.Box(), designed) << "titles keep their width whatever the text";

    // Both ways must lead to the same object, not to an equal copy, hence the comparison of
    // addresses: a change made through the name has to show through the row accessor.
    EXPECT_EQ(&model.Element(QStringLiteral("Number1")), &number);
    EXPECT_EQ(&model.Element(QStringLiteral("MP3InfoV4")), &model.MP3InfoV(4));
    // Names and rows outside 1 to 19 throw instead of giving a neighbouring element, so a caller's
    // off-by-one cannot go unnoticed.
    EXPECT_THROW(model.Element(QStringLiteral("Number20")), std::out_of_range);
    EXPECT_THROW(model.Title(0), std::out_of_range);
}

// A fresh model carries texts of its own. ClearStartTexts must empty the rows and the header and
// hide the page signs, but leave the panel's captions, which are labels and not content.
TEST(PageModelTest, StartTextsAreEmptiedAndPageSignsHidden) {
    PageModel model;
    model.ClearStartTexts();
    for (int row = 1; row <= kRows; ++row) {
        for (const PageElement* label :
             {&model.Number(row), &model.Hyphen(row), &model.Title(row), &model.Time(row)}) {
            EXPECT_TRUE(label->text.isEmpty()) << label->name.toStdString();
        }
    }
    EXPECT_TRUE(model.Artist().text.isEmpty());
    EXPECT_TRUE(model.Album().text.isEmpty());
    EXPECT_TRUE(model.Hyphen0().text.isEmpty());
    EXPECT_FALSE(model.NPage().visible);
    EXPECT_FALSE(model.PPage().visible);
    EXPECT_EQ(model.MP3InfoF(1).text, QStringLiteral("MP3 Informationen"));
    EXPECT_EQ(model.MP3InfoF(5).text, QStringLiteral("Sample Rate:"));
}

// Elements overlap, so the answer depends on the stacking. The point (560, 170) lies in the frame
// Shape3 as well as in the picture Image1, and the picture must win.
TEST(PageModelTest, ElementAtFindsTheTopmostVisibleElement) {
    PageModel model = StartPage();
    ApplyLayout(model, 1, kEverything);
    const PageElement* cover = model.ElementAt(QPoint(560, 170));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->name, QStringLiteral("Image1"));
    // Row 3 starts at 25 * 3 + 45 = 120, so y = 125 is inside its 22 pixels, and x = 200 is inside
    // the title column from 85 to 385.
    const PageElement* title = model.ElementAt(QPoint(200, 25 * 3 + 45 + 5));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->name, QStringLiteral("Title3"));
    EXPECT_EQ(model.ElementAt(QPoint(5, 5)), nullptr);
}

// A click on a row, on the selection bar's margin beside it or in the gap below it
// reaches the row; the cover, hidden rows and the space beside the bar reach none.
TEST(PageModelTest, RowAtFindsTheRowOfAPointInEveryLayout) {
    // Rows are 25 pixels apart but 22 high, which leaves a gap of 3 below each.
    const auto top = [](int row) { return 25 * row + 45; };
    struct Case {
        int layout;
        QPoint point;
        int row;
    };
    // In layout 1, x = 37 lies between the bar's left edge at 35 and the numbers at 40, and top(3)
    // + 23 = 143 lies in the gap before row 4 at 145; both still count as the row. In layout 2 the
    // bar starts at 239, so x = 100 is beside it and gives 0. In layout 3 row 12 is hidden, so its
    // place gives 0 too.
    const Case cases[] = {
        {1, {200, top(3) + 5}, 3},   {1, {37, top(5) + 10}, 5},   {1, {200, top(3) + 23}, 3},
        {1, {420, top(19) + 2}, 19}, {1, {560, 170}, 0},          {1, {200, 20}, 0},
        {2, {400, top(2) + 5}, 2},   {2, {100, top(2) + 5}, 0},   {3, {300, top(11) + 5}, 11},
        {3, {300, top(12) + 5}, 0},  {4, {600, top(18) + 5}, 18},
    };
    for (const Case& c : cases) {
        PageModel model = StartPage();
        ApplyLayout(model, c.layout, kEverything);
        EXPECT_EQ(model.RowAt(c.point), c.row)
            << "layout " << c.layout << " at " << c.point.x() << "," << c.point.y();
    }
}

// What one layout is expected to give, in page pixels, for a first number of three digits and all
// switches on.
struct LayoutCase {
    int layout;
    int titlesPerPage;
    // These hang together: the hyphen starts 2 pixels after the number, the title 10 after the
    // hyphen, and the time 5 after the title's end. In layout 1 that is 40 + 33 + 2 = 75, then 85,
    // then 85 + 300 + 5 = 390.
    int numberLeft, hyphenLeft, titleLeft, titleWidth, timeLeft;
    // The selection bar starts 5 pixels before the number column.
    int barLeft, barWidth;
    // False for layout 4 alone, which hides the frame, the picture and the whole panel. The
    // positions of these are then left at zero and not compared.
    bool cover;
    // The picture lies 2 pixels inside its frame on each side: 200 pixels square in 204.
    QPoint coverFrame, coverPicture;
    // Captions and values each step down by 40. The first value belongs under the second caption,
    // as the first caption is the heading: in layout 1 caption 2 is at 340 and value 1 at 360.
    int captionLeft, firstCaptionTop, valueLeft, firstValueTop;
    int nextPageLeft, prevPageLeft;
};

// Compares complete geometry for each layout. Only rows that the layout shows are compared, since
// layout 3 ends at row 11 and says nothing here about the places of the hidden ones.
TEST(PageLayoutsTest, ElementsStandWhereEachLayoutPutsThem) {
    const std::vector<LayoutCase> cases = {
        {1,
         19,
         40,
         75,
         85,
         300,
         390,
         35,
         433,
         true,
         {466, 70},
         {468, 72},
         470,
         300,
         545,
         360,
         645,
         475},
        {2,
         19,
         244,
         279,
         289,
         301,
         595,
         239,
         434,
         true,
         {35, 70},
         {37, 72},
         40,
         300,
         115,
         360,
         212,
         40},
        {3,
         11,
         80,
         115,
         125,
         425,
         555,
         75,
         558,
         true,
         {357, 347},
         {359, 349},
         141,
         345,
         216,
         405,
         645,
         40},
        {4, 19, 80, 115, 125, 425, 555, 75, 558, false, {}, {}, 0, 0, 0, 0, 645, 40},
    };
    // One page goes through every layout twice, so nothing depends on the layout before.
    PageModel model = StartPage();
    for (int pass = 0; pass < 2; ++pass) {
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE("layout " + std::to_string(c.layout));
            ASSERT_EQ(ApplyLayout(model, c.layout, kEverything), c.titlesPerPage);

            EXPECT_EQ(model.Artist().geometry.topLeft(), QPoint(40, 30));
            // The header is a chain: the dash follows the artist's right edge and the album the
            // dash's, 5 pixels apart. Only the artist has a fixed left edge, so a change to one
            // width must move all that follow.
            EXPECT_EQ(model.Hyphen0().Left(), RightEdge(model.Artist()) + 5);
            EXPECT_EQ(model.Album().Left(), RightEdge(model.Hyphen0()) + 5);
            EXPECT_EQ(model.Album().Top(), 30);

            for (int row = 1; row <= c.titlesPerPage; ++row) {
                SCOPED_TRACE("row " + std::to_string(row));
                const int top = 25 * row + 45;
                EXPECT_EQ(model.Number(row).geometry.topLeft(), QPoint(c.numberLeft, top));
                EXPECT_EQ(model.Hyphen(row).geometry.topLeft(), QPoint(c.hyphenLeft, top));
                EXPECT_EQ(model.Title(row).Box(), QRect(c.titleLeft, top, c.titleWidth, 22));
                EXPECT_EQ(model.Time(row).geometry.topLeft(), QPoint(c.timeLeft, top));
                for (const PageElement* label : {&model.Number(row), &model.Hyphen(row),
                                                 &model.Title(row), &model.Time(row)}) {
                    EXPECT_TRUE(label->visible) << label->name.toStdString();
                }
            }
            // The bar stands at row 1 until content selects another row. Its height of 26 reaches
            // over the row's 22 pixels and the gap below.
            EXPECT_EQ(model.Shape1().Box(), QRect(c.barLeft, 70, c.barWidth, 26));

            EXPECT_EQ(model.Shape3().visible, c.cover);
            EXPECT_EQ(model.Image1().visible, c.cover);
            for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
                EXPECT_EQ(model.MP3InfoF(n).visible, c.cover);
            }
            for (int n = 1; n <= PageModel::kInfoValues; ++n) {
                EXPECT_EQ(model.MP3InfoV(n).visible, c.cover);
            }
            if (c.cover) {
                EXPECT_EQ(model.Shape3().Box(), QRect(c.coverFrame, QSize(204, 204)));
                EXPECT_EQ(model.Image1().Box(), QRect(c.coverPicture, QSize(200, 200)));
                for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
                    EXPECT_EQ(model.MP3InfoF(n).geometry.topLeft(),
                              QPoint(c.captionLeft, c.firstCaptionTop + 40 * (n - 1)));
                }
                for (int n = 1; n <= PageModel::kInfoValues; ++n) {
                    EXPECT_EQ(model.MP3InfoV(n).geometry.topLeft(),
                              QPoint(c.valueLeft, c.firstValueTop + 40 * (n - 1)));
                }
            }
            EXPECT_EQ(model.NPage().geometry.topLeft(), QPoint(c.nextPageLeft, 520));
            EXPECT_EQ(model.PPage().geometry.topLeft(), QPoint(c.prevPageLeft, 520));
        }
    }
}

// The hyphen column is the number column plus the measured width plus 2: one digit gives 40 + 11 +
// 2 = 53, four give 40 + 44 + 2 = 86. The title's right edge stays at 385, so a wider number makes
// the titles narrower and never pushes them into the times.
TEST(PageLayoutsTest, HyphensAndTitlesFollowTheWidthOfTheFirstNumber) {
    struct Case {
        const char* number;
        int hyphenLeft;
    };
    for (const Case& c : {Case{"", 42}, Case{"1", 53}, Case{"001", 75}, Case{"1234", 86}}) {
        SCOPED_TRACE(c.number);
        PageModel model = StartPage();
        model.Number(1).text = QString::fromLatin1(c.number);
        ApplyLayout(model, 1, kEverything);
        // The last row is checked too, although its own number is empty: the width of row 1 alone
        // decides for the whole column.
        for (int row : {1, 19}) {
            EXPECT_EQ(model.Hyphen(row).Left(), c.hyphenLeft);
            EXPECT_EQ(model.Title(row).Left(), c.hyphenLeft + 10);
            EXPECT_EQ(RightEdge(model.Title(row)), 385);
        }
    }
}

// Visibility has to be set anew for every row at each change of layout. Rows 12 to 19, hidden by
// layout 3, would stay away if the next layout only showed what its switches concern, and a column
// switched off must not come back with them.
TEST(PageLayoutsTest, RowsPastElevenAreHiddenInLayout3AndComeBackWithTheSwitches) {
    const std::vector<LayoutSwitches> switches = {
        {true, true, true}, {false, true, true}, {true, false, true}, {false, false, true}};
    for (int layout : {1, 2, 4}) {
        for (const LayoutSwitches& s : switches) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", numbers " +
                         std::to_string(s.showNumbers) + ", times " + std::to_string(s.showTimes));
            PageModel model = StartPage();
            ASSERT_EQ(ApplyLayout(model, 3, s), 11);
            for (int row = 1; row <= kRows; ++row) {
                const bool onPage = row <= 11;
                EXPECT_EQ(model.Number(row).visible, onPage && s.showNumbers) << row;
                EXPECT_EQ(model.Hyphen(row).visible, onPage && s.showNumbers) << row;
                EXPECT_EQ(model.Title(row).visible, onPage) << row;
                EXPECT_EQ(model.Time(row).visible, onPage && s.showTimes) << row;
            }
            ASSERT_EQ(ApplyLayout(model, layout, s), 19);
            for (int row = 1; row <= kRows; ++row) {
                EXPECT_EQ(model.Number(row).visible, s.showNumbers) << row;
                EXPECT_EQ(model.Hyphen(row).visible, s.showNumbers) << row;
                EXPECT_TRUE(model.Title(row).visible) << row;
                EXPECT_EQ(model.Time(row).visible, s.showTimes) << row;
                EXPECT_EQ(model.Number(row).Top(), 25 * row + 45) << row;
            }
        }
    }
}

// Without times a title grows by 75 to the right; without numbers it starts at the number column
// and keeps its right edge. In layout 1 the title's 85 to 385 becomes 85 to 460 in the first case
// and 40 to 385 in the second.
TEST(PageLayoutsTest, HiddenColumnsGiveTheirRoomToTheTitles) {
    for (int layout = 1; layout <= 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        PageModel full = StartPage();
        const int rows = ApplyLayout(full, layout, kEverything);
        const int numberColumn = full.Number(1).Left();

        PageModel noTimes = StartPage();
        ApplyLayout(noTimes, layout, {true, false, true});
        PageModel noNumbers = StartPage();
        ApplyLayout(noNumbers, layout, {false, true, true});
        for (int row = 1; row <= rows; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(noTimes.Title(row).Left(), full.Title(row).Left());
            EXPECT_EQ(noTimes.Title(row).Width(), full.Title(row).Width() + 75);
            EXPECT_FALSE(noTimes.Time(row).visible);

            EXPECT_EQ(noNumbers.Title(row).Left(), numberColumn);
            EXPECT_EQ(RightEdge(noNumbers.Title(row)), RightEdge(full.Title(row)));
            EXPECT_FALSE(noNumbers.Number(row).visible);
            EXPECT_FALSE(noNumbers.Hyphen(row).visible);
        }
        // The bar keeps its place: it still starts 5 pixels before the number column.
        EXPECT_EQ(noNumbers.Shape1().Box(), full.Shape1().Box());
        EXPECT_EQ(noNumbers.Shape1().Left(), numberColumn - 5);
    }
}

// Layout 4 hides the panel whatever the switch says, so the layout after it must take the
// visibility from the switch and not from what it finds on the page.
TEST(PageLayoutsTest, CoverAndPanelReturnAfterLayout4AsTheSwitchSays) {
    for (bool mp3Info : {true, false}) {
        SCOPED_TRACE(mp3Info ? "panel on" : "panel off");
        PageModel model = StartPage();
        ApplyLayout(model, 4, {true, true, mp3Info});
        EXPECT_FALSE(model.Shape3().visible);
        EXPECT_FALSE(model.Image1().visible);
        EXPECT_FALSE(model.MP3InfoF(1).visible);
        EXPECT_FALSE(model.MP3InfoV(4).visible);

        ApplyLayout(model, 1, {true, true, mp3Info});
        EXPECT_TRUE(model.Shape3().visible);
        EXPECT_TRUE(model.Image1().visible);
        for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
            EXPECT_EQ(model.MP3InfoF(n).visible, mp3Info) << n;
        }
        for (int n = 1; n <= PageModel::kInfoValues; ++n) {
            EXPECT_EQ(model.MP3InfoV(n).visible, mp3Info) << n;
        }
    }
    PageModel model = StartPage();
    // A result of 0 titles per page marks a layout number that does not exist. The model must stay
    // as it was, with the numbers at their starting place.
    EXPECT_EQ(ApplyLayout(model, 5, kEverything), 0);
    EXPECT_EQ(model.Number(1).Left(), 40) << "an unknown layout changes nothing";
}

// Whether the header fits into the frame at a point size, as the page measures its texts.
bool HeaderFits(const PageModel& model, int points) {
    // Measures a copy of the label at the trial size. The copy has to size itself, because
    // FitHeader leaves the real labels with fixed boxes, whose width would be given back whatever
    // the point size.
    const auto width = [&](const PageElement& label) {
        PageElement sized = label;
        sized.pixelSize = page::PointsToPixels(points);
        sized.autoSize = true;
        return sized.Width();
    };
    const int albumRight = model.Artist().Left() + width(model.Artist()) + 5 +
                           width(model.Hyphen0()) + 5 + width(model.Album());
    // The limit is 5 pixels short of Shape2's width: with a width of 635 the album must end at 630
    // or before. The 2 extra pixels of each fitted box are not counted here.
    return albumRight <= model.Shape2().geometry.width() - 5;
}

// Checks the chosen size from both sides: the header fits at it, and at one point more it does
// not. This way no pixel sizes need to be written down for the long texts.
TEST(FitHeaderTest, HeaderTakesTheLargestSizeAtWhichTheAlbumEndsInsideTheFrame) {
    struct Case {
        std::string what;
        std::string artist;
        std::string album;
        int frameWidth;
        int expectedPixels;       // 0: smaller than 26 points
        bool smallerThanPrevious; // the same texts in a narrower frame
    };
    const std::string longArtist = "The Extraordinarily Long Named Orchestra";
    const std::string longAlbum = "Live at the Royal Concert Hall, Second Night";
    // The order counts for the narrow frame: its size is compared with that of the case just
    // before it, which has the same texts in the wider frame.
    const std::vector<Case> cases = {
        {"short header", "Abba", "Gold", 635, 35, false},
        {"long header", longArtist, longAlbum, 635, 0, false},
        {"long header, narrow frame", longArtist, longAlbum, 400, 0, true},
        {"long artist alone", longArtist + longArtist, "", 635, 0, false},
    };
    int previousPixels = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageModel model = StartPage();
        // The frame has to be set before FitHeader runs, as its width sets the room for the
        // header.
        model.SetFrame(QRect(35, 35, c.frameWidth, 516));
        ApplyLayout(model, 1, kEverything);
        model.Artist().text = QString::fromStdString(c.artist);
        model.Album().text = QString::fromStdString(c.album);
        model.Hyphen0().text = QStringLiteral("-");
        page::FitHeader(model);

        const PageElement& artist = model.Artist();
        const PageElement& hyphen = model.Hyphen0();
        const PageElement& album = model.Album();
        EXPECT_EQ(hyphen.pixelSize, artist.pixelSize);
        EXPECT_EQ(album.pixelSize, artist.pixelSize);
        if (c.expectedPixels != 0) {
            EXPECT_EQ(artist.pixelSize, c.expectedPixels);
        } else {
            EXPECT_LT(artist.pixelSize, 35);
        }
        // The label holds only pixels, so the point size is found by trying from the largest, 26,
        // down. A size of 35 pixels stops the search at once at 26; the search never goes below 6,
        // the smallest size.
        int points = 26;
        while (points > 6 && page::PointsToPixels(points) != artist.pixelSize) {
            --points;
        }
        EXPECT_TRUE(HeaderFits(model, points));
        // At 26 points there is no larger size to try, so the check for needless shrinking applies
        // only below it.
        if (points < 26) {
            EXPECT_FALSE(HeaderFits(model, points + 1)) << "shrunk further than needed";
        }
        if (c.smallerThanPrevious) {
            EXPECT_LT(artist.pixelSize, previousPixels);
        }
        previousPixels = artist.pixelSize;

        // The boxes stay 2 pixels larger than their texts; dash and album follow 5 apart.
        for (const PageElement* label : {&artist, &hyphen, &album}) {
            // Fitting fixes the box, so the text's own size is measured on a copy that sizes
            // itself.
            EXPECT_FALSE(label->autoSize);
            PageElement text = *label;
            text.autoSize = true;
            EXPECT_EQ(label->Box().size(), text.Box().size() + QSize(2, 2))
                << label->name.toStdString();
        }
        EXPECT_EQ(artist.Left(), 40);
        EXPECT_EQ(hyphen.Left(), RightEdge(artist) + 5);
        EXPECT_EQ(album.Left(), RightEdge(hyphen) + 5);
    }
}

// The shrinking has to end even when no size fits. 400 letters stay too wide, so all it can do is
// stop at 6 points, for the short album as well, since the header keeps one size throughout.
TEST(FitHeaderTest, TextsThatNeverFitEndAtTheSmallestSize) {
    PageModel model = StartPage();
    model.Artist().text = QString(400, QLatin1Char('W'));
    model.Album().text = QStringLiteral("Album");
    page::FitHeader(model);
    EXPECT_EQ(model.Artist().pixelSize, page::PointsToPixels(6));
    EXPECT_EQ(model.Album().pixelSize, page::PointsToPixels(6));
}

// A small picture of one colour, so that a single pixel read back from the model tells which
// picture arrived.
PictureRef MakePicture(QColor colour) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return std::make_shared<const page::ImagePicture>(image);
}

// Applies two contents to the same model in turn. The second shows that what the first one set,
// the cover, the selection and the page sign, is replaced and does not linger.
TEST(PageFillTest, ContentFillsTheRowsHeaderPicturesAndSigns) {
    PageModel model = StartPage();
    ApplyLayout(model, 1, kEverything);

    PageContent content;
    // Index 0 here is row 1 of the model, while SelectedRow counts from 1 like the model does.
    content.Rows[0] = {"001", "-", "Rock & Roll", "(3:05)"};
    content.Rows[1] = {"002", "-", "Second", "(4:10)"};
    content.Rows[2] = {"003", "-", "Dritter Titel äöü", "(10:00)"};
    content.Artist = "Artist";
    content.Album = "Album";
    content.Hyphen0 = "-";
    content.MP3InfoV = {"MPEG 1 Layer III", "Joint Stereo", "128 kBit/s", "44100 Hz"};
    content.Cover = MakePicture(Qt::red);
    content.SelectionVisible = true;
    content.SelectedRow = 3;
    content.NextPageVisible = true;
    page::ApplyContent(model, content);

    EXPECT_EQ(model.Title(1).text, QStringLiteral("Rock & Roll"));
    EXPECT_EQ(model.Title(3).text, QStringLiteral("Dritter Titel äöü"));
    EXPECT_EQ(model.Number(2).text, QStringLiteral("002"));
    EXPECT_EQ(model.Time(3).text, QStringLiteral("(10:00)"));
    // Rows without content are emptied, not left with what they showed before.
    EXPECT_TRUE(model.Number(4).text.isEmpty());
    EXPECT_TRUE(model.Hyphen(19).text.isEmpty());
    EXPECT_EQ(model.MP3InfoV(3).text, QStringLiteral("128 kBit/s"));
    EXPECT_TRUE(model.Shape1().visible);
    // The bar follows the selected row: row 3 puts it at 25 * 3 + 45 = 120, and row 1 in the
    // second content back at 70.
    EXPECT_EQ(model.Shape1().Top(), model.Number(3).Top());
    EXPECT_EQ(model.Image1().image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(model.Image3().visible);
    EXPECT_TRUE(model.NPage().visible);
    EXPECT_FALSE(model.PPage().visible);

    // The next title has a background but no cover.
    content.Cover = nullptr;
    content.Background = MakePicture(Qt::green);
    content.SelectedRow = 1;
    content.NextPageVisible = false;
    content.PrevPageVisible = true;
    page::ApplyContent(model, content);
    // A missing cover empties the picture, else the title would be shown with the cover of the one
    // before. A missing background is handled by hiding Image3 instead.
    EXPECT_TRUE(model.Image1().image.isNull());
    EXPECT_TRUE(model.Image3().visible);
    EXPECT_EQ(model.Image3().image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(model.Shape1().Top(), 70);
    EXPECT_FALSE(model.NPage().visible);
    EXPECT_TRUE(model.PPage().visible);
}

// The content carries the dash in all four cases, so whether it shows is decided by ApplyContent
// from the two texts.
TEST(PageFillTest, DashStandsOnlyBetweenAnArtistAndAnAlbum) {
    struct Case {
        const char* artist;
        const char* album;
        bool dash;
    };
    for (const Case& c : {Case{"Artist", "Album", true}, Case{"Artist", "", false},
                          Case{"", "Album", false}, Case{"", "", false}}) {
        SCOPED_TRACE(std::string(c.artist) + " / " + c.album);
        PageModel model = StartPage();
        PageContent content;
        content.Artist = c.artist;
        content.Album = c.album;
        content.Hyphen0 = "-";
        page::ApplyContent(model, content);
        EXPECT_EQ(model.Hyphen0().visible, c.dash);
        EXPECT_EQ(model.Artist().text, QString::fromUtf8(c.artist));
    }
}

// Drawn as wide as the label measures it and as the painter draws it, whichever is more.
int DrawnWidth(const QFont& font, const QString& text) {
    // The two measures can differ, and the fractional one is rounded up, so a text that passes
    // with this width is not cut by a pixel in either.
    return std::max(page::TextWidth(font, text),
                    static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))));
}

// Today's rules end a title too long for its row in "…" that fits the row, cut between whole
// letters; the classic reading keeps the whole text, which the row's box cuts.
TEST(PageFillTest, ALongTitleEndsInAnEllipsisThatFitsItsRowUnderTodaysRules) {
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* what;
        QString title;
    };
    // In the third title a repeat takes four QChars for two letters, a pair for the marked letter
    // and a surrogate pair for the other, so a cut is right only after an even number of QChars.
    const std::vector<Case> cases = {
        {"Latin", QStringLiteral("The Very Long Title Of A Song That Goes On And On Forever")},
        {"Japanese", QString(200, QChar(0x97F3))},
        // A letter with its combining mark and a character beyond the 16-bit plane stay whole.
        {"marks and surrogates", QString::fromUtf8("e\u0301\U0001D11E").repeated(60)},
        {"blanks where it is cut", QStringLiteral("Wide         ").repeated(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool elide : {true, false}) {
            SCOPED_TRACE(elide ? "today" : "classic");
            // The layout must come before the content, since the room for a title is the width
            // that the layout gave its row.
            PageModel model = StartPage();
            ApplyLayout(model, 1, kEverything);
            PageContent content;
            content.ElideTexts = elide;
            content.Rows[0] = {"001", "-", c.title.toStdString(), "(3:05)"};
            content.Rows[1] = {"002", "-", "Short", "(4:10)"};
            page::ApplyContent(model, content);
            const PageElement& title = model.Title(1);
            EXPECT_EQ(model.Title(2).text, QStringLiteral("Short"));
            if (!elide) {
                EXPECT_EQ(title.text, c.title);
                continue;
            }
            ASSERT_TRUE(title.text.endsWith(ellipsis)) << title.text.toStdString();
            // The ellipsis is one QChar, so taking one off leaves the part of the title that was
            // kept.
            const QString start = title.text.chopped(1);
            EXPECT_LE(DrawnWidth(title.Font(), title.text), title.geometry.width());
            EXPECT_TRUE(c.title.startsWith(start));
            // Blanks before the ellipsis are trimmed, so the kept part ends in a visible letter
            // and may be shorter than the room allows.
            EXPECT_FALSE(start.isEmpty() || start.back().isSpace());
            // Cut between letters, and no letter more would fit.
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, c.title);
            letters.setPosition(start.size());
            EXPECT_TRUE(letters.isAtBoundary());
            const qsizetype next = letters.toNextBoundary();
            QString longer = c.title.left(next);
            // One more blank would be trimmed again and prove nothing, so the text is lengthened
            // to the next visible letter. After a cut behind "Wide" that is the W of the next
            // word. The size check ends the loop when the title is used up.
            while (longer.back().isSpace() && longer.size() < c.title.size()) {
                longer = c.title.left(letters.toNextBoundary());
            }
            EXPECT_GT(DrawnWidth(title.Font(), longer + ellipsis), title.geometry.width());
        }
    }
}

// A header too long even in the smallest font: today's rules cut the artist, the album or
// both to their share of the room, each ending in "…", and the album ends inside the frame.
TEST(PageFillTest, AHeaderTooLongAtTheSmallestSizeEndsInEllipsesInsideTheFrame) {
    const QString ellipsis(QChar(0x2026));
    const QString longText = QStringLiteral("Wolfgang Amadeus ").repeated(12);
    struct Case {
        const char* what;
        // The flags tell which text may lose letters: a short partner such as "Abba" must come
        // through whole, and the long one takes the whole cut.
        QString artist;
        QString album;
        bool artistCut;
        bool albumCut;
    };
    const std::vector<Case> cases = {
        {"long album", QStringLiteral("Abba"), longText, false, true},
        {"long artist", longText, QStringLiteral("Gold"), true, false},
        {"both long", longText, longText, true, true},
        {"long artist alone", longText, QString(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool elide : {true, false}) {
            SCOPED_TRACE(elide ? "today" : "classic");
            PageModel model = StartPage();
            ApplyLayout(model, 1, kEverything);
            PageContent content;
            content.ElideTexts = elide;
            content.Artist = c.artist.toStdString();
            content.Album = c.album.toStdString();
            content.Hyphen0 = "-";
            page::ApplyContent(model, content);
            const PageElement& artist = model.Artist();
            const PageElement& album = model.Album();
            // Cutting is the last resort: the font must first have gone down to 6 points, under
            // both rules.
            EXPECT_EQ(artist.pixelSize, page::PointsToPixels(6));
            if (!elide) {
                EXPECT_EQ(artist.text, c.artist);
                EXPECT_EQ(album.text, c.album);
                // The classic header really runs past the frame, by more than the 2 pixels that a
                // fitted box is larger than its text.
                EXPECT_GT(RightEdge(album), model.Shape2().geometry.width() - 5 + 2);
                continue;
            }
            EXPECT_EQ(artist.text.endsWith(ellipsis), c.artistCut) << artist.text.toStdString();
            EXPECT_EQ(album.text.endsWith(ellipsis), c.albumCut) << album.text.toStdString();
            for (const auto& [shown, given, cut] : {std::tuple{artist.text, c.artist, c.artistCut},
                                                    std::tuple{album.text, c.album, c.albumCut}}) {
                if (cut) {
                    EXPECT_TRUE(given.startsWith(shown.chopped(1))) << shown.toStdString();
                } else {
                    EXPECT_EQ(shown, given);
                }
            }
            EXPECT_LE(album.Left() + DrawnWidth(album.Font(), album.text),
                      model.Shape2().geometry.width() - 5);
            // The boxes are placed again after the cut, so dash and album follow the shortened
            // artist and not its former width.
            EXPECT_EQ(model.Hyphen0().Left(), RightEdge(artist) + 5);
            EXPECT_EQ(album.Left(), RightEdge(model.Hyphen0()) + 5);
        }
    }
}

// Gives each key a colour of its own and looks for it on the elements of that key, so two keys
// that were mixed up, or an element painted by the wrong one, would show.
TEST(PageColoursTest, EachColourKeyPaintsItsElements) {
    struct Group {
        Setting key;
        std::vector<QString> elements;
    };
    const auto rows = [](const char* family) {
        std::vector<QString> names;
        for (int row = 1; row <= kRows; ++row) {
            names.push_back(QString::fromLatin1(family) + QString::number(row));
        }
        return names;
    };
    // The header's dash has no key of its own and takes the colour of the rows' hyphens.
    std::vector<QString> hyphens = rows("Hyphen");
    hyphens.push_back(QStringLiteral("Hyphen0"));
    const std::vector<Group> groups = {
        {Setting::Marker, {QStringLiteral("Shape1")}},
        {Setting::BackGround, {QStringLiteral("Shape2")}},
        {Setting::PixFrame, {QStringLiteral("Shape3")}},
        {Setting::OverScan, {}},
        {Setting::Artist, {QStringLiteral("Artist")}},
        {Setting::Album, {QStringLiteral("Album")}},
        {Setting::MP3InfoF,
         {QStringLiteral("MP3InfoF1"), QStringLiteral("MP3InfoF2"), QStringLiteral("MP3InfoF3"),
          QStringLiteral("MP3InfoF4"), QStringLiteral("MP3InfoF5")}},
        {Setting::MP3InfoV,
         {QStringLiteral("MP3InfoV1"), QStringLiteral("MP3InfoV2"), QStringLiteral("MP3InfoV3"),
          QStringLiteral("MP3InfoV4")}},
        {Setting::PageSign, {QStringLiteral("NPage"), QStringLiteral("PPage")}},
        {Setting::Number, rows("Number")},
        {Setting::Title, rows("Title")},
        {Setting::Time, rows("Time")},
        {Setting::Hyphen, hyphens},
    };
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    // Thirteen different colours, stored as 0x00BBGGRR.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Red is the lowest byte. The first key gets 0x00F08010, which must come out as red 0x10,
        // green 0x80 and blue 0xF0. Red stays below 0x1D and blue above 0xE3, so exchanged
        // channels cannot pass.
        const int value = static_cast<int>(0x10 + i) | (static_cast<int>(0x80 + i) << 8) |
                          (static_cast<int>(0xF0 - i) << 16);
        ASSERT_TRUE(settings.WriteInteger(groups[i].key, value));
    }
    PageModel model;
    page::ApplyColourSettings(model, settings);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const QColor expected(static_cast<int>(0x10 + i), static_cast<int>(0x80 + i),
                              static_cast<int>(0xF0 - i));
        // Read from the model as well as from the elements, because OverScan has no element that
        // could show its colour.
        EXPECT_EQ(model.Colour(groups[i].key), expected) << i;
        for (const QString& name : groups[i].elements) {
            EXPECT_EQ(model.Element(name).colour, expected) << name.toStdString();
        }
    }

    // A colour command in layout 3 recolours the eleven rows of the page only.
    model.SetColour(Setting::Number, Qt::white, 11);
    EXPECT_EQ(model.Number(11).colour, QColor(Qt::white));
    EXPECT_NE(model.Number(12).colour, QColor(Qt::white));
}

// The marker is painted white first, so that its blue can only come from ApplyColourSettings: a
// key without a value must set the default and not leave the colour it finds.
TEST(PageColoursTest, MissingKeysGiveTheDefaultColours) {
    TempDir dir;
    SettingsFile settings(dir.File("lumora.ini"));
    PageModel model;
    model.SetColour(Setting::Marker, Qt::white);
    page::ApplyColourSettings(model, settings);
    EXPECT_EQ(model.Shape1().colour, QColor(0, 0, 255)); // 16711680 is blue
    EXPECT_EQ(model.Time(7).colour, QColor(255, 0, 0));  // 255 is red
}

} // namespace
