/*
 * Drives the SMS counter window through its load, report, detail, reset and delete actions against
 * the database, and checks what its grid, labels, buttons and dialogs show. The fixture pins the
 * clock and empties sms_reset before each test. Its helpers add counter periods and batch records,
 * open the window, pick a date range and run the report, click grid cells, and flatten the grid
 * into text lines with their highlight colours. Tests compare those lines and the window's per-row
 * id vectors with the expected report, and read the tables afterwards to see what a delete
 * removed. Dialog answers are set before a click and the boxes shown are read afterwards.
 */
#include "KestaTest.h"

#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/sms_counter.h"
#include "platform/Clock.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// The colours grid() recognises: in the expected reports red marks each period's closing row
// ('Reset The Counter' or 'Current Counter'), and blue marks the grand total row.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

class CounterWindowTest : public KestaTest {
protected:
    // Pins the clock to noon of one fixed day, which the From picker starts at and a reset stores
    // as its date. Emptying sms_reset means every test starts without a counter period and adds
    // only the ones it needs.
    void SetUp() override
    {
        KestaTest::SetUp();
        platform::setClock([] { return QDateTime(QDate(2026, 1, 9), QTime(12, 0)); });
        sql("delete from sms_reset");
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        // Clears the pinned clock after the base teardown so later tests do not inherit it.
        platform::setClock({});
    }

    // Adds a counter period with counter_id 0 and returns its id, so the call can be passed
    // straight as the period argument of record().
    qint32 reset(qint32 id, const QString& date = "2026-01-01")
    {
        sql("insert into sms_reset (id, date, counter_id) values (?, ?, 0)", {id, date});
        return id;
    }

    // Inserts one batch record with status 1. counter is the number of messages it sent. period
    // fills sms_reset_id and may be a null QVariant for a record of no period. notSent holds the
    // comma-separated failures, '-' where none failed.
    void record(qint32 id, const QString& date, int counter, const QVariant& period, const QString& group = "Team",
                const QVariant& notSent = "-", const QString& msg = "Hello")
    {
        sql("insert into sms_counter (id, date, status, counter, frm_counter, msg, grp, not_sent, sms_reset_id) "
            "values (?, ?, 1, ?, 0, ?, ?, ?, ?)",
            {id, date, counter, msg, group, notSent, period});
    }

    // Marks a failed number of a record as possibly sent.
    void maybeSent(qint32 id, const QString& number)
    {
        sql("insert into sms_counter_maybe_sent (batch_id, number) values (?, ?)", {id, number});
    }

    sms_counter& open()
    {
        // Clears the dialogs after showing the window, so only boxes raised by the test's own
        // clicks are checked.
        sms_counter& w = Forms::show<sms_counter>();
        dialogs.clear();
        return w;
    }

    // Fills From and To and clicks Command1, the button that builds the report for that range.
    static void report(sms_counter& w, const QDate& from, const QDate& to)
    {
        w.DTPicker1->setDate(from);
        w.DTPicker2->setDate(to);
        emit w.Command1->Click();
    }

    // Click carries no cell, so the current cell is set first for the window to act on.
    static void clickCell(sms_counter& w, int row, int col = 0)
    {
        w.MSFlexGrid1->setCurrentCell(row, col);
        emit w.MSFlexGrid1->Click();
    }

    // Each row as "text|text|text|text", merged cells once, with the colours of
    // columns 0 and 3 where they have one.
    static QStringList grid(const sms_counter& w)
    {
        QStringList rows;
        const CounterGrid* g = w.MSFlexGrid1;
        for (int r = 0; r < g->Rows(); ++r) {
            QStringList cells;
            // Steps by each cell's span so a merged cell counts once, and by at least one so a
            // zero span cannot stall the loop. For example, a closing row whose label spans the
            // first three of four columns gives two parts: label and total.
            for (int c = 0; c < g->columnCount(); c += std::max(1, g->columnSpan(r, c)))
                cells << g->TextMatrix(r, c);
            QString row = cells.join('|');
            for (int c : {0, 3}) {
                const QTableWidgetItem* item = g->item(r, c);
                // A missing item yields an invalid colour, which matches neither and adds no
                // suffix.
                const QColor colour = item ? item->background().color() : QColor();
                if (colour == kRed)
                    row += " red";
                else if (colour == kBlue)
                    row += " blue";
            }
            rows << row;
        }
        return rows;
    }

