/*
 * Builds the "Import External Data" child window, with three modes chosen by radio buttons. It
 * imports a name column and a mobile column from an Excel workbook into a group, exports ticked
 * groups to a workbook, and scans a folder of .vcf files into a tickable list whose ticked entries
 * it imports. Both imports first read through readWhileWaiting on a worker thread, then store
 * through storeWhileWaiting into one ContactBatch. During a scan, readvcf runs on the worker and
 * fills scanned_ and unreadVcf_, using scanProgress_ and nam, which Command3_Click sets and clears
 * around the read.
 */
#include "phonebook/add_entry.h"

#include "forms/WindowParts.h"

#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "db/Changes.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "office/ReadProgress.h"
#include "office/Workbook.h"
#include "phonebook/LongRead.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <limits>
#include <stdexcept>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

namespace {

const QString kTitle = platform::defaultTitle();
// The import opens either kind; the export writes the kind whose filter is chosen.
const QString kImportFilter = QStringLiteral("Excel(*.xls *.xlsx)");
const QString kXlsFilter = QStringLiteral("Excel(*.xls)");
const QString kXlsxFilter = QStringLiteral("Excel(*.xlsx)");
const QString kNewGroupHint = QStringLiteral("Enter Name of New Group");
// Ten empty name cells in a row end the sheet: the empty one and the nine after it.
constexpr int kEmptyRowsAfter = 9;
// Far longer than any name or number; a photo may run longer and is of no use here.
constexpr qsizetype kMaxVcfLineChars = 64 * 1024;
// Files named in one box at most; the rest are counted.
constexpr int kMaxNamedFiles = 20;
// The most entries a list can show.
constexpr qsizetype kMaxVcfEntries = std::numeric_limits<int>::max();

// Blanks only, as the operator's boxes are trimmed: tabs and other white space stay.
QString trimSpaces(const QString& text)
{
    // For example, "  Ann \t " gives "Ann \t": the tab stops the trim from the end.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// ".vcf" in any case of its ASCII letters; no other character stands for them.
bool isVcfName(const QString& name)
{
    // Shorter names cannot end in the four characters. A name that is exactly ".vcf" counts as
    // one.
    if (name.size() < 4)
        return false;
    const QStringView tail = QStringView(name).last(4);
    return tail.at(0) == u'.' && (tail.at(1) == u'v' || tail.at(1) == u'V') &&
           (tail.at(2) == u'c' || tail.at(2) == u'C') && (tail.at(3) == u'f' || tail.at(3) == u'F');
}

void fillGroups(QComboBox* combo, const QStringList& groups)
{
    // No entry is chosen afterwards, so Command1_Click asks for a group until one is picked.
    combo->clear();
    combo->addItems(groups);
    combo->setCurrentIndex(-1);
}

// Made whole before it joins the list: an item made inside the list looks itself
// up in the whole list, so a long list would fill in square time.
QListWidgetItem* checkItem(QListWidget* list, const QString& text, Qt::CheckState state)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(state);
    list->addItem(item);
    return item;
}

// What is being read, in the progress box of a long read.
QString readingText(const QString& path)
{
    return QStringLiteral("Reading \"%1\" ...").arg(QDir::toNativeSeparators(path));
}

// What is being stored, in the progress box of a long store.
QString storingText(const QString& path, const QString& group)
{
    return QStringLiteral("Storing the contacts of \"%1\" in group \"%2\" ...")
        .arg(QDir::toNativeSeparators(path), group);
}

// An import stores every contact or none: the operator can simply try again.
QString nothingStored(const db::Error& error)
{
    return QStringLiteral("Nothing was imported: the database reported an error, and an import stores all of its "
                          "contacts or none. Once the cause is gone, the same import stores each contact once.\n\n"
                          "Error %1: %2")
        .arg(error.number())
        .arg(error.description());
}

}  // namespace

