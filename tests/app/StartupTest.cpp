/*
 * Drives the program's start through Module1::Main. Main's result is empty when start-up went on
 * to the splash and main window, and holds an exit code when it ended early. The fixture leaves
 * the database closed, so Main must open it itself, and tests that skip makeDatabase see that open
 * fail. A SingleInstance holding the lock file in the program folder plays a first copy already
 * running. The recorded dialogs keep each box up for stayUpMs, so a test can check what ran while
 * the box was up.
 */
#include "KestaTest.h"

#include "forms/Forms.h"
#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "app/welcome.h"
#include "db/Database.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {

class StartupTest : public KestaTest {
protected:
    // Opening the database is part of what Main is tested for, so the fixture must not open it
    // first.
    StartupTest() { openDatabaseOnSetUp = false; }
};

TEST_F(StartupTest, DatabaseOpensBeforeTheFirstSplashTextAndTheMainWindowComesAfterTheFourthTick)
{
    makeDatabase();
    // An empty result means Main went on to the splash rather than ending with an exit code.
    ASSERT_FALSE(Module1::Main().has_value());

    welcome* splash = Forms::find<welcome>();
    ASSERT_NE(splash, nullptr);
    KestaSMS* main = Forms::find<KestaSMS>();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(db::isOpen());
    EXPECT_EQ(Module1::SendingRunning, 1);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(splash->Label1->text(), QStringLiteral("Initializing application...."));
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_EQ(splash->Timer1->interval(), 1000);

    const QStringList texts = {QStringLiteral("Initializing Port Settings..."), QStringLiteral("Loading Components....."),
                               QStringLiteral("Loading Application.....")};
    // Each of the first three ticks only changes the splash text, and the main window stays hidden
    // through all of them.
    for (const QString& text : texts) {
        splash->Timer1_Timer();
        EXPECT_EQ(splash->Label1->text(), text);
        EXPECT_FALSE(main->isVisible());
    }
    // The fourth tick unloads the splash and shows the main window.
    splash->Timer1_Timer();
    EXPECT_FALSE(Forms::isLoaded<welcome>());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(dialogs.boxes().empty());
    // No child window opens by itself.
    EXPECT_EQ(Forms::loaded().size(), 1u);
}

TEST_F(StartupTest, SecondCopyIsRefusedBeforeTheDatabaseIsOpened)
{
    makeDatabase();
    // While this lock is held, Main must refuse before it opens the database or shows the splash.
    platform::SingleInstance running(QDir(programFolder()).filePath(QStringLiteral("kestasms.lock")));
    ASSERT_TRUE(running.tryAcquire());

    const auto code = Module1::Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("KestaSMS is Already running..."));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("KestaSMS"));
    EXPECT_EQ(dialogs.last().icon, platform::MsgIcon::None);
    EXPECT_EQ(dialogs.last().buttons, platform::MsgButtons::OK);
    EXPECT_FALSE(db::isOpen());
    EXPECT_TRUE(Forms::loaded().empty());  // the splash was never shown

    // Once the first copy is gone the lock is free again.
    running.release();
    // Runs pending deferred deletions before the second start, which now finds the lock free and
    // goes on to the splash.
    flushDeletes();
    EXPECT_FALSE(Module1::Main().has_value());
}

// The operator leaves each start-up box up for longer than the splash's four
// ticks: nothing ticks meanwhile, and the main window never appears.
constexpr int kLongerThanFourTicks = 4600;

// True if any top-level widget is visible; it checks that nothing appears while the refusal box is
// up and after it is gone.
bool anyWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
}

TEST_F(StartupTest, TheSecondCopysBoxLeftUpEndsItWithoutAWindow)
{
    makeDatabase();
    platform::SingleInstance running(QDir(programFolder()).filePath(QStringLiteral("kestasms.lock")));
    ASSERT_TRUE(running.tryAcquire());
    bool shownWhileUp = false;
    QObject test;
    dialogs.stayUpMs = kLongerThanFourTicks;
    // Samples the windows at 4500 ms, 100 ms before the box goes away and past four 1000 ms ticks.
    // The timer's context is test, so the check is dropped if test is already destroyed.
    dialogs.onBox = [&](const ScriptedDialogs::Box&) {
        QTimer::singleShot(kLongerThanFourTicks - 100, &test, [&] { shownWhileUp = anyWindowShown(); });
    };

    const auto code = Module1::Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{"KestaSMS is Already running..."});
    EXPECT_FALSE(shownWhileUp);
    EXPECT_TRUE(Forms::loaded().empty());
    flushDeletes();
    EXPECT_FALSE(anyWindowShown());
}

// Without makeDatabase the open fails. The box stays up for 4600 ms, and throughout it the splash
// timer is stopped with its first text kept, so no tick can show the main window.
TEST_F(StartupTest, TheDatabaseErrorBoxLeftUpKeepsTheSplashStillAndTheMainWindowHidden)
{
    dialogs.stayUpMs = kLongerThanFourTicks;
    const auto code = Module1::Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    ASSERT_TRUE(Forms::isLoaded<welcome>());
    welcome* splash = Forms::find<welcome>();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->Label1->text(), QStringLiteral("Initializing application...."));
    EXPECT_FALSE(splash->Timer1->isActive());
    ASSERT_TRUE(Forms::isLoaded<KestaSMS>());
    EXPECT_FALSE(Forms::find<KestaSMS>()->isVisible());
}

// One bad database: the error number the box must quote, and a function that prepares the file at
// the database path or leaves it absent.
struct BadDatabase {
    const char* name;
    int number;
    void (*make)(const QString& path);
};

void PrintTo(const BadDatabase& bad, std::ostream* os)
{
    *os << bad.name;
}

class FailedOpenTest : public StartupTest, public ::testing::WithParamInterface<BadDatabase> {};

TEST_P(FailedOpenTest, ShowsTheErrorAndEnds)
{
    // Prepares the database file before Main tries to open it.
    GetParam().make(databasePath());
    const auto code = Module1::Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Error %1:").arg(GetParam().number)))
        << dialogs.last().text.toStdString();
    // The splash is up and the main window loaded but never shown.
    ASSERT_TRUE(Forms::isLoaded<KestaSMS>());
    EXPECT_FALSE(Forms::find<KestaSMS>()->isVisible());
    EXPECT_TRUE(Forms::find<welcome>()->isVisible());
}

// Writes bytes to path, replacing any content; the file is flushed and closed as f leaves scope. A
// failed open fails the test but returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Three bad files: no file at all, 2048 bytes that are not a database, and a zero-length file; the
// last two expect the same error number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpenTest,
    ::testing::Values(BadDatabase{"missing", db::FileNotFound, [](const QString&) {}},
                      BadDatabase{"notADatabase", db::NotADatabase,
                                  [](const QString& p) { writeFile(p, QByteArray(2048, '\x01')); }},
                      BadDatabase{"emptyFile", db::NotADatabase, [](const QString& p) { writeFile(p, QByteArray()); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
