// A project file as the program loads it: the size checks, every record checked, the
// records grouped into albums and their pictures looked for. A project that loads is saved
// and loaded again, and must give the same records.

#include "FuzzFile.h"

#include "core/album/ProjectFile.h"
#include "core/album/TrackRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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
    const std::string copy = fuzz::Folder().File("copy.lrp");
    fuzz::Check(album::SaveProject(project->albums, copy, error), "a loaded project saves");
    const auto again = album::LoadProject(copy, pictures, error);
    fuzz::Check(again.has_value(), "a saved project loads");
    fuzz::Check(AllRecords(again->albums) == AllRecords(project->albums),
                "a project saved and loaded again holds the same records");
    return 0;
}