add_entry::add_entry() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Import External Data"));

    Frame2 = frame(this, QStringLiteral("Import/Export"), twips(120, 120, 11400, 7320));
    Option1 = place(new QRadioButton(QStringLiteral("Import"), Frame2), twips(360, 360, 1500, 300));
    Option2 = place(new QRadioButton(QStringLiteral("Export"), Frame2), twips(2040, 360, 1500, 300));
    Option3 = place(new QRadioButton(QStringLiteral("Import .vcf files"), Frame2), twips(3720, 360, 2700, 300));
    // Import mode is shown first, and its frame is the only mode frame left visible below.
    Option1->setChecked(true);

    // All three mode frames share this rectangle, and showFrame makes one of them visible at a
    // time.
    const QRect modeFrame = twips(240, 840, 10920, 6240);

    Frame_import = frame(Frame2, QStringLiteral("Import Contacts From MS Excel File"), modeFrame);
    Label3 = label(Frame_import, QStringLiteral("Title [ Columns ] in Excel Sheet"), twips(240, 420, 4200, 315));
    Label1 = label(Frame_import, QStringLiteral("Name"), twips(480, 900, 1800, 315));
    Text1 = textBox(Frame_import, twips(2400, 860, 900, 345), QStringLiteral("A"));
    Text1->setToolTip(QStringLiteral("Column Title for the Name in Excel Sheet"));
    Label2 = label(Frame_import, QStringLiteral("Mobile no."), twips(480, 1380, 1800, 315));
    text2 = textBox(Frame_import, twips(2400, 1340, 900, 345), QStringLiteral("B"));
    text2->setToolTip(QStringLiteral("Column Title for the Mobile Number in Excel Sheet"));
    Label4 = label(Frame_import, QStringLiteral("Add Prefix[0,+91]"), twips(480, 1860, 1800, 315));
    Text3 = textBox(Frame_import, twips(2400, 1820, 900, 345));
    Text3->setToolTip(QStringLiteral("Prefix to number. e.g. +91, 0, 00"));
    lblPhoneNo = label(Frame_import, QStringLiteral("Import to Group:"), twips(480, 2580, 1800, 315));
    Combo1 = comboBox(Frame_import, twips(2400, 2540, 3360, 345), false);
    Command2 = button(Frame_import, "Command2", QStringLiteral("Import to New Group"), twips(6000, 2490, 2400, 450));
    Text4 = textBox(Frame_import, twips(2400, 3060, 3360, 345));
    // Text4 stays hidden until "Import to New Group" is clicked. Whether it is visible then
    // decides where Command1_Click takes the group from.
    Text4->hide();
    Command1 = button(Frame_import, "Command1", QStringLiteral("Import File"), twips(2400, 3840, 2100, 600));

    frame_export = frame(Frame2, QStringLiteral("Export Contacts To MS Excel File"), modeFrame);
    Label9 = label(frame_export, QStringLiteral("Select Group:"), twips(240, 420, 2400, 315));
    List1 = listBox(frame_export, twips(240, 780, 5400, 5160));
    KestaButton2 = button(frame_export, "KestaButton2", QStringLiteral("Export "), twips(5880, 780, 1800, 600));
    frame_export->hide();

    frame_vcf = frame(Frame2, QStringLiteral("Import Contact from .vcf files ( Nokia Contact Backup files )"), modeFrame);
    Command3 = button(frame_vcf, "Command3", QStringLiteral("Select folder of .vcf files"), twips(240, 360, 3600, 600));
    // A list of millions of numbers: a model, and rows of one height.
    listvcf = place(new QListView(frame_vcf), twips(240, 1080, 6000, 4920));
    // Uniform sizes let the view lay out rows without measuring each one.
    listvcf->setUniformItemSizes(true);
    vcfList_ = new VcfListModel(listvcf);
    listvcf->setModel(vcfList_);
    listvcf->hide();
    framevcf = frame(frame_vcf, QString(), twips(6480, 1020, 4200, 2700));
    Label5 = label(framevcf, QStringLiteral("Import to Group"), twips(120, 240, 3900, 315));
    Combo2 = comboBox(framevcf, twips(120, 600, 3900, 345), true);
    Label6 = label(framevcf, QStringLiteral("Or"), twips(120, 1080, 600, 315));
    Check1 = checkBox(framevcf, QStringLiteral("Import to new Group"), twips(120, 1440, 3900, 315));
    // The hint is the box's starting text, and btnvcf_Click refuses it as a group name.
    txtnewgrp = textBox(framevcf, twips(120, 1860, 3900, 345), kNewGroupHint);
    txtnewgrp->hide();
    framevcf->hide();
    btnvcf = button(frame_vcf, "btnvcf", QStringLiteral("Import To"), twips(6480, 3960, 4200, 1200));
    btnvcf->hide();
    frame_vcf->hide();

    handle(Option1, &QRadioButton::clicked, &add_entry::Option1_Click);
    handle(Option2, &QRadioButton::clicked, &add_entry::Option2_Click);
    handle(Option3, &QRadioButton::clicked, &add_entry::Option3_Click);
    handle(Command2, &KestaButton::Click, &add_entry::Command2_Click);
    handle(Command1, &KestaButton::Click, &add_entry::Command1_Click);
    handle(KestaButton2, &KestaButton::Click, &add_entry::KestaButton2_Click);
    handle(Command3, &KestaButton::Click, &add_entry::Command3_Click);
    handle(listvcf, &QListView::doubleClicked, &add_entry::listvcf_DblClick);
    handle(Combo2, &QComboBox::activated, &add_entry::Combo2_Click);
    handle(Check1, &QCheckBox::clicked, &add_entry::Check1_Click);
    handle(txtnewgrp, &QLineEdit::textChanged, &add_entry::txtnewgrp_Change);
    handle(btnvcf, &KestaButton::Click, &add_entry::btnvcf_Click);
    // This keeps both combos and the export list in step with groups changed in other windows.
    handle(&db::Changes::instance(), &db::Changes::contactsChanged, &add_entry::phonebookChanged);
}

