// A long read on a worker thread while the window waits: the window repaints,
// Cancel ends it with nothing kept, an error reaches the window, and the
// program's end or the window's unloading meanwhile cancels it cleanly.

#include "KestaTest.h"

#include "forms/Forms.h"
#include "phonebook/LongRead.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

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

}  // namespace
