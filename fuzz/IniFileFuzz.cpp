// The INI layer under the settings and language files: sections, keys, values and numbers
// read from any text, and a write into such a file, which must read back.

#include "FuzzFile.h"

#include "core/config/IniFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Keys of the settings file and of the language file, and a few plain ones.
constexpr std::array<const char*, 8> kKeys = {"Key",     "NoWidth", "WinTop", "OverScanLeft",
                                              "Sprache", "M1",      "a",      ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.ini", data, size);
    ini::IniFile file(path);
    const std::vector<std::string> sections = file.ReadSections();
    for (std::size_t i = 0; i < std::min<std::size_t>(sections.size(), 4); ++i) {
        fuzz::Check(file.SectionExists(sections[i]), "a listed section exists");
        for (const char* key : kKeys) {
            (void)file.ReadString(sections[i], key, "default");
            (void)file.ReadInteger(sections[i], key, -1);
            (void)file.ReadBool(sections[i], key, true);
        }
    }

    const std::string section = sections.empty() ? std::string("Fuzz") : sections.front();
    if (file.WriteString(section, "Key", "written value")) {
        fuzz::Check(file.ReadString(section, "Key", "") == "written value",
                    "a written text reads back");
    }
    if (file.WriteInteger(section, "Number", -42)) {
        fuzz::Check(file.ReadInteger(section, "Number", 0) == -42, "a written number reads back");
    }
    fuzz::Check(file.SectionExists(section), "a section written to exists");
    return 0;
}
