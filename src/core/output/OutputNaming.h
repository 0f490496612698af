#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// Names of what output writes: numbered album folders and number-based title files, the
// progress line of a run, and where the two picture tools are found.
namespace output {

// 1: files named by number; 2: by number and name.
enum class Naming { Number = 1, NumberName = 2 };

// The video files of an output: none, one beside each title's other files, or one for each
// album in its folder.
enum class VideoFiles { None = 0, Titles = 1, Albums = 2 };

// The number of a name that output's naming makes: "NNNN" or "NNNN-Name" (four digits or
// more); nothing for any other name.
std::optional<long long> OutputNumberOf(const std::string& name);

// The album's number as four digits or more: its place among the albums, counting the
// sub-folders only once the root's own album has been met (rootOffset 1).
std::string AlbumNumber(int albumIndex, int rootOffset);

// The output folder of an album, ending in "/": the output root itself for the root's own
// album (empty subDir), else root + number, and with number and name + "-" + subDir made a
// name FAT takes (NumberedName, at most 255 bytes). The
// output has one folder level: a deeper subDir gives one name, its folders joined by " - "
// ("Artist/Album/" gives "0001-Artist - Album/").
std::string AlbumOutputDir(const std::string& outputRoot, const std::string& subDir,
                           const std::string& albumNumber, Naming naming);

// The path of a title's files without extension: the album's output folder, then the
// number (four digits or more), and with number and name "-" + the file name without its
// extension, made a name FAT takes (NumberedName, at most MostTitleBaseBytes).
std::string TitleBasePath(const std::string& albumOutputDir, int runningNumber,
                          const std::string& fileName, Naming naming);

// A text made into a name, or the part of one, that FAT and exFAT take (and so every file
// system the output goes to): the characters they refuse ("*/:<>?\| and the control
// characters) become "_", and so do bytes that are no UTF-8 unless they are kept (a name
// from a system of another encoding keeps its bytes), the text is cut between two characters
// where it would pass mostBytes, and no dot or space ends it. Names of at most 255 bytes also
// keep within FAT's 255 UTF-16 code units, since no character takes more units than bytes.
std::string FatName(const std::string& text, std::size_t mostBytes, bool keepOtherBytes = false);

// "number-name" with the name made by FatName (other bytes kept) so that the whole has at
// most mostBytes; the
// number alone when nothing of the name is left. Every name the output makes from a text
// starts with a number of its own, so two names in one folder never differ only in case.
std::string NumberedName(const std::string& number, const std::string& name, std::size_t mostBytes);

// The most bytes of the name of a title's files without their extension: the longest name a
// file system takes, less room for the extensions the run writes (".mp3") and, in place, for
// the title's own (".flac").
std::size_t MostTitleBaseBytes(const std::string& fileName);

// A folder's path without the slashes at its end; the root "/" stays as it is.
std::string WithoutSlash(std::string folder);

// The extension of a file name as it is written, with its dot (".mp3", ".FLAC"); empty for a
// name without one. In place a title keeps its own: an MP3 file becomes "NNNN.mp3", a FLAC
// file "NNNN.flac" beside the player's "NNNN.mp3" made from it.
std::string FileExtension(const std::string& fileName);

// The folder at the top of the output that holds the albums' videos, apart from the titles'
// files: an album's video beside its first title's "0001.mp3" would pass for that title's.
inline constexpr const char* kVideoFolder = "Video";

// The file name of an album's video: "NNNN Artist - Album.mp4", NNNN being the album folder's
// number ("NNNN Artist.mp4", "NNNN Album.mp4" or "NNNN.mp4" without the texts). The texts are
// made a name FAT takes (FatName), so that the whole name has at most 255 bytes, which Linux's
// own file systems hold too (an output is often written there before it goes onto a stick):
// the texts are cut, never the number or ".mp4".
std::string AlbumVideoName(const std::string& albumNumber, const std::string& artist,
                           const std::string& album);

// Whether a file name is one that AlbumVideoName makes: four digits or more, then a space and
// more or nothing, then ".mp4" in any case.
bool IsAlbumVideoName(const std::string& name);

// An album's playlist lies in its output folder beside its titles: "00 Artist - Album.m3u8",
// made from the texts as AlbumVideoName makes its names ("00.m3u8" without them). "00" is no
// number of a title's file (those have four digits or more), and "00 " sorts before them, so
// the playlist is listed first. A player follows a path into the folder more readily than one
// that climbs out of it ("../"), so the playlist is not kept in a folder of its own.
inline constexpr const char* kAlbumPlaylistPrefix = "00";
std::string AlbumPlaylistName(const std::string& artist, const std::string& album);
// Whether a file name is one that AlbumPlaylistName makes: "00", then nothing or a space and
// more, then ".m3u8" in any case.
bool IsAlbumPlaylistName(const std::string& name);

// The playlist of the whole output, at the top of the output root: a name that no album's
// playlist has, also that of the root's own album beside it.
inline constexpr const char* kOutputPlaylistName = "Lumora.m3u8";
// Whether a file name is kOutputPlaylistName, in any case.
bool IsOutputPlaylistName(const std::string& name);

// "<elapsed label> hh:nn:ss - <remaining label> hh:nn:ss - <total label> hh:nn:ss".
std::string ProgressLine(const std::array<std::string, 3>& labels, double elapsedSeconds,
                         double remainingSeconds);

// The full path of a tool: the program's own folder first, then the folders of the search
// path (entries separated as the platform does); never the current folder. The name is
// matched without regard to case ("mklogo" finds "MKLogo"; ".exe" is added on Windows).
// Empty when not found.
std::string FindTool(const std::string& name, const std::string& programDir,
                     const std::string& searchPath);

} // namespace output
