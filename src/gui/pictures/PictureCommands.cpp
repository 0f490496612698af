#include "gui/pictures/PictureCommands.h"

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "gui/dialogs/FolderTree.h"
#include "gui/pictures/ScannerLibrary.h"
#include "page/JpegFile.h"
#include "session/Session.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>

using album::PictureKind;
using Purpose = session::FileQuestion::Purpose;

namespace {

const QString kPictureFilter = QStringLiteral("JPEG|*.jpg;*.jpeg|Bitmap|*.bmp|PNG|*.png");
// A scan is saved in one of the two formats a load looks for under the picture names.
const QString kSavePictureFilter = QStringLiteral("JPEG|*.jpg|Bitmap|*.bmp");
constexpr int kBitmapFilter = 1; // the filter's second entry

Setting FolderSetting(PictureKind kind) {
    return kind == PictureKind::Cover ? Setting::PixPath : Setting::HPixPath;
}

// Pictures lie beside the albums or in a folder of their own. A folder of their own that was
// used last is offered again; an album's folder (that of the album a picture was loaded for
// last) is not, the folder of the title on screen is.
QString PictureStartFolder(const std::string& stored, const AlbumList& albums,
                           const TrackRecord& record) {
    bool albumFolder = stored.empty() || !QFileInfo(QString::fromStdString(stored)).isDir();
    for (std::size_t album = 0; album < albums.Tracks.size() && !albumFolder; ++album) {
        albumFolder = albums.AlbumDirs[album] == stored ||
                      std::any_of(albums.Tracks[album].begin(), albums.Tracks[album].end(),
                                  [&stored](const TrackRecord& t) { return t.AlbumDir == stored; });
    }
    if (albumFolder && QFileInfo(QString::fromStdString(record.AlbumDir)).isDir()) {
        return QString::fromStdString(record.AlbumDir);
    }
    return dialogs::StartFolder(stored);
}

std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::string current = album::ExtensionOf(path);
    return path.substr(0, path.size() - current.size()) + extension;
}

// A BMP is written beside its name, flushed to the device and renamed over it when complete,
// as JPEGs are.
bool WriteBitmap(const QImage& image, const std::string& path, std::string& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP")) {
        error = i18n::Text("E305");
        return false;
    }
    io::AtomicFile file(path);
    if (!file.Open() || !file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

} // namespace

PictureCommands::PictureCommands(CommandHost& host)
    : host_(host)
    , window_(host.State())
    , session_(host.Session()) {}

void PictureCommands::LoadPicture(PictureKind kind) {
    if (SelectedRecord() == nullptr) {
        return;
    }
    if (app::Read<app::PictureSource>(window_.settings) == app::PictureSource::Scanner) {
        Scan(kind);
    } else {
        LoadFromFile(kind);
    }
}

void PictureCommands::LoadFromFile(PictureKind kind) {
    const std::optional<session::ChosenFile> chosen = host_.Ask().File({
        .purpose = Purpose::OpenPicture,
        .startFolder = PictureStartFolder(window_.settings.ReadText(FolderSetting(kind)),
                                          session_.Albums(), *SelectedRecord()),
        .filter = kPictureFilter,
    });
    if (!chosen) {
        return;
    }
    if (LoadPictureFile(kind, chosen->path.toStdString())) {
        window_.settings.WriteText(FolderSetting(kind), dialogs::FolderOfFile(chosen->path));
    }
}

bool PictureCommands::LoadPictureFile(PictureKind kind, const std::string& chosen) {
    if (SelectedRecord() == nullptr) {
        return false;
    }
    std::string error;
    // A file that is no readable picture changes nothing; the message names it.
    const PictureRef picture = loader_.LoadAs(chosen, kind, error);
    if (picture == nullptr) {
        Notice(QString::fromStdString(error));
        return false;
    }
    ShowOnPage(kind, picture);
    const bool wholeAlbum = host_.Ask().YesNo(host_.GetLang("D71"));
    TrackRecord* record = SelectedRecord();
    if (record == nullptr) {
        return false;
    }
    // Stored under the name the next load looks for, over the file already there in any case.
    const std::string extension = album::StoredExtension(chosen);
    const std::string target =
        album::SlotFile(wholeAlbum ? album::AlbumPictureFile(AlbumDirOf(*record), kind, extension)
                                   : album::TitlePictureFile(*record, kind, extension),
                        chosen);
    // A PNG is stored as the slot's BMP, which every load reads under either rules.
    const bool stored = album::IsPngName(chosen) ? page::WritePngAsBmp(chosen, target, error)
                                                 : album::CopyIntoPlace(chosen, target, error);
    if (!stored) {
        Notice(QString::fromStdString(i18n::Text("E303", {target, error})));
        ShowOnPage(kind, album::PictureOf(*record, kind));
        return false;
    }
    // The copy holds the same bytes, so the picture decoded once serves every title.
    GiveTitles(kind, *record, wholeAlbum, picture, target);
    ClearSlot(target);
    return true;
}

