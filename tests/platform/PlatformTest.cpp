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
    ASSERT_EQ(startedCommands.size(), 2);
    EXPECT_EQ(startedCommands[0], QStringLiteral("systemctl poweroff --ignore-inhibitors"));
    EXPECT_TRUE(startedCommands[1].startsWith(QStringLiteral("loginctl terminate-")));

    for (const QString& mode : {QString(), QStringLiteral("r"), QStringLiteral("s; rm -rf /"), QStringLiteral("S")})
        EXPECT_FALSE(Module1::RunShutdownCommand(mode)) << mode.toStdString();
    EXPECT_EQ(startedCommands.size(), 2);
}

TEST_F(PlatformTest, ACommandThatCannotStartIsReported)
{
    platform::setDetachedLauncher([](const QString&, const QStringList&) { return false; });
    EXPECT_FALSE(Module1::RunShutdownCommand(QStringLiteral("s")));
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
