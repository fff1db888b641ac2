/*
 * Exercises the db statement functions on the database the fixture opens: contact ids and their
 * upper end, ContactBatch imports and how they block other use of the connection, case-folded
 * matching of groups and templates through the foldcase collation, send records with their kept
 * failures and period sums, templates, the settings port, null texts, and the error numbers of
 * failed writes. Most tests write through db:: functions and read back through them or through raw
 * SQL with sql, sqlRows and sqlValue. OtherProgram stands for a second connection, one without the
 * program's collation, that reads, writes or holds locks on the same file.
 */
#include "KestaTest.h"
#include "OtherProgram.h"

#include "db/Database.h"
#include "db/Statements.h"
#include "db/Transaction.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>

#include <functional>

namespace {

using db::Contact;

class StatementsTest : public KestaTest {
protected:
    // Adds in order, one statement each; the first throw stops the rest.
    void addContacts(const std::vector<Contact>& contacts)
    {
        for (const Contact& c : contacts)
            db::addContact(c);
    }
};

// Keeps only the ids, in list order, so the order a reader returns can be compared.
std::vector<qint32> ids(const std::vector<Contact>& contacts)
{
    std::vector<qint32> result;
    for (const Contact& c : contacts)
        result.push_back(c.id);
    return result;
}

TEST_F(StatementsTest, NextIdIsOneInAnEmptyTableElseHighestPlusOne)
{
    // With no rows the next id is 1. With ids 3 and 7 it is 8: the highest plus one, not the count
    // plus one, so gaps are kept.
    EXPECT_EQ(db::nextContactId(), 1);
    addContacts({{3, "a", "1", "g"}, {7, "b", "2", "g"}});
    EXPECT_EQ(db::nextContactId(), 8);
}

TEST_F(StatementsTest, ContactIdsEndAt2147483647WithoutWrapping)
{
    // 2147483647 is the largest qint32, so after 2147483646 exactly one id is left.
    addContacts({{2147483646, "a", "1", "g"}});
    EXPECT_EQ(db::nextContactId(), 2147483647);
    addContacts({{2147483647, "b", "2", "g"}});
    // With the last id taken, nextContactId throws NoIdLeft instead of wrapping to a negative id.
    try {
        db::nextContactId();
        FAIL() << "an id past the last";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.number(), db::NoIdLeft);
        EXPECT_TRUE(e.description().startsWith("No contact id is left")) << e.description().toStdString();
    }
}

TEST_F(StatementsTest, ABatchThatRunsOutOfIdsLeavesNothingOfItStored)
{
    // Six thousand ids are left: the next contact finds none, and none of the batch stays.
    addContacts({{2147483647 - 6000, "old", "1", "g"}});
    // The old contact leaves 6000 ids, from 2147483647 - 5999 up to 2147483647. The loop tries
    // 6001 adds, so added stops at 6000 when the 6001st throws. Yet stored() is 0 and only the old
    // row is left, so a batch that runs out keeps none of its rows.
    db::ContactBatch batch;
    int added = 0;
    try {
        for (; added <= 6000; ++added)
            batch.add(QStringLiteral("new %1").arg(added), QStringLiteral("2"), QStringLiteral("g"));
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.number(), db::NoIdLeft);
        EXPECT_TRUE(e.description().startsWith("Too few contact ids are left")) << e.description().toStdString();
    }
    EXPECT_EQ(added, 6000);
    EXPECT_EQ(batch.stored(), 0);
    batch.finish();
    EXPECT_EQ(sqlRows("select id, name from smstable"), (QList<QVariantList>{{2147483647 - 6000, "old"}}));
}

