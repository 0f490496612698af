/*
 * Builds the page as one list of elements whose order is the painting order, and finds elements in
 * it by name, row number or point. The constructor passes each element to Add, which records its
 * name and returns its index; the accessors go through these indexes, so the list must not be
 * reordered or shortened afterwards. Colours are set by key: a table gives the element names for a
 * key, and Element looks them up. Measuring for labels starts in PageElement::Font and reaches
 * layout and hit tests through Box.
 */
#include "page/PageModel.h"

#include "core/colours/ElementColours.h"

#include "page/PageFont.h"
#include "page/SettingColour.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace page {

namespace {

QString Numbered(const char* family, int n) {
    return QString::fromLatin1(family) + QString::number(n);
}

QString PaddedRow(int row) {
    return QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0'));
}

// Row 1 stands at 70 and row 19 at 520. PageLayouts.cpp has the same formula, and the two must
// agree for the designed page to match the laid out one.
int RowTop(int row) {
    return 25 * row + 45;
}

PageElement Shape(const char* name, ElementKind kind, QRect box) {
    PageElement element;
    element.name = QString::fromLatin1(name);
    element.kind = kind;
    element.geometry = box;
    return element;
}

PageElement Rectangle(const char* name, QRect box) {
    return Shape(name, ElementKind::Rectangle, box);
}

PageElement Picture(const char* name, QRect box) {
    return Shape(name, ElementKind::Picture, box);
}

PageElement Label(QString name, QRect box, int pixelSize, QString text, bool autoSize) {
    PageElement element;
    element.name = std::move(name);
    element.geometry = box;
    element.pixelSize = pixelSize;
    element.text = std::move(text);
    element.autoSize = autoSize;
    return element;
}

using colours::ElementColour;

} // namespace

void PageModel::SetInfoCaptions(const InfoCaptions& mpeg, const InfoCaptions& other) {
    captions_ = std::array<InfoCaptions, 2>{mpeg, other};
}

const PageModel::InfoCaptions* PageModel::CaptionsFor(bool otherFormat) const {
    // Index 0 holds the MPEG captions, 1 the others. The pointer leads into the model itself, so
    // it must not outlive it.
    return captions_ ? &(*captions_)[otherFormat ? 1 : 0] : nullptr;
}

int TextWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    int width = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character and is measured whole; a lone half is measured by
        // itself.
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qreal advance =
            pair ? metrics.horizontalAdvance(text.mid(i, 2)) : metrics.horizontalAdvance(text[i]);
        // Rounding happens per character, not on the sum: a digit of about 10.6 pixels counts as
        // 11, which makes "001" 33 wide instead of 32.
        width += qRound(advance);
        i += pair ? 2 : 1;
    }
    return width;
}

int TextHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()));
}

