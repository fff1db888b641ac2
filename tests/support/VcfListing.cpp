/*
 * Makes the folder, including any missing parents, and writes contacts.vcf with one N line and one
 * TEL;CELL line per contact. Failures are non-fatal expectations, and the path is returned either
 * way.
 */
#include "VcfListing.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

QString writeVcfListing(const QString& parent, const QString& name, int count)
{
    const QString dir = QDir(parent).filePath(name);
    EXPECT_TRUE(QDir().mkpath(dir));
    QByteArray cards;
    for (int i = 0; i < count; ++i)
        cards += "N:Contact " + QByteArray::number(i) + "\r\nTEL;CELL:" + QByteArray::number(9000000000LL + i) + "\r\n";
    QFile file(QDir(dir).filePath(QStringLiteral("contacts.vcf")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(cards), cards.size());
    return dir;
}
