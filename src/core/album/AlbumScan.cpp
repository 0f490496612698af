#include "core/album/AlbumScan.h"

#include "core/album/CollectionFiles.h"
#include "core/album/OtherAudio.h"
#include "core/i18n/Texts.h"
#include "core/output/OutputNaming.h"
#include "core/text/NameOrder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace album {

namespace {

namespace fs = std::filesystem;
using namespace files;

// An MP3 file that an output wrote: a numbered name ("0007.mp3", "0007-Song.mp3") with the
// title's ".bin" beside it. A title of another format is never an output's own.
bool IsOutputTitle(const std::string& folder, std::string_view name) {
    if (!HasMp3Extension(name)) {
        return false;
    }
    const std::string base(name.substr(0, name.size() - kMp3Extension.size()));
    std::error_code error;
    return output::OutputNumberOf(base).has_value() &&
           fs::is_regular_file(text::PathFromUtf8(folder + base + ".bin"), error);
}

// A folder of albums whose MP3 files are all an output's own is an output folder that was
// put inside the collection: its titles are already in the collection, under other names.
// Album folders that an output in place numbered ("0001", "0002-Live") are the collection.
bool HoldsAlbumFiles(const std::string& folder, const std::string& name, std::error_code& error) {
    const bool numbered = output::OutputNumberOf(name).has_value();
    bool mp3 = false;
    bool album = false;
    error = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& file) {
        if (IsMp3File(entry, file)) {
            mp3 = true;
            album = numbered || !IsOutputTitle(folder, file);
        }
        return !album;
    });
    return album || (mp3 && error);
}

bool HoldsTitleFile(const std::string& folder, CollectionRules rules, std::error_code& error) {
    bool found = false;
    error = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        found = IsTitleFile(entry, name, rules);
        return !found;
    });
    return found;
}

bool HoldsMp3File(const std::string& folder, std::error_code& error) {
    return HoldsTitleFile(folder, CollectionRules::Classic, error);
}

// Names the MP3 files of an album folder whose paths are too long to be opened. Only a folder
// whose own path leaves no room for the longest name is listed for them.
void NameTooDeepFiles(const std::string& folder, std::vector<std::string>& messages, int& named) {
    if (folder.size() + kMaxNameBytes <= kMaxPathBytes) {
        return;
    }
    ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        if (IsUnreachableMp3File(entry, name)) {
            messages.push_back(FileTooDeep(folder + name));
            ++named;
        }
        return true;
    });
}

// The albums of today's rules: every folder level, with the disc folders of each album.
class TreeScan {
public:
    // quiet: only the folders that hold MP3 files are wanted (for the classic rules' notice),
    // no albums and no messages; else the folders that hold titles of today's rules.
    TreeScan(const std::string& root, bool quiet)
        : root_(root)
        , quiet_(quiet)
        , rules_(quiet ? CollectionRules::Classic : CollectionRules::Today) {
        std::error_code error;
        canonicalRoot_ = fs::canonical(text::PathFromUtf8(root), error);
    }

    struct Album {
        std::string subDir;
        std::vector<std::string> discs;
    };

    // The folders are read depth first, each folder's sub-folders in the order it lists them,
    // through a stack of its own: a tree thousands of folders deep costs memory for their
    // names, never the program's stack.
    void Run() {
        std::vector<Frame> stack;
        Enter(stack, root_, std::string(), Level::Root, -1, std::string());
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.folders.size()) {
                const std::string name = top.folders[top.next++];
                // A disc folder's own sub-folders are plain folders, whatever their names.
                const int disc = top.level == Level::Disc ? -1 : DiscNumber(name).value_or(-1);
                const std::string folder = top.folder + name + '/';
                const std::string subDir = top.subDir + name + '/';
                Enter(stack, folder, subDir, disc >= 0 ? Level::Disc : Level::Folder, disc, name);
                continue;
            }
            Frame done = std::move(top);
            stack.pop_back();
            Leave(done);
            if (!stack.empty() && done.disc >= 0 && done.holds) {
                stack.back().discs.emplace_back(done.disc, done.name + '/');
            }
        }
    }

    std::vector<Album> albums;
    std::vector<std::string> filled; // relative names of every folder that holds album files
    std::vector<std::string> messages;
    std::vector<std::string> notes; // what is no failure: links not followed
    // The audio files of kinds that are not read, by kind, in every folder read.
    std::map<std::string, int> otherAudio;
    int tooDeepFiles = 0; // titles whose paths are too long to open

