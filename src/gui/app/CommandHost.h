#pragma once

#include "core/album/CollectionRules.h"
#include "session/BusyScope.h"
#include "session/Questions.h"

#include <QString>

#include <string>
#include <vector>

class SettingsFile;
class QWidget;
class ScannerLibrary;
class TForm3;
namespace session {
class Session;
}

// What the window's commands (editing, pictures, colours, projects and the output run's
// questions) need from the main window: its texts, the collection and page it shows, a few
// of its menu items, the questions it asks the user and its busy state. The main window
// implements it, so the commands never include the window.
class CommandHost {
public:
    // The window's settings and the progress window's cancel; each lives as long as the
    // window. The collection and its page are the session's.
    struct WindowState {
        SettingsFile& settings;
        bool& cancelRequested; // the progress window's cancel was pressed
    };

    virtual ~CommandHost() = default;

    virtual QString GetLang(const std::string& key) const = 0;
    virtual WindowState State() = 0;
    // The collection and its page, with the operations that load and replace it.
    virtual session::Session& Session() = 0;
    // How the next load reads a collection.
    virtual album::CollectionRules Rules() const = 0;

    virtual void RefreshPage() = 0;
    // Runs the command of the layout in use again, which measures the texts on the page.
    virtual void ReapplyLayout() = 0;
    virtual void StopPlayback() = 0;
    virtual void EnableAlbumCommands(bool on) = 0;
    // The page's colours as they stand are held: only a change after this asks before it is
    // lost.
    virtual void HoldColours() = 0;
    // Folders and pictures that could not be read were left out of a load; says which, once.
    virtual void ShowLoadErrors(const std::vector<std::string>& messages) = 0;
    // The check mark of a menu item, by its component name.
    virtual void SetItemChecked(const std::string& name, bool checked) = 0;
    virtual bool IsItemChecked(const std::string& name) const = 0;

    // The questions to the user, asked over the window.
    virtual session::Questions& Ask() = 0;
    // Holds the window busy until the scope ends.
    virtual session::BusyScope Busy() = 0;

    // The progress window of the long runs, made once with the window and kept for its life.
    virtual TForm3& ProgressWindow() = 0;
    // The widget that the scanner's own dialogs are shown over.
    virtual QWidget* DialogParent() = 0;
    // The scanner the picture commands use; nullptr when there is none.
    virtual ScannerLibrary* PictureScanner() = 0;
};