// Window events run between the contacts of a long import. Whatever runs
// then and uses the connection (a timer's write, a window reading its lists)
// is refused at once and says why: it never joins the import's change, to be
// rolled back with it, nor reads rows that may yet be rolled back. Once the
// batch has ended, stored or not, everything works again.
TEST_F(StatementsTest, WhileABatchIsOpenEveryOtherStatementIsRefusedAndNothingJoinsIt)
{
    struct Case {
        const char* name;
        std::function<void()> statement;
    };
    // Each case uses the connection in another way: plain writes, a transaction of its own, a raw
    // COMMIT or ROLLBACK that would end the batch's change, reads, and a QSqlQuery straight on
    // db::connection(). Every one must be refused with ChangeUnderWay.
    const std::vector<Case> cases = {
        {"a contact added", [] { db::addContact({100, "stray", "1", "Other"}); }},
        {"a template saved", [] { db::addTemplate("stray", QDate(2026, 1, 5)); }},
        {"a send record", [] { db::addBatch({QDate(2026, 1, 5), 1, "m", "Other", std::nullopt, 1}); }},
        {"the port saved", [] { db::setSettingsPort("COM9"); }},
        {"a change of its own",
         [] {
             db::Transaction change;
             db::deleteGroup("Imported");
             change.commit();
         }},
        {"a commit", [] { db::execute("COMMIT"); }},
        {"a rollback", [] { db::execute("ROLLBACK"); }},
        {"the group list read", [] { db::groupList(); }},
        {"every contact read row by row", [] { db::forEachContactNumber([](qint32, QStringView) {}); }},
        {"a statement of the driver's own",
         [] {
             QSqlQuery q(db::connection());
             // A failure is turned into db::Error through throwError, which the catch expects.
             if (!q.exec(R"(insert into smstable (id, name, "Mobile number", f1) values (101, 'stray', '1', 'Other'))"))
                 db::throwError(q.lastError());
         }},
    };
    // The port is read first, so the refused setSettingsPort can be shown to have changed nothing.
    const QString port = db::settingsPort();
    // In the second round the table still holds only rows 1 and 2 stored by the first round, so
    // the discarded batch's two contacts are gone. The group list still reads "Imported" because
    // of those earlier rows.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the batch stored" : "the batch discarded");
        {
            db::ContactBatch batch;
            batch.add("first", "1", "Imported");
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                try {
                    c.statement();
                    ADD_FAILURE() << "not refused";
                } catch (const db::Error& e) {
                    EXPECT_EQ(e.number(), db::ChangeUnderWay) << e.description().toStdString();
                    EXPECT_TRUE(e.description().startsWith("Contacts are being imported, and until the import has "
                                                           "ended nothing else may read or change the database"))
                        << e.description().toStdString();
                }
            }
            batch.add("second", "2", "Imported");
            if (stored)
                batch.finish();
            else
                batch.discard();
            // Ended: the window's own reads and writes work again at once.
            EXPECT_EQ(db::groupList(), QStringList{"Imported"});
        }
        EXPECT_EQ(sqlRows("select id, name, f1 from smstable order by id"),
                  (QList<QVariantList>{{1, "first", "Imported"}, {2, "second", "Imported"}}));
        // Both counts are zero, so the refused template and send record never reached their
        // tables.
        EXPECT_EQ(sqlValue("select count(*) from sent_items").toInt(), 0);
        EXPECT_EQ(sqlValue("select count(*) from sms_counter").toInt(), 0);
        EXPECT_EQ(db::settingsPort(), port);
    }
    db::addTemplate("later", QDate(2026, 1, 5));
    EXPECT_EQ(db::templateTexts(), QStringList{"later"});
}

TEST_F(StatementsTest, GroupNamesDifferingOnlyInCaseAreOneGroup)
{
    // "Friends" and "friends" are one group, and which spelling the list shows is not fixed, so it
    // is compared in lower case.
    addContacts({{1, "a", "1", "Friends"}, {2, "b", "2", "friends"}, {3, "c", "3", "Work"}});
    const QStringList groups = db::groupList();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toLower(), QStringLiteral("friends"));
    EXPECT_EQ(groups[1], QStringLiteral("Work"));
    EXPECT_EQ(db::contactsOfGroup(QStringLiteral("FRIENDS"), db::ContactOrder::ByName).size(), 2u);
}

