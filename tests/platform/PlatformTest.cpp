/*
 * Tests the platform layer: the single-instance lock, the shutdown and log-off commands with their
 * session lookup, message, input and progress boxes shown for real, the file dialogs' listing of
 * the program folder, and the numeric text check. Most tests use the fixture's startedCommands
 * list, which the checks read as the commands started, and its faked dialogs, which RealBoxTest
 * swaps for real Qt boxes. Every box test arms a QTimer before the blocking call. The box runs its
 * own modal event loop, so only a timer firing inside that loop can inspect the box or answer it.
 */
#include "KestaTest.h"

#include "app/Module1.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"
#include "platform/ShutdownCommand.h"
#include "platform/SingleInstance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

namespace {

class PlatformTest : public KestaTest {
protected:
    // No database is opened for these tests. Only the file-dialog test makes one, with
    // makeDatabase, so that the database file is present in the folder.
    PlatformTest() { openDatabaseOnSetUp = false; }
};

TEST_F(PlatformTest, OnlyOneHolderOfTheInstanceLock)
{
    const QString path = QDir(programFolder()).filePath(QStringLiteral("x.lock"));
    // Both objects name the same lock file, so they behave like two running copies of the program.
    platform::SingleInstance first(path), second(path);
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.tryAcquire());  // holding it already
    EXPECT_FALSE(second.tryAcquire());
    // Once the first holder releases the lock, the other holder's attempt succeeds.
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(PlatformTest, ShutdownModesStartTheirCommandAndNothingElseStarts)
{
    // These are the two accepted modes: s shuts down and l ends the program's own session. The
    // expected list follows the order of the calls.
    EXPECT_TRUE(Module1::RunShutdownCommand(QStringLiteral("s")));
    EXPECT_TRUE(Module1::RunShutdownCommand(QStringLiteral("l")));
    EXPECT_EQ(startedCommands, (QStringList{QStringLiteral("systemctl poweroff --ignore-inhibitors"),
                                            QStringLiteral("loginctl terminate-session 7")}));

    // An empty string, an unknown letter, a mode followed by extra text, and an upper-case mode
    // are each refused. The count after the loop is unchanged, which shows none of them started a
    // command.
    for (const QString& mode : {QString(), QStringLiteral("r"), QStringLiteral("s; rm -rf /"), QStringLiteral("S")})
        EXPECT_FALSE(Module1::RunShutdownCommand(mode)) << mode.toStdString();
    EXPECT_EQ(startedCommands.size(), 2);
}

TEST_F(PlatformTest, ACommandThatCannotStartIsReported)
{
    // This launcher reports failure for every command, so the call must return false and fill in
    // the reason.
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
    // Log-off is refused before launch, so nothing reaches the launcher.
    EXPECT_TRUE(startedCommands.isEmpty());
}

TEST_F(PlatformTest, TheOwnSessionIsTheOneTheProcessRunsIn)
{
    // Each case gives the process's control-group text, the session variable, and the expected
    // session name. An empty name means no session.
    struct Case {
        const char* name;
        QByteArray controlGroups;
        QString variable;
        QString session;
    };
    // A session-N.scope path wins over the variable: the first case gives 3, not 9. Without such a
    // path a plain variable is taken, as with 4. Variables that look like options or paths give an
    // empty result.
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
        // SCOPED_TRACE adds the case name to any failure inside the loop.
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
        // With a null dialogs pointer the platform layer shows real Qt boxes instead of the
        // fixture's fake.
        platform::setDialogs(nullptr);
    }
    void TearDown() override
    {
        // The fake is restored before the base TearDown runs, so later tests find it in place.
        platform::setDialogs(&dialogs);
        PlatformTest::TearDown();
    }
};