    // Ascending ids, so comparisons do not depend on the order rows were inserted or deleted.
    QList<qint32> ids(const QString& table) 
    {
        QList<qint32> list;
        for (const QVariantList& r : sqlRows("select id from " + table + " order by id"))
            list << r[0].toInt();
        return list;
    }
};

TEST_F(CounterWindowTest, CounterLabelAtLoad)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString label;
        bool showDetail;
    };
    // Each case checks what load alone sets: the label from the newest period's records, Command1
    // enabled only once a period exists, the period delete button off, the frame hidden, the
    // pickers, and four empty rows under the four-column heading. The last case shows that a
    // record with counter 0 still gives the count line, not the no-messages text.
    const std::vector<Case> cases = {
        {"no reset yet", [] {}, "RESET THE COUNTER", false},
        {"no record in the period",
         [this] {
             // Record 1 belongs to period 1, while reset(2) adds a newer period with no record, so
             // the label reports none.
             record(1, "2026-01-02", 7, reset(1));
             reset(2);
         },
         "No Messages Send", true},
        {"records of the period",
         [this] {
             reset(1);
             record(1, "2026-01-02", 3, 1);
             // The label sums the counters of the newest period: 3 + 4 gives 7.
             record(2, "2026-01-03", 4, 1);
         },
         "Sent SMS since last reset :  7", true},
        {"every message failed", [this] { record(1, "2026-01-02", 0, reset(1)); },
         "Sent SMS since last reset :  0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from sms_counter");
        sql("delete from sms_reset");
        c.arrange();
        sms_counter& w = open();
        EXPECT_EQ(w.Label6->text(), c.label);
        EXPECT_EQ(w.Command1->isEnabled(), c.showDetail);
        EXPECT_FALSE(w.KestaButton1->isEnabled());
        EXPECT_TRUE(w.Frame1->isHidden());
        EXPECT_EQ(w.DTPicker1->date(), QDate(2026, 1, 9));
        EXPECT_EQ(w.DTPicker2->displayFormat(), "dd/MM/yy");
        EXPECT_EQ(grid(w), (QStringList{"Date|From|To|Total", "|||", "|||", "|||", "|||"}));
        // Unloading makes the next case's open() load the window again, as the label is set only
        // at load.
        Forms::unload<sms_counter>();
    }
}

TEST_F(CounterWindowTest, ReportCutsTheRecordsIntoPeriodsWithSubtotalsAndATotal)
{
    reset(3);
    reset(4);
    record(1, "2026-01-02", 2, 3, "Team");
    record(2, "2026-01-02", 5, 3, "Family");
    record(3, "2026-01-03", 1, 4, "Team");
    record(4, "2026-01-05", 4, 4, "Friends");
    record(5, "2026-01-06", 3, 4, "Team");
    record(6, "2026-01-20", 9, 4, "Team");  // after the range
    sms_counter& w = open();
    // Period 3's two records in range sum to 2 + 5 = 7 under 'Reset The Counter'. Period 4's three
    // sum to 1 + 4 + 3 = 8 under 'Current Counter'. The record past To is left out, so the total
    // is 15.
    report(w, QDate(2026, 1, 1), QDate(2026, 1, 10));

    EXPECT_EQ(grid(w), (QStringList{
                           "Date|Group|Total",
                           "02/01/26|Team|2",
                           "02/01/26|Family|5",
                           "Reset The Counter|7 red red",
                           "03/01/26|Team|1",
                           "05/01/26|Friends|4",
                           "06/01/26|Team|3",
                           "Current Counter|8 red red",
                           "Total|15 blue blue",
                       }));
    // Both vectors hold one entry per grid row. Counter ids are 0 on the heading, closing and
    // total rows. A closed period's own closing row carries its reset id, while 'Current Counter'
    // and the total carry 0.
    EXPECT_EQ(w.RowCounterIds, (std::vector<qint32>{0, 1, 2, 0, 3, 4, 5, 0, 0}));
    EXPECT_EQ(w.RowResetIds, (std::vector<qint32>{0, 3, 3, 3, 4, 4, 4, 0, 0}));
    EXPECT_EQ(w.GrandTotal, 15);
    EXPECT_EQ(w.MSFlexGrid1->Row(), 8);
    EXPECT_TRUE(w.KestaButton1->isEnabled());
}

