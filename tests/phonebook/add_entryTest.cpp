// The import/export window: its modes, the Excel import, the Excel export and
// the vCard folder import, with the database refusing part-way.

#include "KestaTest.h"
#include "SlowInserts.h"
#include "VcfListing.h"
#include "WidgetLists.h"

#include "app/KestaSMS.h"
#include "db/Statements.h"
#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "office/Workbook.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/add_entry.h"

#include "ZipFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os);

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using Cells = std::vector<std::pair<QString, QString>>;

struct Contact {
    QString name;
    QString mobile;
    bool operator==(const Contact&) const = default;
};

void PrintTo(const Contact& c, std::ostream* os)
{
    *os << "{" << c.name.toStdString() << ", " << c.mobile.toStdString() << "}";
}

class AddEntryTest : public KestaTest {
protected:
    void add(int id, const QString& name, const QString& mobile, const QString& group)
    {
        sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"),
            {id, name, mobile, group});
    }

    // The contacts of a group in the order they were stored.
    std::vector<Contact> members(const QString& group)
    {
        std::vector<Contact> found;
        for (const QVariantList& r :
             sqlRows(QStringLiteral(R"(select name, "Mobile number" from smstable where f1 = ? order by id)"), {group}))
            found.push_back(Contact{r[0].toString(), r[1].toString()});
        return found;
    }

    int count() { return sqlValue(QStringLiteral("select count(*) from smstable")).toInt(); }
    int maxId() { return sqlValue(QStringLiteral("select max(id) from smstable")).toInt(); }

    add_entry& open() { return Forms::show<add_entry>(); }

    QString file(const QString& name) const { return QDir(programFolder()).filePath(name); }

    // A workbook of these cells, in the format its name says.
    QString workbook(const QString& name, const Cells& cells)
    {
        office::Workbook book;
        for (const auto& [ref, text] : cells)
            book.setCell(ref, text);
        book.saveAs(file(name));
        return file(name);
    }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    void importFile(add_entry& w, const QString& path)
    {
        dialogs.answerFile(path);
        w.Command1->click();
    }

    void scan(add_entry& w, const QString& folder)
    {
        dialogs.answerFile(folder);
        w.Command3->click();
    }

    QString folder(const QString& name)
    {
        const QString path = file(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // The disk holding the database has room for a hundred more pages (some thousands of
    // contacts, fewer than an import below brings), then for all it needs.
    void fillDisk() { sql("PRAGMA max_page_count = " + QString::number(sqlValue("PRAGMA page_count").toInt() + 100)); }
    void roomOnDisk() { sql("PRAGMA max_page_count = 1073741823"); }

    // The box of an import the full disk stopped: `first` is the import's own text before it.
    void expectNothingStoredBox(const QString& first, const QString& title)
    {
        ASSERT_FALSE(dialogs.boxes().empty());
        const QString text = dialogs.last().text;
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, title);
        const QString expected =
            first + "Nothing was imported: the database reported an error, and an import stores all of its contacts "
                    "or none. Once the cause is gone, the same import stores each contact once.\n\nError 9: The disk "
                    "that holds the database file '" +
            databasePath() + "' is full (Unable to fetch row: database or disk is full). Make room on it "
                             "and try again.";
        EXPECT_EQ(text, expected);
    }

    const QString kTitle = QStringLiteral("KestaSMS");

    // Whether a window went, and whether it went before the handler that used
    // it had returned (the caller says when it has).
    class Destruction final : public QObject {
    public:
        explicit Destruction(QObject* window)
        {
            connect(window, &QObject::destroyed, this, [this] {
                destroyed = true;
                early = !returned;
            });
        }
        bool returned = false;
        bool destroyed = false;
        bool early = false;
    };

    static QStringList ticked(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                texts << list->item(i)->text();
        }
        return texts;
    }

    static QStringList ticked(const add_entry& w)
    {
        QStringList texts;
        for (qsizetype i = 0; i < w.vcfCount(); ++i) {
            if (w.vcfTicked(i))
                texts << entriesOf(w.listvcf).at(i);
        }
        return texts;
    }

    // The names and numbers of the vCard list's entries, in its order.
    static QStringList vcfNames(const add_entry& w)
    {
        QStringList names;
        for (qsizetype i = 0; i < w.vcfCount(); ++i)
            names << w.VcfNames(i);
        return names;
    }

    static QStringList vcfNumbers(const add_entry& w)
    {
        QStringList numbers;
        for (qsizetype i = 0; i < w.vcfCount(); ++i)
            numbers << w.VcfNumbers(i);
        return numbers;
    }

    static QStringList shownFrames(const add_entry& w)
    {
        QStringList shown;
        for (QGroupBox* f : {w.Frame_import, w.frame_export, w.frame_vcf}) {
            if (!f->isHidden())
                shown << f->title();
        }
        return shown;
    }

    void expectBox(const QString& text, MsgIcon icon, const QString& title = QStringLiteral("KestaSMS"))
    {
        ASSERT_FALSE(dialogs.boxes().empty());
        EXPECT_EQ(dialogs.last().text, text);
        EXPECT_EQ(dialogs.last().icon, icon);
        EXPECT_EQ(dialogs.last().buttons, MsgButtons::OK);
        EXPECT_EQ(dialogs.last().title, title);
    }
};

// ---- the window --------------------------------------------------------------------------

TEST_F(AddEntryTest, OpensFromTheMenuWithTheImportModeAndEveryGroupList)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Family");
    add(3, "Cy", "3", "work");
    KestaSMS& main = Forms::show<KestaSMS>();
    ASSERT_TRUE(main.mnuImportData->isEnabled());
    main.mnuImportData->trigger();
    add_entry* shown = Forms::find<add_entry>();
    ASSERT_NE(shown, nullptr);
    add_entry& w = *shown;
    EXPECT_EQ(main.mdiArea->activeSubWindow(), w.subWindow());

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Import External Data"));
    EXPECT_EQ(w.Frame2->title(), QStringLiteral("Import/Export"));
    EXPECT_TRUE(w.Option1->isChecked());
    EXPECT_EQ(shownFrames(w), QStringList{"Import Contacts From MS Excel File"});
    EXPECT_EQ(w.Text1->text(), QStringLiteral("A"));
    EXPECT_EQ(w.text2->text(), QStringLiteral("B"));
    EXPECT_EQ(w.Text3->text(), QString());
    EXPECT_EQ(w.Text1->toolTip(), QStringLiteral("Column Title for the Name in Excel Sheet"));
    EXPECT_EQ(w.Text3->toolTip(), QStringLiteral("Prefix to number. e.g. +91, 0, 00"));
    EXPECT_TRUE(w.Text4->isHidden());
    EXPECT_EQ(w.KestaButton2->Caption(), QStringLiteral("Export "));
    for (QComboBox* combo : {w.Combo1, w.Combo2}) {
        EXPECT_EQ(entriesOf(combo), (QStringList{"Family", "Work"}));
        EXPECT_EQ(combo->currentText(), QString());
    }
    EXPECT_EQ(entriesOf(w.List1), (QStringList{"Family", "Work"}));
    EXPECT_TRUE(ticked(w.List1).isEmpty());
    EXPECT_TRUE(w.Combo2->isEditable());
    EXPECT_EQ(w.Combo2->completer(), nullptr);

    w.Option2->click();
    EXPECT_EQ(shownFrames(w), QStringList{"Export Contacts To MS Excel File"});
    w.Option3->click();
    EXPECT_EQ(shownFrames(w), QStringList{"Import Contact from .vcf files ( Nokia Contact Backup files )"});
    EXPECT_FALSE(w.Command3->isHidden());
    for (QWidget* hidden : std::initializer_list<QWidget*>{w.listvcf, w.framevcf, w.btnvcf, w.txtnewgrp})
        EXPECT_TRUE(hidden->isHidden());
    w.Option1->click();
    EXPECT_EQ(shownFrames(w), QStringList{"Import Contacts From MS Excel File"});
    EXPECT_TRUE(dialogs.boxes().empty());
}

