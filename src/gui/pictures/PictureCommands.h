#pragma once

#include "core/album/AlbumPictures.h"
#include "gui/app/CommandHost.h"
#include "page/PictureFiles.h"

#include <QImage>
#include <QString>

#include <string>

// The cover and background commands of the main window: a picture from a file or from the
// scanner for the selected title or the whole album, and deleting it. Cover and background
// are twins that differ only in their names, page element and folder setting.
class PictureCommands {
public:
    explicit PictureCommands(CommandHost& host);

    // "Cover laden" / "Hintergrundbild laden": from the scanner or from a file, as the
    // picture source setting says.
    void LoadPicture(album::PictureKind kind);
    // The same for a picture file chosen elsewhere (dropped on the page); true when the
    // titles took it.
    bool LoadPictureFile(album::PictureKind kind, const std::string& path);
    // "Cover löschen" / "Hintergrundbild löschen".
    void DeletePicture(album::PictureKind kind);
    // "Bild scannen" / "Bild laden".
    void ChooseSource(bool scanner);
    // Ends a running scan without asking, as when the window closes; its picture is dropped.
    void CancelScan();

private:
    void LoadFromFile(album::PictureKind kind);
    void Scan(album::PictureKind kind);
    // Offers to save a scanned picture; true when it was saved, with its path.
    bool SaveScan(album::PictureKind kind, const TrackRecord& record, const QImage& image,
                  std::string& path);
    // Gives the title, or every title of its album, the picture and its file.
    void GiveTitles(album::PictureKind kind, TrackRecord& record, bool wholeAlbum,
                    const PictureRef& picture, const std::string& path);
    // Shows the picture in its page element when the title is the one the page shows.
    void ShowOnPage(album::PictureKind kind, const TrackRecord& record, const PictureRef& picture);
    void ShowOnPage(album::PictureKind kind, const PictureRef& picture);
    // Moves the other pictures of the place the file fills to the trash, and says when one
    // could not be moved.
    void ClearSlot(const std::string& kept);
    TrackRecord* SelectedRecord();
    // The title of that file wherever the collection holds it now; nullptr when it is gone.
    TrackRecord* FindTitle(const std::string& albumDir, const std::string& fileName);
    int AlbumOf(const TrackRecord& record) const;
    std::string AlbumDirOf(const TrackRecord& record) const;
    void Notice(const QString& text);

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
    page::FilePictureLoader loader_;
    bool scannerIdle_ = true; // false while a scan runs
};
