#pragma once

#include "core/album/AlbumEditing.h"
#include "gui/app/CommandHost.h"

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
    void EditHeader(album::TagField field);
    // Writes the text into the tags of the tracks of the current album; the files that could
    // not be written are named in one message at the end, a line "path: reason" each, and
    // the files whose ID3v1 tag could hold the text only shortened in one more.
    void WriteTags(const std::vector<int>& tracks, album::TagField field, const std::string& text);
    bool HasCollection() const;
    // A yes/no question by its key.
    bool Ask(const char* key);

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
};
