/*
 * Shared scaffolding for the benchmark programs. runBenchProgram starts a headless application,
 * makes a temporary program folder, opens a fresh starter database there, then runs the caller's
 * prepare, the chosen benchmarks and finish, and closes the database last. The other helpers fill
 * a group with contacts, load and drive the send window, restore state between timed batches, and
 * read or reset the process's peak resident size through /proc.
 */
#include "BenchSupport.h"

#include "app/Module1.h"
#include "db/Database.h"
#include "db/Starter.h"
#include "db/Statements.h"
#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <malloc.h>

bool openBenchDatabase(const QString& folder)
{
    platform::setProgramFolder(folder);
    const QString path = QDir(folder).filePath(QLatin1String(db::kFileName));
    // The two steps report failure differently: the starter database as a non-empty message,
    // db::open as a result that tests true.
    if (const QString error = db::createStarterDatabase(path, QDate::currentDate()); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (const auto error = db::open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(error->description));
        return false;
    }
    return true;
}

void addBenchMembers(const QString& group, int count, qint32 firstId, const std::function<int(int)>& order)
{
    // Every insert runs in one transaction; names and numbers are padded to five digits, so slot
    // 42 gives "Contact 00042" and "+447700900042".
    db::connection().transaction();
    for (int i = 0; i < count; ++i) {
        const int n = order(i);
        db::addContact(db::Contact{firstId + i, QStringLiteral("Contact %1").arg(n, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("+4477009%1").arg(n, 5, 10, QLatin1Char('0')), group});
    }
    db::connection().commit();
}

frmMain& openSendWindow(const QString& group, const QString& text)
{
    Module1::SendingRunning = 1;
    frmMain& w = Forms::get<frmMain>();
    w.txtUnicode->setText(text);
    w.Combo1->setCurrentIndex(w.Combo1->findText(group));
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so it is
    // emitted by hand to run the window's group handler.
    emit w.Combo1->activated(w.Combo1->currentIndex());
    return w;
}

void chooseRange(frmMain& w, int count)
{
    w.show();
    w.frm_txt->setText(QStringLiteral("1"));
    w.to_txt->setText(QString::number(count));
}

void betweenBatches(benchmark::State& state)
{
    state.PauseTiming();
    Module1::SendingRunning = 1;
    // Runs the events left over from the batch while timing is paused.
    QApplication::processEvents();
    state.ResumeTiming();
}

void unloadBenchWindows()
{
    for (Form* form : Forms::loaded())
        Forms::unload(form);
    // Flushes the deferred deletes, so the unloaded windows are destroyed now and not on some
    // later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double peakResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

void resetPeakResident()
{
    // What earlier cases freed goes back first, so that it does not count here;
    // then the kernel starts the peak again from the present resident size.
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

platform::MsgAnswer NoBoxes::msgBox(const QString& text, platform::MsgButtons, platform::MsgIcon, const QString&)
{
    std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
    ++shown;
    return platform::MsgAnswer::OK;
}

int runBenchProgram(int argc, char** argv, const std::function<bool(const QString& folder)>& prepare,
                    const std::function<void()>& finish)
{
    // Offscreen unless the environment already names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    // prepare runs only once the database is open; an empty prepare is skipped.
    if (!openBenchDatabase(folder.path()) || (prepare && !prepare(folder.path())))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    db::close();
    return 0;
}
