#pragma once

#include "core/app/SettingsFile.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// The album page as the television shows it: every element by its name, where it stands,
// what it shows and in which colour. The layouts move the elements, the page content fills
// them, and one renderer paints them for the window and for the captured pictures alike.
namespace page {

inline constexpr int kPageWidth = 704;
inline constexpr int kPageHeight = 576;

enum class ElementKind { Label, Rectangle, Picture };

// Width of a text in a page font: the advances of its characters, each rounded to whole
// pixels, so a label is as wide as the television's integer glyph advances make it ("001" in
// the 19-pixel row font is 33 pixels).
int TextWidth(const QFont& font, const QString& text);
// Height of a line in a page font: ascent and descent, rounded up (22 for 19 pixels).
int TextHeight(const QFont& font);

// One element of the page. Labels are transparent, bold "Arial" of a pixel size, and show
// "&" as it is. A label that sizes itself (autoSize) stands at the top-left of its geometry
// and is as large as its text; every other element fills its geometry, and a label's text
// that does not fit is cut off at the edges of its box.
struct PageElement {
    QString name;
    ElementKind kind = ElementKind::Label;
    QRect geometry;
    QString text;
    int pixelSize = 19;
    bool bold = true;
    bool underline = false;
    QColor colour; // font of a label; fill of a rectangle, or of a picture without an image
    bool visible = true;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool autoSize = false;
    QImage image; // pictures only; stretched to the box

    QFont Font() const;
    // Where the element stands; for a label that sizes itself, the size of its text (an
    // empty text is 0 wide).
    QRect Box() const;
    int Left() const { return geometry.left(); }
    int Top() const { return geometry.top(); }
    int Width() const { return Box().width(); }
    int Height() const { return Box().height(); }
    void SetLeft(int left) { geometry.moveLeft(left); }
    void SetTop(int top) { geometry.moveTop(top); }
    void SetWidth(int width) { geometry.setWidth(width); }
    // Stops sizing to the text and keeps the size the text gives now.
    void FreezeSize();
};

// All elements of the page in painting order, later ones over earlier ones.
class PageModel {
public:
    static constexpr int kRows = 19;
    static constexpr int kInfoCaptions = 5;
    static constexpr int kInfoValues = 4;
    // Font size of the MPEG panel's values; a value too wide for its box is drawn smaller.
    static constexpr int kInfoPixels = 16;

    // The page as designed: design boxes, fonts, sample texts and default colours.
    PageModel();

    // An element by its name ("Title7", "MP3InfoV2", "Shape1" ...); throws std::out_of_range
    // for a name the page does not have.
    PageElement& Element(const QString& name);
    const PageElement& Element(const QString& name) const;

    // The labels of row 1 ... 19.
    PageElement& Number(int row) { return elements_[RowIndex(number_, row)]; }
    PageElement& Hyphen(int row) { return elements_[RowIndex(hyphen_, row)]; }
    PageElement& Title(int row) { return elements_[RowIndex(title_, row)]; }
    PageElement& Time(int row) { return elements_[RowIndex(time_, row)]; }
    const PageElement& Number(int row) const { return elements_[RowIndex(number_, row)]; }
    const PageElement& Hyphen(int row) const { return elements_[RowIndex(hyphen_, row)]; }
    const PageElement& Title(int row) const { return elements_[RowIndex(title_, row)]; }
    const PageElement& Time(int row) const { return elements_[RowIndex(time_, row)]; }
    // The MPEG panel: heading and captions 1 ... 5, values 1 ... 4.
    PageElement& MP3InfoF(int n);
    PageElement& MP3InfoV(int n);
    const PageElement& MP3InfoF(int n) const;
    const PageElement& MP3InfoV(int n) const;