// ---- Excel import ------------------------------------------------------------------------

TEST_F(AddEntryTest, ImportAsksForAGroupBeforeAnyFile)
{
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    w.Command1->click();
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    expectBox("Please Select Group", MsgIcon::Critical);

    chooseEntry(w.Combo1, "Work");
    w.Command2->click();  // the new group's box wins over the choice
    EXPECT_FALSE(w.Text4->isHidden());
    w.Command1->click();
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    expectBox("Please enter Group Name", MsgIcon::Critical);
    EXPECT_EQ(count(), 1);
}

TEST_F(AddEntryTest, ImportReadsRowsUntilTenEmptyNamesInBothFormats)
{
    struct Case {
        const char* what;
        Cells cells;
        const char* nameColumn;
        const char* mobileColumn;
        const char* prefix;
        std::vector<Contact> expected;
    };
    const std::vector<Case> cases{
        {"nine empty rows are passed over",
         {{"A1", "Amy"}, {"B1", "9876543210"}, {"A2", "Bob"}, {"A3", "Cy"}, {"A13", "Dee"}, {"B13", "9876500013"}},
         "A", "B", "",
         {{"Amy", "9876543210"}, {"Bob", ""}, {"Cy", ""}, {"Dee", "9876500013"}}},
        {"ten empty rows end the sheet",
         {{"A1", "Amy"}, {"A2", "Bob"}, {"A3", "Cy"}, {"A14", "Dee"}}, "A", "B", "",
         {{"Amy", ""}, {"Bob", ""}, {"Cy", ""}}},
        {"ten empty rows first", {{"A11", "Amy"}, {"B1", "9876543210"}}, "A", "B", "", {}},
        {"the last ten characters, after the prefix",
         {{"A1", "Amy"}, {"B1", "+919876543210"}, {"A2", "Bob"}, {"B2", "12345"}}, "A", "B", "0",
         {{"Amy", "09876543210"}, {"Bob", "012345"}}},
        {"no prefix", {{"A1", "Amy"}, {"B1", "+919876543210"}}, "A", "B", "", {{"Amy", "9876543210"}}},
        {"an empty number is the prefix alone", {{"A1", "Amy"}}, "A", "B", "+91", {{"Amy", "+91"}}},
        {"columns AA and C, either case",
         {{"A1", "not a name"}, {"AA1", "Amy"}, {"C1", "9876543210"}, {"AA2", "Bob"}, {"C2", "9876543211"}},
         "aa", "C", "",
         {{"Amy", "9876543210"}, {"Bob", "9876543211"}}},
        {"a heading row is a contact like any other",
         {{"A1", "Name"}, {"B1", "Mobile Number"}, {"A2", "Amy"}, {"B2", "9876543210"}}, "A", "B", "",
         {{"Name", "ile Number"}, {"Amy", "9876543210"}}},
    };
    add(7, "Existing", "1", "Work");
    add_entry& w = open();
    int group = 0;
    for (const Case& c : cases) {
        for (const char* format : {"xls", "xlsx"}) {
            SCOPED_TRACE(std::string(c.what) + " ." + format);
            const QString groupName = QStringLiteral("Import %1").arg(++group);
            const QString path = workbook(QStringLiteral("book%1.%2").arg(group).arg(format), c.cells);
            w.Command2->click();
            w.Text4->setText(groupName);
            w.Text1->setText(c.nameColumn);
            w.text2->setText(c.mobileColumn);
            w.Text3->setText(c.prefix);
            const int before = maxId();
            dialogs.clear();
            importFile(w, path);
            ASSERT_EQ(dialogs.boxes().size(), 2u) << dialogs.texts().join(" | ").toStdString();
            EXPECT_EQ(dialogs.boxes()[0].kind, ScriptedDialogs::Kind::OpenFile);
            // One filter shows both kinds at once.
            EXPECT_EQ(dialogs.boxes()[0].filter, QStringLiteral("Excel(*.xls *.xlsx)"));
            expectBox("Contacts Imported Successfully", MsgIcon::Information);
            EXPECT_EQ(members(groupName), c.expected);
            // Ids go on from the highest, one per contact.
            EXPECT_EQ(maxId(), before + int(c.expected.size()));
            EXPECT_TRUE(w.Text4->isHidden());
        }
    }
}

TEST_F(AddEntryTest, ImportIntoANewGroupListsItInEveryGroupList)
{
    add_entry& w = open();
    const QString path = workbook("contacts.xlsx", {{"A1", "Amy"}, {"B1", "9876543210"}});
    w.Command2->click();
    w.Text4->setText(" Friends");  // taken as typed
    importFile(w, path);
    EXPECT_EQ(members(" Friends"), (std::vector<Contact>{{"Amy", "9876543210"}}));
    EXPECT_EQ(maxId(), 1);
    EXPECT_TRUE(w.Text4->isHidden());
    EXPECT_EQ(w.Text4->text(), QStringLiteral(" Friends"));
    EXPECT_EQ(entriesOf(w.Combo1), QStringList{" Friends"});
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entriesOf(w.Combo2), QStringList{" Friends"});
    EXPECT_EQ(entriesOf(w.List1), QStringList{" Friends"});
    EXPECT_EQ(w.Combo1->currentIndex(), -1);

    // Importing the same sheet into the group again stores every contact again.
    chooseEntry(w.Combo1, " Friends");
    importFile(w, path);
    EXPECT_EQ(members(" Friends").size(), 2u);
}

TEST_F(AddEntryTest, ACancelledOrUnreadableFileStoresNothing)
{
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    w.Command2->click();
    w.Text4->setText("New");

    w.Command1->click();  // the open dialog is cancelled
    EXPECT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, ScriptedDialogs::Kind::OpenFile);

    writeFile(file("notes.xls"), "Name,Mobile\r\nAmy,9876543210\r\n");
    QByteArray damaged = [&] {
        QFile f(workbook("real.xls", {{"A1", "Bob"}}));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Its one sheet's entry says it is a chart.
    QByteArray chart = damaged;
    const qsizetype sheetEntry = chart.indexOf(QByteArray("\x85\x00", 2));
    ASSERT_GT(sheetEntry, 0);
    chart[sheetEntry + 4 + 5] = 2;
    writeFile(file("chart.xls"), chart);
    damaged.truncate(damaged.size() / 2);
    writeFile(file("damaged.xls"), damaged);
    for (const char* name : {"notes.xls", "damaged.xls", "chart.xls", "missing.xlsx"}) {
        SCOPED_TRACE(name);
        dialogs.clear();
        importFile(w, file(name));
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Nothing was imported"))) << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("could not be read as an Excel workbook")));
    }
    // A column text that names no column.
    w.Text1->setText("1A");
    dialogs.clear();
    importFile(w, file("real.xls"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Nothing was imported: \"1A\" is not a column of the sheet (A to XFD)."));

    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(w.Text4->isHidden());
    EXPECT_EQ(entriesOf(w.Combo1), QStringList{"Work"});

    // The window is still fit for a good file.
    w.Text1->setText("A");
    importFile(w, file("real.xls"));
    EXPECT_EQ(members("New"), (std::vector<Contact>{{"Bob", ""}}));
}

