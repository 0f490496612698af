// lumora-bench-project [ROUNDS]
// Generates a collection of 10,000 titles (500 albums of 20), saves it as a project and loads
// it again ROUNDS times (15 by default: the device's flush varies much from one to the next), and
// prints the best time of each beside the best time of writing and reading the same number of bytes
// as a plain file, with the ratios. The save is also set against its bound, taking turns with it:
// the project's own bytes, ready in memory, written to a new file beside the project in one call,
// flushed to the device and renamed over the project, which is what a save that never leaves a
// half-written project cannot do without. Two more figures show where the rest goes: the plain
// bytes written through QSaveFile, which flushes the file to the disk before it replaces the old
// one, and read in blocks of 64 records through one small buffer, as the loader reads.

#include "core/album/ProjectFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr int kAlbums = 500;
constexpr int kTitlesPerAlbum = 20;

// Texts of the length a real collection has; no picture files exist, so the loader is idle.
AlbumList MakeCollection(const std::string& root) {
    AlbumList albums;
    for (int a = 0; a < kAlbums; ++a) {
        const std::string subDir = "Artist " + std::to_string(a % 97) + " - Album Nummer " +
                                   std::to_string(a) + " (Remastered)/";
        albums.AlbumDirs.push_back(root + subDir);
        std::vector<TrackRecord>& tracks = albums.Tracks.emplace_back();
        for (int t = 1; t <= kTitlesPerAlbum; ++t) {
            TrackRecord& record = tracks.emplace_back();
            const std::string number = (t < 10 ? "0" : "") + std::to_string(t);
            record.Album = "Album Nummer " + std::to_string(a) + " (Remastered)";
            record.Artist = "K\xC3\xBCnstler " + std::to_string(a % 97);
            record.Title = "Ein ziemlich langer Titel Nummer " + number + " \xE2\x80\x93 Live";
            record.BaseName = number + " Ein ziemlich langer Titel Nummer " + number;
            record.TimeText = "( 04:12 )";
            record.VersionInfo = "1.0 Layer III";
            record.ModeInfo = "Joint-Stereo";
            record.BitRateInfo = "192 kBit/s";
            record.SampleRateInfo = "44100 Hz";
            record.CoverPath = albums.AlbumDirs.back() + "ALBUM.JPG";
            record.BackgroundPath = albums.AlbumDirs.back() + "!" + record.BaseName + ".jpg";
            record.AlbumDir = albums.AlbumDirs.back();
            record.SubDir = subDir;
            record.FileName = record.BaseName + ".mp3";
        }
    }
    SortAlbumTracks(albums);
    return albums;
}

class NoPictures : public PictureLoader {
public:
    PictureRef Load(const std::string&, std::string&) override { return nullptr; }
};

double BestSeconds(int rounds, const std::function<void()>& run) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

// The bound of a safe save: bytes to a new file, one write, flushed, renamed over target.
void WriteFlushRename(const QByteArray& bytes, const std::string& temporary,
                      const std::string& target) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 ||
        ::write(fd, bytes.data(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0 ||
        std::rename(temporary.c_str(), target.c_str()) != 0) {
        Fail("bound write failed");
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        Fail("cannot make a temporary folder");
    }
    const std::string folder = dir.path().toStdString() + "/";
    const std::string project = folder + "bench.lrp";
    const QString raw = dir.filePath(QStringLiteral("raw.bin"));
    const AlbumList albums = MakeCollection("/home/user/Musik/");
    const auto bytes = static_cast<qsizetype>(kAlbums * kTitlesPerAlbum * TrackRecord::kSize);
    const QByteArray block(bytes, 'x');

    const auto saveProject = [&] {
        std::string error;
        if (!album::SaveProject(albums, project, error)) {
            Fail("save: " + error);
        }
    };
    saveProject();
    QByteArray projectBytes;
    {
        QFile saved(QString::fromStdString(project));
        if (!saved.open(QIODevice::ReadOnly) || (projectBytes = saved.readAll()).size() != bytes) {
            Fail("cannot read the saved project");
        }
    }
    const std::string boundFile = folder + "bound.lrp";
    const std::string boundTemporary = folder + ".bound.part";
    // Each round of both replaces a file of the same size, whose removal costs its share.
    WriteFlushRename(projectBytes, boundTemporary, boundFile);
    // The save and its bound take turns, so that both meet the same load of the machine and
    // of the device; the best round of each counts.
    double save = std::numeric_limits<double>::max();
    double bound = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        save = std::min(save, BestSeconds(1, saveProject));
        bound = std::min(bound, BestSeconds(1, [&] {
                             WriteFlushRename(projectBytes, boundTemporary, boundFile);
                         }));
    }
    const double load = BestSeconds(rounds, [&] {
        NoPictures pictures;
        std::string error;
        if (!album::LoadProject(project, pictures, error)) {
            Fail("load: " + error);
        }
    });
    const double write = BestSeconds(rounds, [&] {
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(block) != block.size()) {
            Fail("raw write failed");
        }
    });
    const double read = BestSeconds(rounds, [&] {
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != bytes) {
            Fail("raw read failed");
        }
    });
    const double safeWrite = BestSeconds(rounds, [&] {
        QSaveFile file(raw);
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size() ||
            !file.commit()) {
            Fail("raw write through QSaveFile failed");
        }
    });
    const double blockRead = BestSeconds(rounds, [&] {
        QFile file(raw);
        QByteArray buffer(64 * static_cast<qsizetype>(TrackRecord::kSize), Qt::Uninitialized);
        qint64 total = 0;
        qint64 got = 0;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            Fail("raw read failed");
        }
        while ((got = file.read(buffer.data(), buffer.size())) > 0) {
            total += got;
        }
        if (total != bytes) {
            Fail("raw read failed");
        }
    });

    std::printf("%d titles, %lld bytes, best of %d rounds\n", kAlbums * kTitlesPerAlbum,
                static_cast<long long>(bytes), rounds);
    std::printf(
        "save %8.2f ms | bound: write, flush, rename %8.2f ms  ratio %5.2f (goal <= 1.25)\n",
        save * 1000, bound * 1000, save / bound);
    std::printf("save %8.2f ms | raw write %8.2f ms  ratio %5.2f | through QSaveFile %8.2f ms  "
                "ratio %5.2f\n",
                save * 1000, write * 1000, save / write, safeWrite * 1000, save / safeWrite);
    std::printf("load %8.2f ms | raw read  %8.2f ms  ratio %5.2f | in blocks        %8.2f ms  "
                "ratio %5.2f\n",
                load * 1000, read * 1000, load / read, blockRead * 1000, load / blockRead);
    return 0;
}