TEST_F(StatementsTest, LetterCaseIsIgnoredInEveryAlphabet)
{
    struct Case {
        const char* name;
        QString stored;
        QString typed;
        bool same;
    };
    // Folding goes past ASCII: "ß" matches "SS", and the Greek final and plain sigma match one
    // capital. An accent is not case, so "Émile" and "Emile" stay two groups.
    const std::vector<Case> cases = {
        {"accented Latin", QStringLiteral("Émile"), QStringLiteral("éMILE"), true},
        {"Cyrillic", QStringLiteral("Привет"), QStringLiteral("ПРИВЕТ"), true},
        {"Greek final sigma", QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("σίσυφος"), true},
        {"German sharp s", QStringLiteral("Straße"), QStringLiteral("STRASSE"), true},
        {"accent is no case", QStringLiteral("Émile"), QStringLiteral("Emile"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        // Templates are rows of sent_items, so they are emptied too before each case.
        sql("delete from sent_items");
        addContacts({{1, "a", "1", c.stored}, {2, "b", "2", c.typed}, {3, "c", "3", "Zed"}});
        EXPECT_EQ(db::groupList().size(), c.same ? 2 : 3);
        EXPECT_EQ(db::contactsOfGroup(c.typed, db::ContactOrder::ByName).size(), c.same ? 2u : 1u);
        db::addTemplate(c.stored, QDate(2026, 1, 1));
        EXPECT_EQ(db::templateExists(c.typed), c.same);
        db::addBatch({QDate(2026, 1, 5), 1, "m", c.stored, std::nullopt, 1});
        EXPECT_EQ(db::batchesOfGroup(c.typed).size(), c.same ? 1u : 0u);
        // Send records are emptied so the next case's batchesOfGroup counts only its own.
        sql("delete from sms_counter");
        // deleteGroup returns the rows removed: 2 when both spellings fold together, else 1 (only
        // the typed one).
        EXPECT_EQ(db::deleteGroup(c.typed), c.same ? 2 : 1);
    }

    sql("delete from smstable");
    addContacts({{1, "a", "1", "bravo"}, {2, "b", "2", "Émile"}, {3, "c", "3", "Alpha"}, {4, "d", "4", "éMILE"},
                 {5, "e", "5", "ПРИВЕТ"}, {6, "f", "6", "Zed"}, {7, "g", "7", "привет"}});
    const QStringList groups = db::groupList();
    ASSERT_EQ(groups.size(), 5);
    // ASCII names sort without case (Alpha, bravo, Zed) ahead of "émile" and "привет", each a
    // folded pair shown once.
    EXPECT_EQ(groups.mid(0, 3), (QStringList{"Alpha", "bravo", "Zed"}));
    EXPECT_EQ(groups[3].toLower(), QStringLiteral("émile"));
    EXPECT_EQ(groups[4].toLower(), QStringLiteral("привет"));
}

TEST_F(StatementsTest, FoldedComparisonOrdersConsistently)
{
    struct Case {
        QString a, b;
        int order;  // a before b: -1, same: 0, after: 1
    };
    const std::vector<Case> cases = {
        {"abc", "ABD", -1},
        {"abc", "AB", 1},
        {"_x", "Ax", -1},  // as NOCASE: '_' comes before the folded 'a'
        {QString::fromUtf8("ab\u00E9"), QString::fromUtf8("AB\u00C9"), 0},
        {QString::fromUtf8("abz"), QString::fromUtf8("ab\u00E9"), -1},
        {QString::fromUtf8("\u212Aelvin"), "kELVIN", 0},  // the Kelvin sign folds to a plain k
        {QString::fromUtf8("Stra\u00DFe"), "STRASSE", 0},
        {QString::fromUtf8("Stra\u00DFe"), "STRASSEN", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " / " + c.b).toStdString());
        // Equality is tested first and less-than second, both under foldcase. The four bound
        // values are a, b, a, b, in that order.
        const int order = sqlValue("select case when ? = ? collate foldcase then 0 "
                                   "when ? < ? collate foldcase then -1 else 1 end",
                                   {c.a, c.b, c.a, c.b})
                              .toInt();
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(StatementsTest, TheFileStaysUsableByTheStockSqliteTool)
{
    addContacts({{1, "Émile", "0701", "Émile"}});
    db::addTemplate(QStringLiteral("Привет"), QDate(2026, 1, 1));
    db::close();
    {
        // A connection without the program's collation, as the sqlite3 tool has.
        OtherProgram tool(databasePath());
        // On a connection that lacks foldcase, integrity_check passes and the insert, update and
        // select all succeed, so the stored schema names no collation the tool lacks.
        EXPECT_EQ(tool.rows("pragma integrity_check"), QStringList{"ok"});
        EXPECT_EQ(tool.run(R"(insert into smstable (id, name, "Mobile number", f1) values (2, 'b', '0702', 'éMILE'))"),
                  QString());
        EXPECT_EQ(tool.run("update sent_items set txt_msg = 'ПРИВЕТ'"), QString());
        // The tool's = compares exactly, so only the "Émile" row matches and not the "éMILE" it
        // added.
        EXPECT_EQ(tool.rows("select name from smstable where f1 = 'Émile' order by name"), QStringList{"Émile"});
    }
    openDatabase();
    // Back in the program, folding finds both contacts and the template changed by the tool.
    EXPECT_EQ(db::contactsOfGroup(QStringLiteral("ÉMILE"), db::ContactOrder::ByName).size(), 2u);
    EXPECT_TRUE(db::templateExists(QStringLiteral("привет")));
}

TEST_F(StatementsTest, GroupNameWithQuotesIsStoredFoundAndDeleted)
{
    // Quotes, a semicolon and a comment marker must go through as bound values, and are stored,
    // listed, matched and deleted unchanged.
    const QString group = QStringLiteral(R"(O'Brien's "Team"; --)");
    addContacts({{1, "x'y", "+91 99", group}, {2, "z", "5", "Other"}});
    EXPECT_TRUE(db::groupList().contains(group));
    const auto members = db::contactsOfGroup(group, db::ContactOrder::ByName);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, QStringLiteral("x'y"));
    EXPECT_EQ(db::deleteGroup(group), 1);
    EXPECT_EQ(db::groupList(), QStringList{QStringLiteral("Other")});
}

TEST_F(StatementsTest, ContactsOfAGroupInTheThreeOrders)
{
    addContacts({{1, "Zed", "1", "g"}, {2, "Amy", "2", "g"}, {3, "Bob", "3", "g"}, {4, "Cy", "4", "h"}});
    // By name: Amy, Bob, Zed gives 2, 3, 1. Every member shares the group, so ByGroup is checked
    // only by count. contactsExcept(2) lists the rest by ascending id.
    EXPECT_EQ(ids(db::contactsOfGroup("g", db::ContactOrder::ByName)), (std::vector<qint32>{2, 3, 1}));
    EXPECT_EQ(ids(db::contactsOfGroup("g", db::ContactOrder::ByIdDescending)), (std::vector<qint32>{3, 2, 1}));
    EXPECT_EQ(ids(db::contactsOfGroup("g", db::ContactOrder::ByGroup)).size(), 3u);
    EXPECT_EQ(ids(db::contactsExcept(2)), (std::vector<qint32>{1, 3, 4}));
    EXPECT_EQ(ids(db::allContactsNewestFirst()), (std::vector<qint32>{4, 3, 2, 1}));
}

TEST_F(StatementsTest, NullNameOrNumberReadsAsEmptyText)
{
    // The raw insert skips the writers, so the nulls are real. The reader turns them into empty
    // text, and a missing id gives an empty optional.
    sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (40000, null, null, 'g'))"));
    const auto c = db::contactById(40000);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, QString());
    EXPECT_EQ(c->mobile, QString());
    EXPECT_FALSE(db::contactById(1));
}

