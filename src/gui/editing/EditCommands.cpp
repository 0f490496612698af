/*
 * Corrects the loaded collection in memory and, when the user agrees, writes the same text into
 * the files' tags. The text edits ask through the host, change the records of the current album
 * and redraw, so a refused or failed tag write leaves the correction standing on the page. Artist
 * edits start in EditHeader, which hands over to EditArtistOfCompilation where the album's artist
 * and a title's artist can differ. Tag writes gather their results in a TagReport that is shown at
 * the end. Page rows count from 1, track indexes from 0.
 */
#include "gui/editing/EditCommands.h"

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "session/Session.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <optional>

using album::TagField;

namespace {

// Any field but Artist yields the album text, so Title and AlbumArtist must not be passed. The
// reference lets the edit go straight into the page content.
std::string& HeaderText(PageContent& content, TagField field) {
    return field == TagField::Artist ? content.Artist : content.Album;
}

std::string& RecordText(TrackRecord& record, TagField field) {
    return field == TagField::Artist ? record.Artist : record.Album;
}

} // namespace

EditCommands::EditCommands(CommandHost& host)
    : host_(host)
    , window_(host.State())
    , session_(host.Session()) {}

// False while a load is running, even if albums are already there, so the commands leave the
// records alone until it ends.
bool EditCommands::HasCollection() const {
    return !session_.Albums().IsEmpty() && !session_.Loading();
}

bool EditCommands::Ask(const char* key) {
    return host_.Ask().YesNo(host_.GetLang(key));
}

void EditCommands::EditTitle(int row) {
    // A row below the album's last title has no track to edit.
    const int track =
        HasCollection() ? session_.View().TrackNoOf(session_.View().NumberOnRow(row)) - 1 : -1;
    // The index is the track number less one: track 3 gives 2, and a 0 gives -1, which ends the
    // edit before anything is indexed.
    if (track < 0) {
        return;
    }
    PageRow& shown = session_.Content().Rows[static_cast<std::size_t>(row - 1)];
    TrackRecord& record = session_.Albums().Current()[static_cast<std::size_t>(track)];
    const bool fromTag = host_.IsItemChecked("SongtitelMP3Tag1");
    // A row may name the title's artist before it: the box holds the title alone.
    const bool albumArtists = session_.Content().AlbumArtists;
    const QString old = QString::fromStdString(
        albumArtists ? (fromTag ? record.Title : record.BaseName) : shown.Title);
    const QString prompt = host_.GetLang("R18") + QLatin1Char(' ') +
                           QString::number(session_.View().NumberOnRow(row)) + QLatin1Char(' ') +
                           host_.GetLang("R19");
    const std::optional<QString> edited = host_.Ask().Text(host_.GetLang("R17"), prompt, old);
    if (!edited || *edited == old) {
        return;
    }
    const std::string text = edited->toStdString();
    // The file keeps its name; only the record's text changes.
    (fromTag ? record.Title : record.BaseName) = text;
    record.CutTexts();
    // RowTitle builds the row from the record, so the record has to hold the new text by now.
    shown.Title = albumArtists ? session_.View().RowTitle(track) : text;
    host_.RefreshPage();
    // The text goes into the tag's title even when the page takes its titles from file names. A no
    // keeps the change in memory.
    if (Ask("D201")) {
        WriteTags({track}, TagField::Title, text);
    }
}

