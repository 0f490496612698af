#include "output/OutputPlan.h"

#include "core/i18n/Texts.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/OutputTree.h"
#include "core/text/Utf8Path.h"
#include "picturetools/PictureTools.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace output {
namespace {

// A page as the uncompressed 24-bit BMP the run writes: 54 bytes of headers, then 576 rows of
// 704 pixels, whose 2112 bytes need no padding.
constexpr std::uint64_t kBmpBytes = 54 + std::uint64_t{704} * 3 * 576;

// Whether the program at path is the tool of this build, by what it says to "--version";
// a program that does not answer within a few seconds is not.
bool IsOwnTool(const char* tool, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QString::fromStdString(path), {QStringLiteral("--version")}, QIODevice::ReadOnly);
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(1000);
        return false;
    }
    const QByteArray printed = program.readAllStandardOutput();
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 &&
           picturetools::IsOwnTool(
               tool,
               std::string_view(printed.constData(), static_cast<std::size_t>(printed.size())));
}

// What makes two paths the same file: its device and inode, so that links and a file system
// that ignores case (a USB stick) are seen through. Empty when the file does not exist.
std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(text::PathFromUtf8(path).c_str(), &info) != 0) {
        return {};
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// The size of the regular file at path; 0 when there is none.
std::uint64_t FileBytes(const std::string& path) {
    struct stat info {};
    if (::stat(text::PathFromUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// Into a separate output folder, titles are read and written in their order: a title whose
// MP3 file would be written over the file that a title after it is read from would lose that
// title's song. These are the sources that would be overwritten so, in title order.
std::vector<std::string> SourcesOverwrittenBeforeRead(const AlbumList& albums,
                                                      const OutputOptions& options) {
    if (options.inPlace) {
        return {};
    }
    std::map<std::string, int> sources; // identity, title index
    int index = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            const std::string identity = FileIdentity(record.AlbumDir + record.FileName);
            if (!identity.empty()) {
                sources.emplace(identity, index);
            }
            ++index;
        }
    }
    const std::vector<std::string> dirs =
        output::AlbumOutputDirs(albums, options.outputRoot, options.naming);
    std::set<int> overwritten;
    index = 0;
    for (std::size_t album = 0; album < dirs.size(); ++album) {
        for (const TrackRecord& record : albums.Tracks[album]) {
            const std::string identity =
                FileIdentity(output::TitleBasePath(dirs[album], record.RunningNumber,
                                                   record.FileName, options.naming) +
                             ".mp3");
            const auto source = identity.empty() ? sources.end() : sources.find(identity);
            if (source != sources.end() && source->second > index) {
                overwritten.insert(source->second);
            }
            ++index;
        }
    }
    std::vector<std::string> paths;
    index = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            if (overwritten.count(index++) != 0) {
                paths.push_back(record.AlbumDir + record.FileName);
            }
        }
    }
    return paths;
}

// In place, the run moves folders and files: the first path of the collection that does not
// lie below the root its question names (a ".." step, a folder elsewhere, a "/" in a file
// name); empty when every one does.
std::string PathOutsideRoot(const AlbumList& albums, const std::string& root) {
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    const auto below = [&](const std::string& path) {
        if (!text::PathFromUtf8(base).is_absolute() || !path.starts_with(base)) {
            return false;
        }
        const fs::path relative = text::PathFromUtf8(path.substr(base.size()));
        for (const fs::path& part : relative) {
            if (part == ".." || part == ".") {
                return false;
            }
        }
        return true;
    };
    for (std::size_t album = 0; album < albums.AlbumDirs.size(); ++album) {
        if (!below(albums.AlbumDirs[album])) {
            return albums.AlbumDirs[album];
        }
        for (const TrackRecord& record : albums.Tracks[album]) {
            // A title lies in its album's folder or in a disc folder directly below it.
            const bool inAlbum =
                WithoutSlash(record.AlbumDir) == WithoutSlash(albums.AlbumDirs[album]) ||
                !DiscFolderOf(record, albums.AlbumDirs[album]).empty();
            if (!below(record.AlbumDir) || !inAlbum || record.FileName.empty() ||
                record.FileName.find('/') != std::string::npos || record.FileName == "." ||
                record.FileName == "..") {
                return record.AlbumDir + record.FileName;
            }
        }
    }
    return {};
}

