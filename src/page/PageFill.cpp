#include "page/PageFill.h"

#include "core/album/PageContent.h"
#include "core/app/SettingsFile.h"
#include "page/PageFont.h"
#include "page/PictureFiles.h"
#include "page/SettingColour.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace page {

namespace {

constexpr int kHeaderStartPoints = 26;
constexpr int kHeaderLeastPoints = 6;
constexpr int kHeaderGap = 5;
constexpr int kLeastPixels = 6;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

void PlaceHeader(PageModel& model) {
    const PageElement& artist = model.Artist();
    PageElement& hyphen = model.Hyphen0();
    hyphen.SetLeft(artist.Left() + artist.Width() + kHeaderGap);
    model.Album().SetLeft(hyphen.Left() + hyphen.Width() + kHeaderGap);
}

// A text as wide as the painter draws it and as the label measures it, whichever is more.
int DrawnWidth(const PageElement& label) {
    const QFont font = label.Font();
    return std::max(TextWidth(font, label.text),
                    static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(label.text))));
}

// The largest size from pixels down that lets the label's text fit its fixed width.
void FitToBox(PageElement& label, int pixels) {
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
    cover.colour = content.CoverAreaPainted ? model.Shape2().colour : QColor();
    PageElement& background = model.Image3();
    background.image = ImageOf(content.Background);
    background.visible = !background.image.isNull();

    PageElement& bar = model.Shape1();
    bar.visible = content.SelectionVisible;
    const int selected = std::clamp(content.SelectedRow, 1, PageModel::kRows);
    bar.SetTop(model.Number(selected).Top());

    model.NPage().visible = content.NextPageVisible;
    model.PPage().visible = content.PrevPageVisible;
    FitHeader(model);
}

void FitHeader(PageModel& model) {
    PageElement& artist = model.Artist();
    PageElement& hyphen = model.Hyphen0();
    PageElement& album = model.Album();
    for (PageElement* label : {&artist, &hyphen, &album}) {
        label->autoSize = true;
    }
    const int limit = model.Shape2().geometry.width() - kHeaderGap;
    int points = kHeaderStartPoints;
    SetHeaderPoints(model, points);
    while (album.Left() + album.Width() > limit && points > kHeaderLeastPoints) {
        SetHeaderPoints(model, --points);
    }
    // From here on the three keep their size, two pixels larger than their texts.
    for (PageElement* label : {&artist, &hyphen, &album}) {
        label->FreezeSize();
        label->geometry.setSize(label->geometry.size() + QSize(2, 2));
    }
    PlaceHeader(model);
}

} // namespace page
