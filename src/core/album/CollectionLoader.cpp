#include "core/album/CollectionLoader.h"

#include "core/album/AlbumCovers.h"
#include "core/album/CollectionFiles.h"
#include "core/album/PictureCache.h"
#include "core/album/TitleTexts.h"
#include "core/album/TrackText.h"
#include "core/formats/FactTexts.h"
#include "core/formats/TitleReadAhead.h"
#include "core/i18n/Texts.h"
#include "core/io/Leftovers.h"
#include "core/mpgtools/AudioFileReader.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/tags/Id3v2Tag.h"
#include "core/tags/TagJournal.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace album {

namespace {

using namespace files;

void FillRecord(TrackRecord& record, const TMPEGAudio& audio, const std::string& albumDir,
                const std::string& subDir, const std::string& fileName, const std::string& baseName,
                int runningNumber, int trackNo) {
    record.Album = audio.Data.Album;
    record.Artist = audio.Artist();
    record.RunningNumber = runningNumber;
    record.Title = audio.Title();
    record.BaseName = baseName;
    record.TimeText = FormatTrackTime(audio.Data.Duration);
    record.VersionInfo = audio.VersionText() + " Layer " + audio.LayerText();
    record.ModeInfo = audio.ModeText();
    // A Xing file has no one bit rate (BitRate is -1); the page shows its mean.
    const int bitRate = audio.Data.BitRate < 0 ? audio.AverageBitRate() : audio.Data.BitRate;
    record.BitRateInfo = std::to_string(bitRate) + " kBit/s";
    record.SampleRateInfo = std::to_string(audio.Data.SampleRate) + " Hz";
    record.AlbumDir = albumDir;
    record.SubDir = subDir;
    record.FileName = fileName;
    record.TrackNo = trackNo;
}

// The track number of an ID3v1.1 tag: its byte after the comment, which counts only when
// the comment's last byte before it is 0 (in ID3v1 the comment runs on through both).
int Id3v11Track(mpgtools::AudioFileReader& file, const TMPEGAudio& audio) {
    constexpr std::int64_t kFromEnd =
        static_cast<std::int64_t>(mpgtools::kTagSize - mpgtools::kTrackAt);
    std::uint8_t commentEnd = 1;
    if (!audio.IsTagged() || audio.Data.Track == 0 || file.Size() < kFromEnd + 1 ||
        file.ReadAt(file.Size() - kFromEnd - 1, &commentEnd, 1) != 1) {
        return 0;
    }
    return commentEnd == 0 ? audio.Data.Track : 0;
}

// A title of another format than MP3: its facts in the panel's terms, and its tag's texts as
// an MP3 title's ID3v2 tag gives them, with the same guesses from the names where the tag
// has none. A file whose facts cannot be read is named as an MP3 file the analysis refuses,
// through the open-error handler, and kept as it answers.
void FillOtherRecord(TrackRecord& record, formats::TitleRead read, const TMPEGAudio& handler,
                     const TitlePlace& place, const std::string& albumSubDir, int disc) {
    for (;;) {
        if (read.facts.has_value() || !handler.OnOpenError) {
            break;
        }
        TMPEGFileInfo info;
        mpgtools::ResetFileInfo(info);
        info.FileName = place.filePath;
        if (handler.OnOpenError(info) != TMPEGAudio::kRetry) {
            break;
        }
        read = formats::ReadTitle(place.filePath, read.format);
    }
    const formats::FactTexts facts =
        read.facts ? formats::TextsOf(*read.facts, read.format) : formats::UnreadTexts(read.format);
    record.Format = read.format;
    record.TimeText = facts.time;
    record.VersionInfo = facts.version;
    record.ModeInfo = facts.mode;
    record.BitRateInfo = facts.bitRate;
    record.SampleRateInfo = facts.sampleRate;

    tags::Id3v2Tag texts;
    texts.title = std::move(read.tag.title);
    texts.artist = std::move(read.tag.artist);
    texts.album = std::move(read.tag.album);
    static const TMPEGAudio untagged;
    TitleNames names = TitleTexts(untagged, texts, place.albumDir, albumSubDir, place.baseName);
    record.Title = std::move(names.title);
    record.Artist = std::move(names.artist);
    record.Album = std::move(names.album);
    record.AlbumArtist = std::move(read.tag.albumArtist);
    record.TrackNumber = read.tag.trackNumber;
    record.DiscNumber = read.tag.discNumber > 0 ? read.tag.discNumber : std::max(disc, 0);
}

} // namespace