private:
    enum class Level { Root, Folder, Disc };

    // A folder being read: what its listing gave, and how far its sub-folders are read.
    struct Frame {
        std::string folder;
        std::string subDir;
        std::string name; // the folder's own name
        Level level = Level::Root;
        int disc = -1;      // its disc number when it is a disc folder of the folder above
        bool holds = false; // it holds album files
        std::vector<std::string> folders;
        std::size_t next = 0;                           // the next of folders to read
        std::vector<std::pair<int, std::string>> discs; // its disc folders with album files
    };

    // Lists the folder and puts it on the stack to read its sub-folders; a folder met before
    // is named and not read again.
    void Enter(std::vector<Frame>& stack, const std::string& folder, const std::string& subDir,
               Level level, int disc, const std::string& name) {
        if (const std::string first = FirstVisit(folder); !first.empty()) {
            Say(i18n::Text("E2252", {folder, first}));
            return;
        }
        // Only album folders directly below the root may be an output's numbered folders
        // (an output in place made them); deeper, such titles are an output's copies.
        const bool numbered =
            level != Level::Root && subDir.find('/') + 1 == subDir.size() &&
            output::OutputNumberOf(subDir.substr(0, subDir.size() - 1)).has_value();
        Frame frame;
        frame.folder = folder;
        frame.subDir = subDir;
        frame.name = name;
        frame.level = level;
        frame.disc = disc;
        bool mp3 = false;
        bool albumFile = false;
        std::vector<std::string> links;
        const std::error_code error =
            ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& file) {
                if (IsHidden(file)) {
                    return true;
                }
                std::error_code statusError;
                const fs::file_type type = entry.symlink_status(statusError).type();
                if (IsTitleFile(entry, file, rules_)) {
                    mp3 = true;
                    albumFile = albumFile || numbered || !IsOutputTitle(folder, file);
                } else if (IsUnreachableTitleFile(entry, file, rules_)) {
                    Say(FileTooDeep(folder + file));
                    ++tooDeepFiles;
                } else if (type == fs::file_type::directory) {
                    if (PathTooLong(folder + file + '/')) {
                        Say(FolderTooDeep(folder + file + '/'));
                    } else {
                        frame.folders.push_back(file);
                    }
                } else if (type == fs::file_type::symlink) {
                    links.push_back(file);
                } else if (type == fs::file_type::regular && !quiet_) {
                    if (std::string kind = AudioKindOf(file); !kind.empty()) {
                        ++otherAudio[kind];
                    }
                }
                return true;
            });
        if (error) {
            Say(CannotRead(folder, error));
        }
        frame.holds = level == Level::Root ? mp3 : albumFile || (mp3 && error);
        if (frame.holds) {
            filled.push_back(subDir);
        }
        for (const std::string& link : links) {
            NameLink(folder, link);
        }
        stack.push_back(std::move(frame));
    }

    // Once its sub-folders are read: a folder with album files or disc folders is an album.
    void Leave(Frame& frame) {
        if (frame.level == Level::Disc || (!frame.holds && frame.discs.empty())) {
            return;
        }
        const text::NameOrder order;
        std::sort(frame.discs.begin(), frame.discs.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) {
                return a.first < b.first;
            }
            return order.Less(text::NameOrder::Key(a.second), a.second,
                              text::NameOrder::Key(b.second), b.second);
        });
        Album& album = albums.emplace_back();
        album.subDir = frame.subDir;
        for (auto& disc : frame.discs) {
            album.discs.push_back(std::move(disc.second));
        }
    }

    // A folder is read once: a bind mount of a folder inside itself would never end. Empty
    // for a folder met the first time, else the path it was met under before.
    std::string FirstVisit(const std::string& folder) {
#ifdef _WIN32
        const auto [known, added] = visited_.emplace(FoldedName(folder), folder);
#else
        struct stat info {};
        if (::stat(text::PathFromUtf8(folder).c_str(), &info) != 0) {
            return {}; // its listing reports why it cannot be read
        }
        const auto [known, added] =
            visited_.emplace(std::make_pair(info.st_dev, info.st_ino), folder);
#endif
        return added ? std::string() : known->second;
    }

    // Links to folders are not followed, and each is named. One that leads to the folder it
    // lies in or to one above it is a loop; one to another folder of the collection is read
    // there, under that folder's own name; one to a folder elsewhere that holds titles is
    // named so that the user can choose that folder. A link named as a title that leads to no
    // file is named too: a link to a file is a title.
    void NameLink(const std::string& folder, const std::string& name) {
        const std::string link = folder + name;
        std::error_code error;
        const fs::path path = text::PathFromUtf8(link);
        if (!fs::is_directory(path, error)) {
            if (HasTitleExtension(name, rules_) && !fs::is_regular_file(path, error)) {
                Note(i18n::Text("E2720", {link}));
            }
            return;
        }
        const fs::path target = fs::canonical(path, error);
        const fs::path here = fs::canonical(text::PathFromUtf8(folder), error);
        if (error) {
            return;
        }
        const std::string targetName = text::Utf8FromPath(target);
        if (Within(here, target)) {
            Say(i18n::Text("E2252", {link, targetName}));
        } else if (Within(target, canonicalRoot_)) {
            Note(i18n::Text("E2718", {link, targetName}));
        } else if (HoldsTitleFile(WithOneSlash(targetName), rules_, error)) {
            Say(i18n::Text("E2253", {link, targetName}));
        } else {
            Note(i18n::Text("E2719", {link, targetName}));
        }
    }

    static bool Within(const fs::path& inner, const fs::path& outer) {
        if (inner.empty() || outer.empty()) {
            return false;
        }
        auto part = inner.begin();
        for (const fs::path& step : outer) {
            if (part == inner.end() || *part != step) {
                return false;
            }
            ++part;
        }
        return true;
    }

    void Say(std::string message) {
        if (!quiet_) {
            messages.push_back(std::move(message));
        }
    }

    void Note(std::string message) {
        if (!quiet_) {
            notes.push_back(std::move(message));
        }
    }

    std::string root_;
    bool quiet_;
    CollectionRules rules_;
    fs::path canonicalRoot_;
