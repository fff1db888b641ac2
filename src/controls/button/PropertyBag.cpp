/*
 * Holds settings as an ordered list of key and value pairs whose keys match regardless of case. A
 * write replaces the first matching entry in place, key spelling included, or appends; a write
 * equal to its default removes the entry instead, and merge writes each of another bag's entries
 * over this one.
 */
#include "controls/button/PropertyBag.h"

// A linear scan returning the first index whose key matches ignoring case, or -1.
qsizetype PropertyBag::find(const QString& key) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString& key, const QVariant& defaultValue) const
{
    const qsizetype i = find(key);
    return i < 0 ? defaultValue : entries_.at(i).second;
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value)
{
    const qsizetype i = find(key);
    if (i < 0)
        entries_.append({key, value});
    else
        entries_[i] = {key, value};
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    if (value == defaultValue)
        remove(key);
    else
        WriteProperty(key, value);
}

void PropertyBag::remove(const QString& key)
{
    const qsizetype i = find(key);
    if (i >= 0)
        entries_.removeAt(i);
}

void PropertyBag::merge(const PropertyBag& other)
{
    for (const auto& [key, value] : other.entries_)
        WriteProperty(key, value);
}

QStringList PropertyBag::keys() const
{
    QStringList list;
    for (const auto& entry : entries_)
        list << entry.first;
    return list;
}
