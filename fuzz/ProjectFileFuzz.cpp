// A project file as the program loads it: the size checks, every record checked (its bytes,
// and the file it names below the collection's root), the records grouped into albums and
// their pictures looked for. Every file a project that loads names must lie below one root;
// the project is saved and loaded again, and must give the same records.

#include "FuzzFile.h"

#include "core/album/CollectionFiles.h"
#include "core/album/ProjectFile.h"
#include "core/album/TrackRecord.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

class AnyPicture : public Picture {};

// Decodes every picture file that exists; which files exist is up to the input's paths.
class AnyLoader : public PictureLoader {
public:
    PictureRef Load(const std::string&, std::string& error) override {
        error.clear();
        return std::make_shared<AnyPicture>();
    }
};

std::string AllRecords(const AlbumList& albums) {
    std::string bytes;
    for (const auto& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            const TrackBytes serialized = SerializeTrack(record);
            bytes.append(serialized.data(), serialized.size());
        }
    }
    return bytes;
}

// What an output in place would move: the files of the records, which must all be titles' files
// (MP3, FLAC, M4A, Ogg, Opus, WAV) inside the folder that the first record's AlbumDir and SubDir
// give as the root. Checked on the paths as the system resolves them, not as the loader splits
// them.
void CheckBelowOneRoot(const AlbumList& albums) {
    namespace fs = std::filesystem;
    const TrackRecord& first = albums.Tracks.front().front();
    fuzz::Check(first.SubDir.size() < first.AlbumDir.size(), "a record's SubDir ends its AlbumDir");
    const fs::path root =
        fs::path(first.AlbumDir.substr(0, first.AlbumDir.size() - first.SubDir.size()))
            .lexically_normal();
    fuzz::Check(root.is_absolute(), "the collection root is an absolute folder");
    for (const auto& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            const fs::path file = fs::path(record.AlbumDir + record.FileName).lexically_normal();
            const fs::path inside = file.lexically_relative(root);
            fuzz::Check(!inside.empty() && *inside.begin() != "..",
                        "every file of a project lies below its root");
            fuzz::Check(inside.filename() == record.FileName, "FileName is one name");
            const std::optional<AudioFormat> format = album::files::TitleFormatOf(record.FileName);
            fuzz::Check(format.has_value(), "every file of a project is a title's file");
            fuzz::Check(format == record.Format, "a title's format is the one its name gives");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.lrp", data, size);
    AnyLoader pictures;
    std::string error;
    const auto project = album::LoadProject(path, pictures, error);
    if (!project) {
        fuzz::Check(!error.empty(), "a project that does not load says why");
        return 0;
    }
    CheckBelowOneRoot(project->albums);
    const std::string copy = fuzz::Folder().File("copy.lrp");
    fuzz::Check(album::SaveProject(project->albums, copy, error), "a loaded project saves");
    const auto again = album::LoadProject(copy, pictures, error);
    fuzz::Check(again.has_value(), "a saved project loads");
    fuzz::Check(AllRecords(again->albums) == AllRecords(project->albums),
                "a project saved and loaded again holds the same records");
    return 0;
}