#ifdef _WIN32
    std::map<std::string, std::string> visited_;
#else
    std::map<std::pair<dev_t, ino_t>, std::string> visited_;
#endif
};

// The folders the one-level scan leaves out that hold MP3 files, named in one message.
std::string LeftOutFolders(const std::string& root) {
    TreeScan scan(root, true);
    scan.Run();
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> deeper;
    for (const std::string& subDir : scan.filled) {
        if (std::count(subDir.begin(), subDir.end(), '/') >= 2) {
            deeper.push_back(root + subDir);
        }
    }
    if (deeper.empty()) {
        return {};
    }
    std::sort(deeper.begin(), deeper.end());
    std::string named;
    for (std::size_t i = 0; i < deeper.size() && i < kNamed; ++i) {
        named += (i == 0 ? "" : ", ") + deeper[i];
    }
    if (deeper.size() > kNamed) {
        named = i18n::Text("E213", {named, std::to_string(deeper.size() - kNamed)});
    }
    return i18n::Text("E2251", {root, named});
}

// Albums in the order of their relative names without regard to case, the root's first.
void SortAlbums(FoundAlbums& found) {
    const text::NameOrder order;
    std::vector<std::size_t> positions(found.dirs.size());
    std::vector<QString> keys;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
        keys.push_back(text::NameOrder::Key(found.subDirs[i]));
    }
    std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        const std::string& subA = found.subDirs[a];
        const std::string& subB = found.subDirs[b];
        if (subA.empty() || subB.empty()) {
            return subA.empty() && !subB.empty();
        }
        return order.Less(keys[a], subA, keys[b], subB);
    });
    FoundAlbums sorted;
    for (const std::size_t i : positions) {
        sorted.dirs.push_back(std::move(found.dirs[i]));
        sorted.subDirs.push_back(std::move(found.subDirs[i]));
        sorted.discs.push_back(std::move(found.discs[i]));
    }
    found.dirs = std::move(sorted.dirs);
    found.subDirs = std::move(sorted.subDirs);
    found.discs = std::move(sorted.discs);
}

} // namespace