void add_entry::Form_Load()
{
    const QStringList groups = db::groupList();
    fillGroups(Combo1, groups);
    fillGroups(Combo2, groups);
    List1->clear();
    // Every group starts unticked.
    for (const QString& group : groups)
        checkItem(List1, group, Qt::Unchecked);
}

void add_entry::phonebookChanged()
{
    if (isUnloaded())
        return;
    const QStringList groups = db::groupList();
    refillGroups(Combo1, groups);
    refillGroups(Combo2, groups);
    QStringList listed;
    // Ticks are remembered by case-folded name, so a group that changed only in case keeps its
    // tick.
    QSet<QString> ticked;
    for (int i = 0; i < List1->count(); ++i) {
        listed << List1->item(i)->text();
        if (List1->item(i)->checkState() == Qt::Checked)
            ticked << listed.last().toCaseFolded();
    }
    // An unchanged list is left alone, along with its ticks and scroll position.
    if (listed == groups)
        return;
    // The scroll position is restored after the rebuild. The scroll bar clamps it if the list got
    // shorter.
    const int scrolled = List1->verticalScrollBar()->value();
    List1->clear();
    for (const QString& group : groups)
        checkItem(List1, group, ticked.contains(group.toCaseFolded()) ? Qt::Checked : Qt::Unchecked);
    List1->verticalScrollBar()->setValue(scrolled);
}

void add_entry::showFrame(QGroupBox* shown)
{
    // Exactly the frame passed in becomes visible, and the other two are hidden.
    for (QGroupBox* mode : {Frame_import, frame_export, frame_vcf})
        mode->setVisible(mode == shown);
}

void add_entry::Option1_Click()
{
    showFrame(Frame_import);
}

void add_entry::Option2_Click()
{
    showFrame(frame_export);
}

void add_entry::Option3_Click()
{
    showFrame(frame_vcf);
}

// ---- Excel import ---------------------------------------------------------------------

void add_entry::Command2_Click()
{
    // Once shown, Text4 stays shown until an import succeeds, and until then Command1_Click
    // ignores Combo1.
    Text4->show();
}

