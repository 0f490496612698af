#include "page/PageFill.h"

#include "core/album/PageContent.h"
#include "core/app/SettingsFile.h"
#include "page/PageFont.h"
#include "page/PictureFiles.h"
#include "page/SettingColour.h"

#include <algorithm>

namespace page {

namespace {

constexpr int kHeaderStartPoints = 26;
constexpr int kHeaderLeastPoints = 6;
constexpr int kHeaderGap = 5;

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QImage ImageOf(const PictureRef& picture) {
    const auto* image = dynamic_cast<const ImagePicture*>(picture.get());
    return image != nullptr ? image->image : QImage();
}

void PlaceHeader(PageModel& model) {
    const PageElement& artist = model.Artist();
    PageElement& hyphen = model.Hyphen0();
    hyphen.SetLeft(artist.Left() + artist.Width() + kHeaderGap);
    model.Album().SetLeft(hyphen.Left() + hyphen.Width() + kHeaderGap);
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
    for (int n = 1; n <= PageModel::kInfoValues; ++n) {
        model.MP3InfoV(n).text = FromUtf8(content.MP3InfoV[static_cast<std::size_t>(n - 1)]);
    }

    // Without a cover the cover area shows its own fill.
    model.Image1().image = ImageOf(content.Cover);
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