std::optional<int> DiscNumber(std::string_view name) {
    const auto lower = [&](std::size_t i) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    };
    std::size_t at = 0;
    for (const std::string_view word : {"disc", "disk", "cd"}) {
        bool match = name.size() >= word.size();
        for (std::size_t i = 0; match && i < word.size(); ++i) {
            match = lower(i) == word[i];
        }
        if (match) {
            at = word.size();
            break;
        }
    }
    if (at == 0) {
        return std::nullopt;
    }
    while (at < name.size() &&
           (name[at] == ' ' || name[at] == '-' || name[at] == '_' || name[at] == '.')) {
        ++at;
    }
    int number = 0;
    std::size_t digits = 0;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at, ++digits) {
        number = number * 10 + (name[at] - '0');
    }
    // Four digits are a year ("CD1982 Live"); a letter or digit after the number makes
    // another word ("CD1a").
    const auto alnum = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) != 0; // any character beyond ASCII is a letter
    };
    if (digits == 0 || digits > 3 || (at < name.size() && alnum(name[at]))) {
        return std::nullopt;
    }
    return number;
}

FoundAlbums FindAlbums(const std::string& root, CollectionRules rules) {
    if (root.empty()) {
        return {};
    }
    const std::string base = WithOneSlash(root);
    std::error_code error;
    if (!fs::is_directory(text::PathFromUtf8(base), error)) {
        return {};
    }

    FoundAlbums found;
    if (rules == CollectionRules::Today) {
        TreeScan scan(base, false);
        scan.Run();
        for (TreeScan::Album& album : scan.albums) {
            found.dirs.push_back(base + album.subDir);
            found.subDirs.push_back(std::move(album.subDir));
            found.discs.push_back(std::move(album.discs));
        }
        found.unreadable = std::move(scan.messages);
        std::sort(found.unreadable.begin(), found.unreadable.end());
        found.notes = std::move(scan.notes);
        std::sort(found.notes.begin(), found.notes.end());
        found.otherAudio = OtherAudioOf(scan.otherAudio);
        found.skippedFiles = scan.tooDeepFiles;
        for (const auto& [kind, count] : scan.otherAudio) {
            found.skippedFiles += count;
        }
        SortAlbums(found);
        return found;
    }

    std::vector<std::string> subDirs;
    if (HoldsMp3File(base, error)) {
        subDirs.emplace_back();
    }
    if (error) {
        found.unreadable.push_back(CannotRead(base, error));
        return found;
    }
    std::vector<std::string> looked{base}; // the folders that may be albums
    error = ForEachEntry(base, [&](const fs::directory_entry& entry, const std::string& name) {
        std::error_code statusError;
        if (IsHidden(name) ||
            entry.symlink_status(statusError).type() != fs::file_type::directory) {
            return true;
        }
        const std::string folder = base + name + '/';
        if (PathTooLong(folder)) {
            found.unreadable.push_back(FolderTooDeep(folder));
            return true;
        }
        looked.push_back(folder);
        std::error_code listError;
        if (HoldsAlbumFiles(folder, name, listError)) {
            subDirs.push_back(name + '/');
        } else if (listError) {
            found.unreadable.push_back(CannotRead(folder, listError));
        }
        return true;
    });
    if (error) {
        found.unreadable.push_back(CannotRead(base, error));
    }
    for (const std::string& folder : looked) {
        NameTooDeepFiles(folder, found.unreadable, found.skippedFiles);
    }
    std::sort(found.unreadable.begin(), found.unreadable.end());
    // Albums deeper down are not read by these rules, but they do not vanish without a word.
    if (std::string leftOut = LeftOutFolders(base); !leftOut.empty()) {
        found.notes.push_back(std::move(leftOut));
    }

    for (std::string& subDir : subDirs) {
        found.dirs.push_back(base + subDir);
        found.subDirs.push_back(std::move(subDir));
        found.discs.emplace_back();
    }
    SortAlbums(found);
    return found;
}

std::vector<std::string> ListMp3Files(const std::string& folder) {
    return ListTitleFiles(folder, CollectionRules::Classic);
}

std::vector<std::string> ListTitleFiles(const std::string& folder, CollectionRules rules) {
    std::vector<std::string> files;
    ForEachEntry(WithOneSlash(folder),
                 [&](const fs::directory_entry& entry, const std::string& name) {
                     if (IsTitleFile(entry, name, rules)) {
                         files.push_back(name);
                     }
                     return true;
                 });
    return files;
}

} // namespace album