TEST_F(StatementsTest, UpdateAndDeleteAContact)
{
    addContacts({{1, "a", "1", "g"}});
    db::updateContact({1, "b", "2", "h"});
    const auto c = db::contactById(1);
    EXPECT_EQ(c->name + c->mobile + c->group, QStringLiteral("b2h"));
    // The return is the number of rows removed: 1, then 0 when nothing is left to delete.
    EXPECT_EQ(db::deleteContact(1), 1);
    EXPECT_FALSE(db::contactById(1));
    EXPECT_EQ(db::deleteContact(1), 0);
}

TEST_F(StatementsTest, BatchRecordKeepsNotSentDefaultUntilWritten)
{
    // A new record reads "-" for not_sent and 0 for frmCounter. updateBatch replaces counter and
    // text, and a null not_sent still reads as "-".
    const qint32 first = db::addBatch({QDate(2026, 1, 5), 1, "hi", "g", std::nullopt, 1});
    auto batch = db::newestBatch();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->id, first);
    EXPECT_EQ(batch->notSent, QStringLiteral("-"));
    EXPECT_EQ(batch->status, 1);
    EXPECT_EQ(batch->frmCounter, 0);
    EXPECT_EQ(sqlValue("select not_sent from sms_counter").toString(), QStringLiteral("-"));

    db::updateBatch(first, 40000, QStringLiteral("-,123,456"));
    batch = db::batchById(first);
    EXPECT_EQ(batch->counter, 40000);
    EXPECT_EQ(batch->notSent, QStringLiteral("-,123,456"));

    sql("update sms_counter set not_sent = null");
    EXPECT_EQ(db::batchById(first)->notSent, QStringLiteral("-"));
}

