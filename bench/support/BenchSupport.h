#pragma once

#include "platform/Dialogs.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

class frmMain;

// A program folder with a fresh starter database, opened as the shared
// connection. False (with the reason printed) when it could not be made.
bool openBenchDatabase(const QString& folder);

// Adds `count` members to one group in one transaction; member i gets id
// firstId + i and the name and number of slot order(i).
void addBenchMembers(const QString& group, int count, qint32 firstId, const std::function<int(int)>& order);

// The send window loaded, with `group` picked and `text` written.
frmMain& openSendWindow(const QString& group, const QString& text);
// Shows the send window with the members 1 to `count` in range.
void chooseRange(frmMain& w, int count);
// After a batch: the window's next batch starts from the same state; not timed.
void betweenBatches(benchmark::State& state);
// Unloads every window still loaded, at the end of a benchmark program.
void unloadBenchWindows();

// The process's peak resident size since the last resetPeakResident(), in MB.
double peakResidentMB();
void resetPeakResident();

// Dialogs for a benchmark that expects none: a box is counted and printed,
// the other dialogs are cancelled.
class NoBoxes : public platform::Dialogs {
public:
    platform::MsgAnswer msgBox(const QString& text, platform::MsgButtons, platform::MsgIcon,
                               const QString&) override;
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, QString*) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    int shown = 0;
};

// Dialogs that answer every chooser with one path and keep the last box's text.
class AnsweringDialogs : public platform::Dialogs {
public:
    QString path;
    QString lastMessage;

    platform::MsgAnswer msgBox(const QString& text, platform::MsgButtons, platform::MsgIcon, const QString&) override
    {
        lastMessage = text;
        return platform::MsgAnswer::OK;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return path; }
    QString saveFile(const QString&, const QString&, const QString&, QString*) override { return path; }
    QString chooseFolder(const QString&, const QString&) override { return path; }
};

// The whole of a benchmark program: a headless application, a program folder
// with a fresh database, `prepare` given that folder (false ends the program
// with 1), the benchmarks named on the command line, then `finish`.
int runBenchProgram(int argc, char** argv, const std::function<bool(const QString& folder)>& prepare = {},
                    const std::function<void()>& finish = {});
