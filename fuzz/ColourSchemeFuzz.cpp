// A colour scheme file as the colour commands and the batch mode read it.

#include "FuzzFile.h"

#include "core/colours/ElementColours.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.lrf", data, size);
    const colours::SchemeColours scheme = colours::ReadScheme(path);
    fuzz::Check(scheme.colours.size() <= colours::kElementColourCount,
                "a scheme gives at most one colour per page element");
    fuzz::Check(scheme.error.empty() == (scheme.colours.size() == colours::kElementColourCount),
                "a scheme is complete exactly when it reports no error");
    return 0;
}