void PictureCommands::Scan(PictureKind kind) {
    // The progress window holds the window while a scan runs; a second scan never starts.
    if (host_.PictureScanner() == nullptr || !scannerIdle_) {
        return;
    }
    // The scan is for the title selected now, whatever happens to the selection meanwhile.
    const std::string albumDir = SelectedRecord()->AlbumDir;
    const std::string fileName = SelectedRecord()->FileName;
    ScannerLibrary& scanner = *host_.PictureScanner();
    if (scanner.TWAIN_LoadSourceManager() <= 0) {
        scanner.TWAIN_UnloadSourceManager();
        return;
    }
    host_.StopPlayback();
    const session::BusyScope busy = host_.Busy();
    const session::BusyScope scanning(scannerIdle_);

    if (scanner.TWAIN_SelectImageSource(host_.DialogParent()) != 1) {
        scanner.TWAIN_UnloadSourceManager();
        return;
    }
    if (scanner.TWAIN_AcquireToClipboard(host_.DialogParent(), 0) < 1 ||
        scanner.Picture().isNull()) {
        // A cancelled scan ends quietly; a scanner that failed says why.
        const QString error = scanner.LastError();
        scanner.TWAIN_UnloadSourceManager();
        if (!error.isEmpty()) {
            Notice(error);
        }
        return;
    }
    const QImage image = scanner.Picture();
    scanner.TWAIN_UnloadSourceManager();

    TrackRecord* found = FindTitle(albumDir, fileName);
    if (found == nullptr) {
        Notice(QString::fromStdString(i18n::Text("E304", {albumDir + fileName})));
        return;
    }
    TrackRecord& record = *found;
    const PictureRef picture = std::make_shared<const page::ImagePicture>(image);
    ShowOnPage(kind, record, picture);
    // The title holds the scan at once; its file is the one it had until the scan is saved.
    album::SetPicture(record, kind, picture, album::PicturePathOf(record, kind));

    std::string saved;
    if (!host_.Ask().YesNo(host_.GetLang("D81")) || !SaveScan(kind, record, image, saved)) {
        return;
    }
    if (album::IsAlbumPictureName(saved, kind)) {
        std::string error;
        const PictureRef fromFile = loader_.LoadAs(saved, kind, error);
        GiveTitles(kind, record, true, fromFile != nullptr ? fromFile : picture, saved);
    } else {
        // Saved under any other name, the title names that file, so a project finds it again.
        album::SetPicture(record, kind, picture, saved);
    }
}

bool PictureCommands::SaveScan(PictureKind kind, const TrackRecord& record, const QImage& image,
                               std::string& path) {
    const std::optional<session::ChosenFile> chosen = host_.Ask().File({
        .purpose = Purpose::SavePicture,
        .startFolder = QString::fromStdString(record.AlbumDir),
        .filter = kSavePictureFilter,
        .proposedName = QString::fromStdString(album::ProposedPictureName(record, kind)),
        // Offered first: the format the picture output writes.
        .filterIndex = window_.settings.ReadBool(Setting::WantJPG) ? 0 : kBitmapFilter,
    });
    if (!chosen) {
        return false;
    }
    const bool bitmap = chosen->filterIndex == kBitmapFilter;
    path = WithExtension(chosen->path.toStdString(), bitmap ? ".bmp" : ".jpg");
    // Saved as a picture the next load looks for, it replaces the one there in any case.
    const bool loaded = album::IsAlbumPictureName(path, kind) ||
                        path == album::TitlePictureFile(record, kind, bitmap ? ".bmp" : ".jpg");
    if (loaded) {
        path = album::SlotFile(path);
    }
    std::string error;
    const bool written =
        bitmap
            ? WriteBitmap(image, path, error)
            : page::WriteJpeg(image, path,
                              std::clamp(window_.settings.ReadInteger(Setting::JPGQuality), 1, 100),
                              error);
    if (!written) {
        Notice(QString::fromStdString(i18n::Text("E306", {path, error})));
        return false;
    }
    if (loaded) {
        ClearSlot(path);
    }
    return true;
}

