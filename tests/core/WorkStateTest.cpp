// Whether the collection on screen holds work that no project holds.

#include "core/album/WorkState.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds equal content on every call, so a test can change one copy and still know the starting
// values. Titles 0 and 1 go into the first album and title 2 into the second.
AlbumList TwoAlbums() {
    AlbumList albums;
    albums.AlbumDirs = {"/m/A/", "/m/B/"};
    albums.Tracks.resize(2);
    for (int i = 0; i < 3; ++i) {
        TrackRecord record;
        record.Title = "Song " + std::to_string(i);
        record.Artist = "Band";
        record.Album = "A";
        record.AlbumDir = "/m/A/";
        record.SubDir = "A/";
        record.FileName = std::to_string(i) + ".mp3";
        record.RunningNumber = i + 1;
        record.TrackNo = i + 1;
        albums.Tracks[i < 2 ? 0 : 1].push_back(record);
    }
    return albums;
}

class SomePicture : public Picture {};

TEST(WorkState, EveryChangeAProjectHoldsCountsAndAnUndoneOneDoesNot) {
    struct Case {
        const char* what;
        std::function<void(AlbumList&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](AlbumList&) {}, false},
        {"a title", [](AlbumList& a) { a.Tracks[0][1].Title = "Neu"; }, true},
        {"an artist", [](AlbumList& a) { a.Tracks[1][0].Artist = "Other"; }, true},
        {"the start number", [](AlbumList& a) { a.Tracks[0][0].RunningNumber = 7; }, true},
        {"a deleted title", [](AlbumList& a) { a.Tracks[0].pop_back(); }, true},
        {"a deleted album",
         [](AlbumList& a) {
             // Tracks and AlbumDirs run in parallel, so both lose their last entry.
             a.Tracks.pop_back();
             a.AlbumDirs.pop_back();
         },
         true},
        {"a cover file", [](AlbumList& a) { a.Tracks[0][0].CoverPath = "/m/A/album.jpg"; }, true},
        {"a scanned picture not saved",
         [](AlbumList& a) { a.Tracks[0][0].Cover = std::make_shared<SomePicture>(); }, true},
        {"texts moved between fields",
         [](AlbumList& a) {
             // Joined without a separator, "Song 0Band" and "" equal the earlier "Song 0" and
             // "Band"; a comparison that ran the fields together would miss this change.
             a.Tracks[0][0].Title = "Song 0Band";
             a.Tracks[0][0].Artist = "";
         },
         true},
        {"a change undone",
         [](AlbumList& a) {
             // The title ends as it began, so what counts is the content at the time of asking,
             // not that something was assigned.
             a.Tracks[0][0].Title = "x";
             a.Tracks[0][0].Title = "Song 0";
         },
         false},
    };
    for (const Case& c : cases) {
        AlbumList albums = TwoAlbums();
        album::WorkState state;
        // Sets the state to compare with, and has to come before the change.
        state.Held(albums);
        c.change(albums);
        EXPECT_EQ(state.Changed(albums), c.changed) << c.what;
        // Holding the changed collection makes it the new reference, so the same content no longer
        // counts as changed.
        state.Held(albums);
        EXPECT_FALSE(state.Changed(albums)) << c.what << ", once saved";
    }

    // Held is not called here: a fresh state compares like an empty collection.
    album::WorkState empty;
    EXPECT_FALSE(empty.Changed(AlbumList{})) << "an empty window holds nothing to lose";
    EXPECT_TRUE(empty.Changed(TwoAlbums()));
}

} // namespace