std::optional<AlbumList> LoadCollection(const std::string& root, PictureLoader& pictures,
                                        const LoadCallbacks& callbacks, CollectionRules rules) {
    const FoundAlbums found = FindAlbums(root, rules);
    for (const std::string& message : found.unreadable) {
        if (callbacks.folderError) {
            callbacks.folderError(message);
        }
    }
    for (const std::string& message : found.notes) {
        if (callbacks.notice) {
            callbacks.notice(message);
        }
    }
    if (found.skippedFiles > 0 && callbacks.skipped) {
        callbacks.skipped(found.skippedFiles);
    }

    // An album's folder and its disc folders, each listed once; a folder emptied since it was
    // found is no album: every album has a track.
    struct Part {
        std::string disc; // "" for the album folder itself, else the disc folder's name with "/"
        AlbumFolder folder;
    };
    struct Album {
        std::string subDir;
        std::vector<Part> parts; // the album folder first, then its discs in disc order
    };
    AlbumList albums;
    std::vector<Album> toLoad;
    int total = 0;
    const auto listed = [&](const std::string& dir) {
        AlbumFolder folder(dir, rules);
        if (folder.HoldsLeftoverNames()) {
            // Temporary files that killed writes left in the folder go, and are named; a tag
            // write cut off by a kill or a crash is undone before the files are read.
            for (const std::string& removed : io::RemoveLeftovers(dir)) {
                if (callbacks.notice) {
                    callbacks.notice(removed);
                }
            }
            for (const std::string& message : tags::RecoverTagJournals(dir)) {
                if (callbacks.notice) {
                    callbacks.notice(message);
                }
            }
        }
        if (folder.Error() && callbacks.folderError) {
            callbacks.folderError(CannotRead(dir, folder.Error()));
        }
        return folder;
    };
    for (std::size_t i = 0; i < found.dirs.size(); ++i) {
        Album album{found.subDirs[i], {}};
        album.parts.push_back({std::string(), listed(found.dirs[i])});
        for (const std::string& disc : found.discs[i]) {
            album.parts.push_back({disc, listed(found.dirs[i] + disc)});
        }
        int files = 0;
        for (const Part& part : album.parts) {
            files += static_cast<int>(part.folder.Mp3Files().size());
        }
        if (files > 0) {
            total += files;
            albums.AlbumDirs.push_back(found.dirs[i]);
            toLoad.push_back(std::move(album));
        }
    }
    if (albums.IsEmpty()) {
        return std::nullopt;
    }
    albums.Tracks.resize(albums.AlbumDirs.size());
    if (const std::string others = OtherAudioNotice(found.otherAudio);
        !others.empty() && callbacks.notice) {
        callbacks.notice(others);
    }

    // The titles of other formats are read on worker threads while the loop below takes them
    // in its order.
    std::vector<formats::TitleReadAhead::Title> otherTitles;
    for (std::size_t i = 0; i < toLoad.size(); ++i) {
        for (const Part& part : toLoad[i].parts) {
            for (const std::string& fileName : part.folder.Mp3Files()) {
                const AudioFormat format = TitleFormatOf(fileName).value_or(AudioFormat::Mp3);
                if (format != AudioFormat::Mp3) {
                    otherTitles.push_back({albums.AlbumDirs[i] + part.disc + fileName, format});
                }
            }
        }
    }
    formats::TitleReadAhead readAhead(std::move(otherTitles));

    if (callbacks.started) {
        callbacks.started(total);
    }
    TMPEGAudio audio;
    // Today's rules read the ID3v2 tag of each file while the analysis holds it open: one
    // opening of the file for both.
    tags::Id3v2Tag analysedTag;
    bool tagRead = false;
    int id3v1Track = 0;
    if (rules == CollectionRules::Today) {
        audio.OnAnalysed = [&](mpgtools::AudioFileReader& file) {
            analysedTag = tags::ReadId3v2(file, false);
            tagRead = true;
            id3v1Track = TagNumber(analysedTag.track) == 0 ? Id3v11Track(file, audio) : 0;
        };
    }
    PictureCache cache(pictures, callbacks.pictureError);
    int processed = 0;
    for (std::size_t i = 0; i < albums.AlbumDirs.size(); ++i) {
        const std::string& albumDir = albums.AlbumDirs[i];
        const std::string& albumSubDir = toLoad[i].subDir;
        const AlbumFolder& albumFolder = toLoad[i].parts.front().folder;
        // The titles of a disc lie in its folder and number on through the album.
        int trackNo = 0;
        // What every title gets once its file is read, whatever its format.
        const auto finish = [&](TrackRecord& record, const TitlePlace& place, int embeddedPictures,
                                std::chrono::steady_clock::time_point fileStart) {
            PickTitlePictures(place, embeddedPictures, rules, cache, record);
            if (i == 0 && record.CoverPath == place.filePath) {
                // The first page shows the first album's cover when the load ends.
                cache.DecodeAhead(record.Cover);
            }
            record.CutTexts();

            if (callbacks.fileDone) {
                const std::chrono::duration<double> took =
                    std::chrono::steady_clock::now() - fileStart;
                callbacks.fileDone(processed, total, took.count());
            }
        };
        for (const Part& part : toLoad[i].parts) {
            const std::string dir = albumDir + part.disc;
            const std::string subDir = albumSubDir + part.disc;
            // A disc folder numbers the titles whose tags do not.
            const int folderDisc =
                part.disc.empty()
                    ? 0
                    : DiscNumber(std::string_view(part.disc).substr(0, part.disc.size() - 1))
                          .value_or(0);
            for (const std::string& fileName : part.folder.Mp3Files()) {
                const auto fileStart = std::chrono::steady_clock::now();
                ++processed;
                const std::string baseName = BaseNameOf(fileName);

                TrackRecord& record = albums.Tracks[i].emplace_back();
                if (TitleFormatOf(fileName).value_or(AudioFormat::Mp3) != AudioFormat::Mp3) {
                    record.RunningNumber = processed;
                    record.BaseName = baseName;
                    record.AlbumDir = dir;
                    record.SubDir = subDir;
                    record.FileName = fileName;
                    record.TrackNo = ++trackNo;
                    const TitlePlace place{part.folder, part.disc.empty() ? nullptr : &albumFolder,
                                           dir,         albumDir,
                                           baseName,    dir + fileName};
                    const int disc =
                        part.disc.empty()
                            ? 0
                            : DiscNumber(part.disc.substr(0, part.disc.size() - 1)).value_or(0);
                    formats::TitleRead read = readAhead.Next();
                    const int embeddedPictures = read.tag.pictures;
                    FillOtherRecord(record, std::move(read), audio, place, albumSubDir, disc);
                    finish(record, place, embeddedPictures, fileStart);
                    continue;
                }
                audio.Data.FileName = dir + fileName;
                tagRead = false;
                id3v1Track = 0;
                audio.Load();
                FillRecord(record, audio, dir, subDir, fileName, baseName, processed, ++trackNo);
                const TitlePlace place{part.folder, part.disc.empty() ? nullptr : &albumFolder,
                                       dir,         albumDir,
                                       baseName,    audio.Data.FileName};
                int embeddedPictures = 0;
                if (rules == CollectionRules::Today) {
                    // Today's files: the texts of the ID3v2 tag, else the ID3v1 tag's, else names.
                    // The embedded pictures are only counted: they are read when first drawn.
                    // A file the analysis refused may still have a tag.
                    const tags::Id3v2Tag tag = tagRead
                                                   ? std::move(analysedTag)
                                                   : tags::ReadId3v2(audio.Data.FileName, false);
                    // A tag too costly to read gives nothing; the file is named.
                    if (!tag.refusal.empty() && callbacks.notice) {
                        callbacks.notice(i18n::Text(
                            "E2607", {audio.Data.FileName, i18n::Text("E2601", {tag.refusal})}));
                    }
                    TitleNames names = TitleTexts(audio, tag, albumDir, albumSubDir, baseName);
                    record.Title = std::move(names.title);
                    record.Artist = std::move(names.artist);
                    record.Album = std::move(names.album);
                    record.AlbumArtist = std::move(names.albumArtist);
                    record.DiscNumber = names.disc > 0 ? names.disc : folderDisc;
                    record.TrackNumber = names.track > 0 ? names.track : id3v1Track;
                    embeddedPictures = tag.pictures;
                }
                finish(record, place, embeddedPictures, fileStart);
            }
        }
    }

    SortAlbumTracks(albums, rules);
    albums.CurrentAlbum = 0;
    return albums;
}

} // namespace album