TEST_F(StatementsTest, FailuresAreKeptBesideTheRecordUntilJoined)
{
    const qint32 id = db::addBatch({QDate(2026, 1, 5), 0, "hi", "g", QStringLiteral("0701"), 1});
    const qint32 other = db::addBatch({QDate(2026, 1, 5), 1, "hi", "g", std::nullopt, 1});
    // Failures go to the side table per record. Readers join them after the record's text with
    // commas, and a "-" record is replaced rather than joined: other reads "0801", not "-,0801".
    db::addBatchFailure(id, QStringLiteral("0702"));
    db::addBatchFailure(other, QStringLiteral("0801"));
    db::addBatchFailure(id, QStringLiteral("0703"));
    // Every reader sees the whole list at once; the record's own text waits.
    EXPECT_EQ(db::batchById(id)->notSent, QStringLiteral("0701,0702,0703"));
    EXPECT_EQ(db::newestBatch()->notSent, QStringLiteral("0801"));
    EXPECT_EQ(db::batchesOfPeriod(1).back().notSent, QStringLiteral("0701,0702,0703"));
    EXPECT_EQ(sqlValue("select not_sent from sms_counter where id = ?", {id}).toString(), QStringLiteral("0701"));

    // Joining writes the combined text into the record and removes only that record's side rows,
    // so other's single row is left.
    db::joinBatchFailures(id);
    EXPECT_EQ(sqlValue("select not_sent from sms_counter where id = ?", {id}).toString(),
              QStringLiteral("0701,0702,0703"));
    EXPECT_EQ(db::batchById(id)->notSent, QStringLiteral("0701,0702,0703"));
    EXPECT_EQ(sqlValue("select count(*) from sms_counter_not_sent").toInt(), 1);

    // A whole new list replaces what was kept.
    db::updateBatch(other, 1, QStringLiteral("-"));
    EXPECT_EQ(db::batchById(other)->notSent, QStringLiteral("-"));
}

TEST_F(StatementsTest, PeriodSumIsNullWithoutRowsAndCountsOnlyTheNewestPeriod)
{
    // With no rows at all the sum is empty, not 0.
    sql("delete from sms_reset");
    EXPECT_FALSE(db::currentPeriodSum().has_value());
    db::addBatch({QDate(2026, 1, 5), 5, "m", "g", std::nullopt, 0});
    EXPECT_EQ(db::currentPeriodSum(), 5);  // without a reset the period is 0

    // The new reset is the newest period, so the sum is empty until its own batches add 3 + 4 = 7.
    // After they are deleted, that period's sum is empty again.
    const qint32 reset = db::addReset(QDate(2026, 1, 6), 1);
    EXPECT_FALSE(db::currentPeriodSum().has_value());
    db::addBatch({QDate(2026, 1, 6), 3, "m", "g", std::nullopt, reset});
    db::addBatch({QDate(2026, 1, 7), 4, "m", "g", "x", reset});
    EXPECT_EQ(db::currentPeriodSum(), 7);
    EXPECT_EQ(db::batchesOfPeriod(reset).size(), 2u);
    db::deleteBatchesOfPeriod(reset);
    EXPECT_FALSE(db::periodSum(reset).has_value());
}

