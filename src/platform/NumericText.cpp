#include "platform/NumericText.h"

#include <QLocale>

namespace platform {

bool IsNumeric(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The conversion would also take "inf" and "nan"; only an exponent's letter may stand in a number.
    for (const QChar c : trimmed) {
        if (c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return false;
    }
    bool ok = false;
    QLocale::system().toDouble(trimmed, &ok);
    if (!ok)
        QLocale::c().toDouble(trimmed, &ok);
    return ok;
}

std::optional<double> NumericValue(const QString& text)
{
    if (!IsNumeric(text))
        return std::nullopt;
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace platform
