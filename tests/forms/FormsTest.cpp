#include "KestaTest.h"

#include "forms/Forms.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

class Counted : public Form {
public:
    Counted() : Form(Kind::Child) { ++made; }
    void Form_Load() override
    {
        ++loads;
        value = 1;
    }
    void Form_Unload() override { ++unloads; }
    int value = 0;
    static inline int made = 0, loads = 0, unloads = 0;
};

class FormsTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        Counted::made = Counted::loads = Counted::unloads = 0;
    }
};

TEST_F(FormsTest, UsingAWindowLoadsItOnceWithoutShowingIt)
{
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
    Forms::setMdiArea(mdi);
    shell.show();
    Counted& first = Forms::show<Counted>();
    ASSERT_NE(first.subWindow(), nullptr);
    EXPECT_TRUE(first.subWindow()->isMaximized());
    first.value = 42;
    Forms::show<Counted>();
    EXPECT_EQ(Forms::get<Counted>().value, 42);
    EXPECT_EQ(Counted::loads, 1);

    QPointer<Counted> old(&first);
    first.subWindow()->close();  // the operator closes it
    EXPECT_EQ(Counted::unloads, 1);
    EXPECT_FALSE(Forms::isLoaded<Counted>());
    flushDeletes();
    EXPECT_TRUE(old.isNull());

    EXPECT_EQ(Forms::get<Counted>().value, 1);
    EXPECT_EQ(Counted::loads, 2);
}

TEST_F(FormsTest, ABusyWindowIsDestroyedOnlyWhenItsJobEnds)
{
    Counted& form = Forms::get<Counted>();
    QPointer<Counted> guard(&form);
    {
        Form::BusyScope busy(&form);
        Forms::unload(&form);
        EXPECT_FALSE(Forms::isLoaded<Counted>());
        flushDeletes();
        EXPECT_FALSE(guard.isNull());
        EXPECT_TRUE(form.isUnloaded());
    }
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
        Forms::setMdiArea(area);
    }
    void Form_Unload() override
    {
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
        handle(button, &QPushButton::clicked, &Handling::button_Click);
    }
    void button_Click()
    {
        QPointer<Handling> self(this);
        during();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterwards = !self.isNull();
    }
    QPushButton* button;
    static inline std::function<void()> during;
    static inline bool aliveAfterwards = false;
};

TEST_F(FormsTest, NoWindowGoesWhileAHandlerOfItsOwnRuns)
{
    struct Case {
        const char* name;
        std::function<void()> unload;
    };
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
        emit form.button->clicked();
        EXPECT_TRUE(Handling::aliveAfterwards);
        EXPECT_FALSE(Forms::isLoaded<Handling>());
        flushDeletes();
        EXPECT_TRUE(guard.isNull());
        for (Form* left : Forms::loaded())
            Forms::unload(left);
        flushDeletes();
    }
}

class FailingLoad : public Form {
public:
    FailingLoad() : Form(Kind::TopLevel) {}
    void Form_Load() override { throw db::Error(5, QStringLiteral("database is locked")); }
};

TEST_F(FormsTest, AFailedLoadLeavesNothingLoadedAndErrorsBecomeABox)
{
    EXPECT_FALSE(runGuarded([] { Forms::get<FailingLoad>(); }));
    EXPECT_FALSE(Forms::isLoaded<FailingLoad>());
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Error 5: database is locked")));
}

// Its load handler shows a box, and while the box is up a timer unloads the
// window, as the splash's last tick once did during the main window's load.
class UnloadedWhileLoading : public Form {
public:
    UnloadedWhileLoading() : Form(Kind::TopLevel) {}
    void Form_Load() override
    {
        QTimer::singleShot(0, [this] { Forms::unload(this); });
        platform::MsgBox(QStringLiteral("Loading"));
        afterBox = isUnloaded();
        if (failAfterBox)
            throw db::Error(5, QStringLiteral("database is locked"));
    }
    bool afterBox = false;
    static inline bool failAfterBox = false;
};

TEST_F(FormsTest, AWindowUnloadedDuringItsOwnLoadOutlivesTheLoad)
{
    dialogs.stayUpMs = 50;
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

}  // namespace