TEST_F(StatementsTest, DateRangeIncludesBothEnds)
{
    // Each day's counter equals its day, so the counters show which dates the range kept: 5, 6 and
    // 7, both ends included.
    for (int day : {4, 5, 6, 7, 8})
        db::addBatch({QDate(2026, 1, day), day, "m", "g", std::nullopt, 1});
    std::vector<qint32> counters;
    for (const auto& b : db::batchesBetween(QDate(2026, 1, 5), QDate(2026, 1, 7)))
        counters.push_back(b.counter);
    EXPECT_EQ(counters, (std::vector<qint32>{5, 6, 7}));
}

TEST_F(StatementsTest, BatchesOfAGroupNewestDateFirst)
{
    db::addBatch({QDate(2026, 1, 4), 1, "m", "g", std::nullopt, 1});
    // "G" matches "g", and the newer date comes first: counter 2 (January 9) before 1 (January 4).
    db::addBatch({QDate(2026, 1, 9), 2, "m", "G", std::nullopt, 1});
    db::addBatch({QDate(2026, 1, 6), 3, "m", "other", std::nullopt, 1});
    const auto list = db::batchesOfGroup("g");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].counter, 2);
    EXPECT_EQ(list[1].counter, 1);
}

TEST_F(StatementsTest, TemplatesNewestFirstAndDuplicateTestIgnoresCase)
{
    db::addTemplate(QStringLiteral("Hello"), QDate(2026, 1, 1));
    // Newest date first, spaces and quotes kept. templateExists ignores case but not a trailing
    // space, and templates().front() is the newest.
    db::addTemplate(QStringLiteral(" It's \"quoted\" "), QDate(2026, 1, 2));
    EXPECT_EQ(db::templateTexts(), (QStringList{QStringLiteral(" It's \"quoted\" "), QStringLiteral("Hello")}));
    EXPECT_TRUE(db::templateExists(QStringLiteral("HELLO")));
    EXPECT_FALSE(db::templateExists(QStringLiteral("Hello ")));
    const qint32 id = db::templates().front().id;
    db::updateTemplate(id, QStringLiteral("changed"));
    EXPECT_EQ(db::templateById(id)->text, QStringLiteral("changed"));
    db::deleteTemplate(id);
    EXPECT_EQ(db::templateTexts(), QStringList{QStringLiteral("Hello")});
}

TEST_F(StatementsTest, SettingsPortIsReadAndWritten)
{
    EXPECT_EQ(db::settingsPort(), QStringLiteral("COM1"));
    db::setSettingsPort(QStringLiteral("COM7"));
    EXPECT_EQ(db::settingsPort(), QStringLiteral("COM7"));
    // With no settings row, both reading and writing throw rather than return empty text or insert
    // a row.
    sql("delete from settings");
    EXPECT_THROW(db::settingsPort(), db::Error);
    EXPECT_THROW(db::setSettingsPort(QStringLiteral("COM2")), db::Error);
}

// Qt binds a null QString as NULL; the lists rely on no text column being null.
TEST_F(StatementsTest, WritersStoreATextNeverSetAsEmptyTextNotNull)
{
    // A default QString is null, not empty. Every writer gets one, and each must store empty text;
    // the fourth contact comes from the batch.
    const QString unset;
    db::addContact({1, unset, unset, unset});
    addContacts({{2, "b", "2", "g"}, {3, "c", "3", "g"}});
    db::updateContact({2, unset, unset, unset});
    db::setContactGroup(3, unset);
    {
        db::ContactBatch batch;
        batch.add(unset, unset, unset);
        batch.finish();
    }
    db::addTemplate(unset, QDate(2026, 1, 5));
    db::updateTemplate(db::addTemplate("t", QDate(2026, 1, 5)), unset);
    const qint32 batch = db::addBatch({QDate(2026, 1, 5), 0, unset, unset, unset, 1});
    db::addBatchFailure(batch, unset);
    db::updateBatch(db::addBatch({QDate(2026, 1, 5), 0, "m", "g", std::nullopt, 1}), 0, unset);
    db::setSettingsPort(unset);

    EXPECT_EQ(sqlValue(R"(select count(*) from smstable where name is null or "Mobile number" is null or f1 is null)")
                  .toInt(),
              0);
    EXPECT_EQ(sqlValue("select count(*) from smstable").toInt(), 4);
    EXPECT_EQ(sqlValue("select count(*) from sent_items where txt_msg is null").toInt(), 0);
    EXPECT_EQ(sqlValue("select count(*) from sms_counter where msg is null or grp is null or not_sent is null").toInt(), 0);
    EXPECT_EQ(sqlValue("select count(*) from sms_counter_not_sent where number is null").toInt(), 0);
    EXPECT_EQ(sqlValue("select port is null from settings").toInt(), 0);
}

