#pragma once

#include "gui/app/CommandHost.h"
#include "output/OutputRun.h"

#include <QString>

#include <array>

// How an output run started from the window talks to the user: the message box, the
// folder chooser and the progress window, with the texts of the chosen language.
class WindowOutputUi : public output::OutputUi {
public:
    explicit WindowOutputUi(CommandHost& host);

    std::optional<std::string> ChooseWorkFolder() override;
    void ToolsMissing() override;
    bool Confirm(const output::OutputOptions& options, const output::StaleOutput& stale) override;
    void Trashed(int entries, const std::string& trashFolder) override;
    void Started(int titles) override;
    void AlbumStarted(int album, int albums, const std::string& outputDir) override;
    bool CancelRequested() override;
    void TitleDone(int remaining, double elapsedSeconds, double lastTitleSeconds) override;
    void Cancelled(int written, const std::string& outputRoot) override;
    void Failed(const std::string& message) override;
    void CopyFailures(const std::vector<std::string>& files) override;
    void Finished(double seconds, int written, int titles) override;

private:
    // "No", or the video files the run writes and their audio.
    QString VideoChoice(const output::OutputOptions& options) const;
    void EndBusy();

    CommandHost& host_;
    CommandHost::WindowState window_;
    std::array<std::string, 3> labels_;
    bool busy_ = false;
};