    PageElement& Shape1() { return elements_[shape1_]; } // selection bar
    PageElement& Shape2() { return elements_[shape2_]; } // frame
    PageElement& Shape3() { return elements_[shape3_]; } // cover frame
    PageElement& Image1() { return elements_[image1_]; } // cover
    PageElement& Image3() { return elements_[image3_]; } // background picture
    PageElement& Artist() { return elements_[artist_]; }
    PageElement& Hyphen0() { return elements_[hyphen0_]; }
    PageElement& Album() { return elements_[album_]; }
    PageElement& NPage() { return elements_[nPage_]; }
    PageElement& PPage() { return elements_[pPage_]; }
    const PageElement& Shape1() const { return elements_[shape1_]; }
    const PageElement& Shape2() const { return elements_[shape2_]; }
    const PageElement& Shape3() const { return elements_[shape3_]; }
    const PageElement& Image1() const { return elements_[image1_]; }
    const PageElement& Image3() const { return elements_[image3_]; }
    const PageElement& Artist() const { return elements_[artist_]; }
    const PageElement& Hyphen0() const { return elements_[hyphen0_]; }
    const PageElement& Album() const { return elements_[album_]; }
    const PageElement& NPage() const { return elements_[nPage_]; }
    const PageElement& PPage() const { return elements_[pPage_]; }

    // Painting order.
    std::vector<PageElement>& Elements() { return elements_; }
    const std::vector<PageElement>& Elements() const { return elements_; }

    // The topmost visible element whose box holds the point, or nullptr.
    const PageElement* ElementAt(QPoint point) const;
    // The title row (1 ... 19) whose band holds the point: the row's labels and the width of
    // the selection bar beside them. 0 when the point is on no shown row.
    int RowAt(QPoint point) const;

    // The MPEG panel's five captions in the language shown: those of an MP3 title, and those
    // that name the facts of a title of another format (its format, its channels). Until
    // they are given, the page keeps the captions it has.
    using InfoCaptions = std::array<QString, kInfoCaptions>;
    void SetInfoCaptions(const InfoCaptions& mpeg, const InfoCaptions& other);
    // The captions for a title of the kind; nullptr before any were given.
    const InfoCaptions* CaptionsFor(bool otherFormat) const;

    // The colour around the frame.
    QColor OverscanColour() const { return overscan_; }
    void SetOverscanColour(const QColor& colour) { overscan_ = colour; }

    // The thirteen element colours, by their "ColorCfg" key, in the order in which they are
    // stored: Marker, BackGround, PixFrame, OverScan, Artist, Album, Title, Number, Time,
    // Hyphen, MP3InfoF, MP3InfoV, PageSign.
    static const std::vector<Setting>& ColourKeys();
    // Paints the elements of a colour with it; of the rows only 1 ... rows. Hyphen also
    // colours Hyphen0. Keys that are no colours change nothing.
    void SetColour(Setting key, const QColor& colour, int rows = kRows);
    // The colour as its first element shows it (Title1 for Title ...); invalid for keys that
    // are no colours.
    QColor Colour(Setting key) const;

    // The frame and the background picture always share one box.
    void SetFrame(const QRect& box);

    // The start of the program: the sample texts of the rows and of the header are emptied
    // and the page signs hidden.
    void ClearStartTexts();

private:
    using RowIndexes = std::vector<std::size_t>;
    // Index of element n (from 1) of a numbered family; throws std::out_of_range.
    static std::size_t RowIndex(const RowIndexes& indexes, int n);
    std::size_t Add(PageElement element);

    std::vector<PageElement> elements_;
    QHash<QString, std::size_t> byName_;
    RowIndexes number_, hyphen_, title_, time_, infoF_, infoV_;
    std::size_t shape1_ = 0, shape2_ = 0, shape3_ = 0, image1_ = 0, image3_ = 0;
    std::size_t artist_ = 0, hyphen0_ = 0, album_ = 0, nPage_ = 0, pPage_ = 0;
    QColor overscan_;
    std::optional<std::array<InfoCaptions, 2>> captions_; // MPEG, other
};

} // namespace page
