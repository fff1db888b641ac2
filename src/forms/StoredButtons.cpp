/*
 * Reads each window's stored button settings from a text resource and hands them out as
 * PropertyBags. entriesOf loads and parses a window's resource the first time it is asked for,
 * then keeps the result for the rest of the run; find and listed both read through it. parse works
 * line by line: a [name] line opens a new bag, and each key = value line goes into the latest bag
 * through readValue. A line it cannot read throws std::runtime_error naming the source and line.
 * Because the cache is filled only after parse returns, a resource that throws is parsed again,
 * and throws again, on every request.
 */
#include "forms/StoredButtons.h"

#include "controls/button/ButtonPicture.h"
#include "forms/Pictures.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace StoredButtons {

namespace {

// [[noreturn]] lets readValue end on a call to fail without a return statement after it.
[[noreturn]] void fail(const QString& source, int line, const QString& what)
{
    throw std::runtime_error(QStringLiteral("%1, line %2: %3").arg(source).arg(line).arg(what).toStdString());
}

// The text between double quotes, "" standing for one quote; nullopt when not quoted.
std::optional<QString> unquote(const QString& value)
{
    // `"say ""hi"""` gives say "hi", and `""` gives empty text. A lone quote inside, as in
    // `"a"b"`, gives nullopt.
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return std::nullopt;
    const QString inner = value.mid(1, value.size() - 2);
    QString text;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('"')) {
            if (i + 1 >= inner.size() || inner.at(i + 1) != QLatin1Char('"'))
                return std::nullopt;
            ++i;
        }
        text += inner.at(i);
    }
    return text;
}

QVariant readValue(const QString& key, const QString& value, const QString& source, int line)
{
    // Key names match without regard to case. Image, mIcon and Font must each be quoted text,
    // which becomes a picture or a QFont instead of a string.
    const bool picture = key.compare(QLatin1String("Image"), Qt::CaseInsensitive) == 0 ||
                         key.compare(QLatin1String("mIcon"), Qt::CaseInsensitive) == 0;
    const bool isFont = key.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0;
    if (picture || isFont) {
        const std::optional<QString> name = unquote(value);
        if (!name)
            fail(source, line, QStringLiteral("%1 takes a name in double quotes").arg(key));
        if (isFont) {
            QFont font;
            if (!font.fromString(*name))
                fail(source, line, QStringLiteral("no font \"%1\"").arg(*name));
            return font;
        }
        const QImage image = Pictures::buttonPicture(*name);
        if (image.isNull())
            fail(source, line, QStringLiteral("no picture named \"%1\"").arg(*name));
        const bool icon = key.compare(QLatin1String("mIcon"), Qt::CaseInsensitive) == 0;
        return QVariant::fromValue(icon ? ButtonPicture::icon(image) : ButtonPicture::bitmap(image));
    }
    // The order of checks matters: True and False come first, then quoted text, and numbers last.
    // For example, "&H800000" is read as hexadecimal and gives 8388608.
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<QString> text = unquote(value))
        return *text;
    bool ok = false;
    if (value.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        const uint number = value.mid(2).toUInt(&ok, 16);
        if (ok)
            return static_cast<int>(number);
    } else {
        const int number = value.toInt(&ok);
        if (ok)
            return number;
    }
    fail(source, line, QStringLiteral("cannot read the value %1").arg(value));
}

const Entries& entriesOf(const QString& window)
{
    // Keyed by window name. An empty name or a resource that will not open is cached as an empty
    // list, so find then gives nullopt and listed an empty list.
    static QHash<QString, Entries> cache;
    auto it = cache.find(window);
    if (it == cache.end()) {
        Entries entries;
        QFile file(QStringLiteral(":/buttons/%1.buttons").arg(window));
        if (!window.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text))
            entries = parse(QString::fromUtf8(file.readAll()), file.fileName());
        it = cache.insert(window, std::move(entries));
    }
    return *it;
}

}  // namespace

Entries parse(const QString& text, const QString& source)
{
    // A section header is a bracketed identifier filling the whole trimmed line. A key is letters
    // only, and its value is the rest of the line after the equals sign.
    static const QRegularExpression section(QStringLiteral(R"(^\[([A-Za-z_][A-Za-z0-9_]*)\]$)"));
    static const QRegularExpression entry(QStringLiteral(R"(^([A-Za-z]+)\s*=\s*(.+)$)"));
    Entries entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes a trailing carriage return left by the split. Blank and comment
        // lines still count towards the line number in errors, which starts at 1.
        const QString line = lines.at(i).trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (const QRegularExpressionMatch m = section.match(line); m.hasMatch()) {
            // Each header is checked against every earlier section, and names are compared
            // case-sensitively.
            for (const auto& [name, bag] : entries) {
                if (name == m.captured(1))
                    fail(source, number, QStringLiteral("%1 is listed twice").arg(name));
            }
            entries.emplace_back(m.captured(1), PropertyBag());
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            fail(source, number, QStringLiteral("expected [button] or key = value"));
        if (entries.empty())
            fail(source, number, QStringLiteral("a setting before the first [button]"));
        const QString key = m.captured(1);
        if (key.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            fail(source, number, QStringLiteral("captions are the window's own"));
        entries.back().second.WriteProperty(key, readValue(key, m.captured(2).trimmed(), source, number));
    }
    return entries;
}

std::optional<PropertyBag> find(const QString& window, const QString& button)
{
    // An empty button name returns nullopt without loading the window's resource.
    if (button.isEmpty())
        return std::nullopt;
    for (const auto& [name, bag] : entriesOf(window)) {
        if (name == button)
            return bag;
    }
    return std::nullopt;
}

QStringList listed(const QString& window)
{
    QStringList names;
    for (const auto& entry : entriesOf(window))
        names << entry.first;
    return names;
}

PropertyBag standard()
{
    PropertyBag bag;
    // These settings apply to every button unless its window's resource stores something else.
    bag.WriteProperty(QStringLiteral("BackStyle"), 2);
    bag.WriteProperty(QStringLiteral("CapAlign"), 2);
    return bag;
}

}  // namespace StoredButtons