void add_entry::Command1_Click()
{
    QString group;
    // Text4 being visible, not anything in Combo1, picks the group. The new name is used as typed,
    // without trimming.
    if (!Text4->isHidden()) {
        if (Text4->text().isEmpty()) {
            MsgBox(QStringLiteral("Please enter Group Name"), MsgButtons::OK, MsgIcon::Critical, kTitle);
            return;
        }
        group = Text4->text();
    } else {
        if (Combo1->currentIndex() < 0) {
            MsgBox(QStringLiteral("Please Select Group"), MsgButtons::OK, MsgIcon::Critical, kTitle);
            return;
        }
        group = Combo1->currentText();
    }

    const QString path = platform::dialogs().openFile(QStringLiteral("Open"), QString(), kImportFilter);
    if (path.trimmed().isEmpty())
        return;  // cancelled

    const QString nameColumn = Text1->text();
    const QString mobileColumn = text2->text();
    const QString prefix = Text3->text();
    const std::optional<int> nameColumnNumber = office::columnNumber(nameColumn);
    const std::optional<int> mobileColumnNumber = office::columnNumber(mobileColumn);
    // Both column boxes must name a column before the file is opened. The message names the name
    // column when both are bad.
    if (!nameColumnNumber || !mobileColumnNumber) {
        MsgBox(QStringLiteral("Nothing was imported: \"%1\" is not a column of the sheet (A to XFD).")
                   .arg(nameColumnNumber ? mobileColumn : nameColumn),
               MsgButtons::OK, MsgIcon::Critical, kTitle);
        return;
    }

    // The two columns are read and the file closed again before anything is stored.
    const auto unreadable = [&](const QString& why) {
        MsgBox(QStringLiteral("Nothing was imported: \"%1\" could not be read as an Excel workbook.\n\n%2")
                   .arg(QDir::toNativeSeparators(path), why),
               MsgButtons::OK, MsgIcon::Critical, kTitle);
    };
    office::ColumnCells book;
    office::ReadProgress progress;
    try {
        // The worker only fills book with the two columns. progress lets the box show how far the
        // read got and carries a cancel back to it.
        const LongReadEnd end = readWhileWaiting(*this, readingText(path), progress, [&] {
            book = office::readColumns(path, {*nameColumnNumber, *mobileColumnNumber}, &progress);
        });
        // A cancelled read stores nothing and shows no message.
        if (end == LongReadEnd::Cancelled)
            return;
    } catch (const office::Error& error) {
        // Only office::Error and bad_alloc become a message here. Any other exception passes on to
        // the caller.
        unreadable(error.message());
        return;
    } catch (const std::bad_alloc&) {
        unreadable(QStringLiteral("It needs more memory than there is to spare."));
        return;
    }
    // The cell the column letters and the row number name; past the sheet's last row every cell is empty.
    const auto cellOf = [&](int column, int row) {
        // Rows past office::kMaxRows read as empty, so the look-ahead below may step past the
        // sheet's last row.
        return row > office::kMaxRows ? QString() : book.cell(row, column);
    };

    // Row by row, as long as the sheet goes on: ten empty name cells in a row end it.
    db::ContactBatch batch;
    // total is the last row the read found. done is clamped to it, because empty rows after it may
    // still be visited.
    StoreProgress stored{0, book.lastRow()};
    int row = 1;
    const auto addNext = [&] {
        // done counts the rows passed before this one, so row 1 gives 0.
        stored.done = std::min<qint64>(row - 1, stored.total);
        const QString name = cellOf(*nameColumnNumber, row);
        // An empty name cell ends the import only if the nine after it are empty too. With names
        // in rows 1 to 3 and row 8, row 4 looks ahead, finds row 8, and the import goes on; rows 4
        // to 7 add nothing.
        if (name.isEmpty()) {
            bool more = false;
            for (int k = 1; k <= kEmptyRowsAfter && !more; ++k)
                more = !cellOf(*nameColumnNumber, row + k).isEmpty();
            if (!more)
                return false;
        } else {
            // Only the last 10 characters of the mobile cell follow the prefix. A cell
            // "12345678901234" with prefix "+91" gives "+915678901234".
            batch.add(name, prefix + cellOf(*mobileColumnNumber, row).right(10), group);
        }
        // Each call handles one row and returns true until the end of the names is found.
        ++row;
        return true;
    };
    try {
        if (storeWhileWaiting(*this, storingText(path, group), QStringLiteral("rows"), batch, stored, addNext) ==
            LongReadEnd::Cancelled)
            return;
    } catch (const db::Error& error) {
        // db::NoIdLeft gets a short message of its own. Any other database error gets the text
        // explaining that nothing was stored.
        if (error.number() == db::NoIdLeft) {
            MsgBox(QStringLiteral("Nothing was imported: ") + error.description(), MsgButtons::OK, MsgIcon::Critical,
                   kTitle);
            return;
        }
        MsgBox(nothingStored(error), MsgButtons::OK, MsgIcon::Critical, kTitle);
        return;
    }

    // After a success, the new-group box is hidden again and Combo1 is refilled, which leaves no
    // group chosen.
    Text4->hide();
    fillGroups(Combo1, db::groupList());
    MsgBox(QStringLiteral("Contacts Imported Successfully"), MsgButtons::OK, MsgIcon::Information, kTitle);
    // Texts cut to office::kMaxCellText are counted by the read and reported after the success
    // message.
    if (book.cutTexts() > 0)
        MsgBox(QStringLiteral("%1 of the texts read held more than %2 characters, the most a cell holds, and were "
                              "imported cut to that length.")
                   .arg(book.cutTexts())
                   .arg(office::kMaxCellText),
               MsgButtons::OK, MsgIcon::Information, kTitle);
}