TEST_F(RealBoxTest, ABoxOutlivesTheWindowItStandsOverAndShowsItsTextAsTyped)
{
    // The window is created with new and no parent, so the timer callback can delete it while its
    // box is up.
    auto* window = new QWidget;
    window->show();
    window->activateWindow();
    // The box needs an active window to stand over, so the test waits until this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    // The timer fires inside the box's modal loop, 50 ms after MsgBox starts blocking.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The window is unloaded while its box is up.
        delete window;
        shownText = box->text();
        format = box->textFormat();
        // Clicking Ok ends the modal loop, so MsgBox returns OK.
        box->button(QMessageBox::Ok)->click();
    });
    const auto answer = platform::MsgBox(QStringLiteral("<b>Sale</b> today"), platform::MsgButtons::OK,
                                         platform::MsgIcon::Information);
    EXPECT_EQ(answer, platform::MsgAnswer::OK);
    EXPECT_EQ(shownText, QStringLiteral("<b>Sale</b> today"));
    // Markup must appear as typed, so the box must use plain text rather than Qt's automatic
    // detection.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(RealBoxTest, BoxesHaveACloseButtonOnlyAndKeepTheirSize)
{
    // Holds what the timer reads off each box before closing it.
    struct Seen {
        Qt::WindowFlags flags;
        bool fixedSize = false;
    };
    // Arms a one-shot timer for the next box. The Seen object is captured by reference, so it must
    // outlive the box; the blocking calls below guarantee that.
    const auto whileUp = [](Seen& seen) {
        QTimer::singleShot(50, [&seen] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            seen.flags = box->windowFlags();
            seen.fixedSize = box->minimumSize() == box->maximumSize();
            // Escape closes either kind of box, just as its cancel button would.
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    Seen message, input;
    whileUp(message);
    platform::MsgBox(QStringLiteral("Saved"), platform::MsgButtons::OKCancel, platform::MsgIcon::Information);
    whileUp(input);
    platform::dialogs().inputBox(QStringLiteral("Group name"), QStringLiteral("Input Error"),
                                 QStringLiteral("A"));

    for (const Seen& seen : {message, input}) {
        EXPECT_TRUE(seen.flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // Never maximised, whatever buttons the window manager draws.
        EXPECT_TRUE(seen.fixedSize);
    }
}

// A step that runs until the box's Cancel stops it, as the read of a large file would.
class UntilCancelled final : public platform::LongStep {
public:
    // over() turns true on Cancel or after 30 s, so the test cannot hang. The deadline check
    // afterwards tells which of the two ended the step.
    bool over() override { return cancelled || deadline.hasExpired(); }
    // 250 of 1000 is done, so the bar must show 25 percent.
    qint64 done() const override { return 250; }
    qint64 total() const override { return 1000; }
    void cancel() override { cancelled = true; }

    bool cancelled = false;
    QDeadlineTimer deadline{30000};
};

// This step is finished before the box's delay runs out. It shows that no box appears and that
// cancel is never called.
class AlreadyOver final : public platform::LongStep {
public:
    bool over() override { return true; }
    qint64 done() const override { return 0; }
    qint64 total() const override { return 0; }
    void cancel() override { cancelled = true; }

    bool cancelled = false;
};

TEST_F(RealBoxTest, AProgressBoxComesAfterHalfASecondWithItsTextAndStaysUntilCancelStopsTheStep)
{
    bool boxSeen = false;
    QTimer watch;
    // Polls every millisecond for any modal widget while the quick step runs.
    QObject::connect(&watch, &QTimer::timeout, [&] { boxSeen = boxSeen || QApplication::activeModalWidget(); });
    watch.start(1);
    AlreadyOver quick;
    platform::dialogs().progressBox(QStringLiteral("Reading quick"), quick);
    EXPECT_FALSE(boxSeen);
    EXPECT_FALSE(quick.cancelled);
    watch.stop();

    QElapsedTimer since;
    since.start();
    qint64 shownAfter = -1;
    QString title;
    QStringList labels;
    int value = -1;
    QTimer answer;
    // Records only the first box: how long after the start it appeared, its title, its label texts
    // and its bar percentage. It then presses Cancel.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || shownAfter >= 0)
            return;
        shownAfter = since.elapsed();
        title = box->windowTitle();
        for (const QLabel* label : box->findChildren<QLabel*>())
            labels << label->text();
        if (const auto* bar = box->findChild<QProgressBar*>())
            value = bar->value() * 100 / std::max(1, bar->maximum());
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            // Mnemonic ampersands are removed before comparing, so "&Cancel" matches.
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Cancel"))
                button->click();
        }
    });
    answer.start(10);
    UntilCancelled step;
    platform::dialogs().progressBox(QStringLiteral("Reading \"big.xlsx\" ..."), step);
    EXPECT_TRUE(step.cancelled);
    EXPECT_FALSE(step.deadline.hasExpired());
    // At least 450 ms: the half-second delay less 50 ms of timer tolerance.
    EXPECT_GE(shownAfter, 450);
    EXPECT_EQ(title, platform::defaultTitle());
    EXPECT_EQ(labels, QStringList{QStringLiteral("Reading \"big.xlsx\" ...")});
    EXPECT_EQ(value, 25);
    // No box may remain up once progressBox has returned.
    EXPECT_FALSE(platform::boxUp());
}

