/*
 * While it exists, it is the program's dialog provider. Each message, input or chooser box is
 * recorded as a Box and then answered from the front of the queue for its kind, or with a default
 * when that queue is empty. Progress boxes go to their own list and run a local event loop that
 * polls the step every 5 ms until the step is over. Scripted and conditional cancels are applied
 * there, along with a one-minute limit.
 */
#include "ScriptedDialogs.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    platform::setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::setDialogs(nullptr);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList list;
    for (const Box& box : boxes_)
        list << box.text;
    return list;
}

void ScriptedDialogs::record(const Box& box)
{
    // The box is stored before onBox runs, so boxes() already includes it inside the callback.
    boxes_.push_back(box);
    if (onBox)
        onBox(boxes_.back());
    if (stayUpMs > 0) {
        QEventLoop up;
        QTimer::singleShot(stayUpMs, &up, &QEventLoop::quit);
        // DialogExec runs timers and deferred deletions for stayUpMs, then returns.
        up.exec(QEventLoop::DialogExec);
    }
}

platform::MsgAnswer ScriptedDialogs::msgBox(const QString& text, platform::MsgButtons buttons,
                                            platform::MsgIcon icon, const QString& title)
{
    Box box;
    box.kind = Kind::Message;
    box.text = text;
    box.title = title.isEmpty() ? platform::defaultTitle() : title;
    box.icon = icon;
    box.buttons = buttons;
    record(box);
    if (!answers_.empty()) {
        const platform::MsgAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // Every message box shares one answer queue in call order. With the queue empty, Yes/No
    // buttons answer Yes and all others answer OK.
    return buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::OK;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText)
{
    Box box;
    box.kind = Kind::Input;
    box.text = prompt;
    box.title = title.isEmpty() ? platform::defaultTitle() : title;
    box.defaultText = defaultText;
    record(box);
    // An empty queue and a scripted nullopt both read as Cancel. A scripted empty string is
    // returned as empty text, which is not a cancel.
    if (inputs_.empty())
        return std::nullopt;
    const bool given = inputs_.front().has_value();
    const QString text = inputs_.front().value_or(QString());
    inputs_.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QString ScriptedDialogs::chooser(Kind kind, const QString& title, const QString& folder, const QString& filter,
                                 QString* chosenFilter)
{
    Box box;
    box.kind = kind;
    // A chooser's title serves as both its recorded text and its title.
    box.text = title;
    box.title = title;
    box.folder = folder;
    box.filter = filter;
    record(box);
    if (files_.empty())
        return QString();
    QString a = files_.front();
    files_.pop_front();
    // answerFile pushes to both queues together, so filters_ has a front whenever files_ does.
    const QString picked = filters_.front();
    filters_.pop_front();
    if (chosenFilter)
        *chosenFilter = picked.isEmpty() ? filter.section(QLatin1String(";;"), 0, 0) : picked;
    return a;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& folder, const QString& filter)
{
    return chooser(Kind::OpenFile, title, folder, filter);
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& folder, const QString& filter,
                                  QString* chosenFilter)
{
    return chooser(Kind::SaveFile, title, folder, filter, chosenFilter);
}

QString ScriptedDialogs::chooseFolder(const QString& title, const QString& folder)
{
    return chooser(Kind::Folder, title, folder, QString());
}

void ScriptedDialogs::progressBox(const QString& text, platform::LongStep& step, const QString& title)
{
    Box box;
    box.kind = Kind::Progress;
    box.text = text;
    box.title = title.isEmpty() ? platform::defaultTitle() : title;
    box.unit = step.unit();
    // Not passed through record(), so progress boxes skip onBox and stayUpMs and never appear in
    // boxes() or texts().
    progress_.push_back(box);
    // Looked up each time: a box of a step run meanwhile may come after it.
    const std::size_t index = progress_.size() - 1;
    // Each call appends one done sample and overwrites total with the step's current value.
    const auto look = [&] {
        Box& shown = progress_[index];
        shown.done.push_back(step.done());
        shown.total = step.total();
    };
    if (onProgress)
        onProgress(progress_.back());
    // One scripted cancel is used by each box, in order, and it cancels the step before the first
    // poll.
    if (!cancels_.empty()) {
        cancels_.pop_front();
        step.cancel();
    }
    // However loaded the machine, a step that is not over by then never will be.
    const QDeadlineTimer deadline(60000);
    QEventLoop up;
    QTimer poll;
    bool cancelled = false;
    // Each tick takes a sample, runs onPoll and applies cancelWhen at most once. It quits when the
    // step is over or a minute has passed.
    QObject::connect(&poll, &QTimer::timeout, &up, [&] {
        look();
        if (onPoll)
            onPoll(progress_[index]);
        if (!cancelled && cancelWhen && cancelWhen(progress_[index])) {
            cancelled = true;
            step.cancel();
        }
        if (step.over() || deadline.hasExpired())
            up.quit();
    });
    poll.start(5);
    if (!step.over())
        up.exec(QEventLoop::DialogExec);
    // Past the deadline, the box records a non-fatal failure, cancels the step and keeps
    // processing events in 50 ms slices until the step reports itself over.
    if (!step.over()) {
        ADD_FAILURE() << "a progress box stayed up for a minute: " << text.toStdString();
        step.cancel();
        while (!step.over())
            up.processEvents(QEventLoop::AllEvents, 50);
    }
    // The final sample makes the last entry of done the value at the end.
    look();
}