// A disk that fills part-way: nothing of the import is kept, the box says so and
// why, and the same import once there is room stores every contact once.
TEST_F(AddEntryTest, AnImportTheDiskCannotHoldStoresNothingAndTheSameImportLaterStoresEachContactOnce)
{
    Cells cells;
    for (int row = 1; row <= 12000; ++row) {
        cells.emplace_back(QStringLiteral("A%1").arg(row), QStringLiteral("Contact %1").arg(row));
        cells.emplace_back(QStringLiteral("B%1").arg(row), QStringLiteral("98765%1").arg(row, 5, 10, QLatin1Char('0')));
    }
    const QString path = workbook("big.xlsx", cells);
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    chooseEntry(w.Combo1, "Work");
    fillDisk();
    importFile(w, path);
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    expectNothingStoredBox(QString(), kTitle);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(sqlValue("PRAGMA integrity_check").toString(), QStringLiteral("ok"));

    roomOnDisk();
    dialogs.clear();
    chooseEntry(w.Combo1, "Work");
    importFile(w, path);
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Contacts Imported Successfully"));
    EXPECT_EQ(count(), 1 + 12000);
    EXPECT_EQ(sqlValue(R"(select count(distinct "Mobile number") from smstable where f1 = 'Work')").toInt(), 12001);
}

// The count an import reports is what the file holds, read once nothing is left waiting.
TEST_F(AddEntryTest, AnImportPastTheLastIdIsRefusedWhole)
{
    const QString path = workbook("three.xlsx", {{"A1", "Bob"}, {"A2", "Cy"}, {"A3", "Dee"}});
    add(2147483646, "Amy", "1", "Work");
    add_entry& w = open();
    chooseEntry(w.Combo1, "Work");
    importFile(w, path);
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Nothing was imported: Too few contact ids are left to store "
                                                  "them all: ids end at 2147483647. Nothing was stored."));
    EXPECT_EQ(members("Work"), (std::vector<Contact>{{"Amy", "1"}}));
    EXPECT_EQ(maxId(), 2147483646);

    // One row takes the last id.
    dialogs.clear();
    importFile(w, workbook("one.xlsx", {{"A1", "Bob"}}));
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Contacts Imported Successfully"));
    EXPECT_EQ(members("Work"), (std::vector<Contact>{{"Amy", "1"}, {"Bob", ""}}));
    EXPECT_EQ(maxId(), 2147483647);
}

// A workbook of one sheet and a shared-text table, as small zipped files that
// unpack into far more than they hold.
void writeXlsx(const QString& path, const QByteArray& rows, const QByteArray& strings)
{
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "<Relationship Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto rels = [](const QByteArray& body) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
               "</Relationships>";
    };
    writeZip(path, {{"_rels/.rels", rels(rel + "officeDocument\" Id=\"rId1\" Target=\"xl/workbook.xml\"/>")},
                    {"xl/workbook.xml", "<workbook " + main + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                             "</sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels",
                     rels(rel + "worksheet\" Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>" + rel +
                          "sharedStrings\" Id=\"rId2\" Target=\"sharedStrings.xml\"/>")},
                    {"xl/worksheets/sheet1.xml", "<worksheet " + main + "><sheetData>" + rows + "</sheetData></worksheet>"},
                    {"xl/sharedStrings.xml", "<sst " + main + ">" + strings + "</sst>"}});
}

// Texts longer than a cell holds, written by a program that does not keep to that:
// imported cut, and the operator is told so.
TEST_F(AddEntryTest, TextsLongerThanACellHoldsAreImportedCutAndSaidSo)
{
    const QByteArray longName(40000, 'A');
    writeXlsx(file("long.xlsx"),
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longName +
                  "</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c></row>",
              "<si><t>9876543210</t></si><si><t>" + QByteArray(33000, 'B') + "</t></si>");
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    chooseEntry(w.Combo1, "Work");
    importFile(w, file("long.xlsx"));
    EXPECT_EQ(dialogs.texts().mid(dialogs.texts().size() - 2),
              (QStringList{"Contacts Imported Successfully",
                           "2 of the texts read held more than 32767 characters, the most a cell holds, and were "
                           "imported cut to that length."}));
    EXPECT_EQ(members("Work"), (std::vector<Contact>{{"Amy", "1"},
                                                     {QString(32767, u'A'), "9876543210"},
                                                     {QString(32767, u'B'), "9876543210"}}));
}

// The process's address space now, from the kernel's own account.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Millions of cells outside the two columns, or millions of shared texts of which
// the sheet names two: the import keeps only what it reads, so it needs little memory.
TEST_F(AddEntryTest, AWorkbookThatUnpacksIntoMillionsOfCellsOrTextsNeedsLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#else
    // Rows of cells past the two columns, each row as wide as a sheet.
    QByteArray cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c></row>";
    QByteArray filler;
    for (int i = 0; i < 16000; ++i)
        filler += "<c t=\"s\"><v>0</v></c>";
    for (int row = 2; row < 100; ++row)
        cells += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"C" + QByteArray::number(row) + "\" t=\"s\"><v>0</v></c>" +
                 filler + "</row>";
    writeXlsx(file("cells.xlsx"), cells, "<si><t>x</t></si><si><t>Amy</t></si><si><t>9876543210</t></si>");
    QByteArray strings;
    for (int i = 0; i < 2000000; ++i)
        strings += "<si><t>x</t></si>";
    strings += "<si><t>Bob</t></si><si><t>9876543211</t></si>";
    writeXlsx(file("strings.xlsx"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2000000</v></c>"
                                    "<c r=\"B1\" t=\"s\"><v>2000001</v></c></row>",
              strings);
    cells.clear();
    strings.clear();
    ASSERT_LT(QFileInfo(file("cells.xlsx")).size() + QFileInfo(file("strings.xlsx")).size(), 1024 * 1024);

    add(1, "Existing", "1", "Work");
    // Loaded but not shown: painting it could start threads of the graphics
    // system, which the limit below leaves no room for.
    add_entry& w = Forms::get<add_entry>();
    chooseEntry(w.Combo1, "Work");
    // The read runs on a thread of its own. Its stack is room the limit leaves;
    // the addresses a new thread's malloc arena would reserve (64 MB, untouched)
    // are no memory the read uses, so it shares the arenas there are.
    ASSERT_EQ(::mallopt(M_ARENA_MAX, 1), 1);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    // What reading every cell or every text took is far more than this.
    rlimit limited = before;
    limited.rlim_cur = rlim_t(addressSpace() + (48LL + 8) * 1024 * 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    importFile(w, file("cells.xlsx"));
    chooseEntry(w.Combo1, "Work");
    importFile(w, file("strings.xlsx"));
    ::setrlimit(RLIMIT_AS, &before);
    ::mallopt(M_ARENA_MAX, 0);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Open", "Contacts Imported Successfully", "Open",
                                            "Contacts Imported Successfully"}));
    EXPECT_EQ(members("Work"), (std::vector<Contact>{{"Existing", "1"}, {"Amy", "9876543210"}, {"Bob", "9876543211"}}));
#endif
}

