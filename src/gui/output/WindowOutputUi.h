#pragma once

#include "gui/app/CommandHost.h"
#include "output/OutputEvents.h"
#include "session/BusyScope.h"

#include <QString>

#include <array>
#include <optional>

// How an output run started from the window talks to the user: the questions in the message
// box and the folder chooser, the run's events in the progress window and the message box,
// with the texts of the chosen language.
class WindowOutputUi : public output::OutputQuestions, public output::OutputEvents {
public:
    explicit WindowOutputUi(CommandHost& host);

    std::optional<std::string> ChooseWorkFolder() override;
    bool Confirm(const output::OutputPlan& plan) override;
    bool CancelRequested() override;
    void Report(const output::OutputEvent& event) override;

private:
    void On(const output::event::Refused& refused);
    void On(const output::event::Trashed& trashed);
    void On(const output::event::Started& started);
    void On(const output::event::AlbumStarted& album);
    void On(const output::event::TitleDone& done);
    void On(const output::event::Cancelled& cancelled);
    void On(const output::event::Failed& failed);
    void On(const output::event::Finished& finished);
    // "No", or the video files the run writes and their audio.
    QString VideoChoice(const output::OutputOptions& options) const;
    void EndBusy();

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
    std::array<std::string, 3> labels_;
    // The window is busy from the run's start to its end.
    std::optional<session::BusyScope> busy_;
    int albums_ = 0;
    double shownAt_ = -1; // when the progress texts last changed, in seconds of the run
};