void EditCommands::EditHeader(TagField field) {
    const int selected = HasCollection() ? session_.View().SelectedTrack() : -1;
    // The selection is tested first because EditArtistOfCompilation indexes with it. A true from
    // there also covers a cancelled question, so no second box opens here.
    if (selected < 0 || (field == TagField::Artist && EditArtistOfCompilation(selected))) {
        return;
    }
    std::string& shown = HeaderText(session_.Content(), field);
    const QString old = QString::fromStdString(shown);
    const std::optional<QString> edited = host_.Ask().Text(
        host_.GetLang("R17"), host_.GetLang(field == TagField::Artist ? "R20" : "R21"), old);
    if (!edited || *edited == old) {
        return;
    }
    const std::string text = edited->toStdString();
    shown = text;
    host_.RefreshPage();

    // Without a yes just the selected title changes. A yes replaces the list with all indexes: 0,
    // 1 and 2 for an album of three.
    std::vector<int> tracks{selected};
    if (Ask(field == TagField::Artist ? "D171" : "D181")) {
        tracks.resize(session_.Albums().Current().size());
        std::iota(tracks.begin(), tracks.end(), 0);
    }
    // Asked before the loop, but the records change whatever the answer; it decides about the
    // files alone.
    const bool writeTags = Ask("D201");
    // An album artist that was the artist of every title goes with it, or the header would
    // still show the old one.
    const bool albumArtists = session_.Content().AlbumArtists;
    std::vector<int> albumArtistToo;
    for (const int track : tracks) {
        TrackRecord& record = session_.Albums().Current()[static_cast<std::size_t>(track)];
        RecordText(record, field) = text;
        record.CutTexts();
        // The album artist follows when the edit covers the whole album and it equals the old
        // header. With header A changed to B, a title with album artist A gets B, one with C keeps
        // C and an empty one stays empty. On an album of one title the sizes match even without
        // the yes above.
        if (albumArtists && field == TagField::Artist &&
            tracks.size() == session_.Albums().Current().size() && !record.AlbumArtist.empty() &&
            record.AlbumArtist == old.toStdString()) {
            record.AlbumArtist = text;
            albumArtistToo.push_back(track);
        }
    }
    if (writeTags) {
        // Both writes fill one report, so the user gets the messages once. An empty albumArtistToo
        // writes nothing.
        TagReport report;
        WriteTags(tracks, field, text, report);
        WriteTags(albumArtistToo, TagField::AlbumArtist, text, report);
        ShowTagReport(report);
    }
    // Rows may name the artist on such a page, so the whole page is built anew; elsewhere the
    // details of the selected title are enough.
    if (albumArtists) {
        session_.View().ShowPageAgain();
    } else {
        session_.View().ShowTrackDetails(selected);
    }
    host_.RefreshPage();
}

bool EditCommands::EditArtistOfCompilation(int selected) {
    const std::vector<TrackRecord>& tracks = session_.Albums().Current();
    // Equal artists alone do not settle it: if all titles say A but the header says B, these are
    // two different texts and the user has to choose which one is meant.
    if (!session_.Content().AlbumArtists ||
        (!ArtistsDiffer(tracks) &&
         session_.View().HeaderArtist() == tracks[static_cast<std::size_t>(selected)].Artist)) {
        return false;
    }
    switch (host_.Ask().YesNoCancel(host_.GetLang("E2702"), host_.GetLang("E2703"),
                                    host_.GetLang("E2704"))) {
    case session::Answer::Yes:
        EditAlbumArtist();
        break;
    case session::Answer::No:
        EditTitleArtist(selected);
        break;
    case session::Answer::Cancel:
        break;
    }
    return true;
}

void EditCommands::EditAlbumArtist() {
    std::vector<TrackRecord>& tracks = session_.Albums().Current();
    // The box starts from what the tags say, not from the header's text for various artists.
    const auto named = std::find_if(tracks.begin(), tracks.end(), [](const TrackRecord& record) {
        return !record.AlbumArtist.empty();
    });
    // The first title with an album artist supplies the text; with none the box starts empty.
    const QString old =
        named == tracks.end() ? QString() : QString::fromStdString(named->AlbumArtist);
    const std::optional<QString> edited =
        host_.Ask().Text(host_.GetLang("R17"), host_.GetLang("E2705"), old);
    if (!edited || *edited == old) {
        return;
    }
    const std::string text = edited->toStdString();
    for (TrackRecord& record : tracks) {
        record.AlbumArtist = text;
    }
    session_.View().ShowPageAgain();
    host_.RefreshPage();
    if (Ask("D201")) {
        std::vector<int> all(tracks.size());
        std::iota(all.begin(), all.end(), 0);
        WriteTags(all, TagField::AlbumArtist, text);
    }
}

void EditCommands::EditTitleArtist(int selected) {
    TrackRecord& record = session_.Albums().Current()[static_cast<std::size_t>(selected)];
    const QString old = QString::fromStdString(record.Artist);
    const std::optional<QString> edited =
        host_.Ask().Text(host_.GetLang("R17"), host_.GetLang("R20"), old);
    if (!edited || *edited == old) {
        return;
    }
    const std::string text = edited->toStdString();
    record.Artist = text;
    record.CutTexts();
    session_.View().ShowPageAgain();
    host_.RefreshPage();
    if (Ask("D201")) {
        WriteTags({selected}, TagField::Artist, text);
    }
}

void EditCommands::WriteTags(const std::vector<int>& tracks, TagField field,
                             const std::string& text) {
    TagReport report;
    WriteTags(tracks, field, text, report);
    ShowTagReport(report);
}

