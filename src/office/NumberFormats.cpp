/*
 * Decides which date parts a number format shows, either by scanning the first section of its
 * format code or by the number of a built-in format, and turns a day serial into ISO date and time
 * text. A reader first gets a DateKind for a cell's format, then passes that kind and the
 * workbook's calendar flag to dateText.
 */
#include "office/NumberFormats.h"

#include "office/Workbook.h"

#include <QDate>

#include <cmath>

namespace office {

// Which parts of a date a number format shows; text in quotes, escaped
// characters and [colour] sections do not count, [h] and the like do.
DateKind formatKind(const QString& code)
{
    bool date = false;
    bool time = false;
    bool month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == u'"') {
            i = code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the character these escape or pad with, so "\d" or "_h" sets no kind.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Only brackets of one repeated h, s or m count: "[hh]" and "[mm]" set time, while
            // "[Red]" or "[hm]" set nothing.
            if (!inside.isEmpty() && (inside.at(0) == u'h' || inside.at(0) == u's' || inside.at(0) == u'm') &&
                inside.count(inside.at(0)) == inside.size())
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == u';') {
            break;  // the first section decides
        } else if (c == u'd' || c == u'y') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            month = true;
        }
    }
    // A lone m means a month only when no hour or second is there: "mmm" is a date, "h:mm" a time,
    // "dd/mm hh:mm" both.
    date = date || (month && !time);
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

DateKind builtInKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return DateKind::Time;
    return DateKind::None;
}

QString dateText(double serial, DateKind kind, bool date1904)
{
    // Before 1900, beyond 9999-12-31, or no number at all (NaN fails every comparison).
    if (!(serial >= 0 && serial <= 2958465.999999))
        return numberText(serial);
    double days = std::floor(serial);
    // Fractions round to the nearest second; 1.9999999 gives 86400 seconds, which carries into day
    // 2 at 00:00:00.
    qint64 seconds = std::llround((serial - days) * 86400);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QString date;
    const qint64 whole = qint64(days);
    // Before the invented leap day, serials count from 1899-12-31 (1 is 1900-01-01); after it they
    // count from 1899-12-30, so 61 lands on 1900-03-01. In the 1904 calendar, 0 is 1904-01-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(whole).toString(Qt::ISODate);
    else if (whole == 60)
        date = QStringLiteral("1900-02-29");  // the day the 1900 calendar of spreadsheets has and the world has not
    else
        date = (whole < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(whole).toString(Qt::ISODate);
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    switch (kind) {
    case DateKind::Date: return date;
    case DateKind::Time: return time;
    // DateTime and None both give the date and the time.
    default: return date + QLatin1Char(' ') + time;
    }
}

}  // namespace office
