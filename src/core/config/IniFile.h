#pragma once

#include <string>
#include <vector>

namespace ini {

// An INI file read and written with the rules of Windows profile files, which the settings
// file and the language file rely on:
//  - section and key names are compared without regard to case;
//  - blanks around names and values are dropped, and one pair of matching quotes ("..." or
//    '...') around a value is dropped;
//  - a missing file, section or key reads as the default; a key with an empty value reads
//    as the empty text;
//  - the first section of a name and the first key of a name in it win;
//  - there is no cache: every read looks at the file as it is now, every write goes to the
//    file at once, keeps every other line as it was and replaces the file atomically.
// Texts are UTF-8; a UTF-8 byte-order mark at the start of the file is skipped.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, with an optional sign; "0x" or "$" introduce a hexadecimal number. Anything
    // else, or a number out of the 32-bit range, reads as the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Read as an integer: any value other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Each write returns false when the file could not be written; the file is unchanged then.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value); // "1" / "0"

    // Section names in file order, each name once (as first spelt).
    std::vector<std::string> ReadSections() const;
    bool SectionExists(const std::string& section) const;

private:
    std::string path_;
};

} // namespace ini