// A path below the root as the user knows it in the collection; others stay whole.
std::string BelowRoot(const std::string& path, std::string root) {
    if (root.empty() || root.back() != '/') {
        root += '/';
    }
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

// A title's playing time in whole seconds, rounded up, from the time its record shows
// ("( mm:ss )"); nothing when it shows none.
std::optional<std::uint64_t> TitleSeconds(const TrackRecord& record) {
    const std::string& text = record.TimeText;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::size_t start = colon;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
        --start;
    }
    std::size_t end = colon + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    if (start == colon || end == colon + 1 || end - start > 12) {
        return std::nullopt;
    }
    return std::stoull(text.substr(start, colon - start)) * 60 +
           std::stoull(text.substr(colon + 1, end - colon - 1)) + 1;
}

// The most a page's JPEG takes at a quality: a bound per pixel above what photographs need
// at that quality, so that a page full of covers fits in it.
std::uint64_t JpegBytes(int quality) {
    constexpr std::uint64_t kPixels = std::uint64_t{704} * 576;
    const std::uint64_t tenthsPerPixel = quality <= 50   ? 6
                                         : quality <= 75 ? 10
                                         : quality <= 90 ? 16
                                         : quality <= 95 ? 22
                                                         : 32;
    return kPixels * tenthsPerPixel / 10 + 4096;
}

// The estimated sizes of the files whose size is known only once they are made, each an
// upper bound: the MP3 file made from a title of another format (its rate, the highest of a
// variable one, over its playing time), and the videos (their sound, and a key picture every
// ten seconds at the most an H.264 picture of that size takes).
std::uint64_t ConvertedMp3Bytes(const TrackRecord& record, const OutputOptions& options) {
    const std::optional<std::uint64_t> seconds = TitleSeconds(record);
    const int kbps = IsVariable(options.mp3Quality) ? 320 : ConstantKbps(options.mp3Quality);
    // Without a time, the source's own size; tags and a cover on top.
    const std::uint64_t audio = seconds ? *seconds * static_cast<std::uint64_t>(kbps) * 125
                                        : FileBytes(record.AlbumDir + record.FileName);
    return audio + 64 * 1024 + (record.CoverPath.empty() ? 0 : FileBytes(record.CoverPath));
}

std::uint64_t VideoBytes(const TrackRecord& record, const OutputOptions& options) {
    const std::uint64_t seconds = TitleSeconds(record).value_or(0);
    const std::uint64_t mp3 = record.Format == AudioFormat::Mp3
                                  ? FileBytes(record.AlbumDir + record.FileName)
                                  : ConvertedMp3Bytes(record, options);
    const std::uint64_t audio = options.videoAudio == VideoAudio::CopyMp3
                                    ? mp3
                                    : std::max<std::uint64_t>(seconds, 1) * 192000 / 8;
    const std::uint64_t picture = options.videoSize == VideoSize::Hd1080  ? 800 * 1024
                                  : options.videoSize == VideoSize::Hd720 ? 400 * 1024
                                                                          : 200 * 1024;
    return audio + (seconds / 10 + 1) * picture + audio / 50 + 64 * 1024;
}

