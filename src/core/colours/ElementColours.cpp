/*
 * Ties the page's colours to settings keys, menu commands and page elements through one constant
 * table, and lists, reads and writes scheme files. Lookups walk the table and return pointers into
 * it, which stay valid while the program runs. Scheme files are listed as sorted full paths, and
 * SchemeIndex finds a path in such a list. A scheme's numbers carry no key: a line's position
 * alone ties it to a table row, so moving a row changes what existing files mean.
 */
#include "core/colours/ElementColours.h"

#include "core/album/AlbumEditing.h"
#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <utility>

namespace colours {

const std::array<ElementColour, kElementColourCount>& ElementColours() {
    // Names left out of an elements list are null: PageSign has two names and three nulls,
    // Overscan1 five nulls. Keep the row count equal to kElementColourCount, because missing rows
    // would compile with a null command, which FindColourCommand must not compare.
    static const std::array<ElementColour, kElementColourCount> table = {{
        {Setting::Marker, "Auswahlbalken1", {"Shape1"}, nullptr},
        {Setting::BackGround, "Hintergrund1", {"Shape2"}, nullptr},
        {Setting::PixFrame, "CoverRahmen1", {"Shape3"}, nullptr},
        {Setting::OverScan, "Overscan1", {}, nullptr}, // the window around the frame
        {Setting::Artist, "Interpret1", {"Artist"}, nullptr},
        {Setting::Album, "AlbumTitel1", {"Album"}, nullptr},
        {Setting::Title, "Titel1", {}, "Title"},
        {Setting::Number, "Nummer1", {}, "Number"},
        {Setting::Time, "Zeit1", {}, "Time"},
        {Setting::Hyphen, "Bindestriche1", {"Hyphen0"}, "Hyphen"},
        {Setting::MP3InfoF,
         "MP3InfosTitel1",
         {"MP3InfoF1", "MP3InfoF2", "MP3InfoF3", "MP3InfoF4", "MP3InfoF5"},
         nullptr},
        {Setting::MP3InfoV,
         "Mp3Infos1",
         {"MP3InfoV1", "MP3InfoV2", "MP3InfoV3", "MP3InfoV4"},
         nullptr},
        {Setting::PageSign, "NVSeite1", {"NPage", "PPage"}, nullptr},
    }};
    return table;
}

const ElementColour* FindElementColour(Setting key) {
    for (const ElementColour& colour : ElementColours()) {
        if (colour.key == key) {
            return &colour;
        }
    }
    return nullptr;
}

const ElementColour* FindColourCommand(const std::string& command) {
    for (const ElementColour& colour : ElementColours()) {
        if (command == colour.command) {
            return &colour;
        }
    }
    return nullptr;
}

namespace {

std::vector<std::string> SortedPaths(std::vector<QString> found) {
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        // Names equal but for case fall back to the exact comparison, which gives them a fixed
        // order: "b", "a", "A" sorts to "A", "a", "b".
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const QString& path : found) {
        paths.push_back(path.toStdString());
    }
    return paths;
}

} // namespace

SchemeList ListColourSchemes(const std::string& folder) {
    QDir dir(QString::fromStdString(folder));
    dir.setNameFilters({QStringLiteral("*.lrf")});
    // Name filters match without regard to case unless told otherwise. Only regular files
    // (and links to them) are schemes: a FIFO would hold up whoever reads it. The system's
    // entries (FIFOs, sockets, devices) are listed to be named.
    dir.setFilter(QDir::Files | QDir::System | QDir::Hidden);
    std::vector<QString> schemes;
    std::vector<QString> unusable;
    for (const QFileInfo& entry : dir.entryInfoList()) {
        // These tests look through links: a link to a regular file is a scheme, while one whose
        // target is gone enters neither list.
        if (entry.isFile()) {
            schemes.push_back(entry.absoluteFilePath());
        } else if (entry.exists() && !entry.isDir()) {
            unusable.push_back(entry.absoluteFilePath());
        }
    }
    return {SortedPaths(std::move(schemes)), SortedPaths(std::move(unusable))};
}

std::string SchemeList::Message(const std::string& folder) const {
    if (unusable.empty()) {
        return {};
    }
    std::string named;
    for (const std::string& path : unusable) {
        named += (named.empty() ? "" : ", ") + path;
    }
    return i18n::Text("E2644", {folder, named});
}

std::vector<std::string> FindColourSchemes(const std::string& folder) {
    return ListColourSchemes(folder).schemes;
}

int SchemeIndex(const std::vector<std::string>& schemes, const std::string& path) {
    // "x.lrf" and "X.lrf" can both be in the folder: the exact name is the scheme meant.
    const auto exact = std::find(schemes.begin(), schemes.end(), path);
    if (exact != schemes.end()) {
        return static_cast<int>(exact - schemes.begin());
    }
    const QString wanted = QString::fromStdString(path);
    // The first match wins: with "X.lrf" and "x.lrf" listed in that order, "X.LRF" gets the index
    // of "X.lrf".
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        if (QString::fromStdString(schemes[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

SchemeColours ReadScheme(const std::string& path) {
    SchemeColours result;
    QFile file;
    std::string error;
    if (!io::OpenRegular(file, path, error)) {
        result.error = i18n::Text("E401", {path, error});
        return result;
    }
    for (std::size_t line = 1; line <= kElementColourCount; ++line) {
        QByteArray text = file.readLine(64 * 1024);
        while (text.endsWith('\n') || text.endsWith('\r')) {
            text.chop(1);
        }
        int colour = 0;
        if (!album::ParseDecimal(text.toStdString(), colour)) {
            result.error = i18n::Text("E402", {path, std::to_string(line)});
            return result;
        }
        result.colours.push_back(colour);
    }
    return result;
}

// Writes as many lines as it is given, so pass all the colours in table order; ReadScheme expects
// one for each row.
bool WriteScheme(const std::string& path, const std::vector<int>& colours, std::string& error) {
    std::string text;
    for (const int colour : colours) {
        text += std::to_string(colour) + "\r\n";
    }
    io::AtomicFile file(path);
    // The first failing step skips the rest, so Commit runs only after a complete write.
    if (!file.Open() || !file.Write(text) || !file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

} // namespace colours
