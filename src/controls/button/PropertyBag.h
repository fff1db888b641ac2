#pragma once

// A control's stored settings as its window keeps them: key/value entries in the
// order they were written, keys matched without regard to case.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

class PropertyBag {
public:
    // The entry, or defaultValue when there is none.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // Always written.
    void WriteProperty(const QString& key, const QVariant& value);
    // Written only when the value differs from the default; an equal value leaves no entry.
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue);

    bool contains(const QString& key) const { return find(key) >= 0; }
    void remove(const QString& key);
    // Entries of `other` replace or join these.
    void merge(const PropertyBag& other);

    QStringList keys() const;
    const QList<std::pair<QString, QVariant>>& entries() const { return entries_; }

private:
    qsizetype find(const QString& key) const;

    QList<std::pair<QString, QVariant>> entries_;
};