// The numbers are those of the start-up list: a lock is never shown as damage.
TEST_F(StatementsTest, AFailedWriteOrCommitNamesItsCause)
{
    struct Case {
        const char* name;
        std::function<void(OtherProgram& other)> arrange;
        std::function<void()> write;
        int number;
        QString says;
    };
    // The lock text every lock case must start with.
    const QString locked = QStringLiteral("The database file '%1' is locked by another program.").arg(databasePath());
    // Lock cases: the other connection holds a write lock, or a reader's open transaction blocks a
    // commit. In the third case the reader starts after the batch's add but before finish(). The
    // other cases move the file while it is open (the guard renames it back even when the write
    // throws), or cap max_page_count at the current page count so a 20000-character template
    // cannot fit.
    const std::vector<Case> cases = {
        {"another program writes", [](OtherProgram& other) { other.lockForWriting(); },
         [] { db::addContact({1, "a", "1", "g"}); }, db::Locked, locked},
        {"another program reads as a change commits",
         [](OtherProgram& other) { other.run("BEGIN; select count(*) from smstable;"); },
         [] {
             db::Transaction change;
             db::addContact({1, "a", "1", "g"});
             change.commit();
         },
         db::Locked, locked},
        {"another program reads as a batch of contacts commits", {},
         [this] {
             db::ContactBatch batch;
             batch.add("a", "1", "g");
             OtherProgram reader(databasePath());
             reader.run("BEGIN; select count(*) from smstable;");
             batch.finish();
         },
         db::Locked, locked},
        {"the file was moved away", [this](OtherProgram&) { QFile::rename(databasePath(), databasePath() + ".moved"); },
         [this] {
             const auto back = qScopeGuard([this] { QFile::rename(databasePath() + ".moved", databasePath()); });
             db::addContact({1, "a", "1", "g"});
         },
         db::OtherFailure,
         QStringLiteral("The database file '%1' was moved, renamed or deleted while KestaSMS was running").arg(databasePath())},
        {"the disk is full", [this](OtherProgram&) { sql("PRAGMA max_page_count = " + sqlValue("PRAGMA page_count").toString()); },
         [] { db::addTemplate(QString(20000, 'x'), QDate(2026, 1, 5)); }, db::DiskFull,
         QStringLiteral("The disk that holds the database file '%1' is full").arg(databasePath())},
    };
    // A short busy timeout makes the locked writes fail quickly instead of waiting.
    db::setBusyTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other connection is made for each case and released after it, so its locks end
        // before the count is checked.
        OtherProgram other(databasePath());
        if (c.arrange)
            c.arrange(other);
        try {
            c.write();
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            EXPECT_TRUE(e.description().startsWith(c.says)) << e.description().toStdString();
        }
        other.release();
        // No failed write, lock, move or full disk leaves a contact stored.
        EXPECT_EQ(sqlValue("select count(*) from smstable").toInt(), 0);
    }
}

TEST_F(StatementsTest, FailingStatementThrowsWithTheReason)
{
    addContacts({{1, "a", "1", "g"}});
    try {
        db::addContact({1, "b", "2", "g"});  // the id is taken
        FAIL() << "no error";
    } catch (const db::Error& e) {
        // Only a non-zero number and some reason are required, not a particular one.
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().isEmpty());
    }
}

}  // namespace
