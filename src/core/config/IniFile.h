#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ini {

// An INI file read and written with the rules of Windows profile files, which the settings
// file and the language file rely on:
//  - section and key names are compared without regard to case;
//  - blanks around names and values are dropped, and one pair of matching quotes ("..." or
//    '...') around a value is dropped;
//  - a missing file, section or key reads as the default; a key with an empty value reads
//    as the empty text; a name that is no regular file (a FIFO, a folder) reads as the
//    default too and is never written over;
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

// The contents of an INI file parsed once, with the same rules as IniFile, for a reader that
// looks up many keys of a file that rarely changes: each lookup is then a map lookup, not a
// pass over the whole file.
class IniContents {
public:
    static IniContents Parse(std::string_view bytes);
    // Reads the file; a missing or unreadable file, or one that is no regular file, gives
    // empty contents.
    static IniContents Load(const std::string& path);

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Section names in file order, each name once (as first spelt).
    const std::vector<std::string>& Sections() const { return sections_; }

private:
    using Keys = std::unordered_map<std::string, std::string>; // folded key name -> value
    std::vector<std::string> sections_;
    std::unordered_map<std::string, Keys> values_; // folded section name -> its keys
};

} // namespace ini
