/*
 * Turns stored settings and the content of one page into the colours, texts, pictures and sizes
 * held by a PageModel. ApplyPageSettings sets colours and frame; ApplyContent then writes texts
 * and pictures, shrinks or cuts what is too wide and ends in FitHeader. The order matters: the
 * header's limit and the cover's fill are read from the frame, and the title widths and the
 * selection bar's top from rows already laid out. Cutting goes through ElidedText, measured in the
 * label's own font.
 */
#include "page/PageFill.h"

#include "core/album/PageContent.h"
#include "core/app/SettingsFile.h"
#include "page/PageFont.h"
#include "page/PictureFiles.h"
#include "page/SettingColour.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace page {

namespace {

constexpr int kHeaderStartPoints = 26;
constexpr int kHeaderLeastPoints = 6;
constexpr int kHeaderGap = 5;
constexpr int kLeastPixels = 6;
constexpr int kHeaderMargin = 2; // a fitted header label is this much larger than its text

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The artist's left edge is the anchor. The dash moves first because the album reads its new
// place. A hidden dash still takes up its width.
void PlaceHeader(PageModel& model) {
    const PageElement& artist = model.Artist();
    PageElement& hyphen = model.Hyphen0();
    hyphen.SetLeft(artist.Left() + artist.Width() + kHeaderGap);
    model.Album().SetLeft(hyphen.Left() + hyphen.Width() + kHeaderGap);
}

// A text as wide as the painter draws it and as the label measures it, whichever is more.
int DrawnWidth(const QFont& font, const QString& text) {
    // Rounded advances can add up to less than the drawn line: ten letters of 5.4 pixels count as
    // 50 but are drawn 54 wide.
    return std::max(TextWidth(font, text),
                    static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))));
}

int DrawnWidth(const PageElement& label) {
    return DrawnWidth(label.Font(), label.text);
}

void Elide(PageElement& label, int width) {
    // ElideHeader can pass a negative width when the artist's "…" alone overfills the room; an
    // empty text would then turn into "…".
    if (!label.text.isEmpty()) {
        label.text = ElidedText(label.Font(), label.text, width);
    }
}

// The artist and the album share the header's room left beside the dash: a text that needs
// less than half keeps it whole, the other takes the rest.
void ElideHeader(PageModel& model, int limit) {
    PageElement& artist = model.Artist();
    PageElement& album = model.Album();
    const int beside = album.Left() - (artist.Left() + artist.Width()); // the dash and gaps
    // The artist's and the dash's boxes grow by their margin once fitted, moving the album.
    const int room = std::max(0, limit - artist.Left() - beside - 2 * kHeaderMargin);
    const int artistWidth = DrawnWidth(artist);
    const int albumWidth = DrawnWidth(album);
    // With a room of 400, an album of 150 stays whole and the artist gets 250. Artist 300 and
    // album 500 both exceed 200, so the artist is cut to 200. Artist 100 and album 500 match
    // neither branch, and the artist stays whole.
    if (album.text.isEmpty() || albumWidth <= room / 2) {
        Elide(artist, room - (album.text.isEmpty() ? 0 : albumWidth));
    } else if (artistWidth > room / 2) {
        Elide(artist, room / 2);
    }
    // Measured again because the artist may just have been cut; pixels it leaves of its share go
    // to the album.
    Elide(album, room - DrawnWidth(artist));
    PlaceHeader(model);
}

// The largest size from pixels down that lets the label's text fit its fixed width.
void FitToBox(PageElement& label, int pixels) {
    // Starting from the full size lets a value shrunk for a long text grow again when a shorter
    // one follows.
    label.pixelSize = pixels;
    while (label.pixelSize > kLeastPixels && DrawnWidth(label) > label.geometry.width()) {
        --label.pixelSize;
    }
}

void SetHeaderPoints(PageModel& model, int points) {
    const int pixels = PointsToPixels(points);
    model.Artist().pixelSize = pixels;
    model.Hyphen0().pixelSize = pixels;
    model.Album().pixelSize = pixels;
    PlaceHeader(model);
}

} // namespace