// Every read goes through a progress box naming what is read (a long one shows it,
// a quick one does not); Cancel stores nothing, says nothing and changes no list.
TEST_F(AddEntryTest, AReadNamesItsFileInAProgressBoxAndCancelChangesNothing)
{
    const QString path = workbook("three.xlsx", {{"A1", "Bob"}, {"A2", "Cy"}, {"A3", "Dee"}});
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    w.Command2->click();
    w.Text4->setText("New");
    dialogs.cancelProgress();
    importFile(w, path);
    EXPECT_EQ(dialogs.texts(), QStringList{"Open"});
    ASSERT_EQ(dialogs.progressBoxes().size(), 1u);
    EXPECT_EQ(dialogs.progressBoxes()[0].text, "Reading \"" + path + "\" ...");
    EXPECT_EQ(dialogs.progressBoxes()[0].title, kTitle);
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(w.Text4->isHidden());

    // Read, then stored behind a box of its own.
    importFile(w, path);
    EXPECT_EQ(dialogs.progressBoxes().size(), 3u);
    EXPECT_EQ(members("New").size(), 3u);

    const QString first = folder("first");
    writeFile(first + "/a.vcf", "N:A\r\nTEL;CELL:9800000001\r\n");
    const QString second = folder("second");
    writeFile(second + "/b.vcf", "N:B\r\nTEL;CELL:9800000002\r\n");
    scan(w, first);
    EXPECT_EQ(dialogs.progressBoxes().back().text, "Reading \"" + first + "\" ...");
    dialogs.clear();
    dialogs.cancelProgress();
    scan(w, second);
    EXPECT_EQ(dialogs.progressBoxes().back().text, "Reading \"" + second + "\" ...");
    EXPECT_EQ(dialogs.texts(), QStringList{"Select Folder to import .vcf files"});
    EXPECT_EQ(entriesOf(w.listvcf), QStringList{"A---->9800000001"});
}

// Exit, or the window closed, while a file is read: the read is cancelled,
// nothing is stored, and no window goes before the handler that waits has returned.
TEST_F(AddEntryTest, ExitOrClosingTheWindowWhileAFileIsReadStoresNothingAndEndsCleanly)
{
    const QString path = workbook("three.xlsx", {{"A1", "Bob"}, {"A2", "Cy"}, {"A3", "Dee"}});
    for (const bool exits : {false, true}) {
        SCOPED_TRACE(exits ? "Exit" : "the window closed");
        KestaSMS& main = Forms::show<KestaSMS>();
        main.mnuImportData->trigger();
        add_entry& w = *Forms::find<add_entry>();
        w.Command2->click();
        w.Text4->setText("New");
        Destruction went(&w);
        dialogs.onProgress = [&](const ScriptedDialogs::Box&) {
            if (exits)
                main.mnuExit->trigger();
            else
                Forms::unload<add_entry>();
        };
        dialogs.clear();
        importFile(w, path);
        went.returned = true;
        dialogs.onProgress = {};
        flushDeletes();
        EXPECT_TRUE(went.destroyed);
        EXPECT_FALSE(went.early);
        EXPECT_EQ(Forms::isLoaded<KestaSMS>(), !exits);
        EXPECT_FALSE(Forms::ending());
        EXPECT_EQ(dialogs.texts(), QStringList{"Open"});
        EXPECT_EQ(count(), 0);
    }
}

// ---- storing what was read ----------------------------------------------------------------

// Passes every event a widget gets to a function, which lets it through.
class EventWatch final : public QObject {
public:
    explicit EventWatch(QObject* watched, std::function<void(QEvent*)> seen) : seen_(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen_(event);
        return false;
    }

private:
    std::function<void(QEvent*)> seen_;
};

// Both imports, of contacts that each take a little while to store, so that
// storing them takes several slices of the window's time on any machine.
class AddEntryStoreTest : public AddEntryTest {
protected:
    static constexpr int kContacts = 5000;

    void SetUp() override
    {
        AddEntryTest::SetUp();
        slow.emplace(20);
    }
    void TearDown() override
    {
        slow.reset();
        AddEntryTest::TearDown();
    }

    struct Import {
        const char* name;
        // Gets the window as far as the click that stores.
        std::function<void(add_entry&)> prepare;
        std::function<void(add_entry&)> store;
        QString storeBox;
        QString unit;
        int total = 0;
        QString success;
        // The boxes the store's click shows before its contacts are stored.
        QStringList before;
    };

    std::vector<Import> imports()
    {
        const QString sheet = sheetOf(kContacts);
        const QString listed = writeVcfListing(programFolder(), "listing", kContacts);
        return {
            {"Excel", [](add_entry& w) {
                 w.Command2->click();
                 w.Text4->setText("Imported");
             },
             [this, sheet](add_entry& w) { importFile(w, sheet); },
             "Storing the contacts of \"" + sheet + "\" in group \"Imported\" ...", "rows", kContacts,
             "Contacts Imported Successfully", {"Open"}},
            // Two entries unticked: the box counts only what is stored.
            {"vCard", [this, listed](add_entry& w) {
                 scan(w, listed);
                 tickRow(w.listvcf, 0, false);
                 tickRow(w.listvcf, kContacts - 1, false);
                 w.Check1->click();
                 w.txtnewgrp->setText("Imported");
             },
             [](add_entry& w) { w.btnvcf->click(); },
             "Storing the contacts listed from \"" + listed + "\" in group \"Imported\" ...", "contacts", kContacts - 2,
             QString::number(kContacts - 2) + " Contacts Imported successfully to [ Imported ] Group", {}},
        };
    }

    // A sheet of `count` rows, names in A and numbers in B.
    QString sheetOf(int count)
    {
        const QString path = file(QStringLiteral("sheet%1.xlsx").arg(count));
        QByteArray rows;
        for (int row = 1; row <= count; ++row) {
            const QByteArray r = QByteArray::number(row);
            rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>Contact " + r +
                    "</t></is></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + QByteArray::number(9000000000LL + row) +
                    "</t></is></c></row>";
        }
        writeXlsx(path, rows, QByteArray());
        return path;
    }

    // Whether the box looking now is the store's, part-way through.
    static bool partWay(const ScriptedDialogs::Box& box)
    {
        return box.text.startsWith("Storing") && !box.done.empty() && box.done.back() > 0 &&
               box.done.back() < box.total;
    }

    std::optional<SlowContactInserts> slow;

    // Each case of a table starts with the window closed and one contact elsewhere.
    void freshCase()
    {
        for (Form* form : Forms::loaded())
            Forms::unload(form);
        flushDeletes();
        sql("delete from smstable");
        add(1, "Amy", "1", "Work");
        dialogs.clear();
    }
};

// Storing goes in slices behind a box of its own that names the file or folder
// and the group, and counts what is stored against the total; the window
// repaints between the slices.
TEST_F(AddEntryStoreTest, TheStoreCountsWhatItStoresInABoxWhileTheWindowRepaints)
{
    for (const Import& import : imports()) {
        SCOPED_TRACE(import.name);
        freshCase();
        add_entry& w = open();
        import.prepare(w);
        bool storing = false;
        int paintsPartWay = 0;
        const EventWatch paints(&w, [&](QEvent* event) {
            if (event->type() == QEvent::Paint && storing)
                ++paintsPartWay;
        });
        QTimer changes;
        QObject::connect(&changes, &QTimer::timeout, &w, [&w] { w.update(); });
        changes.start(1);
        dialogs.onPoll = [&](const ScriptedDialogs::Box& box) { storing = partWay(box); };
        import.store(w);
        dialogs.onPoll = {};
        changes.stop();

        ASSERT_FALSE(dialogs.progressBoxes().empty());
        const ScriptedDialogs::Box& box = dialogs.progressBoxes().back();
        EXPECT_EQ(box.text, import.storeBox);
        EXPECT_EQ(box.title, kTitle);
        EXPECT_EQ(box.unit, import.unit);
        EXPECT_EQ(box.total, import.total);
        ASSERT_FALSE(box.done.empty());
        EXPECT_TRUE(std::is_sorted(box.done.begin(), box.done.end()));
        EXPECT_EQ(box.done.back(), import.total);
        EXPECT_TRUE(std::any_of(box.done.begin(), box.done.end(),
                                [&](qint64 done) { return done > 0 && done < import.total; }));
        EXPECT_GT(paintsPartWay, 0);
        EXPECT_EQ(dialogs.texts().last(), import.success);
        EXPECT_EQ(int(members("Imported").size()), import.total);
    }
}

