// A long read on a worker thread while the window waits: the window repaints,
// Cancel ends it with nothing kept, an error reaches the window, and the
// program's end or the window's unloading meanwhile cancels it cleanly. Then a
// long store on the window thread in slices, which ends as its batch does.

#include "KestaTest.h"

#include "db/Database.h"
#include "db/Statements.h"
#include "forms/Forms.h"
#include "phonebook/LongRead.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// A window that counts how often it was painted.
class Painted final : public Form {
public:
    Painted() : Form(Kind::TopLevel) { resize(200, 100); }
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class LongReadTest : public KestaTest {
protected:
    // Waits as a long read does, however loaded the machine: until `until`
    // holds or the read is cancelled.
    static void readUntil(office::ReadProgress& progress, const std::function<bool()>& until)
    {
        const QDeadlineTimer deadline(30000);
        progress.total = 100;
        while (!until() && !progress.cancelled && !deadline.hasExpired())
            QThread::msleep(2);
        progress.done = 100;
    }
};

TEST_F(LongReadTest, TheWindowRepaintsWhileTheReadRunsAndTheBoxNamesWhatIsRead)
{
    Painted window;
    window.show();
    const int before = window.paints;
    QTimer::singleShot(0, &window, [&] { window.update(); });
    office::ReadProgress progress;
    bool repainted = false;
    const LongReadEnd end = readWhileWaiting(window, QStringLiteral("Reading \"big.xlsx\" ..."), progress, [&] {
        readUntil(progress, [&] { return window.paints > before; });
        repainted = window.paints > before;
    });
    EXPECT_EQ(end, LongReadEnd::Done);
    EXPECT_TRUE(repainted);
    ASSERT_EQ(dialogs.progressBoxes().size(), 1u);
    EXPECT_EQ(dialogs.progressBoxes()[0].text, QStringLiteral("Reading \"big.xlsx\" ..."));
    EXPECT_EQ(dialogs.progressBoxes()[0].title, QStringLiteral("KestaSMS"));
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(LongReadTest, CancelEndsTheReadWithNothingKeptAndAnErrorReachesTheWindow)
{
    Painted window;
    struct Case {
        const char* name;
        bool cancel;
        // What the read does once it has waited for a cancel that may never come.
        std::function<void()> then;
        LongReadEnd end;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"cancelled, the read ends quietly", true, [] {}, LongReadEnd::Cancelled, false},
        {"cancelled, the read says so", true, [] { throw office::ReadCancelled(); }, LongReadEnd::Cancelled, false},
        {"cancelled, the read fails on", true, [] { throw office::Error(QStringLiteral("damaged")); },
         LongReadEnd::Cancelled, false},
        {"not cancelled, the read fails", false, [] { throw office::Error(QStringLiteral("damaged")); },
         LongReadEnd::Done, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cancel)
            dialogs.cancelProgress();
        office::ReadProgress progress;
        try {
            const LongReadEnd end = readWhileWaiting(window, QStringLiteral("Reading"), progress, [&] {
                readUntil(progress, [&] { return !c.cancel; });
                c.then();
            });
            EXPECT_FALSE(c.throws);
            EXPECT_EQ(end, c.end);
        } catch (const office::Error& error) {
            EXPECT_TRUE(c.throws) << error.message().toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("damaged"));
        }
        EXPECT_EQ(progress.cancelled.load(), c.cancel);
    }
}

// The read watches only its progress; the program's end and the window's
// unloading come to it as a cancel, and nothing is destroyed under the handler.
TEST_F(LongReadTest, TheProgramsEndOrTheWindowUnloadedWhileTheBoxIsUpCancelsTheRead)
{
    for (const bool programEnds : {true, false}) {
        SCOPED_TRACE(programEnds ? "the program ends" : "the window is unloaded");
        Painted& window = Forms::show<Painted>();
        bool destroyed = false;
        QObject::connect(&window, &QObject::destroyed, [&] { destroyed = true; });
        bool unloadedAll = false;
        dialogs.onProgress = [&](const ScriptedDialogs::Box&) {
            if (programEnds)
                Forms::endWhenIdle([&] {
                    unloadedAll = true;
                    Forms::unload<Painted>();
                });
            else
                Forms::unload<Painted>();
        };
        LongReadEnd end = LongReadEnd::Done;
        bool cancelledSeen = false;
        {
            const Form::BusyScope handler(&window);
            office::ReadProgress progress;
            end = readWhileWaiting(window, QStringLiteral("Reading"), progress, [&] {
                readUntil(progress, [] { return false; });
                cancelledSeen = progress.cancelled;
            });
            flushDeletes();
            EXPECT_FALSE(destroyed);
            EXPECT_FALSE(unloadedAll);
        }
        EXPECT_EQ(end, LongReadEnd::Cancelled);
        EXPECT_TRUE(cancelledSeen);
        EXPECT_EQ(unloadedAll, programEnds);
        EXPECT_FALSE(Forms::ending());
        flushDeletes();
        EXPECT_TRUE(destroyed);
        dialogs.onProgress = {};
    }
}

// A store of 500 contacts, each taking a little while: several slices on any
// machine. Cancel part-way or a failure stores none of them; a Cancel that
// comes once they are stored is too late, and they are reported stored.
TEST_F(LongReadTest, AStoreEndsStoredCancelledOrFailedAndACancelOnceStoredIsTooLate)
{
    constexpr int kContacts = 500;
    struct Case {
        const char* name;
        std::function<bool(const ScriptedDialogs::Box&)> cancelWhen;
        bool fails;
        LongReadEnd end;
        int stored;
    };
    const std::vector<Case> cases = {
        {"stored", {}, false, LongReadEnd::Done, kContacts},
        {"cancelled part-way", [](const ScriptedDialogs::Box& box) { return box.done.back() > 0; }, false,
         LongReadEnd::Cancelled, 0},
        {"cancelled once stored", [](const ScriptedDialogs::Box& box) { return box.done.back() == kContacts; }, false,
         LongReadEnd::Done, kContacts},
        {"failed part-way", {}, true, LongReadEnd::Done, 0},
    };
    Painted window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from smstable");
        dialogs.cancelWhen = c.cancelWhen;
        db::ContactBatch batch;
        StoreProgress progress{0, kContacts};
        const auto addNext = [&] {
            if (progress.done == kContacts)
                return false;
            if (c.fails && progress.done == kContacts / 2)
                throw db::Error(db::DiskFull, QStringLiteral("full"));
            QThread::usleep(200);
            batch.add(QStringLiteral("Contact %1").arg(progress.done), QStringLiteral("9"), QStringLiteral("G"));
            ++progress.done;
            return true;
        };
        try {
            EXPECT_EQ(storeWhileWaiting(window, QStringLiteral("Storing"), QStringLiteral("contacts"), batch,
                                        progress, addNext),
                      c.end);
            EXPECT_FALSE(c.fails);
        } catch (const db::Error& error) {
            EXPECT_TRUE(c.fails);
            EXPECT_EQ(error.number(), db::DiskFull);
        }
        dialogs.cancelWhen = {};
        EXPECT_EQ(sqlValue("select count(*) from smstable").toInt(), c.stored);
        const ScriptedDialogs::Box& box = dialogs.progressBoxes().back();
        EXPECT_EQ(box.text, QStringLiteral("Storing"));
        EXPECT_EQ(box.unit, QStringLiteral("contacts"));
        // Looked at between slices, part-way.
        EXPECT_TRUE(std::any_of(box.done.begin(), box.done.end(),
                                [](qint64 done) { return done > 0 && done < kContacts; }));
    }
}

}  // namespace