// The least the output's medium must take: each file of known size the run writes, and the
// bound of each file whose size is known only once it is made, less the file of that name it
// replaces. bigVideo names the largest video and its estimate.
std::uint64_t BytesNeeded(const AlbumList& albums, const OutputOptions& options,
                          std::pair<std::string, std::uint64_t>& bigVideo) {
    const std::vector<std::string> dirs =
        options.inPlace ? output::InPlaceAlbumDirs(albums, options.outputRoot, options.naming)
                        : output::AlbumOutputDirs(albums, options.outputRoot, options.naming);
    const auto titleBase = options.inPlace ? output::InPlaceTitleBase : output::TitleBasePath;
    std::uint64_t needed = 0;
    const auto add = [&needed](const std::string& target, std::uint64_t bytes) {
        const std::uint64_t replaced = FileBytes(target);
        needed += bytes > replaced ? bytes - replaced : 0;
    };
    const auto video = [&](const std::string& target, std::uint64_t bytes) {
        add(target, bytes);
        if (bytes > bigVideo.second) {
            bigVideo = {target, bytes};
        }
    };
    for (std::size_t album = 0; album < dirs.size(); ++album) {
        std::uint64_t albumVideo = 0;
        for (const TrackRecord& record : albums.Tracks[album]) {
            const std::string base =
                titleBase(dirs[album], record.RunningNumber, record.FileName, options.naming);
            add(base + ".bin", picturetools::kPictureSize);
            if (options.wantBmp) {
                add(base + ".bmp", kBmpBytes);
            }
            // In place the MP3 file moves; into a separate folder it is copied, unless it is
            // the file already there (a run over its own output). The MP3 made from a title of
            // another format counts by its bound.
            const std::string source = record.AlbumDir + record.FileName;
            const std::string target = base + ".mp3";
            if (!options.inPlace && record.Format == AudioFormat::Mp3 &&
                FileIdentity(source) != FileIdentity(target)) {
                add(target, FileBytes(source));
            } else if (record.Format != AudioFormat::Mp3) {
                add(target, ConvertedMp3Bytes(record, options));
            }
            if (options.wantJpg) {
                add(base + ".jpg", JpegBytes(std::clamp(options.jpgQuality, 1, 100)));
            }
            if (options.video == VideoFiles::Titles) {
                video(base + ".mp4", VideoBytes(record, options));
            }
            albumVideo += options.video == VideoFiles::Albums ? VideoBytes(record, options) : 0;
        }
        if (albumVideo > 0) {
            video(output::AlbumVideoPath(albums, static_cast<int>(album), options.outputRoot,
                                         dirs[album]),
                  albumVideo);
        }
    }
    return needed;
}

// Whether the file system that holds path (or its nearest existing folder) is FAT, by the
// kernel's driver or through FUSE.
bool OnFat32(const std::string& path) {
    fs::path folder = text::PathFromUtf8(WithoutSlash(path));
    std::error_code error;
    while (!folder.empty() && !fs::exists(folder, error) && folder.has_parent_path() &&
           folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    constexpr long kMsdosMagic = 0x4d44;
    struct statfs info {};
    if (folder.empty() || ::statfs(folder.c_str(), &info) != 0) {
        return false;
    }
    if (static_cast<long>(info.f_type) == kMsdosMagic) {
        return true;
    }
    // Through FUSE the type is FUSE's: the mount table names the driver.
    const fs::path real = fs::weakly_canonical(folder, error);
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    std::size_t longest = 0;
    bool fat = false;
    while (std::getline(mounts, line)) {
        // "id parent dev root mountpoint options ... - type source options"
        std::istringstream fields(line);
        std::string id, parent, dev, root, point, field;
        fields >> id >> parent >> dev >> root >> point;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        const std::string mounted = real.string();
        if (mounted.starts_with(point) &&
            (mounted.size() == point.size() || point == "/" || mounted[point.size()] == '/') &&
            point.size() >= longest) {
            longest = point.size();
            fat = type == "vfat" || type == "msdos" || type == "fuse.fusefat";
        }
    }
    return fat;
}

} // namespace

std::string MessageText(const i18n::Translator& texts, const std::string& key,
                        const std::vector<std::string>& names) {
    if (texts) {
        return i18n::Fill(texts(key), names);
    }
    std::string text = key;
    for (const std::string& name : names) {
        text += " " + name;
    }
    return text;
}