// Cancel part-way stores nothing and says nothing; the same import again stores each contact once.
TEST_F(AddEntryStoreTest, CancelWhileStoringStoresNothingAndTheSameImportLaterStoresEachContactOnce)
{
    for (const Import& import : imports()) {
        SCOPED_TRACE(import.name);
        freshCase();
        add_entry& w = open();
        import.prepare(w);
        const QStringList boxesBefore = dialogs.texts() + import.before;
        dialogs.cancelWhen = &partWay;
        import.store(w);
        dialogs.cancelWhen = {};

        const ScriptedDialogs::Box& box = dialogs.progressBoxes().back();
        ASSERT_TRUE(box.text.startsWith("Storing")) << box.text.toStdString();
        EXPECT_LT(box.done.back(), import.total);
        EXPECT_EQ(dialogs.texts(), boxesBefore);
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(sqlValue("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(entriesOf(w.Combo1), QStringList{"Work"});
        EXPECT_EQ(entriesOf(w.Combo2), QStringList{"Work"});

        import.store(w);
        EXPECT_EQ(dialogs.texts().last(), import.success);
        EXPECT_EQ(int(members("Imported").size()), import.total);
        EXPECT_EQ(sqlValue(R"(select count(distinct "Mobile number") from smstable where f1 = 'Imported')").toInt(),
                  import.total);
    }
}

// Exit, the main window's close box, or the import window closed while its
// contacts are stored: nothing is stored, no box is shown, and no window goes
// before the handler that stores has returned.
TEST_F(AddEntryStoreTest, ExitOrClosingAWindowWhileStoringStoresNothingAndEndsCleanly)
{
    struct Case {
        const char* name;
        int import;  // of imports()
        std::function<void(KestaSMS&)> close;
        bool programEnds;
    };
    const std::vector<Case> cases = {
        {"Excel, Exit", 0, [](KestaSMS& main) { main.mnuExit->trigger(); }, true},
        {"Excel, the close box", 0, [](KestaSMS& main) { main.close(); }, true},
        {"vCard, Exit", 1, [](KestaSMS& main) { main.mnuExit->trigger(); }, true},
        {"vCard, the window closed", 1, [](KestaSMS&) { Forms::unload<add_entry>(); }, false},
    };
    const std::vector<Import> all = imports();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        const Import& import = all[std::size_t(c.import)];
        KestaSMS& main = Forms::show<KestaSMS>();
        main.mnuImportData->trigger();
        add_entry& w = *Forms::find<add_entry>();
        import.prepare(w);
        const QStringList boxesBefore = dialogs.texts() + import.before;
        Destruction went(&w);
        bool closed = false;
        dialogs.onPoll = [&](const ScriptedDialogs::Box& box) {
            if (!closed && partWay(box)) {
                closed = true;
                c.close(main);
            }
        };
        import.store(w);
        went.returned = true;
        dialogs.onPoll = {};
        flushDeletes();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(went.destroyed);
        EXPECT_FALSE(went.early);
        EXPECT_EQ(Forms::isLoaded<KestaSMS>(), !c.programEnds);
        EXPECT_FALSE(Forms::ending());
        EXPECT_EQ(dialogs.texts(), boxesBefore);
        EXPECT_EQ(count(), 1);
    }
}

// With the real box: a schedule that falls due as the store begins finds a box
// up before any shows; once the box shows, it counts the contacts stored
// against the total, and the main window's menus and shortcuts wait, as for
// any box, until the contacts are stored.
TEST_F(AddEntryStoreTest, TheRealBoxCountsFromItsFirstMomentAndHoldsBackTheMainWindowsMenusAndShortcuts)
{
    const std::vector<Import> all = imports();
    const Import& import = all[1];
    KestaSMS& main = Forms::show<KestaSMS>();
    main.mnuImportData->trigger();
    add_entry& w = *Forms::find<add_entry>();
    import.prepare(w);
    // The box comes up however fast the machine, and stays until the test is done with it.
    slow->setMicros(1000);

    // Before the box shows: the store's first moment.
    std::optional<bool> boxUpAtOnce;
    QTimer::singleShot(0, [&] {
        if (!QApplication::activeModalWidget())
            boxUpAtOnce = platform::boxUp();
    });
    QString barText;
    QString shownText;
    QStringList otherBoxes;
    bool popupOpened = false;
    bool checked = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // No other box is expected; one that came is answered, never left waiting.
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            otherBoxes << message->text();
            message->accept();
            return;
        }
        const auto* bar = box ? box->findChild<QProgressBar*>() : nullptr;
        if (!bar || checked)
            return;
        checked = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        if (const auto* label = box->findChild<QLabel*>())
            shownText = label->text();
        barText = bar->text();
        // The operator's shortcuts, menu keys and a click on the menu bar.
        QWindow* window = main.windowHandle();
        QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
        const QRect file = main.menuBar->actionGeometry(main.mnuFile->menuAction());
        QTest::mouseClick(window, Qt::LeftButton, {}, main.menuBar->mapTo(&main, file.center()));
        popupOpened = QApplication::activePopupWidget() != nullptr;
        // The answer to the import comes from the script again; the rest is stored quickly.
        platform::setDialogs(&dialogs);
        slow->setMicros(0);
    });
    look.start(10);
    platform::setDialogs(nullptr);
    import.store(w);
    platform::setDialogs(&dialogs);
    look.stop();

    EXPECT_EQ(boxUpAtOnce, std::optional<bool>(true));
    ASSERT_TRUE(checked);
    EXPECT_EQ(shownText, import.storeBox);
    static const QRegularExpression counted(QStringLiteral("^[0-9][0-9,. \u00a0]* of 4[,. \u00a0]?998 contacts$"));
    EXPECT_TRUE(counted.match(barText).hasMatch()) << barText.toStdString();
    EXPECT_TRUE(otherBoxes.isEmpty()) << otherBoxes.join("|").toStdString();
    EXPECT_FALSE(popupOpened);
    EXPECT_FALSE(Forms::ending());
    EXPECT_TRUE(Forms::isLoaded<KestaSMS>());
    EXPECT_FALSE(Forms::isLoaded<Edit_entry>());
    EXPECT_EQ(dialogs.texts().last(), import.success);
    EXPECT_EQ(int(members("Imported").size()), import.total);
}

// ---- Excel export ------------------------------------------------------------------------

class AddEntryExportTest : public AddEntryTest {
protected:
    void SetUp() override
    {
        AddEntryTest::SetUp();
        add(1, "Amy", "+919876543210", "Work");
        add(2, "Bob", "9876543211", "Family");
        add(3, "Cy", "", "Work");
        add(4, "Dee", "09876543213", "Work");
        add(5, "Eve", "9876543214", "Family");
    }

    static std::vector<QStringList> rows(const QString& path)
    {
        const office::Workbook book = office::Workbook::open(path);
        std::vector<QStringList> found;
        for (int row = 1; row <= book.activeSheet().lastRow(); ++row)
            found.push_back({book.cell(row, 1), book.cell(row, 2), book.cell(row, 3)});
        return found;
    }

