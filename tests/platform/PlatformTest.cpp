#include "KestaTest.h"

#include "app/Module1.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"
#include "platform/ShutdownCommand.h"
#include "platform/SingleInstance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

class PlatformTest : public KestaTest {
protected:
    PlatformTest() { openDatabaseOnSetUp = false; }
};

TEST_F(PlatformTest, OnlyOneHolderOfTheInstanceLock)
{
    const QString path = QDir(programFolder()).filePath(QStringLiteral("x.lock"));
    platform::SingleInstance first(path), second(path);
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.tryAcquire());  // holding it already
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(PlatformTest, ShutdownModesStartTheirCommandAndNothingElseStarts)
{
    EXPECT_TRUE(Module1::RunShutdownCommand(QStringLiteral("s")));
    EXPECT_TRUE(Module1::RunShutdownCommand(QStringLiteral("l")));
    EXPECT_EQ(startedCommands, (QStringList{QStringLiteral("systemctl poweroff --ignore-inhibitors"),
                                            QStringLiteral("loginctl terminate-session 7")}));

    for (const QString& mode : {QString(), QStringLiteral("r"), QStringLiteral("s; rm -rf /"), QStringLiteral("S")})
        EXPECT_FALSE(Module1::RunShutdownCommand(mode)) << mode.toStdString();
    EXPECT_EQ(startedCommands.size(), 2);
}

TEST_F(PlatformTest, ACommandThatCannotStartIsReported)
{
    platform::setDetachedLauncher([](const QString&, const QStringList&) { return false; });
    QString why;
    EXPECT_FALSE(Module1::RunShutdownCommand(QStringLiteral("s"), &why));
    EXPECT_EQ(why, QStringLiteral("The log-off or shut-down command could not be started."));
}

TEST_F(PlatformTest, LogOffEndsOnlyTheProgramsOwnSessionOrNothing)
{
    // Without a session of its own the program logs nothing off: ending every
    // session of the user would close more than its own.
    platform::setSessionLookup([] { return QString(); });
    QString why;
    EXPECT_FALSE(Module1::RunShutdownCommand(QStringLiteral("l"), &why));
    EXPECT_EQ(why, QStringLiteral("Log-off is not possible: the login session KestaSMS runs in could not be found."));
    EXPECT_TRUE(startedCommands.isEmpty());
}

TEST_F(PlatformTest, TheOwnSessionIsTheOneTheProcessRunsIn)
{
    struct Case {
        const char* name;
        QByteArray controlGroups;
        QString variable;
        QString session;
    };
    const std::vector<Case> cases = {
        {"unified hierarchy", "0::/user.slice/user-1000.slice/session-3.scope\n", "9", "3"},
        {"named hierarchy", "12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/session-c2.scope\n", "",
         "c2"},
        {"started by the user's service manager", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/x.scope\n",
         "4", "4"},
        {"neither", "0::/\n", "", ""},
        {"a variable that is no session name", "0::/\n", "--help", ""},
        {"a variable naming a path", "0::/system.slice/kesta.service\n", "../3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::loginSessionFrom(c.controlGroups, c.variable), c.session);
    }
}

// The real boxes, answered by a timer while they are up.
class RealBoxTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setDialogs(nullptr);
    }
    void TearDown() override
    {
        platform::setDialogs(&dialogs);
        PlatformTest::TearDown();
    }
};

TEST_F(RealBoxTest, ABoxOutlivesTheWindowItStandsOverAndShowsItsTextAsTyped)
{
    auto* window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The window is unloaded while its box is up.
        delete window;
        shownText = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    const auto answer = platform::MsgBox(QStringLiteral("<b>Sale</b> today"), platform::MsgButtons::OK,
                                         platform::MsgIcon::Information);
    EXPECT_EQ(answer, platform::MsgAnswer::OK);
    EXPECT_EQ(shownText, QStringLiteral("<b>Sale</b> today"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(NumericTextTest, ReadsLikeTheLocalesNumberConversion)
{
    for (const char* yes : {"9876543210", " 98765 ", "+919876543210", "-5", "1.5", "1e5", "0009"})
        EXPECT_TRUE(platform::IsNumeric(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"", "   ", "98a76", "+91 98765", "abc", "inf", "nan", "12-34", "0x1F"})
        EXPECT_FALSE(platform::IsNumeric(QString::fromUtf8(no))) << no;
}

}  // namespace
