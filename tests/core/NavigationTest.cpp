// Filling a page and moving through the collection by title, page and album.

#include "core/album/PageView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A collection of albums with the given track counts, numbered through from 1.
AlbumList Collection(const std::vector<int>& sizes) {
    // Running numbers go on across albums while TrackNo restarts in each: sizes {5, 3} give album
    // 0 the numbers 1 to 5 and album 1 the numbers 6 to 8, the latter with TrackNo 1 to 3.
    AlbumList albums;
    int number = 0;
    for (std::size_t a = 0; a < sizes.size(); ++a) {
        albums.AlbumDirs.push_back("/music/" + std::to_string(a) + "/");
        albums.Tracks.emplace_back();
        for (int t = 1; t <= sizes[a]; ++t) {
            TrackRecord record;
            record.RunningNumber = ++number;
            record.TrackNo = t;
            record.Title = "Title " + std::to_string(number);
            // Differs from Title, so a test can tell which of the two a row shows.
            record.BaseName = "file & " + std::to_string(number);
            record.Artist = "Artist";
            record.Album = "Album " + std::to_string(a);
            record.TimeText = "( 00:10 )";
            albums.Tracks.back().push_back(record);
        }
    }
    return albums;
}

// Where the page stands: album, first and last number on the page, selected number.
struct Where {
    int album;
    int firstNumber;
    // Stays -1 when no row holds a positive number.
    int lastNumber;
    int selectedNumber;
    bool operator==(const Where&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Where.
void PrintTo(const Where& w, std::ostream* out) {
    *out << "album " << w.album << ", numbers " << w.firstNumber << "-" << w.lastNumber
         << ", selected " << w.selectedNumber;
}

// The view works on the fixture's own albums and content: tests edit the records directly, move
// through the view and read the result back from content. An edit shows only after a call that
// fills the page or the details again.
class Navigation : public ::testing::Test {
protected:
    void Load(const std::vector<int>& sizes, int titlesPerPage = 19) {
        albums = Collection(sizes);
        // Assigned in place, because the view stays bound to this object. The reset comes before
        // TitlesPerPage is set, which it would otherwise wipe out, and also clears what an earlier
        // Load in the same test left behind.
        content = PageContent{};
        content.TitlesPerPage = titlesPerPage;
        view.ShowFirstPage();
    }

    // Reads the position back from the rows rather than from the records. NumberOnRow and
    // SelectedRow count from 1, whereas content.Rows is indexed from 0.
    Where Now() const {
        int last = -1;
        // Goes through all rows, not just TitlesPerPage of them, so a number left over from a
        // fuller page would show up as a wrong last number.
        for (int row = 1; row <= PageContent::kRows; ++row) {
            if (view.NumberOnRow(row) > 0) {
                last = view.NumberOnRow(row);
            }
        }
        return {albums.CurrentAlbum, view.NumberOnRow(1), last,
                view.NumberOnRow(content.SelectedRow)};
    }

    AlbumList albums;
    PageContent content;
    int width = 3;
    bool fromTag = true;
    // Declared last, since members are initialised in order and the view takes albums and content.
    // The lambdas read width and fromTag when called, so a test may change either and show the
    // page again.
    PageView view{albums, content, {[this] { return width; }, [this] { return fromTag; }}};
};

TEST_F(Navigation, PagesOfTwentyFiveTracks) {
    Load({25});
    EXPECT_EQ(Now(), (Where{0, 1, 19, 1}));
    EXPECT_TRUE(content.NextPageVisible);
    EXPECT_FALSE(content.PrevPageVisible);
    // 25 - 19 = 6 titles remain, so they fill Rows[0] to Rows[5] and Rows[6] is the first empty
    // one.
    view.NextPage();
    EXPECT_EQ(Now(), (Where{0, 20, 25, 20}));
    EXPECT_TRUE(content.Rows[6].Number.empty()); // rows 7 to 19 empty
    EXPECT_FALSE(content.NextPageVisible);
    EXPECT_TRUE(content.PrevPageVisible);

    Load({25}, 11);
    EXPECT_EQ(Now(), (Where{0, 1, 11, 1}));
    view.NextPage();
    EXPECT_EQ(Now(), (Where{0, 12, 22, 12}));
    view.NextPage();
    EXPECT_EQ(Now(), (Where{0, 23, 25, 23}));
}

TEST_F(Navigation, StepsAcrossPagesAlbumsAndTheEnds) {
    struct Step {
        const char* what;
        std::vector<int> sizes;
        int titlesPerPage;
        std::vector<void (PageView::*)()> moves;
        Where expected;
    };
    using V = PageView;
    // From title 1, 18 steps of NextTitle reach row 19 and one more turns the page, hence the
    // count of 18 + 1 below.
    const auto repeat = [](void (PageView::*move)(), int times) {
        return std::vector<void (PageView::*)()>(static_cast<std::size_t>(times), move);
    };
    // Moves wrap around at both ends of the collection. With sizes {5, 30} album 1 holds 6 to 35
    // on pages 6-24 and 25-35: going back a page from the start lands on its last page, going back
    // an album on its first. Going back a title selects the very last title, 8 for {5, 3}.
    const Step steps[] = {
        {"title 19 on to the next page", {25}, 19, repeat(&V::NextTitle, 18 + 1), {0, 20, 25, 20}},
        {"title 20 back to row 19", {25}, 19, {&V::NextPage, &V::PrevTitle}, {0, 1, 19, 19}},
        {"two pages of fifty", {50, 3}, 19, repeat(&V::NextPage, 2), {0, 39, 50, 39}},
        {"third page of fifty is the next album",
         {50, 3},
         19,
         repeat(&V::NextPage, 3),
         {1, 51, 53, 51}},
        {"nineteen tracks have one page", {19, 3}, 19, {&V::NextPage}, {1, 20, 22, 20}},
        {"one album: next album", {5}, 19, {&V::NextTitle, &V::NextAlbum}, {0, 1, 5, 1}},
        {"one album: previous album", {5}, 19, {&V::NextTitle, &V::PrevAlbum}, {0, 1, 5, 1}},
        {"one album: next page from the last", {25}, 19, repeat(&V::NextPage, 2), {0, 1, 19, 1}},
        {"previous page from the very first", {5, 30}, 19, {&V::PrevPage}, {1, 25, 35, 25}},
        {"previous album from the very first", {5, 30}, 19, {&V::PrevAlbum}, {1, 6, 24, 6}},
        {"next title from the very last",
         {5, 3},
         19,
         {&V::NextAlbum, &V::NextTitle, &V::NextTitle, &V::NextTitle},
         {0, 1, 5, 1}},
        {"previous title from the very first", {5, 3}, 19, {&V::PrevTitle}, {1, 6, 8, 8}},
        {"previous page inside an album",
         {30},
         11,
         {&V::NextPage, &V::NextPage, &V::PrevPage},
         {0, 12, 22, 12}},
        {"next title inside a page", {30}, 11, repeat(&V::NextTitle, 3), {0, 1, 11, 4}},
    };
    for (const Step& step : steps) {
        Load(step.sizes, step.titlesPerPage);
        for (auto move : step.moves) {
            (view.*move)();
        }
        EXPECT_EQ(Now(), step.expected) << step.what;
    }
}

TEST_F(Navigation, DetailsFollowTheSelectedTitle) {
    // The page is already filled when the records change below; the new texts appear because each
    // move reads the details of the title it selects.
    Load({3, 2});
    albums.Tracks[0][1].Artist = "Other";
    albums.Tracks[0][1].Album = "";
    albums.Tracks[0][1].VersionInfo = "2.0 Layer III";
    view.NextTitle();
    EXPECT_EQ(view.SelectedTrack(), 1);
    EXPECT_EQ(content.Artist, "Other");
    EXPECT_FALSE(content.Hyphen0Visible); // an artist without an album
    EXPECT_EQ(content.MP3InfoV[0], "2.0 Layer III");
    view.NextTitle();
    EXPECT_EQ(content.Artist, "Artist");
    EXPECT_TRUE(content.Hyphen0Visible);
}

// The record holds the channel mode in twelve bytes; the page names it in full.
TEST_F(Navigation, TheModeShowsItsWholeName) {
    Load({4});
    // "Single-Chann" is "Single-Channel" cut at twelve characters. "Joint-Stereo" also fills all
    // twelve but is whole, and the shorter "Single" must not be lengthened.
    const char* stored[] = {"Stereo", "Joint-Stereo", "Single-Chann", "Single"};
    const char* shown[] = {"Stereo", "Joint-Stereo", "Single-Channel", "Single"};
    for (std::size_t i = 0; i < 4; ++i) {
        albums.Tracks[0][i].ModeInfo = stored[i];
    }
    // Load showed the first title's details before the modes were set, so they are filled anew.
    view.ShowFirstPage();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(stored[i]);
        EXPECT_EQ(content.MP3InfoV[1], shown[i]);
        view.NextTitle();
    }
}

TEST_F(Navigation, NumberWidthAndTitleSource) {
    // Set before Load, which already fills the rows. The width is a minimum: at 1 the number 10
    // keeps both digits, at 3 the number 2 becomes "002" and 1234 stays whole.
    width = 1;
    Load({12});
    EXPECT_EQ(content.Rows[0].Number, "1");
    EXPECT_EQ(content.Rows[9].Number, "10");
    width = 3;
    albums.Tracks[0][0].RunningNumber = 1234;
    view.ShowFirstPage();
    EXPECT_EQ(content.Rows[0].Number, "1234");
    EXPECT_EQ(content.Rows[1].Number, "002");
    EXPECT_EQ(content.Rows[1].Title, "Title 2");
    EXPECT_EQ(content.Rows[1].Hyphen, "-");
    EXPECT_EQ(content.Rows[1].Time, "( 00:10 )");
    fromTag = false;
    view.ShowFirstPage();
    EXPECT_EQ(content.Rows[1].Title, "file & 2");
    // A running number that no track has gives -1.
    EXPECT_EQ(view.TrackNoOf(9999), -1);
}

} // namespace

