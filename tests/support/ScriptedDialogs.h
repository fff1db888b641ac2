#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Stands in for every modal box while it lives: answers from a script and
// records each box with its exact text, title, icon and buttons.
class ScriptedDialogs : public platform::Dialogs {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Progress };
    struct Box {
        Kind kind = Kind::Message;
        QString text;   // message or prompt
        QString title;  // as shown: the default title when none was given
        platform::MsgIcon icon = platform::MsgIcon::None;
        platform::MsgButtons buttons = platform::MsgButtons::OK;
        QString folder;  // file and folder choosers
        QString filter;
        QString defaultText;  // input box
        // Progress boxes: how far the step said it got each time the box
        // looked, the last when it ended; its total then, and its unit.
        std::vector<qint64> done;
        qint64 total = 0;
        QString unit;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers are taken in order by boxes of their kind. Without a scripted
    // answer a message box takes its first button and a chooser is cancelled.
    void answer(platform::MsgAnswer answer) { answers_.push_back(answer); }
    void answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
    // A save dialog answered so also reports `chosenFilter` as the filter picked
    // (none: the first of its filters).
    void answerFile(const QString& path, const QString& chosenFilter = QString())
    {
        files_.push_back(path);
        filters_.push_back(chosenFilter);
    }

    // Runs while a box is up (the operator can act elsewhere meanwhile).
    std::function<void(const Box&)> onBox;

    // Progress boxes are kept apart from the other boxes, and every long step
    // shows one here, however quick it is. Each lets its step run to its end
    // unless scripted to be cancelled at once; `onProgress` runs as it comes up.
    void cancelProgress() { cancels_.push_back(true); }
    std::function<void(const Box&)> onProgress;
    // Runs each time a progress box looks how far its step got (every few
    // milliseconds, in the box's event loop, as the real box's timer does).
    std::function<void(const Box&)> onPoll;
    // The operator presses Cancel the first time this holds as the box looks.
    std::function<bool(const Box&)> cancelWhen;
    const std::vector<Box>& progressBoxes() const { return progress_; }
    // How long each box stays up, running the event loop as a real box does
    // (timers tick, deferred deletions happen). 0: answered at once.
    int stayUpMs = 0;

    const std::vector<Box>& boxes() const { return boxes_; }
    QStringList texts() const;
    const Box& last() const { return boxes_.back(); }
    void clear() { boxes_.clear(); }
    std::size_t unusedAnswers() const { return answers_.size() + inputs_.size() + files_.size(); }

    platform::MsgAnswer msgBox(const QString& text, platform::MsgButtons buttons, platform::MsgIcon icon,
                               const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& folder, const QString& filter,
                     QString* chosenFilter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    void progressBox(const QString& text, platform::LongStep& step, const QString& title) override;

private:
    QString chooser(Kind kind, const QString& title, const QString& folder, const QString& filter,
                    QString* chosenFilter = nullptr);
    void record(const Box& box);

    std::deque<platform::MsgAnswer> answers_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QString> files_;
    std::deque<QString> filters_;
    std::vector<Box> boxes_;
    std::deque<bool> cancels_;
    std::vector<Box> progress_;
};
