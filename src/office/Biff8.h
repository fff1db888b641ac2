#pragma once

// The records of an .xls workbook (BIFF8): the Workbook stream written from
// sheets of texts, and what the stream's global part says about its sheets.

#include "office/Sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace office {

// The most a BIFF8 sheet holds.
inline constexpr int kBiff8MaxRows = 65536;
inline constexpr int kBiff8MaxColumns = 256;

struct NamedSheet {
    QString name;
    const Sheet* sheet = nullptr;
};

// The Workbook stream of sheets whose cells are texts, `active` the sheet
// shown first. Throws office::Error when a sheet is larger than BIFF8 allows.
QByteArray biff8Workbook(const std::vector<NamedSheet>& sheets, int active = 0);

// What the global part of a Workbook stream says: every sheet's name (charts
// and macro sheets included, in tab order), where its records start, and
// which of them is the active tab.
struct SheetTabs {
    QStringList names;
    std::vector<quint32> offsets;
    int active = 0;
};
// Reads only what it understands; a stream it cannot follow gives no names.
SheetTabs biffSheetTabs(const QByteArray& stream);

// The cells of one sheet that FreeXL does not give as a sheet shows them: the
// cached results of formulas, and TRUE/FALSE and error values, as texts.
// Records that do not fit are left out.
struct TextCell {
    int row = 0;     // from 1
    int column = 0;  // from 1
    QString text;
};
std::vector<TextCell> biffValueCells(const QByteArray& stream, quint32 sheetOffset);

}  // namespace office