    void exportTo(add_entry& w, const QString& path)
    {
        dialogs.answerFile(path);
        w.KestaButton2->click();
    }
};

TEST_F(AddEntryExportTest, NoTickedGroupAsksForOneBeforeAnyDialog)
{
    add_entry& w = open();
    w.KestaButton2->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    expectBox("Please Select Group you want to export", MsgIcon::None, platform::defaultTitle());
}

TEST_F(AddEntryExportTest, TickedGroupsInListOrderNewestFirstWithTheirCount)
{
    add_entry& w = open();
    tickEntry(w.List1, "Work");
    tickEntry(w.List1, "Family");
    for (const char* name : {"phonebook.xls", "phonebook.xlsx"}) {
        SCOPED_TRACE(name);
        dialogs.clear();
        exportTo(w, file(name));
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        EXPECT_EQ(dialogs.boxes()[0].kind, ScriptedDialogs::Kind::SaveFile);
        EXPECT_EQ(dialogs.boxes()[0].filter, QStringLiteral("Excel(*.xls);;Excel(*.xlsx)"));
        expectBox(QStringLiteral("5 Contects Exported Successfully and saved as:- \r\n") + file(name),
                  MsgIcon::Information);
        EXPECT_EQ(rows(file(name)), (std::vector<QStringList>{{"Name", "Group", "Mobile Number"},
                                                              {"Eve", "Family", "9876543214"},
                                                              {"Bob", "Family", "9876543211"},
                                                              {"Dee", "Work", "09876543213"},
                                                              {"Cy", "Work", ""},
                                                              {"Amy", "Work", "+919876543210"}}));
    }
    QFile xls(file("phonebook.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xls.read(4) == "\xD0\xCF\x11\xE0");
    QFile xlsx(file("phonebook.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(4) == "PK\x03\x04");
    EXPECT_EQ(ticked(w.List1), (QStringList{"Family", "Work"}));  // the ticks stay
}

TEST_F(AddEntryExportTest, AGroupEmptiedSinceLoadingGivesNoRowsAndANameWithoutExtensionGetsTheChosenType)
{
    add_entry& w = open();
    sql("delete from smstable where f1 = 'Family'");
    tickEntry(w.List1, "Family");
    tickEntry(w.List1, "Work");
    exportTo(w, file("book"));
    expectBox(QStringLiteral("3 Contects Exported Successfully and saved as:- \r\n") + file("book.xls"),
              MsgIcon::Information);
    EXPECT_EQ(rows(file("book.xls")).size(), 4u);

    // The .xlsx type chosen in the dialog: a name without an extension is an .xlsx workbook.
    dialogs.answerFile(file("other"), QStringLiteral("Excel(*.xlsx)"));
    w.KestaButton2->click();
    expectBox(QStringLiteral("3 Contects Exported Successfully and saved as:- \r\n") + file("other.xlsx"),
              MsgIcon::Information);
    QFile xlsx(file("other.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsx.read(4) == "PK\x03\x04");
    EXPECT_FALSE(QFile::exists(file("other.xls")));

    dialogs.clear();
    w.KestaButton2->click();  // the save dialog is cancelled
    EXPECT_EQ(dialogs.boxes().size(), 1u);
}

TEST_F(AddEntryExportTest, AWorkbookThatCannotBeWrittenIsReportedNotCounted)
{
    add_entry& w = open();
    tickEntry(w.List1, "Work");
    exportTo(w, file("no/such/folder/book.xls"));
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Nothing was exported."))) << dialogs.last().text.toStdString();

    // More contacts than an .xls sheet has rows.
    db::ContactBatch batch;
    for (int i = 0; i < 65536; ++i)
        batch.add(QStringLiteral("Many %1").arg(i), QStringLiteral("98765"), QStringLiteral("Many"));
    batch.finish();
    Forms::unload<add_entry>();
    add_entry& again = open();
    tickEntry(again.List1, "Many");
    dialogs.clear();
    exportTo(again, file("many.xls"));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral(".xlsx"))) << dialogs.last().text.toStdString();
    EXPECT_FALSE(QFile::exists(file("many.xls")));
    dialogs.clear();
    exportTo(again, file("many.xlsx"));
    expectBox(QStringLiteral("65536 Contects Exported Successfully and saved as:- \r\n") + file("many.xlsx"),
              MsgIcon::Information);
}

// The database, and the files SQLite keeps beside it, are never written over,
// under whatever name or link they are chosen.
TEST_F(AddEntryExportTest, AnExportOntoTheDatabaseOrAFileBesideItIsRefusedAndTheDatabaseStaysWhole)
{
    const QString db = databasePath();
    ASSERT_TRUE(QFile::link(db, file("link.xls")));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(file("hard.xls")).constData()), 0);
    ASSERT_TRUE(QFile::link(db + "-journal", file("journal.xls")));  // leads to no file yet
    ASSERT_TRUE(QFile::link(programFolder(), file("again")));          // the same folder by another path
    const QString databaseText = QStringLiteral("the KestaSMS database file '%1', and writing over it would destroy "
                                                "every contact, setting and counter it holds.")
                                     .arg(db);
    const auto beside = [&](const char* suffix) {
        return QStringLiteral("'%1%2', a file SQLite keeps beside the KestaSMS database, and writing over it would "
                              "damage the database.")
            .arg(db, QLatin1String(suffix));
    };
    struct Case {
        QString chosen;
        QString is;
    };
    const std::vector<Case> cases = {
        {db, databaseText},
        {file("link.xls"), databaseText},
        {file("hard.xls"), databaseText},
        {file("again/vndlsms.dll"), databaseText},
        {db + "-journal", beside("-journal")},
        {file("journal.xls"), beside("-journal")},
        {file("again/vndlsms.dll-wal"), beside("-wal")},
        {file("vndlsms.dll-shm"), beside("-shm")},
    };
    const QByteArray before = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    add_entry& w = open();
    tickEntry(w.List1, "Work");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        dialogs.clear();
        exportTo(w, c.chosen);
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        expectBox("Nothing was exported: \"" + c.chosen + "\" is " + c.is + " Choose another file.", MsgIcon::Critical);
    }
    QFile after(db);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == before);
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(db + side)) << side;
    EXPECT_EQ(sqlValue("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    EXPECT_EQ(count(), 5);

    // A name like the database's elsewhere is a file like any other.
    folder("elsewhere");
    exportTo(w, file("elsewhere/vndlsms.dll"));
    expectBox(QStringLiteral("3 Contects Exported Successfully and saved as:- \r\n") + file("elsewhere/vndlsms.dll"),
              MsgIcon::Information);
}

// ---- vCard folder import -------------------------------------------------------------------

class AddEntryVcfTest : public AddEntryTest {
protected:
    // A folder as a phone's backup leaves it, and a few things that are not vCards.
    QString backupFolder()
    {
        const QString dir = file("backup");
        if (QFileInfo::exists(dir))
            return dir;
        folder("backup");
        writeFile(dir + "/a.vcf",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Family;Given;;;\r\nFN:Given Family\r\n"
                  "TEL;CELL:+919876543210\r\nTEL;HOME:0221234567\r\nTEL:9999999999\r\nEND:VCARD\r\n");
        writeFile(dir + "/B.VCF",
                  "BEGIN:VCARD\r\n  n:Kumar;Ravi  \r\nTEL;TYPE=CELL:09876500001\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nN;CHARSET=UTF-8:Zoë;;;;\r\nTEL;CELL;PREF:009198765\r\nEND:VCARD\r\n");
        // Unix line ends; a name of semicolons only.
        writeFile(dir + "/c.Vcf", "BEGIN:VCARD\nN:;;;;\nTEL;CELL:9876512345\nEND:VCARD\n");
        // No mobile number at all.
        writeFile(dir + "/d.vcf", "BEGIN:VCARD\r\nN:Far;Away\r\nTEL;CELL:8876543210\r\nTEL;CELL:+4477009\r\nEND:VCARD\r\n");
        // Windows-1252 text, and a number before any name.
        writeFile(dir + "/e.vcf", "TEL;CELL:9000000001\rN:Zo\xEB;Ann\rTEL;CELL:9000000002\r");
        writeFile(dir + "/notes.txt", "TEL;CELL:9111111111\r\n");
        EXPECT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.vcf").constData(), 0600), 0);
        folder("backup/sub.vcf");
        writeFile(dir + "/sub.vcf/inner.vcf", "N:Inner\r\nTEL;CELL:9222222222\r\n");
        return dir;
    }

    static const QStringList kListed;
};

const QStringList AddEntryVcfTest::kListed{
    "Family Given   ---->+919876543210",
    "Kumar Ravi---->09876500001",
    "No Name---->009198765",
    "NO Name---->9876512345",
    "---->9000000001",
    "Zoë Ann---->9000000002",
};

TEST_F(AddEntryVcfTest, AFolderScanListsTheMobileNumbersOfEveryVcfFileTicked)
{
    add_entry& w = open();
    w.Option3->click();
    QElapsedTimer timer;
    timer.start();
    scan(w, backupFolder());
    EXPECT_LT(timer.elapsed(), 5000);  // the FIFO was not waited on
    ASSERT_EQ(dialogs.boxes().size(), 2u) << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(dialogs.boxes()[0].kind, ScriptedDialogs::Kind::Folder);
    EXPECT_EQ(dialogs.boxes()[0].title, QStringLiteral("Select Folder to import .vcf files"));
    // After the listing, the FIFO is named as what could not be read.
    expectBox(QStringLiteral("These .vcf files could not be read, or not whole; what they gave is listed.\n\n") +
                  file("backup/pipe.vcf") + ": it is not an ordinary file (it may be a pipe or a device).",
              MsgIcon::Critical, platform::defaultTitle());

    EXPECT_EQ(entriesOf(w.listvcf), kListed);
    EXPECT_EQ(ticked(w), kListed);
    EXPECT_EQ(vcfNames(w), (QStringList{"Family Given   ", "Kumar Ravi", "No Name", "NO Name", "", "Zoë Ann"}));
    EXPECT_EQ(vcfNumbers(w),
              (QStringList{"+919876543210", "09876500001", "009198765", "9876512345", "9000000001", "9000000002"}));
    EXPECT_EQ(w.nam, QString());
    EXPECT_FALSE(w.listvcf->isHidden());
    EXPECT_FALSE(w.framevcf->isHidden());
    EXPECT_TRUE(w.btnvcf->isHidden());

    // A second scan replaces the list.
    scan(w, backupFolder());
    EXPECT_EQ(entriesOf(w.listvcf), kListed);
    EXPECT_EQ(w.vcfCount(), kListed.size());
}

// Files a phone would never write are still read: what cannot be decoded is replaced,
// a huge file is read in pieces, and only an over-long name or number line is cut, with a word.
TEST_F(AddEntryVcfTest, EveryVcfFileIsReadWhateverItHolds)
{
    const QString dir = folder("odd");
    writeFile(dir + "/nul.vcf", QByteArray("N:Nul\r\nTEL;CELL:9800000001\r\n\0\r\n", 31));
    // UTF-16LE with its mark and half of a surrogate pair.
    static constexpr char16_t kHalfPair[] = u"\xFEFFN:S\xD800x\r\nTEL;CELL:9800000002\r\n";
    writeFile(dir + "/surrogate.vcf", QByteArray(reinterpret_cast<const char*>(kHalfPair), sizeof kHalfPair - 2));
    writeFile(dir + "/long.vcf", "N:" + QByteArray(70000, 'x') + "\r\nTEL;CELL:9800000003\r\n");
    // Over 64 MB: a number, a hole of zero bytes (one long line), and a number after it.
    {
        QFile big(dir + "/big.vcf");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("N:Big\r\nTEL;CELL:9800000004\r\n");
        ASSERT_TRUE(big.resize(65LL * 1024 * 1024));
        ASSERT_TRUE(big.seek(big.size()));
        big.write("\r\nTEL;CELL:9800000005\r\n");
    }
    add_entry& w = open();
    scan(w, dir);
    const QString cutName = QString(64 * 1024 - 2, QLatin1Char('x'));
    EXPECT_EQ(entriesOf(w.listvcf), (QStringList{"Big---->9800000004", "Big---->9800000005",
                                                 cutName + "---->9800000003", "Nul---->9800000001",
                                                 QStringLiteral("S\uFFFDx---->9800000002")}));
    EXPECT_EQ(w.VcfNames(2), cutName);
    expectBox(QStringLiteral("These .vcf files could not be read, or not whole; what they gave is listed.\n\n") +
                  file("odd/long.vcf") + ": a name or number line longer than 65536 characters was cut short.",
              MsgIcon::Critical, platform::defaultTitle());
    EXPECT_EQ(dialogs.boxes().size(), 2u);
}

TEST_F(AddEntryVcfTest, FoldersWithoutFilesOrWithoutMobileNumbersSaySo)
{
    add_entry& w = open();
    scan(w, backupFolder());
    ASSERT_EQ(w.vcfCount(), kListed.size());

    struct Case {
        const char* folder;
        std::vector<std::pair<const char*, QByteArray>> files;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "Folder contains No files"},
        {"text", {{"notes.txt", "TEL;CELL:9111111111\r\n"}}, "There is no .vcf file in selected folder"},
        {"foreign", {{"d.vcf", "N:Far\r\nTEL;CELL:8876543210\r\nTEL;CELL:+4477009\r\n"}},
         "There is no .vcf file in selected folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString dir = folder(QString::fromLatin1(c.folder));
        for (const auto& [name, bytes] : c.files)
            writeFile(dir + "/" + name, bytes);
        dialogs.clear();
        scan(w, dir);
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        expectBox(QString::fromLatin1(c.message), MsgIcon::Critical, platform::defaultTitle());
        EXPECT_EQ(w.vcfCount(), 0);
        EXPECT_EQ(entriesOf(w.listvcf), QStringList());
        // Once shown, the list and the group controls stay.
        EXPECT_FALSE(w.listvcf->isHidden());
        EXPECT_FALSE(w.framevcf->isHidden());
    }

    dialogs.clear();
    scan(w, backupFolder());
    w.Command3->click();  // the folder dialog is cancelled: the list stays
    EXPECT_EQ(w.vcfCount(), kListed.size());

    if (::geteuid() == 0)
        return;  // every folder is open to root
    // A folder this user may not list is not an empty one.
    const QString locked = folder("locked");
    writeFile(locked + "/a.vcf", "N:A\r\nTEL;CELL:9800000001\r\n");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    dialogs.clear();
    scan(w, locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Can not read the folder"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(w.vcfCount(), kListed.size());
}

TEST_F(AddEntryVcfTest, TheTargetGroupControlsSetTheImportButton)
{
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    chooseEntry(w.Combo2, "Work");
    EXPECT_FALSE(w.btnvcf->isHidden());
    EXPECT_EQ(w.btnvcf->Caption(), QStringLiteral("Import to \r\nWork\r\nGroup"));

    w.Check1->click();
    EXPECT_FALSE(w.txtnewgrp->isHidden());
    EXPECT_EQ(w.txtnewgrp->text(), QStringLiteral("Enter Name of New Group"));
    EXPECT_EQ(w.btnvcf->Caption(), QStringLiteral("Import to \r\nWork\r\nGroup"));
    w.txtnewgrp->setText("Friends");
    EXPECT_EQ(w.btnvcf->Caption(), QStringLiteral("Import to \r\nFriends\r\nGroup"));
    w.txtnewgrp->setText("   ");
    EXPECT_EQ(w.btnvcf->Caption(), QStringLiteral("Import to \r\nFriends\r\nGroup"));

    w.Check1->click();
    EXPECT_TRUE(w.txtnewgrp->isHidden());
    EXPECT_FALSE(w.btnvcf->isHidden());
    EXPECT_EQ(w.btnvcf->Caption(), QStringLiteral("Import to\r\nWork\r\nGroup"));

    // Typing into the list changes nothing; unticking with it empty hides the button.
    w.Combo2->setEditText(QString());
    w.Check1->click();
    w.Check1->click();
    EXPECT_TRUE(w.btnvcf->isHidden());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(AddEntryVcfTest, TheImportStoresTheTickedEntriesIntoTheChosenGroup)
{
    add(7, "Amy", "1", "Work");
    add_entry& w = open();
    scan(w, backupFolder());

    // Refusals first: the placeholder or blanks as a new group, no group at all.
    w.Check1->click();
    w.btnvcf->click();
    expectBox("Plese enter group name for New Group", MsgIcon::Critical);
    w.txtnewgrp->setText("   ");
    w.btnvcf->click();
    expectBox("Plese enter group name for New Group", MsgIcon::Critical);
    w.Check1->click();
    w.btnvcf->click();
    expectBox("Please select group", MsgIcon::Critical);
    EXPECT_EQ(count(), 1);

    // A group typed into the list counts like a picked one, trimmed.
    tickRow(w.listvcf, 1, false);
    tickRow(w.listvcf, 4, false);
    w.Combo2->setEditText("  Phone  ");
    dialogs.clear();
    w.btnvcf->click();
    expectBox("4 Contacts Imported successfully to [ Phone ] Group", MsgIcon::Information);
    EXPECT_EQ(members("Phone"), (std::vector<Contact>{{"Family Given   ", "+919876543210"},
                                                      {"No Name", "009198765"},
                                                      {"NO Name", "9876512345"},
                                                      {"Zoë Ann", "9000000002"}}));
    EXPECT_EQ(maxId(), 11);
    // The entries stay listed and ticked: a second click stores them again.
    w.btnvcf->click();
    EXPECT_EQ(members("Phone").size(), 8u);

    for (int i = 0; i < w.vcfCount(); ++i)
        tickRow(w.listvcf, i, false);
    chooseEntry(w.Combo2, "Work");
    w.btnvcf->click();
    expectBox("0 Contacts Imported successfully to [ Work ] Group", MsgIcon::Information);
}

TEST_F(AddEntryVcfTest, GroupsMadeWhileTheWindowIsOpenJoinItsListsWhichKeepTheOperatorsChoices)
{
    add(1, "Amy", "1", "Work");
    add(2, "Bob", "2", "Zeta");
    add_entry& w = open();
    chooseEntry(w.Combo1, "Zeta");
    tickEntry(w.List1, "Zeta");
    scan(w, backupFolder());
    w.Combo2->setEditText("Typed");

    // Imported here into a new group.
    w.Check1->click();
    w.txtnewgrp->setText("Phone");
    dialogs.clear();
    w.btnvcf->click();
    expectBox("6 Contacts Imported successfully to [ Phone ] Group", MsgIcon::Information);
    QCoreApplication::sendPostedEvents();
    const QStringList groups{"Phone", "Work", "Zeta"};
    EXPECT_EQ(entriesOf(w.Combo1), groups);
    EXPECT_EQ(entriesOf(w.Combo2), groups);
    EXPECT_EQ(entriesOf(w.List1), groups);
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("Zeta"));
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("Typed"));
    EXPECT_EQ(ticked(w.List1), QStringList{"Zeta"});

    // Made and emptied elsewhere.
    db::addContact({50, "Cy", "3", "alpha"});
    db::deleteGroup("Work");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(entriesOf(w.List1), (QStringList{"alpha", "Phone", "Zeta"}));
    EXPECT_EQ(entriesOf(w.Combo2), (QStringList{"alpha", "Phone", "Zeta"}));
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("Zeta"));
    EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("Typed"));
    EXPECT_EQ(ticked(w.List1), QStringList{"Zeta"});

    // The group chosen for the import is gone: nothing is chosen, and the import asks for one.
    db::deleteGroup("Zeta");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.Combo1->currentIndex(), -1);
    EXPECT_TRUE(ticked(w.List1).isEmpty());
    dialogs.clear();
    w.Command1->click();
    expectBox("Please Select Group", MsgIcon::Critical);
}

