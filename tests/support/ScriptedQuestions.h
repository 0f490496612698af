#pragma once

#include "session/Questions.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// Answers the commands' questions from a script: a test queues the answers in the order the
// questions come, and reads afterwards what was asked. A question with no answer queued, or
// with an answer of another kind, fails the test with the question's text; answers left over
// at the end fail it too. Notices need no answer: they are only recorded.
class ScriptedQuestions : public session::Questions {
public:
    enum class Kind { Notice, YesNo, YesNoDefaultNo, YesNoCancel, Text, Folder, File, Colour };

    // One question as it was asked.
    struct Asked {
        Kind kind;
        // The message, the question, the prompt, the folder's caption, or the file's types.
        QString text;
        QStringList details;          // a message's list
        QString caption;              // a text's caption
        QString start;                // a text's start text or a folder's start folder
        session::FileQuestion file{}; // what a file question asked for
        QColor colour;                // a colour question's start colour
    };

    ~ScriptedQuestions() override {
        EXPECT_TRUE(replies_.empty()) << replies_.size() << " answers were never asked for";
    }

    // The next answers, in order; each returns the script for the next one.
    // Yes to a yes/no question (and to the one with a cancel).
    ScriptedQuestions& Yes() { return Queue({Reply::Yes}); }
    ScriptedQuestions& No() { return Queue({Reply::No}); }
    // The way out of any question: no to a yes/no, cancel, or no text, file, folder, colour.
    ScriptedQuestions& Cancel() { return Queue({Reply::Cancel}); }
    // OK on a text question with this text.
    ScriptedQuestions& Type(QString text) { return Queue({Reply::Text, std::move(text)}); }
    // OK on the text question's start text.
    ScriptedQuestions& KeepText() { return Queue({Reply::KeepText}); }
    // A file chosen, with the file type selected in the end.
    ScriptedQuestions& ChooseFile(QString path, int filterIndex = 0) {
        return Queue({Reply::File, std::move(path), filterIndex});
    }
    ScriptedQuestions& ChooseFolder(QString folder) {
        return Queue({Reply::Folder, std::move(folder)});
    }
    ScriptedQuestions& ChooseColour(const QColor& colour) {
        return Queue({Reply::Colour, {}, 0, colour});
    }

    // What was asked so far, in order, notices included.
    const std::vector<Asked>& AskedSoFar() const { return asked_; }
    // The texts of what was asked, in order.
    QStringList Texts() const {
        QStringList texts;
        for (const Asked& asked : asked_) {
            texts << asked.text;
        }
        return texts;
    }
    // The notices, their lists joined below their texts one line each.
    QStringList Notices() const {
        QStringList notices;
        for (const Asked& asked : asked_) {
            if (asked.kind == Kind::Notice) {
                notices << (QStringList{asked.text} + asked.details).join(QLatin1Char('\n'));
            }
        }
        return notices;
    }
    // Forgets what was asked so far; the answers queued stay.
    void Forget() { asked_.clear(); }

    void Notice(const session::Message& message) override {
        asked_.push_back({Kind::Notice, message.text, message.details, {}, {}, {}, {}});
    }
    bool YesNo(const session::Message& question) override { return YesOrNo(Kind::YesNo, question); }
    bool YesNoDefaultNo(const session::Message& question) override {
        return YesOrNo(Kind::YesNoDefaultNo, question);
    }
    session::Answer YesNoCancel(const QString& question, const QString&, const QString&) override {
        const Reply reply = Next({Kind::YesNoCancel, question, {}, {}, {}, {}, {}},
                                 {Reply::Yes, Reply::No, Reply::Cancel});
        return reply.kind == Reply::Yes  ? session::Answer::Yes
               : reply.kind == Reply::No ? session::Answer::No
                                         : session::Answer::Cancel;
    }
    std::optional<QString> Text(const QString& caption, const QString& prompt,
                                const QString& start) override {
        const Reply reply = Next({Kind::Text, prompt, {}, caption, start, {}, {}},
                                 {Reply::Text, Reply::KeepText, Reply::Cancel});
        if (reply.kind == Reply::Cancel) {
            return std::nullopt;
        }
        return reply.kind == Reply::KeepText ? start : reply.text;
    }
    std::optional<QString> Folder(const QString& caption, const QString& start) override {
        const Reply reply =
            Next({Kind::Folder, caption, {}, {}, start, {}, {}}, {Reply::Folder, Reply::Cancel});
        if (reply.kind == Reply::Cancel) {
            return std::nullopt;
        }
        return reply.text;
    }
    std::optional<session::ChosenFile> File(const session::FileQuestion& question) override {
        const Reply reply = Next({Kind::File, question.filter, {}, {}, {}, question, {}},
                                 {Reply::File, Reply::Cancel});
        if (reply.kind == Reply::Cancel) {
            return std::nullopt;
        }
        lastFile_ = reply.text;
        return session::ChosenFile{reply.text, reply.filterIndex};
    }
    QString LastFile() const override { return lastFile_; }
    std::optional<QColor> Colour(const QColor& start) override {
        const Reply reply = Next({Kind::Colour, QStringLiteral("colour"), {}, {}, {}, {}, start},
                                 {Reply::Colour, Reply::Cancel});
        if (reply.kind == Reply::Cancel) {
            return std::nullopt;
        }
        return reply.colour;
    }

private:
    struct Reply {
        enum Kind { Yes, No, Cancel, Text, KeepText, File, Folder, Colour } kind;
        QString text{};
        int filterIndex = 0;
        QColor colour{};
    };

    ScriptedQuestions& Queue(Reply reply) {
        replies_.push_back(std::move(reply));
        return *this;
    }

    bool YesOrNo(Kind kind, const session::Message& question) {
        return Next({kind, question.text, question.details, {}, {}, {}, {}},
                    {Reply::Yes, Reply::No, Reply::Cancel})
                   .kind == Reply::Yes;
    }

    // Records the question and takes the next answer, which must be one of the kinds that
    // fit it; a missing or unfitting answer fails the test and backs out of the question.
    Reply Next(Asked asked, std::initializer_list<Reply::Kind> fitting) {
        asked_.push_back(asked);
        if (replies_.empty()) {
            ADD_FAILURE() << "no answer queued for: " << asked.text.toStdString();
            return {Reply::Cancel};
        }
        Reply reply = std::move(replies_.front());
        replies_.pop_front();
        if (std::find(fitting.begin(), fitting.end(), reply.kind) == fitting.end()) {
            ADD_FAILURE() << "the answer queued does not fit: " << asked.text.toStdString();
            return {Reply::Cancel};
        }
        return reply;
    }

    std::deque<Reply> replies_;
    std::vector<Asked> asked_;
    QString lastFile_;
};
