#include "core/config/IniFile.h"

#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace ini {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Settings and language files hold a few kilobytes; a file far beyond that is no INI file,
// and as every lookup reads the whole file, it is not read at all.
constexpr std::int64_t kLargestFile = 16 * 1024 * 1024;

// The file split into lines. Each line keeps its own line break, so lines a write does not
// touch go back to disk byte for byte.
struct Lines {
    std::string bom;
    std::vector<std::string> lines; // the last line may lack a line break
    std::string newline;            // line break for the lines a write adds
};

// Where a section and a key sit in the file, as line indices.
struct Location {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t lastFilled = 0; // last non-blank line of the section, or its header
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A line without its line break.
std::string_view Content(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// A name in the form that compares without regard to case.
std::string Folded(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdString();
}

bool SameName(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// "[name]" with blanks anywhere around the name and the brackets; text after "]" is ignored.
std::optional<std::string_view> SectionName(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.starts_with('[')) {
        return std::nullopt;
    }
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(text.substr(1, close - 1));
}

std::optional<std::string_view> KeyName(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(text.substr(0, equals));
}

std::string_view Value(std::string_view text) {
    std::string_view value = TrimBlanks(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// Where the old value starts, so a rewritten key line keeps its spelling and layout.
std::size_t ValueStart(std::string_view text) {
    const std::size_t afterEquals = text.find('=') + 1;
    std::size_t pos = afterEquals;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    return pos == text.size() ? afterEquals : pos;
}

// Finds the first section of the name and the first key of the name inside it; later
// sections of the same name are never looked at, as they are hidden by the first.
Location Locate(const std::vector<std::string>& lines, std::string_view section,
                std::string_view key) {
    Location at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = Content(lines[i]);
        if (const auto name = SectionName(text)) {
            if (at.section) {
                break;
            }
            if (SameName(*name, section)) {
                at.section = i;
                at.lastFilled = i;
            }
            continue;
        }
        if (!at.section) {
            continue;
        }
        if (!TrimBlanks(text).empty()) {
            at.lastFilled = i;
        }
        if (!at.key) {
            const auto name = KeyName(text);
            if (name && SameName(*name, key)) {
                at.key = i;
            }
        }
    }
    return at;
}

// The bytes of a file that is read by name; nothing when it cannot be read or is no regular
// file (a FIFO would wait for a writer for ever).
std::optional<std::string> ReadBytes(const std::string& path) {
    std::string error;
    return io::ReadRegularFile(path, kLargestFile, error);
}

// A missing file is an empty one; a file that exists but cannot be read gives nothing, so a
// write never replaces content it has not seen.
std::optional<Lines> Load(const std::string& path) {
    Lines file;
    file.newline = "\n";
    std::error_code error;
    if (fs::status(text::PathFromUtf8(path), error).type() == fs::file_type::not_found) {
        return file;
    }
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) {
        return std::nullopt;
    }
    std::string_view text(*bytes);
    if (text.starts_with(kBom)) {
        file.bom = kBom;
        text.remove_prefix(kBom.size());
    }
    if (text.find("\r\n") != std::string_view::npos) {
        file.newline = "\r\n";
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        file.lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return file;
}

bool Save(const std::string& path, const Lines& file) {
    std::string bytes = file.bom;
    for (const std::string& line : file.lines) {
        bytes += line;
    }
    io::AtomicFile out(path);
    return out.Open() && out.Write(bytes) && out.Commit();
}

void EndLine(std::string& line, const std::string& newline) {
    if (!line.ends_with('\n')) {
        line += newline;
    }
}

// Decimal with an optional sign, or hexadecimal after "0x" or "$". A hexadecimal number is a
// 32-bit pattern, so "0xFFFFFFFF" reads as -1.
std::optional<int> ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }

    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<int>(negative ? 0u - bits : bits);
}

// The value of a key, or nothing when the file, the section or the key is missing.
std::optional<std::string> ReadValue(const std::string& path, std::string_view section,
                                     std::string_view key) {
    const std::optional<Lines> file = Load(path);
    if (!file) {
        return std::nullopt;
    }
    const Location at = Locate(file->lines, TrimBlanks(section), TrimBlanks(key));
    if (!at.key) {
        return std::nullopt;
    }
    return std::string(Value(Content(file->lines[*at.key])));
}

} // namespace

IniFile::IniFile(std::string path)
    : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return ReadValue(path_, section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    const std::optional<std::string> value = ReadValue(path_, section, key);
    return value ? ParseInteger(*value).value_or(defaultValue) : defaultValue;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    std::optional<Lines> file = Load(path_);
    if (!file) {
        return false;
    }
    const std::string sectionName(TrimBlanks(section));
    const std::string keyName(TrimBlanks(key));
    std::vector<std::string>& lines = file->lines;
    const Location at = Locate(lines, sectionName, keyName);

    if (at.key) {
        std::string& line = lines[*at.key];
        const std::size_t start = ValueStart(Content(line));
        line.replace(start, Content(line).size() - start, value);
    } else if (at.section) {
        EndLine(lines[at.lastFilled], file->newline);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at.lastFilled + 1),
                     keyName + "=" + value + file->newline);
    } else {
        if (!lines.empty()) {
            EndLine(lines.back(), file->newline);
        }
        lines.push_back("[" + sectionName + "]" + file->newline);
        lines.push_back(keyName + "=" + value + file->newline);
    }
    return Save(path_, *file);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::ReadSections() const {
    return IniContents::Load(path_).Sections();
}

bool IniFile::SectionExists(const std::string& section) const {
    const std::optional<Lines> file = Load(path_);
    return file && Locate(file->lines, TrimBlanks(section), {}).section.has_value();
}

IniContents IniContents::Parse(std::string_view text) {
    IniContents contents;
    if (text.starts_with(kBom)) {
        text.remove_prefix(kBom.size());
    }
    Keys* current = nullptr; // keys of the section being read; none before the first section
                             // and in a later section of a name already seen
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = Content(text.substr(0, length));
        text.remove_prefix(length);

        if (const auto name = SectionName(line)) {
            const auto [at, added] = contents.values_.try_emplace(Folded(*name));
            current = added ? &at->second : nullptr;
            if (added) {
                contents.sections_.emplace_back(*name);
            }
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        if (const auto name = KeyName(line)) {
            current->try_emplace(Folded(*name), ini::Value(line)); // the first key of a name wins
        }
    }
    return contents;
}

IniContents IniContents::Load(const std::string& path) {
    const std::optional<std::string> bytes = ReadBytes(path);
    return bytes ? Parse(*bytes) : IniContents{};
}

std::optional<std::string> IniContents::Value(std::string_view section,
                                              std::string_view key) const {
    const auto keys = values_.find(Folded(TrimBlanks(section)));
    if (keys == values_.end()) {
        return std::nullopt;
    }
    const auto value = keys->second.find(Folded(TrimBlanks(key)));
    if (value == keys->second.end()) {
        return std::nullopt;
    }
    return value->second;
}

} // namespace ini
