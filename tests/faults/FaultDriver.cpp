// Runs one of the program's file-writing operations as a process of its own, so that the
// fault tests can start it with the fault-injection library preloaded:
//
//   fault_driver tag FILE TITLE             the title written into the file's ID3v1 tag
//   fault_driver tags FILE TITLE            the title written into every tag of the file
//   fault_driver recover FOLDER             the tag journals in the folder recovered (each
//                                           message printed on standard output)
//   fault_driver load FOLDER                the folder loaded as a collection (each notice of
//                                           the load printed on standard output)
//   fault_driver project FILE RECORDS       a project of that many records saved as FILE
//   fault_driver scheme FILE                a colour scheme saved as FILE
//   fault_driver copy FROM TO               a picture copied into place
//   fault_driver ini FILE SECTION KEY VALUE a settings value written
//   fault_driver jpeg FILE                  a page-sized picture saved as JPEG
//
// Exits 0 when the operation says it succeeded; otherwise prints the message the program
// shows (the file and the reason) and exits 1.

#include "core/album/AlbumEditing.h"
#include "core/album/AlbumList.h"
#include "core/album/AlbumPictures.h"
#include "core/album/CollectionLoader.h"
#include "core/album/ProjectFile.h"
#include "core/colours/ElementColours.h"
#include "core/config/IniFile.h"
#include "core/tags/TagJournal.h"
#include "page/JpegFile.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Report(bool ok, const std::string& what, const std::string& path, const std::string& error) {
    if (ok) {
        return 0;
    }
    std::fprintf(stderr, "%s %s could not be written: %s\n", what.c_str(), path.c_str(),
                 error.c_str());
    return 1;
}

// A collection of records spread over a few albums, the same on every call.
AlbumList Collection(int records) {
    AlbumList albums;
    for (int i = 0; i < records; ++i) {
        const std::size_t album = static_cast<std::size_t>(i / 50);
        if (album == albums.AlbumDirs.size()) {
            albums.AlbumDirs.push_back("/music/Album " + std::to_string(album + 1) + "/");
            albums.Tracks.emplace_back();
        }
        TrackRecord record;
        record.AlbumDir = albums.AlbumDirs[album];
        record.SubDir = "Album " + std::to_string(album + 1) + "/";
        record.FileName = "Title " + std::to_string(i + 1) + ".mp3";
        record.BaseName = "Title " + std::to_string(i + 1);
        record.Title = "Title number " + std::to_string(i + 1);
        record.Artist = "Artist";
        record.Album = "Album " + std::to_string(album + 1);
        record.RunningNumber = i + 1;
        record.TrackNo = static_cast<int>(albums.Tracks[album].size()) + 1;
        albums.Tracks[album].push_back(record);
    }
    return albums;
}

// A collection's pictures are of no interest here.
class NoPictures : public PictureLoader {
public:
    PictureRef Load(const std::string& path, std::string& error) override {
        error = path;
        return nullptr;
    }
};

QImage Page() {
    QImage image(704, 576, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 704, 576);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(100, 100, 300, 200, Qt::red);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto is = [&](const char* op, std::size_t count) {
        return args.size() == count + 1 && args[0] == op;
    };
    std::string error;
    if (is("tag", 2) || is("tags", 2)) {
        const std::size_t slash = args[1].rfind('/');
        TrackRecord record;
        record.AlbumDir = args[1].substr(0, slash + 1);
        record.FileName = args[1].substr(slash + 1);
        const album::CollectionRules rules =
            args[0] == "tag" ? album::CollectionRules::Classic : album::CollectionRules::Today;
        const bool ok = album::WriteTagText(record, album::TagField::Title, args[2], rules, error);
        return Report(ok, "The tag of", args[1], error);
    }
    if (is("recover", 1)) {
        for (const std::string& message : tags::RecoverTagJournals(args[1])) {
            std::printf("%s\n", message.c_str());
        }
        return 0;
    }
    if (is("load", 1)) {
        NoPictures pictures;
        album::LoadCallbacks callbacks;
        callbacks.notice = [](const std::string& message) { std::printf("%s\n", message.c_str()); };
        return album::LoadCollection(args[1], pictures, callbacks, album::CollectionRules::Today)
                   ? 0
                   : 1;
    }
    if (is("project", 2)) {
        const bool ok = album::SaveProject(Collection(std::stoi(args[2])), args[1], error);
        return Report(ok, "The project", args[1], error);
    }
    if (is("scheme", 1)) {
        std::vector<int> colours;
        for (std::size_t i = 0; i < colours::kElementColourCount; ++i) {
            colours.push_back(static_cast<int>(i * 0x010203));
        }
        return Report(colours::WriteScheme(args[1], colours, error), "The colour scheme", args[1],
                      error);
    }
    if (is("copy", 2)) {
        return Report(album::CopyIntoPlace(args[1], args[2], error), "The picture", args[2], error);
    }
    if (is("ini", 4)) {
        ini::IniFile file(args[1]);
        return Report(file.WriteString(args[2], args[3], args[4]), "The settings file", args[1],
                      "the value was not stored");
    }
    if (is("jpeg", 1)) {
        return Report(page::WriteJpeg(Page(), args[1], 75, error), "The picture", args[1], error);
    }
    std::fprintf(
        stderr, "usage: fault_driver tag|tags|recover|load|project|scheme|copy|ini|jpeg ARGS...\n");
    return 2;
}
