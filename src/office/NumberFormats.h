#pragma once

// Number formats of a workbook: which show a date or a time, and a date
// number as text in the form the phonebook reads it.

#include <QString>

namespace office {

enum class DateKind : quint8 { None, Date, Time, DateTime };

// What a format code shows ("dd/mm/yyyy" a date, "0.00" none).
DateKind formatKind(const QString& code);
// What a built-in format shows, by its number.
DateKind builtInKind(int id);
// A day number of the 1900 (or 1904) calendar as "yyyy-MM-dd", "HH:mm:ss" or both.
QString dateText(double serial, DateKind kind, bool date1904);

}  // namespace office