void ApplyColourSettings(PageModel& model, const SettingsFile& settings) {
    for (Setting key : PageModel::ColourKeys()) {
        model.SetColour(key, ColourFromSetting(settings.ReadInteger(key)));
    }
}

void ApplySchemeColours(PageModel& model, const std::vector<int>& colours) {
    const std::vector<Setting>& keys = PageModel::ColourKeys();
    // Position alone ties a colour to its key: five colours change the first five keys, and
    // colours past the last key are ignored.
    for (std::size_t i = 0; i < std::min(colours.size(), keys.size()); ++i) {
        model.SetColour(keys[i], ColourFromSetting(colours[i]));
    }
}

std::vector<int> PageColours(const PageModel& model) {
    std::vector<int> colours;
    for (Setting key : PageModel::ColourKeys()) {
        colours.push_back(SettingFromColour(model.Colour(key)));
    }
    return colours;
}

// Changes font flags only; sizes and cuts measured in the former style stay until ApplyContent
// runs again.
void SetPageTextBold(PageModel& model, bool bold) {
    const auto style = [bold](PageElement& label) {
        label.bold = bold;
        label.underline = false;
    };
    for (PageElement* label : {&model.Artist(), &model.Album(), &model.Hyphen0()}) {
        style(*label);
    }
    for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
        style(model.MP3InfoF(n));
    }
    for (int n = 1; n <= PageModel::kInfoValues; ++n) {
        style(model.MP3InfoV(n));
    }
    for (int row = 1; row <= PageModel::kRows; ++row) {
        for (PageElement* label :
             {&model.Number(row), &model.Title(row), &model.Time(row), &model.Hyphen(row)}) {
            style(*label);
        }
    }
}

QRect StoredFrame(const SettingsFile& settings) {
    return QRect(settings.ReadInteger(Setting::OverScanLeft),
                 settings.ReadInteger(Setting::OverScanTop),
                 settings.ReadInteger(Setting::OverScanWidth),
                 settings.ReadInteger(Setting::OverScanHeight));
}

void ApplyPageSettings(PageModel& model, const SettingsFile& settings) {
    ApplyColourSettings(model, settings);
    model.SetFrame(StoredFrame(settings));
}

void ApplyContent(PageModel& model, const PageContent& content) {
    for (int row = 1; row <= PageModel::kRows; ++row) {
        const PageRow& texts = content.Rows[static_cast<std::size_t>(row - 1)];
        model.Number(row).text = FromUtf8(texts.Number);
        model.Hyphen(row).text = FromUtf8(texts.Hyphen);
        model.Title(row).text = FromUtf8(texts.Title);
        model.Time(row).text = FromUtf8(texts.Time);
        // A title that sizes itself has no fixed width to cut to. The full text was written just
        // above, so repeated calls do not cut a cut title again.
        if (content.ElideTexts && !model.Title(row).autoSize) {
            Elide(model.Title(row), model.Title(row).geometry.width());
        }
    }
    model.Artist().text = FromUtf8(content.Artist);
    model.Album().text = FromUtf8(content.Album);
    model.Hyphen0().text = FromUtf8(content.Hyphen0);
    model.Hyphen0().visible =
        content.Hyphen0Visible && !content.Artist.empty() && !content.Album.empty();
    if (const PageModel::InfoCaptions* captions = model.CaptionsFor(content.OtherFormat)) {
        for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
            model.MP3InfoF(n).text = (*captions)[static_cast<std::size_t>(n - 1)];
        }
    }
    for (int n = 1; n <= PageModel::kInfoValues; ++n) {
        PageElement& value = model.MP3InfoV(n);
        value.text = FromUtf8(content.MP3InfoV[static_cast<std::size_t>(n - 1)]);
        FitToBox(value, PageModel::kInfoPixels);
    }

    PageElement& cover = model.Image1();
    cover.image = ImageOf(content.Cover);
    // Copies the frame's colour as it stands now. Whether the cover shows is left to ApplyLayout,
    // while the background's visibility follows its picture.
    cover.colour = content.CoverAreaPainted ? model.Shape2().colour : QColor();
    PageElement& background = model.Image3();
    background.image = ImageOf(content.Background);
    background.visible = !background.image.isNull();

    PageElement& bar = model.Shape1();
    bar.visible = content.SelectionVisible;
    // Number throws outside 1 to 19, so 0 selects row 1 and 25 row 19. The bar's left edge and
    // width stay as the layout set them.
    const int selected = std::clamp(content.SelectedRow, 1, PageModel::kRows);
    bar.SetTop(model.Number(selected).Top());

    model.NPage().visible = content.NextPageVisible;
    model.PPage().visible = content.PrevPageVisible;
    FitHeader(model, content.ElideTexts);
}

