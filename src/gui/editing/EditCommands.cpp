#include "gui/editing/EditCommands.h"

#include "core/app/SettingsFile.h"
#include "gui/app/TForm1.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"

#include <QAction>
#include <QStringList>

#include <numeric>

using album::TagField;

namespace {

std::string& HeaderText(PageContent& content, TagField field) {
    return field == TagField::Artist ? content.Artist : content.Album;
}

std::string& RecordText(TrackRecord& record, TagField field) {
    return field == TagField::Artist ? record.Artist : record.Album;
}

} // namespace

EditCommands::EditCommands(TForm1& form)
    : form_(form) {}

bool EditCommands::HasCollection() const {
    return !form_.Albums.IsEmpty() && !form_.Loading;
}

bool EditCommands::Ask(const char* key) {
    return form_.MsgDlg->Execute(form_.GetLang(key), 1);
}

void EditCommands::Notice(const QString& text) {
    form_.MsgDlg->Execute(text, 0);
}

void EditCommands::EditTitle(int row) {
    // A row below the album's last title has no track to edit.
    const int track = HasCollection() ? form_.View.TrackNoOf(form_.View.NumberOnRow(row)) - 1 : -1;
    if (track < 0) {
        return;
    }
    PageRow& shown = form_.Content.Rows[static_cast<std::size_t>(row - 1)];
    const QString old = QString::fromStdString(shown.Title);
    const QString prompt = form_.GetLang("R18") + QLatin1Char(' ') +
                           QString::number(form_.View.NumberOnRow(row)) + QLatin1Char(' ') +
                           form_.GetLang("R19");
    const QString edited = form_.InputBx->Execute(form_.GetLang("R17"), prompt, old);
    if (edited == old) {
        return;
    }
    const std::string text = edited.toStdString();
    shown.Title = text;
    TrackRecord& record = form_.Albums.Current()[static_cast<std::size_t>(track)];
    // The file keeps its name; only the record's text changes.
    (form_.Item("SongtitelMP3Tag1")->isChecked() ? record.Title : record.BaseName) = text;
    record.CutTexts();
    form_.RefreshPage();
    if (Ask("D201")) {
        WriteTags({track}, TagField::Title, text);
    }
}

void EditCommands::EditHeader(TagField field) {
    const int selected = HasCollection() ? form_.View.SelectedTrack() : -1;
    if (selected < 0) {
        return;
    }
    std::string& shown = HeaderText(form_.Content, field);
    const QString old = QString::fromStdString(shown);
    const QString edited = form_.InputBx->Execute(
        form_.GetLang("R17"), form_.GetLang(field == TagField::Artist ? "R20" : "R21"), old);
    if (edited == old) {
        return;
    }
    const std::string text = edited.toStdString();
    shown = text;
    form_.RefreshPage();

    std::vector<int> tracks{selected};
    if (Ask(field == TagField::Artist ? "D171" : "D181")) {
        tracks.resize(form_.Albums.Current().size());
        std::iota(tracks.begin(), tracks.end(), 0);
    }
    const bool writeTags = Ask("D201");
    for (const int track : tracks) {
        TrackRecord& record = form_.Albums.Current()[static_cast<std::size_t>(track)];
        RecordText(record, field) = text;
        record.CutTexts();
    }
    if (writeTags) {
        WriteTags(tracks, field, text);
    }
    form_.View.ShowTrackDetails(selected);
    form_.RefreshPage();
}

void EditCommands::WriteTags(const std::vector<int>& tracks, TagField field,
                             const std::string& text) {
    QStringList failures;  // one "path: reason" line per file
    QStringList shortened; // the files whose ID3v1 tag holds less than the text
    for (const int track : tracks) {
        const TrackRecord& record = form_.Albums.Current()[static_cast<std::size_t>(track)];
        std::string error;
        bool cut = false;
        if (!album::WriteTagText(record, field, text, form_.Rules(), error, &cut)) {
            failures << QString::fromStdString(error);
        } else if (cut) {
            shortened << QString::fromStdString(record.AlbumDir + record.FileName);
        }
    }
    if (!failures.isEmpty()) {
        form_.MsgDlg->Execute(form_.GetLang("E601"), 0, failures);
    }
    if (!shortened.isEmpty()) {
        form_.MsgDlg->Execute(form_.GetLang("E2151"), 0, shortened);
    }
}

void EditCommands::EditStartNumber() {
    if (!HasCollection()) {
        return;
    }
    const QString old = QString::fromStdString(form_.Content.Rows[0].Number);
    const QString text = form_.InputBx->Execute(form_.GetLang("R17"), form_.GetLang("R22"), old);
    // The box offers row 1's number, which is the start only on an album's first page: taken
    // back unchanged, it is a cancel.
    if (text == old) {
        return;
    }
    int start = 0;
    if (!album::ParseDecimal(text.toStdString(), start) ||
        !album::SetStartNumber(form_.Albums, start)) {
        Notice(form_.GetLang("D11"));
        return;
    }
    form_.View.ShowFirstPage();
    form_.RefreshPage();
}

void EditCommands::DeleteTitle() {
    const int track = HasCollection() ? form_.View.SelectedTrack() : -1;
    if (track < 0) {
        return;
    }
    const TrackRecord& record = form_.Albums.Current()[static_cast<std::size_t>(track)];
    if (!form_.MsgDlg->Execute(
            QString::fromStdString(record.Title) + QLatin1Char(' ') + form_.GetLang("D191"), 1)) {
        return;
    }
    // Playback follows the selection: the title about to go is the one playing.
    form_.StopPlayback();
    album::DeleteTrack(form_.Albums, form_.Albums.CurrentAlbum, track);
    if (form_.Albums.IsEmpty()) {
        // Nothing left: the empty page of the start.
        const int rows = form_.Content.TitlesPerPage;
        form_.Content = PageContent{};
        form_.Content.TitlesPerPage = rows;
        form_.EnableAlbumCommands(false);
    } else {
        form_.View.ShowFirstPage();
    }
    form_.RefreshPage();
}

void EditCommands::ChooseTitleSource(bool fromTag) {
    form_.Item("SongtitelMP3Tag1")->setChecked(fromTag);
    form_.Item("SongtitelDateiname1")->setChecked(!fromTag);
    form_.Settings.WriteInteger(Setting::SongTitle, fromTag ? 1 : 2);
    if (!HasCollection()) {
        return;
    }
    form_.StopPlayback();
    form_.Content.SelectedRow = 1;
    form_.Albums.CurrentAlbum = 0;
    form_.View.ShowFirstPage();
    form_.RefreshPage();
}