// Appends to the report without clearing it, and a failed file does not stop the rest.
void EditCommands::WriteTags(const std::vector<int>& tracks, TagField field,
                             const std::string& text, TagReport& report) {
    QStringList& failures = report.failures;
    QStringList& shortened = report.shortened;
    std::vector<std::string>& undone = report.undone;
    tags::WriteOptions options;
    options.keepFileTimes = window_.settings.ReadBool(Setting::KeepFileTimes);
    for (const int track : tracks) {
        const TrackRecord& record = session_.Albums().Current()[static_cast<std::size_t>(track)];
        // Fresh for each track, so an error or a cut of one file cannot be counted for the next.
        std::string error;
        bool cut = false;
        if (!album::WriteTagText(record, field, text, host_.Rules(), error, &cut, options,
                                 &undone)) {
            failures << QString::fromStdString(error);
        } else if (cut) {
            shortened << QString::fromStdString(record.AlbumDir + record.FileName);
        }
    }
}

void EditCommands::ShowTagReport(TagReport& report) {
    QStringList& failures = report.failures;
    const QStringList& shortened = report.shortened;
    const std::vector<std::string>& undone = report.undone;
    // A file that two fields could not be written into is named once.
    failures.removeDuplicates();
    if (!failures.isEmpty()) {
        host_.Ask().Notice({host_.GetLang("E601"), failures});
    }
    if (!shortened.isEmpty()) {
        host_.Ask().Notice({host_.GetLang("E2151"), shortened});
    }
    if (!undone.empty()) {
        QStringList lines;
        for (const std::string& notice : undone) {
            lines << QString::fromStdString(notice);
        }
        host_.Ask().Notice({host_.GetLang("E2615"), lines});
    }
}

void EditCommands::EditStartNumber() {
    if (!HasCollection()) {
        return;
    }
    const QString old = QString::fromStdString(session_.Content().Rows[0].Number);
    const std::optional<QString> text =
        host_.Ask().Text(host_.GetLang("R17"), host_.GetLang("R22"), old);
    // The box offers row 1's number, which is the start only on an album's first page: taken
    // back unchanged, it is a cancel.
    if (!text || *text == old) {
        return;
    }
    int start = 0;
    // The second test runs only when the first has filled start. Text that is no number and a
    // number that SetStartNumber refuses get the same message, and the page is not redrawn.
    if (!album::ParseDecimal(text->toStdString(), start) ||
        !album::SetStartNumber(session_.Albums(), start)) {
        host_.Ask().Notice(host_.GetLang("D11"));
        return;
    }
    session_.View().ShowFirstPage();
    host_.RefreshPage();
}

void EditCommands::DeleteTitle() {
    const int track = HasCollection() ? session_.View().SelectedTrack() : -1;
    if (track < 0) {
        return;
    }
    // A reference into the collection, needed for the question alone: DeleteTrack below removes
    // the record, so it must not be used after that.
    const TrackRecord& record = session_.Albums().Current()[static_cast<std::size_t>(track)];
    if (!host_.Ask().YesNo(QString::fromStdString(record.Title) + QLatin1Char(' ') +
                           host_.GetLang("D191"))) {
        return;
    }
    // Playback follows the selection: the title about to go is the one playing.
    host_.StopPlayback();
    album::DeleteTrack(session_.Albums(), session_.Albums().CurrentAlbum, track);
    if (session_.Albums().IsEmpty()) {
        // Nothing left: the empty page of the start.
        const int rows = session_.Content().TitlesPerPage;
        // A new PageContent resets all the fields, so TitlesPerPage is saved before and put back
        // after.
        session_.Content() = PageContent{};
        session_.Content().TitlesPerPage = rows;
        host_.EnableAlbumCommands(false);
    } else {
        session_.View().ShowFirstPage();
    }
    host_.RefreshPage();
}

// The two menu items act as a pair, one on and the other off, and EditTitle reads the first to
// decide which text it changes. The choice is stored even without a collection.
void EditCommands::ChooseTitleSource(bool fromTag) {
    host_.SetItemChecked("SongtitelMP3Tag1", fromTag);
    host_.SetItemChecked("SongtitelDateiname1", !fromTag);
    app::Write(window_.settings, fromTag ? app::TitleSource::Tag : app::TitleSource::FileName);
    if (!HasCollection()) {
        return;
    }
    // Playback follows the selection, so it stops before the selection moves to the first row of
    // the first album.
    host_.StopPlayback();
    session_.Content().SelectedRow = 1;
    session_.Albums().CurrentAlbum = 0;
    session_.View().ShowFirstPage();
    host_.RefreshPage();
}