void PictureCommands::GiveTitles(PictureKind kind, TrackRecord& record, bool wholeAlbum,
                                 const PictureRef& picture, const std::string& path) {
    const int album = AlbumOf(record);
    if (wholeAlbum && album >= 0) {
        for (TrackRecord& title : session_.Albums().Tracks[static_cast<std::size_t>(album)]) {
            album::SetPicture(title, kind, picture, path);
        }
    }
    album::SetPicture(record, kind, picture, path);
    ShowOnPage(kind, record, picture);
}

void PictureCommands::ClearSlot(const std::string& kept) {
    std::string error;
    if (!album::ClearSlot(kept, error)) {
        Notice(QString::fromStdString(error));
    }
}

void PictureCommands::DeletePicture(PictureKind kind) {
    TrackRecord* record = SelectedRecord();
    if (record == nullptr ||
        !host_.Ask().YesNo(host_.GetLang(kind == PictureKind::Cover ? "D121" : "D131"))) {
        return;
    }
    // Only this title loses the picture; no file is deleted.
    album::SetPicture(*record, kind, nullptr, std::string());
    ShowOnPage(kind, nullptr);
}

void PictureCommands::ChooseSource(bool scanner) {
    host_.SetItemChecked("Bildscannen1", scanner);
    host_.SetItemChecked("Bildladen1", !scanner);
    app::Write(window_.settings, scanner ? app::PictureSource::Scanner : app::PictureSource::File);
}

void PictureCommands::CancelScan() {
    ScannerLibrary* scanner = host_.PictureScanner();
    if (!scannerIdle_ && scanner != nullptr) {
        scanner->CancelScan();
    }
}

void PictureCommands::ShowOnPage(PictureKind kind, const TrackRecord& record,
                                 const PictureRef& picture) {
    if (SelectedRecord() == &record) {
        ShowOnPage(kind, picture);
    }
}

void PictureCommands::ShowOnPage(PictureKind kind, const PictureRef& picture) {
    (kind == PictureKind::Cover ? session_.Content().Cover : session_.Content().Background) =
        picture;
    host_.RefreshPage();
}

TrackRecord* PictureCommands::SelectedRecord() {
    const int track =
        session_.Albums().IsEmpty() || session_.Loading() ? -1 : session_.View().SelectedTrack();
    return track < 0 ? nullptr : &session_.Albums().Current()[static_cast<std::size_t>(track)];
}

// The album that holds the record; -1 when none does.
int PictureCommands::AlbumOf(const TrackRecord& record) const {
    for (std::size_t i = 0; i < session_.Albums().Tracks.size(); ++i) {
        const std::vector<TrackRecord>& tracks = session_.Albums().Tracks[i];
        if (!tracks.empty() && &record >= tracks.data() &&
            &record < tracks.data() + tracks.size()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The album's folder: for a title of a disc folder ("CD1/"), the folder above it, where the
// album's pictures lie.
std::string PictureCommands::AlbumDirOf(const TrackRecord& record) const {
    const int album = AlbumOf(record);
    return album >= 0 && static_cast<std::size_t>(album) < session_.Albums().AlbumDirs.size()
               ? session_.Albums().AlbumDirs[static_cast<std::size_t>(album)]
               : record.AlbumDir;
}

TrackRecord* PictureCommands::FindTitle(const std::string& albumDir, const std::string& fileName) {
    for (std::vector<TrackRecord>& album : session_.Albums().Tracks) {
        for (TrackRecord& record : album) {
            if (record.AlbumDir == albumDir && record.FileName == fileName) {
                return &record;
            }
        }
    }
    return nullptr;
}

void PictureCommands::Notice(const QString& text) {
    host_.Ask().Notice(text);
}
