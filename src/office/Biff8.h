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
// and macro sheets included, in tab order) and which of them is the active tab.
struct SheetTabs {
    QStringList names;
    int active = 0;
};
// Reads only what it understands; a stream it cannot follow gives no names.
SheetTabs biffSheetTabs(const QByteArray& stream);

}  // namespace office