// A click selects a row of the page; rows past the page's end or without a title do not
// move the selection, and the details follow the row chosen.
TEST_F(Navigation, SelectingARowOfThePage) {
    Load({12, 3}, 10);
    albums.Tracks[0][6].Artist = "Seventh";
    struct Case {
        int row;
        bool selected;
        int selectedNumber;
    };
    // The cases share one selection and depend on their order: rows 0, 11 and 20 are refused and
    // leave the 7 chosen first. Row 11 is the first one past a page of ten.
    for (const Case& c : {Case{7, true, 7}, Case{0, false, 7}, Case{11, false, 7},
                          Case{20, false, 7}, Case{1, true, 1}, Case{10, true, 10}}) {
        EXPECT_EQ(view.SelectRow(c.row), c.selected) << "row " << c.row;
        EXPECT_EQ(Now().selectedNumber, c.selectedNumber) << "row " << c.row;
    }
    // The last case left row 10 selected.
    view.SelectRow(7);
    EXPECT_EQ(content.Artist, "Seventh");
    view.NextPage(); // numbers 11 and 12: rows 3 and on are empty
    EXPECT_FALSE(view.SelectRow(3));
    EXPECT_TRUE(view.SelectRow(2));
    EXPECT_EQ(Now(), (Where{0, 11, 12, 12}));
    // Number 12 ends album 0, so the step goes to row 1 of album 1.
    view.NextTitle(); // on from a clicked row as from a key
    EXPECT_EQ(Now(), (Where{1, 13, 15, 13}));
}

