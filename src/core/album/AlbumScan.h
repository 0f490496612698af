#pragma once

#include "core/album/CollectionRules.h"
#include "core/album/OtherAudio.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds the album folders of a collection.
namespace album {

struct FoundAlbums {
    std::vector<std::string> dirs;    // full paths ending in "/", sorted without regard to case
    std::vector<std::string> subDirs; // relative names ending in "/", the root's empty
    // For each album, the names of its disc folders ("CD1/"), in disc order; with the classic
    // rules always empty.
    std::vector<std::vector<std::string>> discs;
    // A message for each folder that could not be read (the root, or one of its sub-folders,
    // which may hold an album), naming the folder and the reason; sorted. Also the folders
    // that were skipped as links and loops, and with the classic rules the deeper folders
    // holding MP3 files that they leave out. Also each folder and MP3 file whose full path is
    // longer than the system opens (files::kMaxPathBytes): such a title could be neither
    // analysed nor written, and a folder below such a path is not read at all.
    std::vector<std::string> unreadable;
    // What the load should know but is no failure: the folders with MP3 files that the
    // classic one-level reading leaves out; with today's rules the links to folders that are
    // not followed for another reason than those above, and links named as titles that lead
    // to no file.
    std::vector<std::string> notes;
    // With today's rules, the audio files below root of kinds that are not read (WMA, APE, ...;
    // see AudioKindOf), at any depth; none with the classic rules.
    OtherAudio otherAudio;
    // The files found but not read: those of otherAudio and the MP3 files named in unreadable
    // for their too long paths.
    int skippedFiles = 0;
};

// The albums under root (a folder ending in "/") as the rules find them; none when root does
// not exist.
//
// Classic: the root and its immediate sub-folders that hold MP3 files.
// Today: every folder at any depth that holds titles (MP3 files, files of the other formats
// and links to such files; see files::IsTitleFile), except that a folder named as a disc
// ("CD1", "Disc 2 - Live") joins the folder above it, which is then an album even without
// files of its own. The tree may be any number of levels deep. Links to folders are never
// followed and each is named (among the unreadable folders when it leads back into the
// collection or to titles elsewhere, else among the notes), and a folder met twice (a bind
// mount) is read once.
FoundAlbums FindAlbums(const std::string& root, CollectionRules rules = CollectionRules::Classic);

// The MP3 files of a folder (ordinary files whose name ends in ".mp3" in any case; no
// hidden files, none whose path is too long to open), in the order the folder lists them.
std::vector<std::string> ListMp3Files(const std::string& folder);
// The titles of a folder under the rules (see files::IsTitleFile), in the order the folder
// lists them.
std::vector<std::string> ListTitleFiles(const std::string& folder, CollectionRules rules);

// The number of a folder named as a disc of its album: "CD", "Disc" or "Disk" in any case,
// spaces, "-", "_" or "." at will, one to three digits, then nothing or a name set off by a
// character that is no letter or digit ("CD1", "cd 02", "Disc 1 - Live", "Disk2 (Bonus)").
// Nothing for any other name ("CDs", "Discography", "CD1982 Live", "CD1a").
std::optional<int> DiscNumber(std::string_view folderName);

} // namespace album
