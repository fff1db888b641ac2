#pragma once

#include "ScriptedDialogs.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure output as text, in quotes.
void PrintTo(const QString& text, std::ostream* os);

// A fresh program folder for each test: a starter database (opened as the
// shared connection unless a test says otherwise), scripted dialogs, its own
// second-copy lock, and a recorder in place of the log-off/shut-down launcher
// (the login session it would end is "7").
// Every window still loaded at the end is unloaded.
class KestaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString programFolder() const { return folder_.path(); }
    QString databasePath() const;
    // Makes the starter database (dated `today`) without opening it.
    void makeDatabase(const QDate& today = QDate(2026, 1, 5));
    void openDatabase();

    // Raw SQL for arranging and checking rows; fails the test on error.
    void sql(const QString& statement, const QVariantList& values = {});
    QVariant sqlValue(const QString& statement, const QVariantList& values = {});
    QList<QVariantList> sqlRows(const QString& statement, const QVariantList& values = {});

    // Lets deferred deletions happen (unloaded windows are destroyed later).
    static void flushDeletes();

    bool openDatabaseOnSetUp = true;
    ScriptedDialogs dialogs;
    // Commands the program tried to start ("program arg arg").
    QStringList startedCommands;

private:
    QTemporaryDir folder_;
};
