/*
 * Works out which file a cover or background belongs in, puts it there and clears away its rivals.
 * A picture's path first gives the extension to store it under, the naming functions turn that
 * into a wanted path, and SlotFile swaps this for a file already present under another spelling.
 * CopyIntoPlace then fills that path, and ClearSlot comes last, because it discards the remaining
 * candidates and needs the new picture to be in place by then. Names are compared without regard
 * to case throughout, while the spelling found on disk is kept.
 */
#include "core/album/AlbumPictures.h"

#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/io/Trash.h"
#include "core/text/Utf8Path.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace album {
namespace {

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last dot counts, so "a.b.mp3" gives "a.b". A leading dot is part of the name: ".jpg"
// stays whole, and ExtensionOf likewise finds no extension in it, so the two results always join
// up to the full name.
std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

const char* BackgroundMark(PictureKind kind) {
    return kind == PictureKind::Background ? "!" : "";
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        // The cast matters because toupper is undefined for negative values, which the bytes of
        // UTF-8 text can be where char is signed.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return text;
}

// Keeps the final slash, so a file name can be appended directly; a bare name gives an empty
// string.
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The key under which file names match without regard to case, as the collection's loader
// matches them.
QString Folded(const std::string& name) {
    return QString::fromStdString(name).toCaseFolded();
}

// The regular files of the folder whose names are one of `names` without regard to case.
std::vector<std::string> FilesNamed(const std::string& folder, const std::vector<QString>& names) {
    std::vector<std::string> found;
    std::error_code error;
    // A path without a folder part means the current directory, which the iterator needs spelled
    // out.
    const fs::path where = text::PathFromUtf8(folder.empty() ? std::string(".") : folder);
    // A folder that cannot be opened gives an empty list, and a listing that breaks off gives what
    // was found so far; callers are not told of either.
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        const std::string name = text::Utf8FromPath(it->path().filename());
        // The status follows symbolic links, so a link to a regular file counts. Its error is kept
        // apart from the loop's, so one unreadable entry is skipped without ending the listing.
        if (it->is_regular_file(statusError) &&
            std::find(names.begin(), names.end(), Folded(name)) != names.end()) {
            found.push_back(name);
        }
    }
    // Directory order is unspecified; sorting makes the choice of the first twin in SlotFile
    // repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

std::string AlbumPictureFile(const std::string& albumDir, PictureKind kind,
                             const std::string& extension) {
    return albumDir + (kind == PictureKind::Cover ? "album" : "backgr") + extension;
}

// For "Song.mp3" and ".jpg" the cover is "Song.jpg" and the background "!Song.jpg", both in the
// folder of the file itself, which may be a disc folder.
std::string TitlePictureFile(const TrackRecord& record, PictureKind kind,
                             const std::string& extension) {
    return record.AlbumDir + BackgroundMark(kind) + WithoutExtension(record.FileName) + extension;
}

std::string ProposedPictureName(const TrackRecord& record, PictureKind kind) {
    return BackgroundMark(kind) + WithoutExtension(record.FileName);
}

bool IsAlbumPictureName(const std::string& path, PictureKind kind) {
    return Upper(WithoutExtension(NamePart(path))) ==
           (kind == PictureKind::Cover ? "ALBUM" : "BACKGR");
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = NamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

void SetPicture(TrackRecord& record, PictureKind kind, PictureRef picture,
                const std::string& path) {
    if (kind == PictureKind::Cover) {
        record.Cover = std::move(picture);
        record.CoverPath = path;
    } else {
        record.Background = std::move(picture);
        record.BackgroundPath = path;
    }
}

const PictureRef& PictureOf(const TrackRecord& record, PictureKind kind) {
    return kind == PictureKind::Cover ? record.Cover : record.Background;
}

const std::string& PicturePathOf(const TrackRecord& record, PictureKind kind) {
    return kind == PictureKind::Cover ? record.CoverPath : record.BackgroundPath;
}

bool IsJpegName(const std::string& path) {
    const QString extension = QString::fromStdString(ExtensionOf(path));
    return extension.compare(QStringLiteral(".jpg"), Qt::CaseInsensitive) == 0 ||
           extension.compare(QStringLiteral(".jpeg"), Qt::CaseInsensitive) == 0;
}

bool IsPngName(const std::string& path) {
    return QString::fromStdString(ExtensionOf(path))
               .compare(QStringLiteral(".png"), Qt::CaseInsensitive) == 0;
}

std::string StoredExtension(const std::string& path) {
    const std::string stored = IsJpegName(path) ? ".jpg" : ".bmp";
    const std::string extension = ExtensionOf(path);
    // A matching extension is returned as spelled, so even ".Jpg" survives; only a replaced one
    // has its case chosen below.
    if (Upper(extension) == Upper(stored)) {
        return extension;
    }
    // An empty extension equals its own upper case, so at least one letter is required before
    // capitals are used. ".PNG" thus becomes ".BMP", while no extension at all becomes ".bmp".
    const bool upper = Upper(extension) == extension &&
                       std::any_of(extension.begin(), extension.end(), [](char c) {
                           return std::isalpha(static_cast<unsigned char>(c));
                       });
    return upper ? Upper(stored) : stored;
}

std::string SlotFile(const std::string& wanted, const std::string& source) {
    const std::string name = NamePart(wanted);
    const std::vector<std::string> present = FilesNamed(FolderPart(wanted), {Folded(name)});
    for (const std::string& file : present) {
        std::error_code error;
        // Returning the source's own path lets CopyIntoPlace see that nothing needs copying. If
        // another twin were chosen, ClearSlot would later move the user's source to the trash. A
        // failed comparison counts as a different file.
        if (!source.empty() && fs::equivalent(text::PathFromUtf8(FolderPart(wanted) + file),
                                              text::PathFromUtf8(source), error)) {
            return FolderPart(wanted) + file;
        }
    }
    // An exact match wins over twins that differ in case.
    if (present.empty() || std::find(present.begin(), present.end(), name) != present.end()) {
        return wanted;
    }
    // Of several twins, the first; the others go to the trash once the picture is in place.
    return FolderPart(wanted) + present.front();
}

// The name in kept must be spelled as it is on disk, as SlotFile returns it, because the exception
// for it below is an exact comparison. With "Album.jpg" kept, both "album.bmp" and "ALBUM.JPG" go.
bool ClearSlot(const std::string& kept, std::string& error) {
    error.clear();
    const std::string folder = FolderPart(kept);
    const std::string name = NamePart(kept);
    const std::string stem = WithoutExtension(name);
    bool cleared = true;
    for (const std::string& other :
         FilesNamed(folder, {Folded(stem + ".jpg"), Folded(stem + ".bmp")})) {
        // The name is tested first, so the kept file is never handed to the trash.
        if (other == name || io::MoveToTrash(folder + other)) {
            continue;
        }
        if (!error.empty()) {
            error += "\n";
        }
        error += i18n::Text("E301", {folder + other});
        cleared = false;
    }
    return cleared;
}

bool CopyIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    std::error_code same;
    // Comparing the files and not the path texts also catches links and other spellings. A target
    // that does not exist yet compares as different, and the copy goes ahead.
    if (fs::equivalent(text::PathFromUtf8(from), text::PathFromUtf8(to), same)) {
        return true;
    }
    QFile source;
    if (!io::OpenRegular(source, from, error)) {
        // The reason already in error is built into the new message before the assignment replaces
        // it.
        error = i18n::Text("E302", {from, error});
        return false;
    }
    io::AtomicFile target(to);
    if (!target.Open()) {
        error = target.Error();
        return false;
    }
    char buffer[64 * 1024];
    // A read of 0 bytes ends the loop and a negative count is a failure, which must be caught
    // before the conversion to an unsigned size.
    for (qint64 got = 0; (got = source.read(buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            error = i18n::Text("E302", {from, source.errorString().toStdString()});
            return false; // the target's temporary file goes with it
        }
        if (!target.Write(buffer, static_cast<std::size_t>(got))) {
            error = target.Error();
            return false;
        }
    }
    // The target is replaced only here, so each earlier return leaves an existing picture as it
    // was.
    if (!target.Commit()) {
        error = target.Error();
        return false;
    }
    return true;
}

} // namespace album
