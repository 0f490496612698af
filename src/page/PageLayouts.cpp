#include "page/PageLayouts.h"

#include <array>

namespace page {

namespace {

// "Left of NPage": the sign stands 10 pixels before the number column of the last row.
constexpr int kBeforeNumberColumn = -1;

struct LayoutNumbers {
    int titlesPerPage;
    int numberColumn;            // left of the numbers
    int timeColumn;              // left of the playing times
    bool cover;                  // cover and MPEG panel shown
    int coverLeft, coverTop;     // the cover frame; the picture lies 2 pixels inside it
    int captionLeft, captionTop; // MPEG captions: caption n stands at captionTop + 40 * n
    int valueLeft, valueTop;     // MPEG values: value n stands at valueTop + 40 * n
    int nextPageLeft;
    int prevPageLeft;
};

constexpr std::array<LayoutNumbers, 4> kLayouts = {{
    // 1: titles on the left, cover and panel on the right
    {19, 40, 390, true, 466, 70, 470, 260, 545, 320, 645, 475},
    // 2: mirrored, titles on the right
    {19, 244, 595, true, 35, 70, 40, 260, 115, 320, kBeforeNumberColumn, 40},
    // 3: eleven wide rows at the top, panel and cover below them
    {11, 80, 555, true, 357, 347, 141, 305, 216, 365, 645, 40},
    // 4: nineteen wide rows, neither cover nor panel
    {19, 80, 555, false, 0, 0, 0, 0, 0, 0, 645, 40},
}};

constexpr int kTitleGap = 5;        // between a title and its playing time
constexpr int kTitleIntoTimes = 70; // how far a title reaches into a hidden time column

int RowTop(int row) {
    return 25 * row + 45;
}

void PlaceHeader(PageModel& model) {
    for (PageElement* label : {&model.Artist(), &model.Hyphen0(), &model.Album()}) {
        label->SetTop(30);
    }
    model.Artist().SetLeft(40);
    model.Hyphen0().SetLeft(model.Artist().Left() + model.Artist().Width() + 5);
    model.Album().SetLeft(model.Hyphen0().Left() + model.Hyphen0().Width() + 5);
}

void PlaceRows(PageModel& model, const LayoutNumbers& numbers, const LayoutSwitches& switches) {
    for (int row = 1; row <= PageModel::kRows; ++row) {
        PageElement& number = model.Number(row);
        PageElement& hyphen = model.Hyphen(row);
        PageElement& title = model.Title(row);
        PageElement& time = model.Time(row);
        if (row > numbers.titlesPerPage) {
            // Rows past the page's end keep their places and are hidden.
            for (PageElement* label : {&number, &hyphen, &title, &time}) {
                label->visible = false;
            }
            continue;
        }
        number.visible = switches.showNumbers;
        hyphen.visible = switches.showNumbers;
        title.visible = true;
        time.visible = switches.showTimes;

        number.SetLeft(numbers.numberColumn);
        // Every row aligns on the width of row 1's number.
        const PageElement& first = model.Number(1);
        hyphen.SetLeft(first.Left() + first.Width() + 2);
        title.SetLeft(switches.showNumbers ? model.Hyphen(1).Left() + 10 : first.Left());
        time.SetLeft(numbers.timeColumn);
        title.autoSize = false;
        const int room = time.Left() - title.Left();
        title.SetWidth(switches.showTimes ? room - kTitleGap : room + kTitleIntoTimes);
        for (PageElement* label : {&number, &hyphen, &title, &time}) {
            label->SetTop(RowTop(row));
        }
    }
}

void PlaceInfoPanel(PageModel& model, const LayoutNumbers& numbers, bool visible) {
    ShowInfoPanel(model, numbers.cover && visible);
    if (!numbers.cover) {
        return;
    }
    for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
        model.MP3InfoF(n).SetLeft(numbers.captionLeft);
        model.MP3InfoF(n).SetTop(numbers.captionTop + 40 * n);
    }
    for (int n = 1; n <= PageModel::kInfoValues; ++n) {
        model.MP3InfoV(n).SetLeft(numbers.valueLeft);
        model.MP3InfoV(n).SetTop(numbers.valueTop + 40 * n);
    }
}

void PlaceCover(PageModel& model, const LayoutNumbers& numbers) {
    model.Shape3().visible = numbers.cover;
    model.Image1().visible = numbers.cover;
    if (numbers.cover) {
        model.Shape3().geometry.moveTo(numbers.coverLeft, numbers.coverTop);
        model.Image1().geometry.moveTo(numbers.coverLeft + 2, numbers.coverTop + 2);
    }
}

// The bar reaches from 5 pixels before the numbers to 5 pixels after the playing times.
void PlaceSelectionBar(PageModel& model) {
    const PageElement& number = model.Number(1);
    const PageElement& time = model.Time(1);
    PageElement& bar = model.Shape1();
    bar.geometry = QRect(number.Left() - 5, number.Top(),
                         time.Left() + time.Width() - number.Left() + 10, bar.geometry.height());
}

void PlacePageSigns(PageModel& model, const LayoutNumbers& numbers) {
    const PageElement& last = model.Number(PageModel::kRows);
    PageElement& next = model.NPage();
    next.SetTop(last.Top());
    model.PPage().SetTop(last.Top());
    next.SetLeft(numbers.nextPageLeft == kBeforeNumberColumn ? last.Left() - next.Width() - 10
                                                             : numbers.nextPageLeft);
    model.PPage().SetLeft(numbers.prevPageLeft);
}

} // namespace

int ApplyLayout(PageModel& model, int layout, const LayoutSwitches& switches) {
    if (layout < 1 || layout > static_cast<int>(kLayouts.size())) {
        return 0;
    }
    const LayoutNumbers& numbers = kLayouts[static_cast<std::size_t>(layout - 1)];
    PlaceHeader(model);
    PlaceRows(model, numbers, switches);
    PlaceInfoPanel(model, numbers, switches.mp3Info);
    PlaceCover(model, numbers);
    PlaceSelectionBar(model);
    PlacePageSigns(model, numbers);
    return numbers.titlesPerPage;
}

void ShowInfoPanel(PageModel& model, bool visible) {
    for (int n = 1; n <= PageModel::kInfoCaptions; ++n) {
        model.MP3InfoF(n).visible = visible;
    }
    for (int n = 1; n <= PageModel::kInfoValues; ++n) {
        model.MP3InfoV(n).visible = visible;
    }
}

} // namespace page