// ---- Excel export ---------------------------------------------------------------------

void add_entry::KestaButton2_Click()
{
    QStringList groups;
    // Ticked groups are collected in list order, which is also the order they are written in.
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->checkState() == Qt::Checked)
            groups << List1->item(i)->text();
    }
    // With nothing ticked, no file dialog is shown.
    if (groups.isEmpty()) {
        MsgBox(QStringLiteral("Please Select Group you want to export"), MsgButtons::OK, MsgIcon::None);
        return;
    }

    QString chosenFilter;
    QString path = platform::dialogs().saveFile(QStringLiteral("Save As"), QString(),
                                                kXlsFilter + QStringLiteral(";;") + kXlsxFilter, &chosenFilter);
    if (path.trimmed().isEmpty())
        return;  // cancelled
    // A name without a suffix gets the suffix of the chosen filter. Any filter other than the
    // .xlsx one gives ".xls".
    if (QFileInfo(path).suffix().isEmpty())
        path += chosenFilter == kXlsxFilter ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    // A reason returned here refuses the path before any workbook is built, and the reason is
    // shown to the operator.
    if (const std::optional<QString> why = db::databaseFileAt(path)) {
        MsgBox(QStringLiteral("Nothing was exported: %1 Choose another file.").arg(*why), MsgButtons::OK,
               MsgIcon::Critical, kTitle);
        return;
    }

    int count = 0;
    try {
        office::Workbook book;
        book.setCell(QStringLiteral("A1"), QStringLiteral("Name"));
        book.setCell(QStringLiteral("B1"), QStringLiteral("Group"));
        book.setCell(QStringLiteral("C1"), QStringLiteral("Mobile Number"));
        // Row 1 holds the headings and each contact takes the next row, so at the end row - 1
        // equals count.
        int row = 1;
        for (const QString& group : groups) {
            // Within each group, contacts are written by id in descending order.
            for (const db::Contact& contact : db::contactsOfGroup(group, db::ContactOrder::ByIdDescending)) {
                ++row;
                const QString number = QString::number(row);
                book.setCell(QStringLiteral("A") + number, contact.name);
                book.setCell(QStringLiteral("B") + number, contact.group);
                book.setCell(QStringLiteral("C") + number, contact.mobile);
                ++count;
            }
        }
        book.saveAs(path);
    } catch (const office::Error& error) {
        MsgBox(QStringLiteral("Nothing was exported.\n\n%1").arg(error.message()), MsgButtons::OK, MsgIcon::Critical,
               kTitle);
        return;
    }
    // The count is shown with the full path, including any suffix added above.
    MsgBox(QString::number(count) + QStringLiteral(" Contects Exported Successfully and saved as:- ") +
               QStringLiteral("\r\n") + path,
           MsgButtons::OK, MsgIcon::Information, kTitle);
}

