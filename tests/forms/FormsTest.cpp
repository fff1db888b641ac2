/*
 * Tests for the Forms registry in a live Qt application: get builds and loads a window once per
 * type and hands back that same object, and show puts child windows maximised into the registered
 * MDI area. Unload runs Form_Unload and drops the type from the registry at once, while the
 * object's deletion is held back for as long as a BusyScope or one of its own handlers is running.
 * The test windows count their loads, unloads and activations in static counters, which SetUp
 * zeroes. ChildWindowsTest uses a real main window that is shown and active, and waits on the
 * event loop with qWaitFor, to check which child becomes active and which holds the focus.
 */
#include "KestaTest.h"

#include "forms/Forms.h"
#include "db/Database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>
#include <new>

namespace {

class Counted : public Form {
public:
    Counted() : Form(Kind::Child) { ++made; }
    void Form_Load() override
    {
        ++loads;
        // value is 0 when built and becomes 1 only in Form_Load, so a value of 1 after an unload
        // shows that a new window was built and loaded rather than the old one reused.
        value = 1;
    }
    void Form_Unload() override { ++unloads; }
    int value = 0;
    // Static, so the counts outlive any one instance and can tell a second load from a reused
    // window.
    static inline int made = 0, loads = 0, unloads = 0;
};

class FormsTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // Zeroed here so each test's counts start fresh, whatever earlier tests did.
        Counted::made = Counted::loads = Counted::unloads = 0;
    }
};

TEST_F(FormsTest, UsingAWindowLoadsItOnceWithoutShowingIt)
{
    // Two calls to get return the same object, Form_Load runs only on the first, and get alone
    // leaves the window hidden.
    Counted& a = Forms::get<Counted>();
    Counted& b = Forms::get<Counted>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(Counted::loads, 1);
    EXPECT_FALSE(a.isVisible());
}

TEST_F(FormsTest, ShowingAnOpenWindowKeepsItsStateAndUnloadGivesAFreshOne)
{
    QMainWindow shell;
    auto* mdi = new QMdiArea(&shell);
    shell.setCentralWidget(mdi);
    // The MDI area must be registered before show, or the child would have no subWindow() to hold
    // it.
    Forms::setMdiArea(mdi);
    shell.show();
    Counted& first = Forms::show<Counted>();
    ASSERT_NE(first.subWindow(), nullptr);
    EXPECT_TRUE(first.subWindow()->isMaximized());
    first.value = 42;
    // Showing the window while it is loaded must not reload it: value stays 42 and loads stays 1.
    Forms::show<Counted>();
    EXPECT_EQ(Forms::get<Counted>().value, 42);
    EXPECT_EQ(Counted::loads, 1);

    QPointer<Counted> old(&first);
    // Closing the sub-window as a user would goes through unload: Form_Unload runs and the type
    // leaves the registry at once, but the object lives until the deletes are flushed.
    first.subWindow()->close();  // the operator closes it
    EXPECT_EQ(Counted::unloads, 1);
    EXPECT_FALSE(Forms::isLoaded<Counted>());
    flushDeletes();
    EXPECT_TRUE(old.isNull());

    // A fresh get builds a new instance, so value is back to 1 and loads rises to 2.
    EXPECT_EQ(Forms::get<Counted>().value, 1);
    EXPECT_EQ(Counted::loads, 2);
}

TEST_F(FormsTest, ABusyWindowIsDestroyedOnlyWhenItsJobEnds)
{
    Counted& form = Forms::get<Counted>();
    QPointer<Counted> guard(&form);
    {
        // While busy lives, unload only marks the form unloaded and removes it from the registry,
        // so it survives even a flush.
        Form::BusyScope busy(&form);
        Forms::unload(&form);
        EXPECT_FALSE(Forms::isLoaded<Counted>());
        flushDeletes();
        EXPECT_FALSE(guard.isNull());
        EXPECT_TRUE(form.isUnloaded());
    }
    // The scope has ended, so this flush destroys it.
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
}

// A main window holding child windows in its own area, as the program's does,
// and unloading them as it unloads.
class Shell : public Form {
public:
    Shell() : Form(Kind::TopLevel)
    {
        area = new QMdiArea(this);
        area->resize(400, 300);
        // Registering its own area means child windows shown after Shell are placed inside it.
        Forms::setMdiArea(area);
    }
    void Form_Unload() override
    {
        // Unloads every other loaded window and skips itself, so unloading Shell takes its
        // children with it.
        for (Form* form : Forms::loaded()) {
            if (form != this)
                Forms::unload(form);
        }
    }
    QMdiArea* area;
};

// A window whose button runs a handler that lets deferred deletions happen, as
// a box or a wait for the phone does, after `during` unloaded some window.
class Handling : public Form {
public:
    Handling() : Form(Kind::Child)
    {
        button = new QPushButton(this);
        // Connected through handle, and AnUnloadedWindowRunsNoHandler expects this route to skip
        // the handler once the form is unloaded.
        handle(button, &QPushButton::clicked, &Handling::button_Click);
    }
    void button_Click()
    {
        QPointer<Handling> self(this);
        during();
        // Runs pending deferred deletes while this handler is still on the stack, as a nested loop
        // would, so that self shows whether the window was deleted under its own handler.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterwards = !self.isNull();
    }
    QPushButton* button;
    // Static, so a test can choose what the handler does before it emits clicked.
    static inline std::function<void()> during;
    static inline bool aliveAfterwards = false;
};