namespace {

// By today's rules the header names the album's artist, whichever of its titles is selected,
// and a row names its title's artist where that is another one; the classic page names the
// selected title's artist and no row names one.
TEST_F(Navigation, TheHeaderNamesTheAlbumsArtistByTodaysRules) {
    struct Case {
        const char* what;
        std::vector<std::string> artists;      // the titles' own
        std::vector<std::string> albumArtists; // as their tags give them
        std::string header;
        std::vector<std::string> rows;
    };
    // An album artist on a single title is enough to name the header. Without one, differing
    // artists make it "Various Artists", while an empty or "Unknown Artist" entry does not count
    // as a different artist and puts no prefix on its row.
    const std::vector<Case> cases = {
        {"one artist", {"A", "A", "A"}, {"", "", ""}, "A", {"Title 1", "Title 2", "Title 3"}},
        {"a compilation",
         {"A", "B", "C"},
         {"", "", ""},
         "Various Artists",
         {"A - Title 1", "B - Title 2", "C - Title 3"}},
        {"a compilation with an album artist",
         {"A", "B", "A"},
         {"Hits", "Hits", ""},
         "Hits",
         {"A - Title 1", "B - Title 2", "A - Title 3"}},
        {"the album artist of one title, a guest on another",
         {"A", "A feat. B", "A"},
         {"", "", "A"},
         "A",
         {"Title 1", "A feat. B - Title 2", "Title 3"}},
        {"untagged titles, which name no artist of their own",
         {"A", "Unknown Artist", ""},
         {"", "", ""},
         "A",
         {"Title 1", "Title 2", "Title 3"}},
        {"no title names an artist",
         {"Unknown Artist", "Unknown Artist"},
         {"", ""},
         "Unknown Artist",
         {"Title 1", "Title 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second album keeps the artist "Artist", which would give a wrong header if its
        // titles were counted in.
        Load({static_cast<int>(c.artists.size()), 1});
        for (std::size_t i = 0; i < c.artists.size(); ++i) {
            albums.Tracks[0][i].Artist = c.artists[i];
            albums.Tracks[0][i].AlbumArtist = c.albumArtists[i];
        }
        for (const bool today : {true, false}) {
            SCOPED_TRACE(today ? "today" : "classic");
            content.AlbumArtists = today;
            view.ShowFirstPage();
            for (std::size_t i = 0; i < c.artists.size(); ++i) {
                const int row = static_cast<int>(i) + 1;
                // Stops the test on failure, as the checks below would otherwise look at another
                // title's details.
                ASSERT_TRUE(view.SelectRow(row));
                EXPECT_EQ(content.Artist, today ? c.header : c.artists[i]) << "row " << row;
                EXPECT_EQ(content.Rows[i].Title,
                          today ? c.rows[i] : "Title " + std::to_string(row));
                // RowTitle counts rows from 0, unlike SelectRow.
                EXPECT_EQ(view.RowTitle(static_cast<int>(i)), content.Rows[i].Title);
            }
        }
    }

    // A page filled again after an edit keeps its selection and shows what the edit changed.
    content.AlbumArtists = true;
    // Uses the two titles of the last case, whose album artists are empty, so A and B make a
    // compilation.
    albums.Tracks[0][0].Artist = "A";
    albums.Tracks[0][1].Artist = "B";
    view.ShowFirstPage();
    view.NextTitle();
    EXPECT_EQ(content.Artist, "Various Artists");
    EXPECT_EQ(content.Rows[1].Title, "B - Title 2");
    // Now both titles are by A: the header changes and row 2 loses its prefix. ShowFirstPage would
    // have gone back to row 1, ShowPageAgain stays on row 2.
    albums.Tracks[0][1].Artist = "A";
    view.ShowPageAgain();
    EXPECT_EQ(content.SelectedRow, 2);
    EXPECT_EQ(content.Artist, "A");
    EXPECT_EQ(content.Rows[1].Title, "Title 2");
}

} // namespace