std::optional<std::uint64_t> FreeSpaceAt(const std::string& path) {
    fs::path folder = text::PathFromUtf8(WithoutSlash(path));
    std::error_code error;
    while (!folder.empty() && !fs::exists(folder, error) && folder.has_parent_path() &&
           folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

PlanResult
MakePlan(const AlbumList& albums, const OutputOptions& options,
         const std::function<std::optional<std::uint64_t>(const std::string&)>& freeSpace) {
    using Kind = OutputRefusal::Kind;
    OutputPlan plan;
    plan.options = options;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        plan.titles += static_cast<int>(tracks.size());
    }
    if (albums.IsEmpty()) {
        return PlanResult::Failure({Kind::NoTitles, {}});
    }

    // The working folder: private, in the system's temporary folder or one the user names.
    const int workers = std::clamp(options.jobs > 0 ? options.jobs : QThread::idealThreadCount(), 1,
                                   std::max(1, plan.titles));
    plan.workFolder = WorkFolder::Make(
        options.workParent.empty() ? QDir::tempPath().toStdString() : options.workParent, workers);
    if (plan.workFolder == nullptr) {
        return PlanResult::Failure({Kind::NoWorkFolder, {}});
    }

    TitleWriting& writing = plan.writing;
    writing.mklogo = output::FindTool("mklogo", options.programDir, options.searchPath);
    writing.c2bin = output::FindTool("c2bin", options.programDir, options.searchPath);
    writing.wantBmp = options.wantBmp;
    writing.wantJpg = options.wantJpg;
    writing.jpgQuality = options.jpgQuality;
    // The program's own tools convert in the workers; tools put in their place by the user
    // run as programs, as they always did.
    writing.toolsInProcess = options.toolsInProcess && IsOwnTool("mklogo", writing.mklogo) &&
                             IsOwnTool("c2bin", writing.c2bin);
    writing.keepLogoSource = options.keepLogoSource;
    writing.videoTitles = options.video == output::VideoFiles::Titles;
    writing.videoSize = options.videoSize;
    writing.videoAudio = options.videoAudio;
    writing.mp3Quality = options.mp3Quality;
    writing.texts = options.texts;
    if (writing.mklogo.empty() || writing.c2bin.empty()) {
        return PlanResult::Failure({Kind::ToolsMissing, {}});
    }

    if (options.inPlace) {
        const std::string outside = PathOutsideRoot(albums, options.outputRoot);
        if (!outside.empty()) {
            return PlanResult::Failure(
                {Kind::Clash, MessageText(options.texts, "D48", {outside, options.outputRoot})});
        }
    }
    const std::vector<std::string> overwritten = SourcesOverwrittenBeforeRead(albums, options);
    if (!overwritten.empty()) {
        return PlanResult::Failure(
            {Kind::Clash, MessageText(options.texts, "D49",
                                      {std::to_string(overwritten.size()), overwritten.front()})});
    }

    // Temporary files that killed writes left in the output go first; the question names
    // them. They were never the user's files.
    std::vector<std::string> leftovers =
        output::RemoveOutputLeftovers(albums, options.outputRoot, options.inPlace, options.naming);
    if (!options.inPlace) {
        plan.stale = output::FindStaleOutput(albums, options.outputRoot, options.naming,
                                             options.wantBmp, options.wantJpg, options.video,
                                             options.keepLogoSource, options.playlists);
    }
    plan.stale.leftovers = std::move(leftovers);

    if (options.inPlace && !albums.Tracks[0].empty()) {
        const TrackRecord& first = albums.Tracks[0][0];
        const std::vector<std::string> dirs =
            output::InPlaceAlbumDirs(albums, options.outputRoot, options.naming);
        plan.firstTitleNow = BelowRoot(first.AlbumDir + first.FileName, options.outputRoot);
        plan.firstTitleAfter = BelowRoot(
            output::InPlaceTitleBase(dirs[0], first.RunningNumber, first.FileName, options.naming) +
                output::FileExtension(first.FileName),
            options.outputRoot);
    }

    std::pair<std::string, std::uint64_t> bigVideo;
    plan.bytesNeeded = BytesNeeded(albums, options, bigVideo);
    // FAT32 holds no file of 4 GiB or more: a very long album's video cannot be written there.
    constexpr std::uint64_t kMostFatFileBytes = (std::uint64_t{4} << 30) - 1;
    if (bigVideo.second > kMostFatFileBytes && OnFat32(options.outputRoot)) {
        return PlanResult::Failure(
            {Kind::NoSpace, MessageText(options.texts, "E2822",
                                        {bigVideo.first, std::to_string(bigVideo.second >> 20),
                                         WithoutSlash(options.outputRoot)})});
    }
    plan.bytesFree = freeSpace ? freeSpace(options.outputRoot) : std::nullopt;
    if (plan.bytesFree && *plan.bytesFree < plan.bytesNeeded) {
        const auto megabytes = [](std::uint64_t bytes) {
            return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024));
        };
        return PlanResult::Failure({Kind::NoSpace, MessageText(options.texts, "E2691",
                                                               {megabytes(plan.bytesNeeded),
                                                                WithoutSlash(options.outputRoot),
                                                                megabytes(*plan.bytesFree)})});
    }
    return plan;
}

} // namespace output
