#pragma once

#include "core/app/SettingsFile.h"
#include "gui/app/CommandHost.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The colour commands of the main window: picking one of the page's thirteen colours,
// storing them as the start colours, saving, loading and stepping through colour schemes,
// and bold or plain page texts. It holds the list of schemes found at start and which of
// them is in use.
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

    // The full paths of the schemes found at start, sorted without regard to case.
    const std::vector<std::string>& SchemeFiles() const { return schemeFiles_; }
    // The index in SchemeFiles of the scheme in use; -1 for none.
    int CurrentScheme() const { return currentScheme_; }
    // The scheme in use, to be found again at the next start; empty for none.
    std::string CurrentSchemeFile() const;

private:
    void StepScheme(int step);
    // Asks for a scheme file in the scheme folder; the chosen path, or none.
    std::optional<QString> ChooseScheme(session::FileQuestion::Purpose purpose);

    CommandHost& host_;
    CommandHost::WindowState window_;
    session::Session& session_;
    // Built at start; a scheme saved or a folder chosen meanwhile is listed from the next.
    std::vector<std::string> schemeFiles_;
    int currentScheme_ = -1;
};