QFont PageElement::Font() const {
    QFont font = PageFont(pixelSize, bold);
    font.setUnderline(underline);
    // Characters stand at their own advances, as the measuring above counts them, and look
    // the same whatever the desktop's hinting and sub-pixel settings are.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

QRect PageElement::Box() const {
    // The geometry's size counts only for shapes, pictures and fixed labels; a label that sizes
    // itself takes just its top-left corner from there.
    if (kind != ElementKind::Label || !autoSize) {
        return geometry;
    }
    const QFont font = Font();
    return QRect(geometry.topLeft(), QSize(TextWidth(font, text), TextHeight(font)));
}

void PageElement::FreezeSize() {
    // The box has to be read while autoSize is still on; afterwards Box would return the old
    // geometry.
    geometry = Box();
    autoSize = false;
}

PageModel::PageModel() {
    shape2_ = Add(Rectangle("Shape2", QRect(35, 35, 635, 516)));
    PageElement background = Picture("Image3", Shape2().geometry); // always the frame's box
    background.visible = false;                                    // shown only with a picture
    image3_ = Add(background);
    artist_ = Add(Label(QStringLiteral("Artist"), QRect(35, 37, 149, 32), 27, QString(), false));
    hyphen0_ = Add(
        Label(QStringLiteral("Hyphen0"), QRect(220, 30, 12, 41), 35, QStringLiteral("-"), false));
    album_ = Add(Label(QStringLiteral("Album"), QRect(240, 35, 243, 41), 35, QString(), false));
    shape1_ = Add(Rectangle("Shape1", QRect(35, 70, 430, 26)));

    // Rows must be added in ascending order without gaps, because RowIndex takes entry n - 1 of
    // each family as row n.
    const auto addRow = [this](int row) {
        const int top = RowTop(row);
        number_.push_back(
            Add(Label(Numbered("Number", row), QRect(40, top, 33, 22), 19, PaddedRow(row), true)));
        hyphen_.push_back(Add(
            Label(Numbered("Hyphen", row), QRect(75, top, 6, 22), 19, QStringLiteral("-"), true)));
        title_.push_back(
            Add(Label(Numbered("Title", row), QRect(85, top, 300, 22), 19, QString(), false)));
        time_.push_back(
            Add(Label(Numbered("Time", row), QRect(390, top, 73, 22), 19, QString(), false)));
    };
    // The cover is added between rows 7 and 8, so it is painted over the first seven rows and
    // under the later ones.
    for (int row = 1; row <= 7; ++row) {
        addRow(row);
    }
    shape3_ = Add(Rectangle("Shape3", QRect(465, 70, 204, 204)));
    image1_ = Add(Picture("Image1", QRect(467, 72, 200, 200)));
    for (int row = 8; row <= kRows; ++row) {
        addRow(row);
    }

    PageElement heading = Label(QStringLiteral("MP3InfoF1"), QRect(470, 305, 196, 19), 16,
                                QStringLiteral("MP3 Informationen"), false);
    heading.alignment = Qt::AlignHCenter;
    heading.underline = true;
    infoF_.push_back(Add(heading));
    const std::array<const char*, 4> captions = {
        "MPEG Version:", "Modus:", "Bitrate:", "Sample Rate:"};
    for (int n = 2; n <= kInfoCaptions; ++n) {
        // Captions 2 to 5 stand at 340, 380, 420 and 460, each 20 pixels above its value: value n
        // belongs to caption n + 1. The empty box is enough because these labels size themselves.
        // A larger kInfoCaptions needs more entries in the list above.
        infoF_.push_back(Add(Label(Numbered("MP3InfoF", n), QRect(470, 300 + 40 * (n - 1), 0, 0),
                                   16, QString::fromLatin1(captions[n - 2]), true)));
    }
    for (int n = 1; n <= kInfoValues; ++n) {
        PageElement value =
            Label(Numbered("MP3InfoV", n), QRect(n == 1 ? 540 : 545, 320 + 40 * n, 120, 19),
                  kInfoPixels, QString(), false);
        value.alignment = Qt::AlignRight;
        infoV_.push_back(Add(value));
    }
    nPage_ = Add(
        Label(QStringLiteral("NPage"), QRect(645, 520, 22, 22), 19, QStringLiteral(">>"), true));
    pPage_ =
        Add(Label(QStringLiteral("PPage"), QRect(40, 520, 22, 22), 19, QStringLiteral("<<"), true));

    // Comes last, since SetColour finds elements by name and Element throws for one not yet added.
    for (Setting key : ColourKeys()) {
        SetColour(key, ColourFromSetting(InfoOf(key).number));
    }
}

std::size_t PageModel::Add(PageElement element) {
    const std::size_t index = elements_.size();
    // The name is stored before the element is moved from. Indexes are kept rather than pointers,
    // as the growing vector may relocate its elements. A repeated name would lead to the later
    // element.
    byName_.insert(element.name, index);
    elements_.push_back(std::move(element));
    return index;
}

std::size_t PageModel::RowIndex(const RowIndexes& indexes, int n) {
    // The test for n < 1 is needed for 0, which would pass the second test and wrap around in the
    // subtraction.
    if (n < 1 || static_cast<std::size_t>(n) > indexes.size()) {
        throw std::out_of_range("page element number out of range");
    }
    return indexes[static_cast<std::size_t>(n) - 1];
}

PageElement& PageModel::Element(const QString& name) {
    const auto found = byName_.constFind(name);
    if (found == byName_.cend()) {
        throw std::out_of_range("no page element " + name.toStdString());
    }
    return elements_[*found];
}

const PageElement& PageModel::Element(const QString& name) const {
    // Casting const away is harmless here, as the other overload only looks up and changes
    // nothing.
    return const_cast<PageModel*>(this)->Element(name);
}

PageElement& PageModel::MP3InfoF(int n) {
    return elements_[RowIndex(infoF_, n)];
}

PageElement& PageModel::MP3InfoV(int n) {
    return elements_[RowIndex(infoV_, n)];
}

const PageElement& PageModel::MP3InfoF(int n) const {
    return elements_[RowIndex(infoF_, n)];
}

const PageElement& PageModel::MP3InfoV(int n) const {
    return elements_[RowIndex(infoV_, n)];
}

const PageElement* PageModel::ElementAt(QPoint point) const {
    // Runs against the painting order, so the first hit is the element on top. The frame was added
    // first and is found only where no other visible element holds the point.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (it->visible && it->Box().contains(point)) {
            return &*it;
        }
    }
    return nullptr;
}