TEST_F(AddEntryVcfTest, AnImportPastTheLastIdIsRefusedWhole)
{
    add(2147483645, "Amy", "1", "Work");
    add_entry& w = open();
    scan(w, backupFolder());
    chooseEntry(w.Combo2, "Work");
    dialogs.clear();
    w.btnvcf->click();
    expectBox("Nothing was imported: Too few contact ids are left to store them all: ids end at 2147483647. "
              "Nothing was stored.",
              MsgIcon::Critical);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(maxId(), 2147483645);
}

// A number before any name line, and a sheet row without a number or prefix: empty texts, never missing ones.
TEST_F(AddEntryVcfTest, NoImportStoresAMissingText)
{
    add_entry& w = open();
    scan(w, backupFolder());
    w.Combo2->setEditText("Phone");
    w.btnvcf->click();
    w.Command2->click();
    w.Text4->setText("Sheet");
    importFile(w, workbook("nameonly.xlsx", {{"A1", "Amy"}}));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Contacts Imported Successfully"));
    EXPECT_EQ(sqlValue(R"(select count(*) from smstable where name is null or "Mobile number" is null or f1 is null)")
                  .toInt(),
              0);
    EXPECT_EQ(sqlValue(R"(select count(*) from smstable where name = '' or "Mobile number" = '')").toInt(), 2);
}

