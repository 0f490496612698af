#include "core/album/AlbumPictures.h"

#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/text/Utf8Path.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace album {
namespace {

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

const char* BackgroundMark(PictureKind kind) {
    return kind == PictureKind::Background ? "!" : "";
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return text;
}

} // namespace

std::string AlbumPictureFile(const std::string& albumDir, PictureKind kind,
                             const std::string& extension) {
    return albumDir + (kind == PictureKind::Cover ? "album" : "backgr") + extension;
}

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

bool CopyIntoPlace(const std::string& from, const std::string& to, std::string& error) {
    std::error_code same;
    if (fs::equivalent(text::PathFromUtf8(from), text::PathFromUtf8(to), same)) {
        return true;
    }
    QFile source;
    if (!io::OpenRegular(source, from, error)) {
        error = "cannot read " + from + ": " + error;
        return false;
    }
    io::AtomicFile target(to);
    if (!target.Open()) {
        error = target.Error();
        return false;
    }
    char buffer[64 * 1024];
    for (qint64 got = 0; (got = source.read(buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            error = "cannot read " + from + ": " + source.errorString().toStdString();
            return false; // the target's temporary file goes with it
        }
        if (!target.Write(buffer, static_cast<std::size_t>(got))) {
            error = target.Error();
            return false;
        }
    }
    if (!target.Commit()) {
        error = target.Error();
        return false;
    }
    return true;
}

} // namespace album