int PageModel::RowAt(QPoint point) const {
    const QRect bar = Shape1().geometry;
    for (int row = 1; row <= kRows; ++row) {
        // The title's visibility stands for the whole row; ApplyLayout hides it for rows past the
        // page's end.
        if (!Title(row).visible) {
            continue;
        }
        QRect band = Title(row).Box();
        for (const PageElement* label : {&Number(row), &Hyphen(row), &Time(row)}) {
            if (label->visible) {
                band |= label->Box();
            }
        }
        band.setLeft(std::min(band.left(), bar.left()));
        band.setRight(std::max(band.right(), bar.right()));
        // Down to the next row, so that the gap between two rows belongs to the upper one.
        if (row < kRows && Title(row + 1).Top() > band.top()) {
            // With row 1 at 70 and 22 high, its labels end at 91; row 2 starts at 95, so the band
            // is stretched to 94. The last row keeps the height of its labels.
            band.setBottom(std::max(band.bottom(), Title(row + 1).Top() - 1));
        }
        if (band.contains(point)) {
            return row;
        }
    }
    return 0;
}

void PageModel::SetFrame(const QRect& box) {
    Shape2().geometry = box;
    Image3().geometry = box;
}

// An emptied Number1 is 0 wide, so an ApplyLayout that follows moves the hyphen and title columns
// left. The MPEG panel keeps its texts.
void PageModel::ClearStartTexts() {
    for (int row = 1; row <= kRows; ++row) {
        Number(row).text.clear();
        Hyphen(row).text.clear();
        Title(row).text.clear();
        Time(row).text.clear();
    }
    Artist().text.clear();
    Album().text.clear();
    Hyphen0().text.clear();
    NPage().visible = false;
    PPage().visible = false;
}

const std::vector<Setting>& PageModel::ColourKeys() {
    // Built once, on the first call. ApplySchemeColours and PageColours both rely on this order to
    // match colours to keys.
    static const std::vector<Setting> keys = [] {
        std::vector<Setting> list;
        for (const ElementColour& colour : colours::ElementColours()) {
            list.push_back(colour.key);
        }
        return list;
    }();
    return keys;
}

void PageModel::SetColour(Setting key, const QColor& colour, int rows) {
    const ElementColour* group = colours::FindElementColour(key);
    if (group == nullptr) {
        return;
    }
    // This colour lies around the frame, so the model keeps it in a field of its own.
    if (key == Setting::OverScan) {
        overscan_ = colour;
    }
    for (const char* name : group->elements) {
        if (name != nullptr) {
            Element(QString::fromLatin1(name)).colour = colour;
        }
    }
    if (group->rows != nullptr) {
        // A family named here needs an element for each number up to the bound, or Element throws.
        // With rows at 0 just the group's single elements are painted.
        for (int row = 1; row <= std::min(rows, kRows); ++row) {
            Element(Numbered(group->rows, row)).colour = colour;
        }
    }
}

QColor PageModel::Colour(Setting key) const {
    const ElementColour* group = colours::FindElementColour(key);
    if (group == nullptr) {
        return QColor();
    }
    if (key == Setting::OverScan) {
        return overscan_;
    }
    // Row 1 speaks for its family, even when SetColour was given fewer rows and the later ones
    // hold another colour. A group without rows must name a first element; OverScan was answered
    // above and does not get here.
    return Element(group->rows != nullptr ? Numbered(group->rows, 1)
                                          : QString::fromLatin1(group->elements[0]))
        .colour;
}

} // namespace page
