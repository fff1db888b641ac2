#pragma once

// Small workbooks made byte by byte for the office tests: the pieces of an .xlsx
// package, and the records of an .xls Workbook stream.

#include "ZipFile.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

extern const QByteArray kMain;     // the namespaces of a workbook part
extern const QByteArray kRelType;  // relationship types begin with it

// A relationships part; the ids are rId1, rId2 ... in order.
QByteArray relationships(const std::vector<std::pair<QByteArray, QByteArray>>& typeAndTarget);

// An .xlsx of one sheet with these rows, and a shared-text table and styles when given.
std::vector<ZipEntry> oneSheetBook(const QByteArray& rows, const QByteArray& sharedTexts = QByteArray(),
                                   const QByteArray& styles = QByteArray());
// The entry of that name in `entries`.
QByteArray& entry(std::vector<ZipEntry>& entries, const char* name);

// One BIFF record.
QByteArray biffRecord(quint16 type, const QByteArray& data);
// The place of the first record of `type` at or after `from`, walking record by record; -1 when none.
qsizetype findRecord(const QByteArray& stream, quint16 type, qsizetype from = 0);
// `records` put into the globals of a Workbook stream just before their first record
// of type `before`; every sheet entry's place moves on by their size.
QByteArray insertIntoGlobals(QByteArray stream, quint16 before, const QByteArray& records);