// The files of a folder opened while it is watched.
class OpenedFiles {
public:
    // The descriptor is non-blocking, so names() can read until the queue is empty without
    // waiting. IN_OPEN reports each open of an entry in the folder.
    explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() { ::close(fd_); }

    QStringList names() const
    {
        QStringList found;
        // The buffer is aligned for inotify_event so the casts below read whole records.
        alignas(inotify_event) char buffer[8192];
        // On a drained non-blocking queue read returns -1, which ends the loop.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Opens of the watched folder itself carry no name, and directory opens are
                // skipped, so only files are counted.
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    found << QFile::decodeName(event->name);
                // Each record is the fixed header followed by len bytes of padded name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return found;
    }

private:
    int fd_;
};

// Closing any descriptor of the database file drops every lock SQLite holds on
// it in this process: a dialog that lists the program's folder must not open it.
TEST_F(PlatformTest, TheFileDialogsListAFolderWithoutOpeningItsFiles)
{
    // makeDatabase puts the database file in the program folder, so it is among the files that
    // must stay unopened.
    makeDatabase();
    const QDir folder(programFolder());
    // Names that say nothing or mislead about what the file holds.
    for (const char* name : {"vndlsms.dll-journal", "notes", "backup.xls", "page.html"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content does not match the name, so judging the type by reading the file would open
        // it.
        file.write("PK\x03\x04 not what the name says");
    }
    QDir().mkpath(folder.filePath(QStringLiteral("SampleUnicodeTextFiles")));
    // Watching starts only after the files are written, so their own creation is not counted.
    const OpenedFiles opened(programFolder());
    for (const platform::FileDialogKind kind :
         {platform::FileDialogKind::Open, platform::FileDialogKind::Save, platform::FileDialogKind::Folder}) {
        const std::unique_ptr<QFileDialog> dialog = platform::makeFileDialog(
            kind, QStringLiteral("Open"), folder.filePath(QStringLiteral("SampleUnicodeTextFiles")));
        dialog->setDirectory(programFolder());  // "Up" from the sample messages
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(programFolder());
        QElapsedTimer waited;
        waited.start();
        // Waits up to 3 s for the listing: six entries in the file dialogs, and only the subfolder
        // in the folder dialog.
        while (waited.elapsed() < 3000 && model->rowCount(root) < (kind == platform::FileDialogKind::Folder ? 1 : 6))
            QTest::qWait(20);
        // A further pause lets any late work of the model run before the checks.
        QTest::qWait(200);
        // Every entry's icon and type, as the list shows them.
        for (int row = 0; row < model->rowCount(root); ++row) {
            // Asking for icons and type names, then painting with grab(), triggers whatever the
            // view would do to show them.
            model->data(model->index(row, 0, root), Qt::DecorationRole);
            model->data(model->index(row, 2, root), Qt::DisplayRole);
        }
        dialog->grab();
        QTest::qWait(100);
        EXPECT_EQ(model->rowCount(root), kind == platform::FileDialogKind::Folder ? 1 : 6);
        dialog->close();
    }
    // Any file opened while the dialogs listed the folder would appear here by name.
    EXPECT_EQ(opened.names(), QStringList());
}

TEST(NumericTextTest, ReadsLikeTheLocalesNumberConversion)
{
    // Accepts surrounding spaces, a sign, decimals, exponents and leading zeros.
    for (const char* yes : {"9876543210", " 98765 ", "+919876543210", "-5", "1.5", "1e5", "0009"})
        EXPECT_TRUE(platform::IsNumeric(QString::fromUtf8(yes))) << yes;
    // Refuses empty or blank text, inner spaces or letters, inf and nan, an inner minus, and hex.
    for (const char* no : {"", "   ", "98a76", "+91 98765", "abc", "inf", "nan", "12-34", "0x1F"})
        EXPECT_FALSE(platform::IsNumeric(QString::fromUtf8(no))) << no;
}

}  // namespace