QString ElidedText(const QFont& font, const QString& text, int width) {
    if (DrawnWidth(font, text) <= width) {
        return text;
    }
    // The places between letters: a letter with its marks, or a pair of surrogates, stays whole.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    // The text's own end is left out, since the whole text is known to be too wide: "abc" gives 1
    // and 2.
    for (qsizetype end = letters.toNextBoundary(); end > 0 && end < text.size();
         end = letters.toNextBoundary()) {
        ends.push_back(end);
    }
    const auto cut = [&](std::size_t letterCount) {
        QString start = letterCount == 0 ? QString() : text.left(ends[letterCount - 1]);
        while (!start.isEmpty() && start.back().isSpace()) {
            start.chop(1);
        }
        return start + QChar(0x2026);
    };
    // The widest start that fits, by halving: a longer start is never narrower.
    std::size_t fits = 0;
    std::size_t tooWide = ends.size() + 1;
    // fits is a count of letters that fits, or 0 as the unmeasured last resort; tooWide is one
    // that does not. For "abc" the search starts between 0 and 3; if 1 fits and 2 does not, the
    // result is "a…". The middle stays below tooWide, so cut never reads past ends.
    while (tooWide - fits > 1) {
        const std::size_t middle = fits + (tooWide - fits) / 2;
        if (DrawnWidth(font, cut(middle)) <= width) {
            fits = middle;
        } else {
            tooWide = middle;
        }
    }
    return cut(fits);
}

void FitHeader(PageModel& model, bool elide) {
    PageElement& artist = model.Artist();
    PageElement& hyphen = model.Hyphen0();
    PageElement& album = model.Album();
    for (PageElement* label : {&artist, &hyphen, &album}) {
        // An earlier call froze the labels; without this their widths would ignore the font sizes
        // tried below.
        label->autoSize = true;
    }
    const int limit = model.Shape2().geometry.width() - kHeaderGap;
    int points = kHeaderStartPoints;
    SetHeaderPoints(model, points);
    while (album.Left() + album.Width() > limit && points > kHeaderLeastPoints) {
        SetHeaderPoints(model, --points);
    }
    // Width counts rounded advances, DrawnWidth the real ones too, so a header that satisfied the
    // loop above the smallest size can still be cut here.
    if (elide && album.Left() + DrawnWidth(album) > limit) {
        ElideHeader(model, limit);
    }
    // From here on the three keep their size, two pixels larger than their texts.
    for (PageElement* label : {&artist, &hyphen, &album}) {
        // Freezing comes first: while autoSize is on, Box ignores the geometry's size and the
        // margin would have no effect. The size is taken anew from the text, so margins do not
        // pile up over repeated calls.
        label->FreezeSize();
        label->geometry.setSize(label->geometry.size() + QSize(kHeaderMargin, kHeaderMargin));
    }
    // The wider boxes move the dash by 2 and the album by 4 pixels, the 4 that ElideHeader held
    // back.
    PlaceHeader(model);
}

} // namespace page