TEST_F(CounterWindowTest, TheHeadingStaysAboveTheRowsScrolledToTheWhiteOnBlueTotal)
{
    reset(1);
    // Forty records of one period give the heading, 40 rows, 'Current Counter' and the total. So
    // the total is row 42, and the report needs scrolling at this window size.
    for (int id = 1; id <= 40; ++id)
        record(id, "2026-01-05", id, 1);
    sms_counter& w = open();
    w.resize(800, 600);
    report(w, QDate(2026, 1, 1), QDate(2026, 1, 10));
    CounterGrid* g = w.MSFlexGrid1;
    const int total = 42;
    ASSERT_EQ(g->TextMatrix(total, 0), "Total");

    // The top of the grid's cells as the operator sees it, one row high (the scroll bar left out).
    const auto top = [g] {
        // Copies a strip one default row high across the viewport's width from the grabbed grid,
        // so comparing strips compares what sits at the top.
        return g->grab().toImage().copy(0, 0, g->viewport()->geometry().right(),
                                        g->verticalHeader()->defaultSectionSize());
    };
    g->scrollToTop();
    const QImage heading = top();
    g->scrollTo(g->model()->index(total, 3));
    ASSERT_GT(g->verticalScrollBar()->value(), 0) << "the report is longer than the grid";
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->model()->index(total, 3))));
    // The top strip is unchanged after scrolling the total into view, so the heading stays fixed
    // above the scrolled rows.
    EXPECT_EQ(top(), heading);

    for (int col : {0, 3}) {
        EXPECT_EQ(g->item(total, col)->background().color(), kBlue);
        EXPECT_EQ(g->item(total, col)->foreground().color(), QColor(Qt::white));
    }
}

TEST_F(CounterWindowTest, ARangeWithoutRecordsGivesZeroSubtotalAndTotal)
{
    reset(1);
    record(1, "2026-01-05", 3, 1);
    sms_counter& w = open();
    // From after To reports like a range with no record: nothing between the heading and the zero
    // closing and total rows.
    for (const auto& [from, to] : std::vector<std::pair<QDate, QDate>>{
             {QDate(2026, 2, 1), QDate(2026, 2, 28)},  // no record in it
             {QDate(2026, 1, 6), QDate(2026, 1, 4)},   // From after To
         }) {
        report(w, from, to);
        EXPECT_EQ(grid(w), (QStringList{"Date|Group|Total", "Current Counter|0 red red", "Total|0 blue blue"}));
    }
}

