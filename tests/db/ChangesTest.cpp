// The notice of committed changes to the phonebook and the templates, which
// the open windows follow.

#include "KestaTest.h"

#include "db/Changes.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>

namespace {

// Each test starts with two spies on the object returned by db::Changes::instance(), one counting
// contactsChanged and one counting templatesChanged, so a test can count the notices delivered
// after each database call.
class ChangesTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // Any notice still waiting from the base SetUp is delivered here and the spies are then
        // emptied, so every test counts from zero.
        settle();
        contacts.clear();
        templates.clear();
    }

    // Lets the notices waiting in the event loop through.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    db::Changes& changes = db::Changes::instance();
    QSignalSpy contacts{&changes, &db::Changes::contactsChanged};
    QSignalSpy templates{&changes, &db::Changes::templatesChanged};
};

TEST_F(ChangesTest, EachCommittedChangeIsToldOnceFromTheEventLoop)
{
    sql(R"(insert into smstable (id, name, "Mobile number", f1) values (1, 'A', '111', 'G'))");
    const qint32 templateId = db::addTemplate("Hi", QDate(2026, 1, 5));
    // The seed contact and template post their own notices; they are let through and dropped so
    // the first case counts only its own step.
    settle();
    contacts.clear();
    templates.clear();

    // A step, with the number of contact and template notices it must cause once it has run; zero
    // means it must not be told at all.
    struct Case {
        const char* what;
        std::function<void()> step;
        int contactNotices;
        int templateNotices;
    };
    // The cases run in order and build on one another. For example, the transaction adds 3 and 4
    // and deletes 3, so id 4 is taken and the failing addContact throws and counts nothing. "a
    // group deleted" passes "g" yet removes contact 1 stored under "G", because group names are
    // compared without case, so it gives one notice. Contact 99 does not exist, so its update
    // changes no row and tells nothing.
    const Case cases[] = {
        {"a contact added", [] { db::addContact({2, "B", "222", "G"}); }, 1, 0},
        {"a contact edited", [] { db::updateContact({2, "B", "333", "H"}); }, 1, 0},
        {"a contact moved", [] { db::setContactGroup(2, "G"); }, 1, 0},
        {"a contact deleted", [] { db::deleteContact(2); }, 1, 0},
        {"a group deleted", [] { db::deleteGroup("g"); }, 1, 0},
        {"several changes in one transaction",
         [] {
             db::Transaction all;
             db::addContact({3, "C", "333", "G"});
             db::addContact({4, "D", "444", "G"});
             db::deleteContact(3);
             all.commit();
         },
         1, 0},
        {"a transaction rolled back",
         [] {
             db::Transaction none;
             db::addContact({5, "E", "555", "G"});
         },
         0, 0},
        {"a statement that fails", [] { EXPECT_THROW(db::addContact({4, "D", "444", "G"}), db::Error); }, 0, 0},
        {"a statement that changes no row", [] { db::updateContact({99, "X", "9", "G"}); }, 0, 0},
        {"a batch record", [] { db::addBatch({QDate(2026, 1, 5), 1, "Hi", "G", std::nullopt, 1}); }, 0, 0},
        {"a template saved", [] { db::addTemplate("Hello", QDate(2026, 1, 5)); }, 0, 1},
        {"a template renamed", [&] { db::updateTemplate(templateId, "Hey"); }, 0, 1},
        {"a template deleted", [&] { db::deleteTemplate(templateId); }, 0, 1},
        {"a contact and a template together",
         [] {
             db::Transaction all;
             db::addContact({6, "F", "666", "G"});
             db::addTemplate("Bye", QDate(2026, 1, 5));
             all.commit();
         },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases have already raised the versions, so each case checks only how far they
        // rise during its own step.
        const quint64 contactsBefore = changes.contactsVersion();
        const quint64 templatesBefore = changes.templatesVersion();
        c.step();
        // Counted at once; told only once the step is over.
        EXPECT_EQ(changes.contactsVersion() - contactsBefore, quint64(c.contactNotices));
        EXPECT_EQ(changes.templatesVersion() - templatesBefore, quint64(c.templateNotices));
        EXPECT_EQ(contacts.size(), 0);
        EXPECT_EQ(templates.size(), 0);
        settle();
        EXPECT_EQ(contacts.size(), c.contactNotices);
        EXPECT_EQ(templates.size(), c.templateNotices);
        contacts.clear();
        templates.clear();
    }
}

TEST_F(ChangesTest, AManyContactImportIsToldOnceWhenItEnds)
{
    // Notices are counted from here, so only the import itself can raise the version.
    const quint64 before = changes.contactsVersion();
    {
        db::ContactBatch batch;
        for (int i = 0; i < 12001; ++i) {
            batch.add(QStringLiteral("N%1").arg(i), QStringLiteral("9%1").arg(i), "Imported");
            // The checks at 5000 and 10000 fall in the middle of the import.
            if (i == 5000 || i == 10000) {
                // Nothing is committed, nor told, while it runs.
                settle();
                EXPECT_EQ(changes.contactsVersion(), before);
                EXPECT_EQ(contacts.size(), 0);
            }
        }
        // After finish() every row is stored, yet no signal has come through the event loop while
        // the batch object still lives.
        batch.finish();
        EXPECT_EQ(batch.stored(), 12001);
        settle();
        EXPECT_EQ(contacts.size(), 0);
    }
    // Once the batch's scope has ended, all 12001 rows raise the version by exactly one, and after
    // settling exactly one signal is delivered.
    EXPECT_EQ(changes.contactsVersion() - before, 1u);
    settle();
    EXPECT_EQ(contacts.size(), 1);
}

}  // namespace