TEST_F(AddEntryVcfTest, AnImportTheDiskCannotHoldStoresNothingAndTheSameImportLaterStoresEachContactOnce)
{
    const QString dir = folder("many");
    QByteArray cards;
    for (int i = 0; i < 20000; ++i)
        cards += "BEGIN:VCARD\r\nN:Contact;" + QByteArray::number(i) + "\r\nTEL;CELL:9" +
                 QByteArray::number(100000000 + i) + "\r\nEND:VCARD\r\n";
    writeFile(dir + "/many.vcf", cards);
    add(1, "Amy", "1", "Work");
    add_entry& w = open();
    scan(w, dir);
    ASSERT_EQ(w.vcfCount(), 20000);
    chooseEntry(w.Combo2, "Work");
    fillDisk();
    dialogs.clear();
    w.btnvcf->click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    expectNothingStoredBox("Error occured. can not contineou\n\n", platform::defaultTitle());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(sqlValue("PRAGMA integrity_check").toString(), QStringLiteral("ok"));

    roomOnDisk();
    w.btnvcf->click();
    expectBox("20000 Contacts Imported successfully to [ Work ] Group", MsgIcon::Information);
    EXPECT_EQ(count(), 1 + 20000);
    EXPECT_EQ(sqlValue(R"(select count(distinct "Mobile number") from smstable)").toInt(), 20001);
}

}  // namespace