// ---- vCard folder import -----------------------------------------------------------------

void add_entry::Command3_Click()
{
    const QString folder =
        platform::dialogs().chooseFolder(QStringLiteral("Select Folder to import .vcf files"), QString());
    // A folder that no longer exists is passed over without a message.
    if (folder.isEmpty())
        return;  // cancelled
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // A folder this user may not list would look empty.
    const QFileInfo folderInfo(folder);
    // Unlike the checks before it, this one throws instead of showing a message itself.
    if (!folderInfo.isReadable() || !folderInfo.isExecutable())
        throw std::runtime_error(QStringLiteral("Can not read the folder %1: Permission denied")
                                     .arg(QDir::toNativeSeparators(folder))
                                     .toStdString());

    // Every file counts, whatever it is; subfolders do not.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // An empty folder still empties the list and becomes the folder named when storing.
    if (files.isEmpty()) {
        vcfList_->replace(VcfEntries());
        vcfFolder_ = folder;
        MsgBox(QStringLiteral("Folder contains No files"), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    QStringList paths;
    office::ReadProgress progress;
    for (const QFileInfo& file : files) {
        if (isVcfName(file.fileName())) {
            paths << file.filePath();
            // The box measures the scan in bytes of .vcf files: total is their summed size, and
            // readvcf hands done to readTextLines.
            progress.total += file.size();
        }
    }

    // Read aside: a cancelled scan leaves the list as it was.
    scanned_ = VcfEntries();
    unreadVcf_.clear();
    // readvcf runs on the worker and reaches progress only through scanProgress_. The guard below
    // clears it on every way out, thrown ones included.
    scanProgress_ = &progress;
    // A read cut short leaves no contact's name behind for the next scan.
    const auto done = qScopeGuard([this] {
        scanProgress_ = nullptr;
        nam.clear();
    });
    // The worker fills scanned_, unreadVcf_ and nam of this window while the window waits in the
    // progress box.
    const LongReadEnd end = readWhileWaiting(*this, readingText(folder), progress, [&] {
        for (const QString& path : paths) {
            // Cancel is checked here between files and, inside readvcf, between lines.
            // ReadCancelled ends the whole scan.
            if (progress.cancelled.load(std::memory_order_relaxed))
                throw office::ReadCancelled();
            readvcf(path);
        }
    });
    if (end == LongReadEnd::Cancelled) {
        // Whatever the cut-short scan gathered is dropped, and its blocks are freed.
        scanned_ = VcfEntries();
        return;
    }
    // exchange moves the scan into the model and leaves scanned_ empty for the next scan.
    vcfList_->replace(std::exchange(scanned_, VcfEntries()));
    vcfFolder_ = folder;
    Module1::SetListHorizontalExtent(listvcf, 500);

    if (!unreadVcf_.isEmpty()) {
        // With 25 unread files, 20 are named and a last line reads "... and 5 more.".
        QStringList named = unreadVcf_.mid(0, kMaxNamedFiles);
        if (unreadVcf_.size() > kMaxNamedFiles)
            named << QStringLiteral("... and %1 more.").arg(unreadVcf_.size() - kMaxNamedFiles);
        MsgBox(QStringLiteral("These .vcf files could not be read, or not whole; what they gave is listed.\n\n") +
                   named.join(QLatin1Char('\n')),
               MsgButtons::OK, MsgIcon::Critical);
    }
    // A folder with no .vcf file, or whose files gave no matching number, ends here, after any
    // message about unread files.
    if (vcfList_->rowCount() == 0) {
        MsgBox(QStringLiteral("There is no .vcf file in selected folder"), MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    listvcf->show();
    framevcf->show();
}

QString add_entry::readvcf(const QString& filepath)
{
    if (filepath.isEmpty())
        return QString();
    // A contact's name is an empty text until its name line comes, never a missing one.
    nam = QLatin1String("");
    bool cut = false;
    bool full = false;
    QString error;
    const platform::FileBytes::Outcome outcome = platform::readTextLines(
        filepath, kMaxVcfLineChars,
        [&](const QString& rawLine, bool lineCut) {
            // Cancel is heard between lines too, so one large file does not hold up the scan.
            if (scanProgress_ && scanProgress_->cancelled.load(std::memory_order_relaxed))
                throw office::ReadCancelled();
            const QString line = trimSpaces(rawLine);
            // These tests ignore case, so "N:" and "TEL;" match as well.
            const bool nameLine = line.startsWith(QLatin1String("n:"), Qt::CaseInsensitive);
            const bool telLine = line.startsWith(QLatin1String("tel;"), Qt::CaseInsensitive);
            // Only a cut name line or number line is reported. Other long lines are cut without
            // notice.
            cut = cut || (lineCut && (nameLine || telLine));
            if (nameLine) {
                // Semicolons between name parts become spaces: "Doe;Jane;;;" gives "Doe Jane   ",
                // trailing spaces kept.
                QString name = line.mid(2);
                name.replace(QLatin1Char(';'), QLatin1Char(' '));
                // A name of only semicolons or blanks becomes "NO Name". Any other name is kept
                // with its blanks.
                nam = trimSpaces(name).isEmpty() ? QStringLiteral("NO Name") : name;
            } else if (line.startsWith(QLatin1String("n;"), Qt::CaseInsensitive)) {
                // A name line with parameters, starting "N;", is not parsed, so each such contact
                // is listed as "No Name".
                nam = QStringLiteral("No Name");
            } else if (telLine) {
                // The number is lower-cased and taken after the first colon of the rest. With no
                // colon the whole rest is the number, so "TEL;CELL:+9123" gives "+9123".
                const QString rest = line.toLower().mid(4);
                const qsizetype colon = rest.indexOf(QLatin1Char(':'));
                numbur = colon < 0 ? rest : rest.mid(colon + 1);
                // Only numbers starting with 9, 09, +9 or 009 are listed. Others are passed over
                // without notice.
                if (numbur.startsWith(QLatin1Char('9')) || numbur.startsWith(QLatin1String("09")) ||
                    numbur.startsWith(QLatin1String("+9")) || numbur.startsWith(QLatin1String("009"))) {
                    // The list holds at most INT_MAX entries, the most rows a model can count.
                    // Later numbers only set full.
                    if (scanned_.size() < kMaxVcfEntries)
                        scanned_.add(nam, numbur);
                    else
                        full = true;
                }
            }
        },
        &error, scanProgress_ ? &scanProgress_->done : nullptr);
    // nam is cleared once the file ends, so the next file starts without this file's name.
    nam.clear();

    const QString name = QDir::toNativeSeparators(filepath);
    // Each file gets at most one reason, in this order: not an ordinary file, a read error, a full
    // list, a cut line.
    if (outcome == platform::FileBytes::NotRegular)
        unreadVcf_ << name + QStringLiteral(": it is not an ordinary file (it may be a pipe or a device).");
    else if (outcome == platform::FileBytes::Failed)
        unreadVcf_ << name + QStringLiteral(": ") + error;
    else if (full)
        unreadVcf_ << name + QStringLiteral(": the list was full (%1 numbers); the numbers after that were not "
                                            "listed.")
                                 .arg(kMaxVcfEntries);
    else if (cut)
        unreadVcf_ << name + QStringLiteral(": a name or number line longer than %1 characters was cut short.")
                                 .arg(kMaxVcfLineChars);
    // This always returns an empty string. What was read goes into scanned_ and unreadVcf_
    // instead.
    return QString();
}

QString add_entry::VcfNames(qsizetype index) const
{
    // These accessors read the list shown, not a scan in progress.
    return vcfList_->entries().name(index);
}

QString add_entry::VcfNumbers(qsizetype index) const
{
    return vcfList_->entries().number(index);
}

qsizetype add_entry::vcfCount() const
{
    return vcfList_->entries().size();
}

bool add_entry::vcfTicked(qsizetype index) const
{
    return vcfList_->entries().ticked(index);
}

void add_entry::listvcf_DblClick() {}

void add_entry::Combo2_Click()
{
    // An empty combo text hides the import button.
    if (!Combo2->currentText().isEmpty()) {
        btnvcf->show();
        btnvcf->setCaption(QStringLiteral("Import to \r\n") + Combo2->currentText() + QStringLiteral("\r\nGroup"));
    } else {
        btnvcf->hide();
        btnvcf->setCaption(QStringLiteral("Import"));
    }
}

void add_entry::Check1_Click()
{
    // Ticking shows the new-group box and the button, whatever the combo holds.
    if (Check1->isChecked()) {
        txtnewgrp->show();
        btnvcf->show();
        return;
    }
    txtnewgrp->hide();
    // Unticking falls back to the combo: its group goes into the caption if one is chosen, and
    // otherwise the button is hidden.
    if (!Combo2->currentText().isEmpty())
        btnvcf->setCaption(QStringLiteral("Import to\r\n") + Combo2->currentText() + QStringLiteral("\r\nGroup"));
    else
        btnvcf->hide();
}

void add_entry::txtnewgrp_Change()
{
    // A blank name leaves the caption as it was.
    if (!trimSpaces(txtnewgrp->text()).isEmpty())
        btnvcf->setCaption(QStringLiteral("Import to \r\n") + txtnewgrp->text() + QStringLiteral("\r\nGroup"));
}

void add_entry::btnvcf_Click()
{
    QString group;
    if (Check1->isChecked()) {
        // Check1, not the box last typed in, picks the group. The name is trimmed of blanks and
        // then compared with the hint text.
        group = trimSpaces(txtnewgrp->text());
        if (group.isEmpty() || group == kNewGroupHint) {
            MsgBox(QStringLiteral("Plese enter group name for New Group"), MsgButtons::OK, MsgIcon::Critical, kTitle);
            return;
        }
    } else {
        group = trimSpaces(Combo2->currentText());
        if (group.isEmpty()) {
            MsgBox(QStringLiteral("Please select group"), MsgButtons::OK, MsgIcon::Critical, kTitle);
            return;
        }
    }

    // The list cannot change meanwhile: the box holds back the operator's input.
    const VcfEntries& entries = vcfList_->entries();
    StoreProgress progress;
    for (qsizetype i = 0; i < entries.size(); ++i)
        progress.total += entries.ticked(i) ? 1 : 0;
    db::ContactBatch batch;
    qsizetype next = 0;
    const auto addNext = [&] {
        // Each call skips unticked entries and adds the next ticked one. With ticks on entries 0
        // and 3, the calls add 0, then add 3, then return false.
        while (next < entries.size() && !entries.ticked(next))
            ++next;
        if (next >= entries.size())
            return false;
        batch.add(entries.name(next), entries.number(next), group);
        ++next;
        ++progress.done;
        return true;
    };
    try {
        if (storeWhileWaiting(*this,
                              QStringLiteral("Storing the contacts listed from \"%1\" in group \"%2\" ...")
                                  .arg(QDir::toNativeSeparators(vcfFolder_), group),
                              QStringLiteral("contacts"), batch, progress, addNext) == LongReadEnd::Cancelled)
            return;
    } catch (const db::Error& error) {
        // The messages here match the Excel import's, except that the general error message adds
        // its own first line.
        if (error.number() == db::NoIdLeft)
            MsgBox(QStringLiteral("Nothing was imported: ") + error.description(), MsgButtons::OK, MsgIcon::Critical,
                   kTitle);
        else
            MsgBox(QStringLiteral("Error occured. can not contineou\n\n") + nothingStored(error), MsgButtons::OK,
                   MsgIcon::Critical);
        return;
    }
    // done counts the ticked entries added, and all of them are stored once storeWhileWaiting
    // returns Done.
    const qint64 count = progress.done;
    MsgBox(QString::number(count) + QStringLiteral(" Contacts Imported successfully to [ ") + group +
               QStringLiteral(" ] Group"),
           MsgButtons::OK, MsgIcon::Information, kTitle);
}
