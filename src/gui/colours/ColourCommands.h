#pragma once

#include "core/app/SettingsFile.h"
#include "gui/app/CommandHost.h"

#include <QString>

#include <string>

// The colour commands of the main window: picking one of the page's thirteen colours,
// storing them as the start colours, saving, loading and stepping through colour schemes,
// and bold or plain page texts.
class ColourCommands {
public:
    explicit ColourCommands(CommandHost& host);

    // The colour command of one page colour: the picker starts with the colour as the page
    // shows it; of the row families only the rows of the current layout take the new one.
    void PickColour(Setting key);
    // "Farben speichern": the thirteen colours become the ones the program starts with.
    void StoreColours();
    void SaveScheme();
    void LoadScheme();
    void NextScheme() { StepScheme(1); }
    void PrevScheme() { StepScheme(-1); }
    void SetPageTextBold(bool bold);

    // At start: lists the schemes of the scheme folder and applies the one last in use. The
    // entries named as schemes that are no files to read (a FIFO) are named.
    void FindColourSchemes();
    // Paints the page with a scheme; a scheme that cannot be read is named with its line,
    // and the colours read before that line stay.
    void ApplyScheme(const std::string& path);

private:
    void StepScheme(int step);
    QString SchemeFolder() const;

    CommandHost& host_;
    CommandHost::WindowState window_;
};