TEST_F(FormsTest, NoWindowGoesWhileAHandlerOfItsOwnRuns)
{
    struct Case {
        const char* name;
        std::function<void()> unload;
    };
    // Two ways to unload the window from inside its own handler: directly, or through Shell's
    // Form_Unload.
    const std::vector<Case> cases = {
        {"its own unload", [] { Forms::unload<Handling>(); }},
        {"its main window's unload", [] { Forms::unload<Shell>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forms::show<Shell>();
        Handling& form = Forms::show<Handling>();
        QPointer<Handling> guard(&form);
        Handling::during = c.unload;
        Handling::aliveAfterwards = false;
        // emit runs the handler synchronously. Afterwards the window must have survived the flush
        // inside it and be unloaded, and the next flush must destroy it.
        emit form.button->clicked();
        EXPECT_TRUE(Handling::aliveAfterwards);
        EXPECT_FALSE(Forms::isLoaded<Handling>());
        flushDeletes();
        EXPECT_TRUE(guard.isNull());
        // Unloads whatever is left (Shell, in the first case) so the next case starts with nothing
        // loaded.
        for (Form* left : Forms::loaded())
            Forms::unload(left);
        flushDeletes();
    }
}

TEST_F(FormsTest, AnUnloadedWindowRunsNoHandler)
{
    Forms::show<Shell>();
    Handling& form = Forms::show<Handling>();
    bool ran = false;
    Handling::during = [&ran] { ran = true; };
    {
        // Still there while something of it runs, as while the program closes its windows.
        Form::BusyScope kept(&form);
        Forms::unload<Handling>();
        // BusyScope keeps the object alive after the unload so clicked can still be emitted on it,
        // and the handler must not run.
        emit form.button->clicked();
    }
    EXPECT_FALSE(ran);
    // Clears the static handler so the lambda, which holds a reference to the local ran, does not
    // outlive this test.
    Handling::during = {};
}

class FailingLoad : public Form {
public:
    FailingLoad() : Form(Kind::TopLevel) {}
    void Form_Load() override { throw db::Error(5, QStringLiteral("database is locked")); }
};

TEST_F(FormsTest, AFailedLoadLeavesNothingLoadedAndErrorsBecomeABox)
{
    // runGuarded returns false when the call threw and turns the exception into a critical box,
    // which the dialogs fake records. The failed get must leave no window registered.
    EXPECT_FALSE(runGuarded([] { Forms::get<FailingLoad>(); }));
    EXPECT_FALSE(Forms::isLoaded<FailingLoad>());
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Error 5: database is locked")));

    // Running out of memory is told in words, never by the name of what was thrown.
    EXPECT_FALSE(runGuarded([] { throw std::bad_alloc(); }));
    // The bad_alloc adds a second box with fixed wording.
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, platform::MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("There was not enough memory to finish this step."));
}

// Its load handler shows a box, and while the box is up a timer unloads the
// window, as the splash's last tick once did during the main window's load.
class UnloadedWhileLoading : public Form {
public:
    UnloadedWhileLoading() : Form(Kind::TopLevel) {}
    void Form_Load() override
    {
        // Queued on the event loop, so it fires only once MsgBox spins a loop, that is, while the
        // box is up and Form_Load has not yet returned.
        QTimer::singleShot(0, [this] { Forms::unload(this); });
        platform::MsgBox(QStringLiteral("Loading"));
        // Records that the unload had already happened before the load finished.
        afterBox = isUnloaded();
        if (failAfterBox)
            throw db::Error(5, QStringLiteral("database is locked"));
    }
    bool afterBox = false;
    static inline bool failAfterBox = false;
};

TEST_F(FormsTest, AWindowUnloadedDuringItsOwnLoadOutlivesTheLoad)
{
    // Keeps each box up for 50 ms so the zero-delay timer fires while the load is still inside
    // MsgBox.
    dialogs.stayUpMs = 50;
    // In both cases the window must end up unregistered, and the flush must destroy it. Only the
    // case that does not throw counts as loaded.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the load fails afterwards" : "the load ends normally");
        UnloadedWhileLoading::failAfterBox = fails;
        QPointer<UnloadedWhileLoading> seen;
        const bool loaded = runGuarded([&] {
            UnloadedWhileLoading& form = Forms::get<UnloadedWhileLoading>();
            seen = &form;
            EXPECT_TRUE(form.afterBox);
            EXPECT_TRUE(form.isUnloaded());
        });
        EXPECT_EQ(loaded, !fails);
        EXPECT_FALSE(Forms::isLoaded<UnloadedWhileLoading>());
        flushDeletes();
        EXPECT_TRUE(seen.isNull());
    }
}

