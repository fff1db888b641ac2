/*
 * Builds workbooks for tests: plain file write and read, a minimal one-sheet xlsx as named zip
 * entries that tests edit with entry() before zipping, and BIFF8 record helpers. Those helpers
 * walk a Workbook stream record by record and insert records into its globals while keeping the
 * sheet entries' stream offsets pointing at the moved sheets.
 */
#include "WorkbookFixtures.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

// The ASSERTs return from this function only, so a caller continues after a failed write. The byte
// count check catches a short write.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// On a failed open the path is recorded, and readAll then gives an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const QByteArray kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Ids are numbered rId1, rId2 and onward in list order.
QByteArray relationships(const std::vector<std::pair<QByteArray, QByteArray>>& typeAndTarget)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const auto& [type, target] : typeAndTarget)
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + kRelType + type +
               "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// The sheet in workbook.xml points at rId1, which relationships() gives to the first pair, the
// worksheet. Reordering that list would detach the sheet.
std::vector<ZipEntry> oneSheetBook(const QByteArray& rows, const QByteArray& sharedTexts, const QByteArray& styles)
{
    return {
        {"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + kMain +
                                "><sheets><sheet name=\"Contacts\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"worksheet", "worksheets/sheet1.xml"}, {"sharedStrings", "sharedStrings.xml"}, {"styles", "styles.xml"}})},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + kMain + ">" + sharedTexts + "</sst>"},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + kMain + ">" + styles + "</styleSheet>"},
    };
}

// Returns a reference so callers edit the entry in place. An unknown name records a failure and
// returns one shared static array, so such edits change no entry.
QByteArray& entry(std::vector<ZipEntry>& entries, const char* name)
{
    for (ZipEntry& e : entries) {
        if (std::strcmp(e.name, name) == 0)
            return e.data;
    }
    ADD_FAILURE() << "no entry " << name;
    static QByteArray none;
    return none;
}

// Header: type, then data length, each 16-bit little-endian. Data must fit in 65535 bytes.
QByteArray biffRecord(quint16 type, const QByteArray& data)
{
    QByteArray r(4, '\0');
    qToLittleEndian(type, r.data());
    qToLittleEndian(quint16(data.size()), r.data() + 2);
    return r + data;
}

// `from` must be a record start. Each step skips 4 header bytes plus the stored length, so a
// record of 8 data bytes at 0 leads to 12. Returns -1 if no match is found before a header would
// run past the end.
qsizetype findRecord(const QByteArray& stream, quint16 type, qsizetype from)
{
    for (qsizetype at = from; at + 4 <= stream.size(); at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2)) {
        if (qFromLittleEndian<quint16>(stream.constData() + at) == type)
            return at;
    }
    return -1;
}

QByteArray insertIntoGlobals(QByteArray stream, quint16 before, const QByteArray& records)
{
    const qsizetype at = findRecord(stream, before);
    EXPECT_GT(at, 0);
    stream.insert(at, records);
    // Found after the insert, so the globals' end includes the inserted records.
    const qsizetype globalsEnd = findRecord(stream, 0x000A) + 4;  // the globals' EOF
    // Each sheet entry inside the globals, including inserted copies, gets its offset moved by the
    // inserted size, since every sheet substream now lies that much further on.
    for (qsizetype sheet = findRecord(stream, 0x0085); sheet >= 0 && sheet < globalsEnd;
         sheet = findRecord(stream, 0x0085, sheet + 4 + qFromLittleEndian<quint16>(stream.constData() + sheet + 2))) {
        char* offset = stream.data() + sheet + 4;
        qToLittleEndian(quint32(qFromLittleEndian<quint32>(offset) + records.size()), offset);
    }
    return stream;
}
