#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace session {

// A text the user reads, with a list below it when there is one: one entry a line, such as
// a file followed by its reason. A carriage return in the text starts a new line.
struct Message {
    // A plain text is a message without a list.
    Message(QString text, QStringList details = {})
        : text(std::move(text))
        , details(std::move(details)) {}

    QString text;
    QStringList details;
};

// The answer to a question with a way out besides yes and no.
enum class Answer { Yes, No, Cancel };

// A file to choose.
struct FileQuestion {
    enum class Purpose { Open, Save, OpenPicture, SavePicture };

    Purpose purpose = Purpose::Open;
    // Where the chooser starts; a folder that does not exist starts it in the home folder.
    QString startFolder{};
    // The file types, description and mask in turn: "JPEG|*.jpg|Bitmap|*.bmp".
    QString filter{};
    // The name offered in the name field; empty offers the name of the file chosen last, when
    // it is of one of the file types.
    QString proposedName{};
    // The file type selected when the chooser opens (0 = the first).
    int filterIndex = 0;
};

struct ChosenFile {
    QString path;
    int filterIndex = 0; // the file type selected when the choice was made
};

// The questions the commands ask the user, each returning the answer. The window asks them
// with its dialogs; tests answer them from a script.
class Questions {
public:
    virtual ~Questions() = default;

    // A message with an OK.
    virtual void Notice(const Message& message) = 0;
    // A question with a yes and a no; true for yes. Enter answers yes, closing the question
    // answers no.
    virtual bool YesNo(const Message& question) = 0;
    // The same for a question whose safe answer is no: Enter answers no.
    virtual bool YesNoDefaultNo(const Message& question) = 0;
    // A question with a yes, a no and a cancel, under captions of the question's own (such as
    // "Save" and "Discard"); closing the question cancels.
    virtual Answer YesNoCancel(const QString& question, const QString& yes, const QString& no) = 0;
    // One line of text under a prompt, starting from a text; none when cancelled. The text is
    // not checked.
    virtual std::optional<QString> Text(const QString& caption, const QString& prompt,
                                        const QString& start) = 0;
    // A folder, starting in one (the home folder when it does not exist); without a trailing
    // "/" except for the root. None when cancelled.
    virtual std::optional<QString> Folder(const QString& caption, const QString& start) = 0;
    // None when cancelled.
    virtual std::optional<ChosenFile> File(const FileQuestion& question) = 0;
    // The path of the file chosen last, for whatever it was chosen, kept across cancels; empty
    // before the first choice.
    virtual QString LastFile() const = 0;
    // A colour, starting from one; none when cancelled.
    virtual std::optional<QColor> Colour(const QColor& start) = 0;
};

} // namespace session