// A child window with a box to type in, counting how often it becomes the active child.
template <int N>
class Child : public Form {
public:
    Child() : Form(Kind::Child)
    {
        // A fixed size and a line edit give the child a widget that can hold the focus.
        resize(300, 200);
        box = new QLineEdit(this);
        box->move(10, 10);
    }
    void Form_Activate() override { ++activations; }
    QLineEdit* box;
    // Each N is its own class, so each child type keeps its own count of Form_Activate calls.
    static inline int activations = 0;
};
using First = Child<1>;
using Second = Child<2>;
using Third = Child<3>;

// A main window with its child windows, in front, as the operator has it.
class ChildWindowsTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        auto* mdi = new QMdiArea(&shell);
        shell.setCentralWidget(mdi);
        shell.resize(800, 600);
        Forms::setMdiArea(mdi);
        shell.show();
        shell.activateWindow();
        // Activation and focus follow the window system, so the test stops here if shell never
        // becomes the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    }

    static void resetCounts() { First::activations = Second::activations = Third::activations = 0; }
    QMdiSubWindow* active() const { return Forms::mdiArea()->activeSubWindow(); }
    // The child window whose widget has the focus.
    static QMdiSubWindow* focused()
    {
        // Walks up from the focus widget to the nearest QMdiSubWindow. It returns null when
        // nothing has the focus or the focus is outside every child.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
                return sub;
        }
        return nullptr;
    }

    QMainWindow shell;
};

TEST_F(ChildWindowsTest, ClosingTheActiveChildBringsBackTheOneUsedBeforeItMaximised)
{
    // This order leaves Third as the child used just before Second. Closing Second must bring back
    // Third, maximised and activated once, and never First.
    Forms::show<First>();
    Forms::show<Third>();
    Forms::show<Second>();
    Forms::show<Third>();
    Forms::show<Second>();
    resetCounts();

    Forms::find<Second>()->subWindow()->close();  // the operator closes it
    QMdiSubWindow* third = Forms::find<Third>()->subWindow();
    (void)QTest::qWaitFor([&] { return active() == third && focused() == third; }, 5000);
    EXPECT_EQ(active(), third);
    EXPECT_TRUE(third->isMaximized());
    EXPECT_EQ(focused(), third);
    EXPECT_EQ(Third::activations, 1);
    EXPECT_EQ(First::activations, 0);

    // With Third gone too, First is the only child left and becomes active, still maximised.
    Forms::unload<Third>();
    (void)QTest::qWaitFor([&] { return active() == Forms::find<First>()->subWindow(); }, 5000);
    EXPECT_EQ(active(), Forms::find<First>()->subWindow());
    EXPECT_TRUE(active()->isMaximized());
}

TEST_F(ChildWindowsTest, TheMainWindowComingBackKeepsItsActiveChild)
{
    struct Case {
        const char* name;
        std::function<void(Second&)> whileAway;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Second&) {}},
        {"the box with the focus hidden", [](Second& w) { w.box->hide(); }},
        {"the window disabled by its work", [](Second& w) { w.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forms::show<First>();
        Second& second = Forms::show<Second>();
        second.box->setFocus();
        resetCounts();

        // Another window takes the focus (a box, the progress window, another program).
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        c.whileAway(second);
        shell.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
        (void)QTest::qWaitFor(
            [&] { return active() == second.subWindow() && (!second.isEnabled() || focused() == second.subWindow()); },
            5000);

        EXPECT_EQ(active(), second.subWindow());
        EXPECT_EQ(First::activations, 0);
        // Coming back must not activate First on the way, nor leave the focus in it.
        EXPECT_NE(focused(), Forms::find<First>()->subWindow());
        if (second.isEnabled()) {
            EXPECT_EQ(focused(), second.subWindow());
        }
        Forms::unload<First>();
        // Both are unloaded and the deletes flushed so each case starts with an empty area.
        Forms::unload<Second>();
        flushDeletes();
    }
}

TEST_F(ChildWindowsTest, ABoxGivesTheFocusBackToTheActiveChild)
{
    // Without the fake dialogs MsgBox shows a real QMessageBox, which has to become active. The
    // fake is put back at 377.
    platform::setDialogs(nullptr);
    Forms::show<First>();
    Second& second = Forms::show<Second>();
    second.box->setFocus();
    resetCounts();
    // Polled, and answered only once the box is active: a box answered before
    // it was ever active has nothing to hand back, however busy the machine.
    QTimer poll;
    // Each tick looks for the active modal message box. Only once it is active does the handler
    // stop polling, hide the focused edit and click Ok.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        poll.stop();
        // What the box's handler does while the box is up: the widget that had the focus goes.
        second.box->hide();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    // Stays in the box's own loop until the timer clicks Ok.
    platform::MsgBox(QStringLiteral("Saved"));
    platform::setDialogs(&dialogs);

    // After the box closes, shell must be active again with Second as its active child holding the
    // focus, and First never activated.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shell));
    (void)QTest::qWaitFor([&] { return active() == second.subWindow() && focused() == second.subWindow(); }, 5000);
    EXPECT_EQ(active(), second.subWindow());
    EXPECT_EQ(focused(), second.subWindow());
    EXPECT_EQ(First::activations, 0);
}

}  // namespace
