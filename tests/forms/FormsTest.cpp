#include "KestaTest.h"

#include "forms/Forms.h"
#include "db/Database.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <new>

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

    // Running out of memory is told in words, never by the name of what was thrown.
    EXPECT_FALSE(runGuarded([] { throw std::bad_alloc(); }));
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
