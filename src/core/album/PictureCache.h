#pragma once

#include "core/album/Picture.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace album {

// Decodes every picture file once per load; the tracks that use it share the result. A file
// that cannot be decoded is reported once and gives no picture.
class PictureCache {
public:
    PictureCache(PictureLoader& loader, std::function<void(const std::string&)> report)
        : loader_(loader)
        , report_(std::move(report)) {}

    PictureRef Get(const std::string& path) {
        auto [it, inserted] = pictures_.try_emplace(path);
        if (inserted) {
            std::string error;
            it->second = loader_.Load(path, error);
            if (it->second == nullptr && report_) {
                report_(error.empty() ? path : error);
            }
        }
        return it->second;
    }

private:
    PictureLoader& loader_;
    std::function<void(const std::string&)> report_;
    std::unordered_map<std::string, PictureRef> pictures_;
};

} // namespace album
