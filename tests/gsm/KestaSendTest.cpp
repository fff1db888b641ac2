// kesta-send run as a program of its own against the simulated modem: a PIN
// one run saw refused holds for the next, and a device that goes away ends a
// run at once.
#include "ModemSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using modemsim::ModemSimulator;

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;  // stdout and stderr
};

class KestaSendTest : public ::testing::Test {
public:
    ModemSimulator& attach(const std::function<void(modemsim::Config&)>& change = {})
    {
        modemsim::Config config;
        if (change)
            change(config);
        sim = std::make_unique<ModemSimulator>(config);
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        EXPECT_TRUE(sim->linkAs(port(), &error)) << error.toStdString();
        return *sim;
    }
    QString port() const { return folder.filePath("ports/com5"); }
    QString stateFile() const { return folder.filePath("state/kestasms/refused-pins"); }

    // The simulator lives in this process, so its events run while kesta-send does.
    Outcome send(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", folder.filePath("state"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        process.start(KESTA_SEND_PATH, args);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        ended.start();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }

    QTemporaryDir folder;
    std::unique_ptr<ModemSimulator> sim;
    QElapsedTimer ended;  // started when the last run ended
};

}  // namespace

TEST_F(KestaSendTest, ARefusedPinIsNeverEnteredAgainByALaterRun)
{
    for (const char* iccid : {"8949020012345678901", ""}) {
        SCOPED_TRACE(*iccid ? "known by its ICCID" : "known by its port");
        ModemSimulator& sim = attach([&](auto& c) {
            c.pin = "1234";
            c.iccid = iccid;
        });
        for (int run = 0; run < 3; ++run) {
            const Outcome r = send({"--port", port(), "--pin", "98765432", "--command", "AT"});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.output.contains("LastError: 10010")) << r.output.toStdString();
        }
        EXPECT_EQ(sim.pinAttempts(), 1);  // the SIM is two wrong tries away from its PUK lock, not zero

        const Outcome right = send({"--port", port(), "--pin", "1234", "--command", "AT"});
        EXPECT_EQ(right.exitCode, 0) << right.output.toStdString();
        EXPECT_EQ(sim.pinAttempts(), 2);
        QFile file(stateFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        EXPECT_FALSE(kept.contains("98765432"));
        EXPECT_FALSE(kept.contains("\n1 "));  // forgotten once the SIM took its PIN
    }
}

TEST_F(KestaSendTest, RunAfterRunNeverLocksTheSim)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> sim;
        QList<QStringList> runs;
        int pinsEntered;
    };
    const QList<Case> cases = {
        // The phone does not tell the attempts left: two refusals are the most a SIM is given.
        {"three wrong PINs, attempts untold", [](auto& c) { c.reportsPinTries = false; },
         {{"--pin", "9999"}, {"--pin", "8888"}, {"--pin", "7777"}}, 2},
        // However many attempts the phone says are left, the refusals noted here allow no more.
        {"three wrong PINs, more attempts told", [](auto& c) { c.pinTries = 5; },
         {{"--pin", "9999"}, {"--pin", "8888"}, {"--pin", "7777"}}, 2},
        // A PIN whose answer came too late may have been refused: it is not entered again.
        {"a slow answer to the PIN", [](auto& c) { c.pinAnswerDelayMs = 1500; },
         {{"--pin", "9999", "--timeout", "1"}, {"--pin", "9999", "--timeout", "1"}, {"--pin", "9999", "--timeout", "1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.filePath("state")).removeRecursively();
        ModemSimulator& sim = attach([&](auto& s) {
            s.pin = "1234";
            c.sim(s);
        });
        Outcome last;
        for (const QStringList& run : c.runs) {
            last = send(QStringList{"--port", port(), "--command", "AT"} + run);
            EXPECT_EQ(last.exitCode, 1);
        }
        EXPECT_EQ(sim.pinAttempts(), c.pinsEntered);
        EXPECT_FALSE(sim.pinLocked());
        if (c.pinsEntered == 2) {
            EXPECT_TRUE(last.output.contains("LastError: 10025")) << last.output.toStdString();
            EXPECT_TRUE(last.output.contains("enter the PIN in a phone")) << last.output.toStdString();
            // Once the SIM took its PIN elsewhere and asks none, the count starts afresh.
            sim.config().pin.clear();
            EXPECT_EQ(send({"--port", port(), "--command", "AT"}).exitCode, 0);
            sim.config().pin = "1234";
            const Outcome right = send({"--port", port(), "--command", "AT", "--pin", "1234"});
            EXPECT_EQ(right.exitCode, 0) << right.output.toStdString();
        }
    }
}

TEST_F(KestaSendTest, ADeviceThatGoesAwayEndsTheRunWithinASecond)
{
    // The line goes dead as the message arrives, long before the 20 s time-out.
    ModemSimulator& sim = attach([](auto& c) { c.dropAfter = 0; });
    QElapsedTimer sinceHangUp;
    QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
        if (line.startsWith("PDU"))
            sinceHangUp.start();
    });
    const Outcome r = send({"--port", port(), "--timeout", "20", "+15551234567", "Hello"});
    ASSERT_TRUE(sinceHangUp.isValid());
    EXPECT_LT(sinceHangUp.elapsed() - ended.elapsed(), 1000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("LastError: 10024")) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("may have been sent")) << r.output.toStdString();
}

TEST_F(KestaSendTest, SaysWhatItRefusesAndWhatItCannotName)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> modem;
        QStringList args;
        int exitCode;
        const char* says;
    };
    const QList<Case> cases = {
        {"flash with a WAP push", {}, {"--flash", "--wap", "http://example.com", "+1555", "x"}, 2, "cannot go with --wap"},
        {"a time-out that is no number", {}, {"--timeout", "5s", "+1555", "x"}, 2, "--timeout takes a whole number"},
        {"unknown model", [](auto& c) { c.model.clear(); }, {"--command", "AT"}, 0, "Connected to a phone of unknown model on"},
        {"the network's name refused", [](auto& c) { c.refuses = {"AT+COPS"}; }, {"--info"}, 0,
         "Network:         Registered, home network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach(c.modem);
        const Outcome r = send(QStringList{"--port", port()} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.output.contains(c.says)) << r.output.toStdString();
    }
    const Outcome r = send({"--port", "/dev/null", "--command", "AT"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains("not a serial port")) << r.output.toStdString();
}

TEST_F(KestaSendTest, ALateAnswerIsNeverCreditedToTheNextRunsMessage)
{
    // The first message is answered after its run gave up (2 x 2 s); the
    // second number is refused, a little later than the first answer comes.
    ModemSimulator& sim = attach([](auto& c) {
        c.answersWhileSending = true;
        c.lateNumbers = {{"+1555", 5000}, {"+1666", 1500}};
        c.failures.insert("+1666", {1});
    });
    const Outcome first = send({"--port", port(), "--timeout", "2", "+1555", "first"});
    EXPECT_TRUE(first.output.contains("LastError: 10024")) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("Waiting for the phone's late answer")) << first.output.toStdString();
    const Outcome second = send({"--port", port(), "--timeout", "2", "+1666", "second"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.output.contains("LastError: 1\n")) << second.output.toStdString();
    EXPECT_EQ(sim.messages().size(), 1);
}
