#pragma once

#include "core/album/AlbumEditing.h"
#include "gui/app/CommandHost.h"

#include <QStringList>

#include <string>
#include <vector>

// The commands that correct the collection on the page: a title, the artist or album of a
// title or a whole album (optionally written into the tags), the start number, removing a
// title, and where the titles come from (tag or file name).
class EditCommands {
public:
    explicit EditCommands(CommandHost& host);

    // The title on a page row (1 ... 19).
    void EditTitle(int row);
    void EditArtist() { EditHeader(album::TagField::Artist); }
    void EditAlbum() { EditHeader(album::TagField::Album); }
    void EditStartNumber();
    void DeleteTitle();
    // "Songtitel -> MP3Tag" (true) or "Songtitel -> Dateiname".
    void ChooseTitleSource(bool fromTag);

private:
    // What writes into the tags had to say, for the user once they are done.
    struct TagReport {
        QStringList failures;            // one "path: reason" line per file
        QStringList shortened;           // the files whose ID3v1 tag holds less than the text
        std::vector<std::string> undone; // earlier writes that were cut off, found beside them
    };

    void EditHeader(album::TagField field);
    // On a page that names the album's artist: asks whether the album's artist or the selected
    // title's own is meant when the two may differ, and edits that one. False when the artist
    // is one and the same, for the edit of the header as ever.
    bool EditArtistOfCompilation(int selected);
    void EditAlbumArtist();
    void EditTitleArtist(int selected);
    // Writes the text into the tags of the tracks of the current album and names what failed
    // (see ShowTagReport).
    void WriteTags(const std::vector<int>& tracks, album::TagField field, const std::string& text);
    void WriteTags(const std::vector<int>& tracks, album::TagField field, const std::string& text,
                   TagReport& report);
    // The files that could not be written in one message, a line "path: reason" each, and
    // the files whose ID3v1 tag could hold the text only shortened in one more.
    void ShowTagReport(TagReport& report);
    bool HasCollection() const;
    // A yes/no question by its key.
    bool Ask(const char* key);

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
};