TEST_F(CounterWindowTest, ResetAddsAPeriodStartingAfterTheNewestRecord)
{
    struct Case {
        const char* name;
        bool withRecords;
        qint32 counterId;
    };
    // Records of null period leave the table without a period, so Command1 starts disabled. The
    // new period's counter_id is the newest record's id (12), or 0 when there is no record.
    for (const Case& c : {Case{"empty table", false, 0}, Case{"with records", true, 12}}) {
        SCOPED_TRACE(c.name);
        sql("delete from sms_counter");
        sql("delete from sms_reset");
        if (c.withRecords) {
            record(11, "2026-01-02", 1, QVariant());
            record(12, "2026-01-03", 1, QVariant());
        }
        sms_counter& w = open();
        ASSERT_FALSE(w.Command1->isEnabled());

        // Answering No adds no period and leaves Command1 off.
        dialogs.answer(MsgAnswer::No);
        emit w.Command2->Click();
        EXPECT_EQ(sqlValue("select count(*) from sms_reset").toInt(), 0);
        EXPECT_FALSE(w.Command1->isEnabled());

        dialogs.clear();
        // With the answers cleared, the click goes on past the question to the confirmation and
        // stores a period dated on the pinned day.
        emit w.Command2->Click();
        ASSERT_EQ(dialogs.boxes().size(), 2u);
        EXPECT_EQ(dialogs.boxes()[0].text, "Are You Sure want To Reset The counter");
        EXPECT_EQ(dialogs.boxes()[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(dialogs.boxes()[0].icon, MsgIcon::None);
        EXPECT_EQ(dialogs.boxes()[1].text, "SMS COUNTER RESET");
        EXPECT_EQ(dialogs.boxes()[1].icon, MsgIcon::None);
        EXPECT_EQ(sqlRows("select date, counter_id from sms_reset"),
                  (QList<QVariantList>{{"2026-01-09", c.counterId}}));
        EXPECT_TRUE(w.Command1->isEnabled());
        EXPECT_EQ(w.Label6->text(), "RESET THE COUNTER");  // computed at load only
        Forms::unload<sms_counter>();
    }
}

TEST_F(CounterWindowTest, DetailFrameShowsTheRecordAndItsFailedNumbers)
{
    reset(1);
    struct Case {
        const char* name;
        QVariant notSent;
        QStringList listed;
        QList<bool> ticked;
        QString failed, total;
        QStringList maybeSent = {};  // marked as possibly sent beside the record
    };
    // Total is sent plus failed: 6 + 2 = 8. A '-' or null not_sent lists nothing and leaves the
    // failed count empty. A number below 10 is unticked. A number marked possibly sent is listed
    // once with that note and unticked, while its later repeat stays plain and ticked, giving 6 +
    // 3 = 9.
    const std::vector<Case> cases = {
        {"nothing failed", "-", {}, {}, "", "6"},
        {"missing", QVariant(), {}, {}, "", "6"},
        {"two numbers", "0712345678,0798765432", {"0712345678", "0798765432"}, {true, true}, "2", "8"},
        {"a number below 10 and a name", "7,Ann", {"7", "Ann"}, {false, true}, "2", "8"},
        {"a number that may have been sent, and failed once more later", "0712345678,0798765432,0712345678",
         {"0712345678 - may have been sent", "0798765432", "0712345678"}, {false, true, true}, "3", "9",
         {"0712345678"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from sms_counter");
        sql("delete from sms_counter_maybe_sent");
        // The group and message hold markup, which the labels must show literally as plain text.
        record(1, "2026-01-05", 6, 1, "<b>Team</b>", c.notSent, "Sale <i>now</i>");
        for (const QString& number : c.maybeSent)
            maybeSent(1, number);
        sms_counter& w = open();
        report(w, QDate(2026, 1, 1), QDate(2026, 1, 9));
        // Row 1 column 2 shows that a click in any column of a record row opens its detail.
        clickCell(w, 1, 2);
        EXPECT_TRUE(w.Frame1->isVisible());
        EXPECT_EQ(w.Label8->text(), "Sale <i>now</i>");
        EXPECT_EQ(w.Label8->textFormat(), Qt::PlainText);
        EXPECT_EQ(w.lbl_grp->text(), "<b>Team</b>");
        EXPECT_EQ(w.lbl_grp->textFormat(), Qt::PlainText);
        EXPECT_EQ(w.lbl_date->text(), "05/01/26");
        EXPECT_EQ(w.lbl_suc->text(), "6");
        EXPECT_EQ(w.lbl_fail->text(), c.failed);
        EXPECT_EQ(w.lbl_tot->text(), c.total);
        QStringList listed;
        QList<bool> ticked;
        for (int i = 0; i < w.List3->count(); ++i) {
            listed << w.List3->item(i)->text();
            ticked << (w.List3->item(i)->checkState() == Qt::Checked);
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(ticked, c.ticked);

        // A closing row shows the frame empty; Close hides it.
        clickCell(w, 2);
        EXPECT_TRUE(w.Frame1->isVisible());
        EXPECT_TRUE(w.Label8->text().isEmpty());
        EXPECT_EQ(w.List3->count(), 0);
        emit w.Command4->Click();
        EXPECT_TRUE(w.Frame1->isHidden());
        Forms::unload<sms_counter>();
    }
}

TEST_F(CounterWindowTest, AClickOnAnEmptyCellDoesNothing)
{
    reset(1);
    sms_counter& w = open();
    // Before a report the grid holds only empty rows, so the click opens no frame and raises no
    // box.
    clickCell(w, 2);  // before the first report
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(CounterWindowTest, DeleteRemovesTheRecordTheFrameShows)
{
    reset(1);
    record(1, "2026-01-02", 2, 1);
    record(2, "2026-01-03", 3, 1);
    sms_counter& w = open();
    report(w, QDate(2026, 1, 1), QDate(2026, 1, 9));

    clickCell(w, 1);
    dialogs.answer(MsgAnswer::No);
    emit w.KestaButton2->Click();
    EXPECT_EQ(ids("sms_counter"), (QList<qint32>{1, 2}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Are You Sure want To Delete this counter"});
    EXPECT_EQ(dialogs.last().buttons, MsgButtons::YesNo);

    // The arrow keys move the current row; the record shown is the one deleted, with what is kept beside it.
    maybeSent(1, "0712345678");
    maybeSent(2, "0798765432");
    // Moving the current row without a click keeps record 1 in the frame. So record 1 is removed
    // although row 2 (record 2) is current; its possibly-sent row goes too, while record 2's
    // stays.
    w.MSFlexGrid1->setCurrentCell(2, 0);
    dialogs.clear();
    emit w.KestaButton2->Click();
    EXPECT_EQ(ids("sms_counter"), QList<qint32>{2});
    EXPECT_EQ(sqlRows("select batch_id from sms_counter_maybe_sent"), (QList<QVariantList>{{2}}));
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().text, "Deleted Successfully");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    EXPECT_EQ(grid(w), (QStringList{"Date|Group|Total", "03/01/26|Team|3", "Current Counter|3 red red",
                                    "Total|3 blue blue"}));
    // The grid is rebuilt from the remaining record and the frame is hidden.
    EXPECT_TRUE(w.Frame1->isHidden());
}

TEST_F(CounterWindowTest, DeleteWithoutARecordShownIsAnInvalidSelection)
{
    reset(1);
    record(1, "2026-01-02", 2, 1);
    sms_counter& w = open();
    report(w, QDate(2026, 1, 1), QDate(2026, 1, 9));
    clickCell(w, 2);  // the "Current Counter" row
    emit w.KestaButton2->Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Selection"});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "KestaSMS");

    // A record that went with its period meanwhile is no selection either.
    clickCell(w, 1);
    // The frame still shows record 1, but its row is gone from the table, so the delete finds no
    // selection.
    sql("delete from sms_counter");
    dialogs.clear();
    emit w.KestaButton2->Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Selection"});
}

TEST_F(CounterWindowTest, DeleteSelectedDetailsRemovesTheWholePeriod)
{
    reset(3);
    reset(4);
    record(1, "2025-12-20", 1, 3);  // of period 3, outside the range
    record(2, "2026-01-02", 2, 3);
    record(3, "2026-01-03", 3, 4);
    record(4, "2026-01-04", 4, QVariant());  // no period
    for (qint32 id : {1, 2, 3})
        maybeSent(id, "0712345678");
    sms_counter& w = open();
    report(w, QDate(2026, 1, 1), QDate(2026, 1, 9));
    ASSERT_EQ(grid(w), (QStringList{"Date|Group|Total", "02/01/26|Team|2", "Reset The Counter|2 red red",
                                    "03/01/26|Team|3", "Reset The Counter|3 red red", "04/01/26|Team|4",
                                    "Current Counter|4 red red", "Total|9 blue blue"}));

    // Rows that name no period: the total (current after the report), the closing row, a record without one.
    for (int row : {7, 6, 5}) {
        SCOPED_TRACE(row);
        dialogs.clear();
        // Row 7 is the total, row 6 'Current Counter', and row 5 record 4, which has no period.
        // Each gives the error box and deletes nothing.
        w.MSFlexGrid1->setCurrentCell(row, 0);
        emit w.KestaButton1->Click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Selection"});
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, "KestaSMS");
    }

    // The separator closing period 3 stands for it.
    dialogs.clear();
    w.MSFlexGrid1->setCurrentCell(2, 0);
    emit w.KestaButton1->Click();
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.boxes()[0].text, "Are You Sure want To Delete the counter");
    EXPECT_EQ(dialogs.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.boxes()[1].text, "Deleted Successfully");
    // All of period 3 goes: its reset and every record, including record 1 outside the range, with
    // their possibly-sent rows. Record 4, of no period, stays.
    EXPECT_EQ(ids("sms_reset"), QList<qint32>{4});
    EXPECT_EQ(ids("sms_counter"), (QList<qint32>{3, 4}));
    EXPECT_EQ(sqlRows("select batch_id from sms_counter_maybe_sent"), (QList<QVariantList>{{3}}));
    // The report is rebuilt without period 3: total 3 + 4 = 7.
    EXPECT_EQ(grid(w), (QStringList{"Date|Group|Total", "03/01/26|Team|3", "Reset The Counter|3 red red",
                                    "04/01/26|Team|4", "Current Counter|4 red red", "Total|7 blue blue"}));
}

}  // namespace
