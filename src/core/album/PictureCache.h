#pragma once

#include "core/album/Picture.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace album {

// Decodes every picture file once per load and kind; the tracks that use it share the result.
// A file that cannot be decoded is reported once and gives no picture.
class PictureCache {
public:
    PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report)
        : loader_(loader)
        , report_(std::move(report)) {}

    PictureRef Get(const std::string& path, album::PictureKind kind) {
        File& file = pictures_[path];
        const auto index = static_cast<std::size_t>(kind);
        if (!file.tried[index] && !file.failed) {
            file.tried[index] = true;
            std::string error;
            file.pictures[index] = loader_.LoadAs(path, kind, error);
            if (file.pictures[index] == nullptr) {
                file.failed = true;
                if (report_) {
                    report_(error.empty() ? path : error);
                }
            }
        }
        return file.pictures[index];
    }

private:
    PictureLoader& loader_;
    std::function<void(const std::string&)> report_;
    struct File {
        std::array<bool, 2> tried{};
        std::array<PictureRef, 2> pictures; // by kind
        bool failed = false;
    };

    std::unordered_map<std::string, File> pictures_;
};

} // namespace album
