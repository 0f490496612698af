#pragma once

#include "gui/app/CommandHost.h"

#include <QString>

#include <string>

// "Projekt speichern" and "Projekt laden" of the main window: the collection as a project
// file (".lrp") chosen in the program's file dialog, and back.
class ProjectCommands {
public:
    explicit ProjectCommands(CommandHost& host);

    // Writes the collection; the collection and the page stay as they are. True when it was
    // saved.
    bool Save();
    // Replaces the collection by a project's; a file that is no project changes nothing.
    void Load();
    // The same for the project at path, without the dialog; true when it was loaded.
    bool LoadFrom(const std::string& path);

private:
    // Asks for a project file in the project folder; the chosen file, or empty.
    std::string ChooseFile(session::FileQuestion::Purpose purpose);
    void Notice(const QString& text);

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
};
