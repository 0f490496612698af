#pragma once

#include "core/album/AlbumList.h"
#include "core/album/CollectionLoader.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/album/WorkState.h"
#include "core/app/SettingChoices.h"
#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"
#include "gui/app/CommandHost.h"
#include "gui/pictures/ScannerLibrary.h"
#include "page/PageFill.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"
#include "page/PictureFiles.h"
#include "session/Session.h"

#include "support/EnglishTexts.h"
#include "support/ScriptedQuestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The commands' host without a window: the settings, the collection and the page as plain
// members, the questions answered from a script, and a record of what the commands asked of
// the window. It starts as the window does, from the settings file: the menu's check marks,
// the layout and the page's colours, in English.
class FakeCommandHost : public CommandHost {
public:
    explicit FakeCommandHost(const std::string& settingsFile)
        : Settings(settingsFile)
        , session_(PageView::Options{[this] { return Settings.ReadInteger(Setting::NoWidth); },
                                     [this] { return IsItemChecked("SongtitelMP3Tag1"); }}) {
        UseEnglishTexts();
        const bool fromTag = app::Read<app::TitleSource>(Settings) == app::TitleSource::Tag;
        const bool scanner = app::Read<app::PictureSource>(Settings) == app::PictureSource::Scanner;
        Checked = {{"SongtitelMP3Tag1", fromTag},
                   {"SongtitelDateiname1", !fromTag},
                   {"Bildscannen1", scanner},
                   {"Bildladen1", !scanner}};
        ApplyLayout();
        page::ApplyPageSettings(Page, Settings);
        Page.ClearStartTexts();
        RefreshPage();
    }

    // Reads a folder as the window's folder command does and shows its first page; false when
    // it holds no album.
    bool Load(const std::string& folder) {
        page::FilePictureLoader pictures;
        std::optional<AlbumList> loaded =
            album::LoadCollection(folder, pictures, album::LoadCallbacks{}, Rules());
        if (!loaded) {
            return false;
        }
        session_.Replace(std::move(*loaded), Rules());
        Settings.WriteText(Setting::LastOpen, folder);
        EnableAlbumCommands(true);
        RefreshPage();
        return true;
    }

    // The page's text of an element, as the window would show it.
    QString Text(const QString& element) const { return Page.Element(element).text; }

    QString GetLang(const std::string& key) const override {
        return QString::fromStdString(language_.Lookup("English", key));
    }
    WindowState State() override { return {Settings, CancelRequested}; }
    album::CollectionRules Rules() const override {
        return app::Read<album::CollectionRules>(Settings);
    }
    void RefreshPage() override {
        page::ApplyContent(Page, Content);
        ++Refreshes;
    }
    void ReapplyLayout() override {
        ++LayoutsApplied;
        ApplyLayout();
    }
    void StopPlayback() override {
        if (Playing) {
            ++PlaybackStops;
        }
        Playing = false;
    }
    void EnableAlbumCommands(bool on) override { AlbumCommands = on; }
    void HoldColours() override { ++ColoursHeld; }
    void ShowLoadErrors(const std::vector<std::string>& messages) override {
        LoadErrors.insert(LoadErrors.end(), messages.begin(), messages.end());
    }
    void SetItemChecked(const std::string& name, bool checked) override { Checked[name] = checked; }
    bool IsItemChecked(const std::string& name) const override {
        const auto item = Checked.find(name);
        return item != Checked.end() && item->second;
    }
    session::Questions& Ask() override { return Questions; }
    session::Session& Session() override { return session_; }
    session::BusyScope Busy() override { return session::BusyScope(Ready); }
    // The output run's progress window: no command reaches it.
    TForm3& ProgressWindow() override {
        throw std::logic_error("the progress window was asked for");
    }
    QWidget* DialogParent() override { return nullptr; }
    ScannerLibrary* PictureScanner() override { return Scanner.get(); }

    SettingsFile Settings;

private:
    session::Session session_;

public:
    AlbumList& Albums = session_.Albums();
    PageContent& Content = session_.Content();
    PageView& View = session_.View();
    page::PageModel& Page = session_.Page();
    album::WorkState& Work = session_.Work();
    bool Ready = true;
    bool& Loading = session_.Loading();
    bool CancelRequested = false;
    ScriptedQuestions Questions;
    std::unique_ptr<ScannerLibrary> Scanner;

    // What the commands did to the window.
    std::map<std::string, bool> Checked; // the check marks of the menu items, by name
    bool AlbumCommands = false;          // the commands on a collection are enabled
    bool Playing = false;                // set by a test: a title plays
    int PlaybackStops = 0;
    int Refreshes = 0;
    int LayoutsApplied = 0;
    int ColoursHeld = 0;
    std::vector<std::string> LoadErrors;

private:
    // The layout of the settings, as the window's layout command applies it.
    void ApplyLayout() {
        session_.ApplyLayout(session::Session::LayoutFrom(Settings));
        RefreshPage();
    }

    i18n::LanguageFile language_{LUMORA_LANGUAGE_FILE};
};
