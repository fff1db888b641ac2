#pragma once

// Zip archives made entry by entry, for workbooks laid out as a test needs them.

#include <QByteArray>
#include <QString>

#include <vector>

struct ZipEntry {
    const char* name;
    QByteArray data;
};

// Writes the archive; stored entries leave their bytes as they are, the others are
// compressed. Fails the running test when it cannot.
void writeZip(const QString& path, const std::vector<ZipEntry>& entries, bool stored = false);
