// The library against the simulated modem on a real pseudo-terminal, attached
// as ports/com5 in a program folder of the test's own.
#include "ModemSimulator.h"
#include "gsm/Modem.h"
#include "gsm/PinMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace gsm;
using modemsim::ModemSimulator;
using namespace Qt::StringLiterals;

namespace {

class ModemTest : public ::testing::Test {
public:
    // Runs before each test, and again whenever a test swaps in a new Modem, so each step must be
    // safe to repeat on a fresh object. The defaults set here (COM5, a 1 s time-out, no retries)
    // are what the cases assume unless they set their own.
    void SetUp() override
    {
        // Every path below is built from the folder, so a folder that could not be made stops the
        // test here instead of failing later for an unclear reason.
        ASSERT_TRUE(folder.isValid());
        // Refused PINs are remembered in the test's own folder, never the user's.
        qputenv("XDG_STATE_HOME", folder.filePath("state").toLocal8Bit());
        // With the program folder set here, the port name COM5 reaches the link that attach
        // creates at ports/com5; the "link to nothing" case shows that a broken link there gives
        // NoSuchPort.
        modem->setProgramFolder(folder.path());
        modem->setPort("COM5");
        // One second keeps tests that wait out a missing answer short; a test that needs slow
        // answers to be waited for raises it itself.
        modem->setTimeout(1);
        // With no retries by default, sim.tries(number) counts one hand-over per send unless a
        // test sets a retry count.
        modem->setRetryCount(0);
    }
    // Undoes the qputenv from SetUp, so the process does not keep naming a state folder that the
    // QTemporaryDir deletes once the fixture goes.
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    // Starts a simulator and links its device as ports/com<comNumber>. Failures are EXPECTs, so
    // the test goes on and its connect later fails with the reason printed. The returned reference
    // stays valid for the whole test because sims holds each simulator through a unique_ptr:
    // growing the vector moves the pointers, never the simulators.
    ModemSimulator& attach(modemsim::Config config = {}, int comNumber = 5)
    {
        auto sim = std::make_unique<ModemSimulator>(std::move(config));
        QString error;
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        // The default 5 matches the port SetUp sets; a second device in the same test goes to com6
        // and is reached by setPort("COM6").
        EXPECT_TRUE(sim->linkAs(folder.filePath(QString("ports/com%1").arg(comNumber)), &error));
        sims.push_back(std::move(sim));
        return *sims.back();
    }

    // For tests that need an open link first: attach, then connectPhone, with the library's error
    // text printed when the connect fails.
    ModemSimulator& connected(modemsim::Config config = {})
    {
        ModemSimulator& sim = attach(std::move(config));
        EXPECT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        return sim;
    }

    // Members are destroyed in reverse order: modem first, then the simulators, then the folder.
    // So the link is dropped before the devices go, and the devices go before the folder holding
    // their links is removed.
    QTemporaryDir folder;
    std::vector<std::unique_ptr<ModemSimulator>> sims;
    // A Modem keeps its settings and link in the object. Replacing it with a new one from
    // Modem::create is how tests start afresh, as a new run of the program would; only what was
    // written under the folder carries over.
    std::shared_ptr<Modem> modem = Modem::create();
};

// Builds a default Config and lets the lambda change it, so a test can write its simulator's setup
// inline in attach or connected. The lambda is called unconditionally, and an empty std::function
// throws std::bad_function_call when called; cases whose change may be empty wrap it in a lambda
// that checks first.
modemsim::Config with(const std::function<void(modemsim::Config&)>& change)
{
    modemsim::Config c;
    change(c);
    return c;
}

// What the simulator tells of itself, with its battery at 40 %.
void expectTheSimulatorsInformation(Modem& modem)
{
    // Both callers set the battery to 40, so every line holds for them. Each query must reach its
    // own command and give back only that answer's value, which is why the chatty and echoing
    // phones later run through the same checks.
    EXPECT_EQ(modem.imei(), "490154203237518");
    EXPECT_EQ(modem.imsi(), "262011234567890");
    EXPECT_EQ(modem.manufacturer(), "Kesta Devices");
    EXPECT_EQ(modem.model(), "KM-100");
    EXPECT_EQ(modem.firmware(), "KM100_1.02");
    EXPECT_EQ(modem.networkInfo(), "Simnet");
    EXPECT_EQ(modem.batteryLevel(), 40);
}

QString numberOf(const modemsim::Message& m)
{
    // Rebuilds the number as the simulator decoded it, with a leading + only when the recipient
    // was marked international. So "+15551234567" and "0712345678" are each compared exactly as
    // dialled.
    return (m.pdu.recipient.international ? "+" : "") + m.pdu.recipient.digits;
}

// Lets events run for `ms`, as the program does between two of its calls.
void idle(int ms)
{
    // The simulator lives on this thread and only reads and answers while an event loop runs. Once
    // QCoreApplication::exec has returned, this loop lets the bytes written meanwhile reach it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST_F(ModemTest, ConnectSetsThePhoneUpAndKeepsTheLink)
{
    // The simulator records every command it received, in order, from the first byte of the link.
    ModemSimulator& sim = connected();
    EXPECT_EQ(modem->lastError(), 0);
    EXPECT_EQ(modem->model(), "KM-100");
    // This is the exact first-connect sequence, so any command added, dropped or moved fails the
    // test. AT+CPIN? comes before the message-format commands, which matches the later test that
    // expects no AT+CMGF=0 when the SIM's state is unclear.
    const QStringList setup = {"ATQ0",      "ATV1",      "ATE0",           "AT+CMEE=1",         "AT+CPIN?",
                               "AT+CMGF=0", "AT+CSCS=\"GSM\"", "AT+CNMI=2,1,0,0,0", "AT+CGMM"};
    EXPECT_EQ(sim.commands(), setup);

    // On an open link Connect only checks that the phone still answers.
    EXPECT_TRUE(modem->connectPhone());
    // mid(setup.size()) keeps only what the second connect wrote. On an open link that is just the
    // two commands checking that the phone still answers, and no setup is repeated.
    EXPECT_EQ(sim.commands().mid(setup.size()), (QStringList{"ATQ0", "ATV1"}));
}

TEST_F(ModemTest, AnAnswerOwedFromBeforeIsNotTakenAtConnect)
{
    struct Case {
        const char* name;
        QByteArray late;  // comes just before the answer to AT+CPIN?
    };
    // These are two kinds of stray answer a phone can still owe when a run starts. Each case
    // attaches a new simulator at com5 and ends with a disconnect, so the next case connects
    // afresh.
    for (const Case& c : {Case{"another program's message answered late", "\r\n+CMGS: 7\r\n\r\nOK\r\n"},
                          Case{"an OK owed from before", "\r\nOK\r\n"}}) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = attach();
        bool sent = false;
        QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
            // std::exchange sets the flag and returns its old value, so the stray bytes are
            // volunteered only the first time AT+CPIN? arrives and not on any later command the
            // handler sees.
            if (line == "AT+CPIN?" && !std::exchange(sent, true))
                sim.volunteer(c.late);
        });
        // The stray bytes come just before the real answer to AT+CPIN?. Connecting must still
        // succeed and read the model correctly, so neither the +CMGS nor the lone OK was taken as
        // that answer.
        ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        EXPECT_EQ(modem->model(), "KM-100");
        // The stray +CMGS must not be credited to this message either: the send succeeds on its
        // own answer, and the simulator holds exactly one message.
        modem->sendSms("after", "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.messages().size(), 1);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, ConnectReopensWhenThePortChanged)
{
    // The first device stays linked at com5 with the link open; the second is linked at com6.
    ModemSimulator& first = connected();
    ModemSimulator& second = attach({}, 6);
    modem->setPort("COM6");
    // Connecting after the port changed must open the new device and run the full setup there (the
    // second device sees AT+CMGF=0), not just check the old link.
    EXPECT_TRUE(modem->connectPhone());
    EXPECT_TRUE(second.commands().contains("AT+CMGF=0"));
    modem->sendSms("hi", "+1555", false, false);
    // The message lands on the second device only, so the old link was not used for it.
    EXPECT_EQ(first.messages().size(), 0);
    EXPECT_EQ(second.messages().size(), 1);
}

TEST_F(ModemTest, ConnectFailsWithAReason)
{
    struct Case {
        const char* name;
        // arrange puts the world into the failing state; error is the expected code, and says is a
        // piece of the expected text, matched without regard to case.
        std::function<void(ModemTest&)> arrange;
        int error;
        const char* says;
    };
    const QList<Case> cases = {
        {"silent modem", [](ModemTest& t) { t.attach().setSilent(true); }, NoAnswer, "No phone answers on COM5"},
        {"device gone while asked", [](ModemTest& t) { t.attach(with([](auto& c) { c.hangUpOn = "ATV1"; })); },
         LinkLost, "was lost while connecting"},
        {"link to nothing", [](ModemTest& t) { QFile::link("/nonexistent/tty", t.folder.filePath("ports/com5")); },
         NoSuchPort, "no port COM5"},
        {"number beyond the table", [](ModemTest& t) { t.modem->setPort("COM200"); }, NoSuchPort, "COM200"},
        {"not a port name", [](ModemTest& t) { t.modem->setPort("Select Port"); }, NoSuchPort, "not a port name"},
        {"not a serial device", [](ModemTest& t) { t.modem->setPort("/dev/null"); }, PortOpenFailed, "not a serial port"},
        {"PIN asked, none set", [](ModemTest& t) { t.attach(with([](auto& c) { c.pin = "1234"; })); }, PinRequired, "PIN"},
        {"line setting refused", [](ModemTest& t) {
             // Here the phone is there and answers, so only the line setting can make this connect
             // fail.
             t.attach();
             LineSettings line;
             // The test expects 9 data bits to be refused, with the value named in the text.
             line.dataBits = 9;
             t.modem->setLineSettings(line);
         }, InvalidSetting, "9 data bits"},
    };
    // Each case rebuilds everything: stale links are removed, a new Modem is made and SetUp runs
    // again. So one case's link or settings never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.filePath("ports")).removeRecursively();
        modem = Modem::create();
        SetUp();
        c.arrange(*this);
        // Every case must end in a failed connect that leaves no half-open link behind.
        EXPECT_FALSE(modem->connectPhone());
        EXPECT_EQ(modem->lastError(), c.error);
        EXPECT_TRUE(modem->lastErrorText().contains(c.says, Qt::CaseInsensitive)) << modem->lastErrorText().toStdString();
        EXPECT_FALSE(modem->isConnected());
    }
}

TEST_F(ModemTest, PortHeldByAnotherProgramIsBusy)
{
    ModemSimulator& sim = attach();
    // The test makes the port busy by opening the simulator's device with a QSerialPort of its own
    // before the library tries it.
    QSerialPort other(sim.device());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    // The test expects PortBusy, with text that mentions a modem manager, rather than a generic
    // open failure.
    EXPECT_FALSE(modem->connectPhone());
    EXPECT_EQ(modem->lastError(), PortBusy);
    EXPECT_TRUE(modem->lastErrorText().contains("modem manager"));
    other.close();
    // Once the other holder lets go, the same Modem connects, so the busy failure leaves nothing
    // behind that blocks a retry.
    EXPECT_TRUE(modem->connectPhone());
}

TEST_F(ModemTest, PinIsEnteredWhenTheSimAsks)
{
    // The SIM's PIN and the one given below match here.
    ModemSimulator& sim = attach(with([](auto& c) { c.pin = "1234"; }));
    modem->setPin("1234");
    EXPECT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
    // The PIN goes to the phone in exactly this quoted form.
    EXPECT_TRUE(sim.commands().contains("AT+CPIN=\"1234\""));
    modem->sendSms("after PIN", "+1555", false, false);
    // After the PIN, the setup is complete and a message goes through.
    EXPECT_EQ(modem->lastError(), 0);
}

TEST_F(ModemTest, WrongPinIsEnteredOnlyOnce)
{
    // Three connects are made with the same wrong PIN, all on one Modem.
    ModemSimulator& sim = attach(with([](auto& c) { c.pin = "1234"; }));
    modem->setPin("9999");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(modem->connectPhone());
        // Every run reports PinWrong, though only the first reached the SIM; the later ones fail
        // on the remembered refusal.
        EXPECT_EQ(modem->lastError(), PinWrong);
    }
    EXPECT_EQ(sim.pinAttempts(), 1);  // never driven towards the PUK lock
    // A different PIN is not blocked by the refusal of the first one: it goes in, and the attempt
    // count reaches 2.
    modem->setPin("1234");
    EXPECT_TRUE(modem->connectPhone());
    EXPECT_EQ(sim.pinAttempts(), 2);
}

TEST_F(ModemTest, AnyAnswerButOneThatSaysThePinWentUncheckedCountsAsARefusal)
{
    struct Case {
        const char* name;
        QList<QByteArray> answer;  // to AT+CPIN="1234"; none: the SIM's own, after 1.5 s
        int error;
        bool counted;  // so a later run does not enter the same PIN again
    };
    // Two rows traced: "no answer in time" makes the simulator answer the PIN after 1.5 s, past
    // the 1 s time-out, so the result is Timeout and the PIN still counts as refused. "+CME ERROR:
    // 10" gives CmeBase + 10 and is not counted, so the second run sends the same PIN again.
    const QList<Case> cases = {
        {"incorrect password", {"+CME ERROR: 16"}, PinWrong, true},
        {"incorrect password in words", {"+CME ERROR: incorrect password"}, PinWrong, true},
        {"incorrect password in a phone's own words", {"+CME ERROR: SIM PIN incorrect"}, PinWrong, true},
        {"an unknown error", {"+CME ERROR: 100"}, PinWrong, true},
        {"a bare ERROR, which does not tell", {"ERROR"}, PinWrong, true},
        {"no answer in time", {}, Timeout, true},
        {"operation not allowed", {"+CME ERROR: 3"}, CmeBase + 3, false},
        {"SIM not inserted", {"+CME ERROR: 10"}, CmeBase + 10, false},
        {"SIM busy", {"+CME ERROR: 14"}, CmeBase + 14, false},
        {"SIM busy in words", {"+CME ERROR: SIM busy"}, CommandFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused-PIN record left by the previous case would block this case's PIN, so the state
        // folder is wiped first.
        QDir(folder.filePath("state")).removeRecursively();
        ModemSimulator& sim = attach(with([&](auto& s) {
            // The SIM's PIN is 4321, so the 1234 entered below is wrong for it.
            s.pin = "4321";
            if (c.answer.isEmpty())
                s.pinAnswerDelayMs = 1500;
            else
                s.answers.insert("AT+CPIN=\"1234\"", c.answer);
        }));
        // Two runs, each with a new Modem, like two runs of the program; only the state folder
        // links them.
        for (int run = 0; run < 2; ++run) {
            modem = Modem::create();
            SetUp();
            modem->setPin("1234");
            EXPECT_FALSE(modem->connectPhone());
            // Only the first run's error is checked. The second run is judged only by how many PIN
            // commands the simulator saw in all.
            if (run == 0) {
                EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
                // Counted holds exactly when the text says "counts as refused" or the error is
                // PinWrong. A Timeout must say that it counts, and an answer such as SIM busy must
                // not.
                EXPECT_EQ(modem->lastErrorText().contains("counts as refused") || c.error == PinWrong, c.counted)
                    << modem->lastErrorText().toStdString();
            }
        }
        // Counted over both runs: one PIN command when the first refusal was noted, two when it
        // was not.
        EXPECT_EQ(sim.commands().count("AT+CPIN=\"1234\""), c.counted ? 1 : 2);
    }
}

TEST_F(ModemTest, DisconnectClosesTheLink)
{
    connected();
    // A second disconnect finds nothing open and says so.
    EXPECT_TRUE(modem->disconnectPhone());
    EXPECT_FALSE(modem->disconnectPhone());
    EXPECT_EQ(modem->lastError(), NotConnected);
    // Sending after a disconnect does not reopen the link.
    modem->sendSms("x", "+1555", false, false);
    EXPECT_EQ(modem->lastError(), NotConnected);
}

TEST_F(ModemTest, SendCarriesTheMessageSettings)
{
    ModemSimulator& sim = connected();
    // The validity setting given here must arrive as the byte 23 checked below.
    modem->setValidityPeriod("2Ho");
    modem->setSmsc("+491720000000");
    // The recipient has spaces at both ends; the simulator must see it without them.
    modem->sendSms(u"Gr\u00FC\u00DFe \U0001F600"_s, " +15551234567 ", true, true);
    ASSERT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    const auto& m = sim.messages()[0].pdu;
    EXPECT_EQ(numberOf(sim.messages()[0]), "+15551234567");
    EXPECT_EQ(m.text, u"Gr\u00FC\u00DFe \U0001F600"_s);  // intact although coding 7 was asked
    EXPECT_EQ(m.coding, Coding::Ucs2);
    // The two true arguments given to sendSms arrive as the flash and status-report flags of the
    // message.
    EXPECT_TRUE(m.flash);
    EXPECT_TRUE(m.statusReport);
    EXPECT_EQ(m.validity, std::optional<quint8>(23));
    // The service centre set on the Modem travels in the message itself.
    EXPECT_EQ(m.smsc, "+491720000000");
}

TEST_F(ModemTest, SendRefusesBadInputWithoutTouchingThePhone)
{
    ModemSimulator& sim = connected();
    // The command count is taken here, and every refusal below must happen before anything is
    // written to the phone.
    const qsizetype before = sim.commands().size();
    // The dash makes the number invalid.
    modem->sendSms("x", "07-12", false, false);
    EXPECT_EQ(modem->lastError(), InvalidNumber);
    modem->setValidityPeriod("soon");
    modem->sendSms("x", "+1555", false, false);
    EXPECT_EQ(modem->lastError(), InvalidValidity);
    // Each setting is put back before the next check, so each call fails only on its own input.
    modem->setValidityPeriod({});
    modem->setConcatenate(false);
    // With concatenation off, 161 plain letters exceed the 160 GSM characters of one message, so
    // the send is refused as too long instead of being split.
    modem->sendSms(QString(161, u'a'), "+1555", false, false);
    EXPECT_EQ(modem->lastError(), TooLong);
    // A dash in the service centre number is refused as a setting, and the text names the service
    // centre.
    modem->setSmsc("+49-172");
    modem->sendSms("x", "+1555", false, false);
    EXPECT_EQ(modem->lastError(), InvalidSetting);
    EXPECT_TRUE(modem->lastErrorText().contains("service centre")) << modem->lastErrorText().toStdString();
    // The count is unchanged, so none of the four refusals touched the phone.
    EXPECT_EQ(sim.commands().size(), before);
}

TEST_F(ModemTest, ConcatenatedSendTellsTheModemMorePartsFollow)
{
    ModemSimulator& sim = connected();
    // Worked count: 300 plain letters plus "{end}", where each brace takes two GSM septets, make
    // 307 septets. A concatenated part holds 153, so 307 needs three parts (153 + 153 + 1).
    const QString text = QString(150, u'a') + QString(150, u'b') + "{end}";
    modem->sendSms(text, "+1555", false, false);
    ASSERT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 3);
    QString joined;
    for (int i = 0; i < 3; ++i) {
        const auto& m = sim.messages()[i].pdu;
        // Every part carries the total of 3, its own sequence number counted from 1, and the first
        // part's reference.
        EXPECT_EQ(m.concatTotal, 3);
        EXPECT_EQ(m.concatSequence, i + 1);
        EXPECT_EQ(m.concatReference, sim.messages()[0].pdu.concatReference);
        joined += m.text;
    }
    // Joined back in order, the parts give the original text, so no character was lost or doubled
    // at a split.
    EXPECT_EQ(joined, text);
    // AT+CMMS=1 goes out once for the whole batch of parts, not once per part.
    EXPECT_EQ(sim.commands().filter("AT+CMMS=1").size(), 1);

    // The next long message gets a reference of its own.
    modem->sendSms(text, "+1555", false, false);
    ASSERT_EQ(sim.messages().size(), 6);
    // The second long message must not reuse the first one's reference, or a receiver could join
    // parts of the two.
    EXPECT_NE(sim.messages()[3].pdu.concatReference, sim.messages()[0].pdu.concatReference);
}

TEST_F(ModemTest, FailedSendGivesTheModemsCode)
{
    // With {1}, the simulator refuses this number with error code 1.
    ModemSimulator& sim = connected(with([](auto& c) { c.failures.insert("+15550000001", {1}); }));
    // Three retries are allowed, yet the refusal below is not retried.
    modem->setRetryCount(3);
    modem->sendSms("x", "+15550000001", false, false);
    // lastError carries the phone's own error code, and the text names the number.
    EXPECT_EQ(modem->lastError(), 1);
    EXPECT_TRUE(modem->lastErrorText().contains("+15550000001"));
    EXPECT_EQ(sim.tries("+15550000001"), 1);  // an unknown number is not tried again
    // A refusal for one number leaves the link usable for the next.
    modem->sendSms("x", "+15550000002", false, false);
    EXPECT_EQ(modem->lastError(), 0);
}

TEST_F(ModemTest, OnlyFailuresThatSentNothingAreRetried)
{
    // The phone answers the message's text with `answer` (+CMS ERROR: <cms> when empty).
    struct Case { int cms; int failingTries; int retries; int error; int tries; QByteArray answer = {}; };
    // Fields in order: the simulator's error, how many tries fail, the retries allowed, the
    // expected lastError and the expected tries. Worked: {42, 2, 1, 42, 2} fails twice; one retry
    // allows two tries, both fail, so lastError is 42 after two tries.
    const QList<Case> cases = {
        {42, 1, 1, 0, 2},    // congestion passes on the second try
        {42, 2, 1, 42, 2},   // ... or not within the tries allowed
        {331, 1, 0, 331, 1}, // no retries wanted
        {314, 1, 1, 0, 2},   // SIM busy
        // The service centre may have the first copy: not known, never tried again.
        {332, 1, 2, MaybeSent, 1},
        {500, 2, 2, MaybeSent, 1},
        {0, 1, 2, MaybeSent, 1, "+CME ERROR: 31"},
    };
    // The counter gives each case its own number, starting with +15550001 since it is incremented
    // before use.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cms);
        const QString number = QString("+1555000%1").arg(++n);
        // A new simulator per case, each holding the failure rule for that case's number.
        ModemSimulator& sim = connected(with([&](auto& sc) { sc.failures.insert(number, {c.cms, c.failingTries, c.answer}); }));
        modem->setRetryCount(c.retries);
        modem->sendSms("x", number, false, false);
        EXPECT_EQ(modem->lastError(), c.error);
        EXPECT_EQ(sim.tries(number), c.tries);
        // Disconnecting lets the next case's connect open the new simulator instead of just
        // checking this one.
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, ALateAnswerMeansTheMessageWentOutOnce)
{
    struct Case {
        const char* name;
        bool textOnly;
        int parts;
    };
    // 20 characters go in one part and 200 in two.
    const QList<Case> cases = {{"single", false, 1}, {"two parts", false, 2}, {"text mode", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The network answers each part after the time-out (1 s).
        ModemSimulator& sim = connected(with([&](auto& s) { s.sendDelayMs = 1400; s.pduMode = !c.textOnly; }));
        // Retries are allowed, yet tries must equal the number of parts: a late answer is taken as
        // the outcome, not as a reason to send again.
        modem->setRetryCount(2);
        modem->sendSms(QString(c.parts == 1 ? 20 : 200, u'x'), "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.messages().size(), c.parts);
        EXPECT_EQ(sim.tries("+1555"), c.parts);
        // The line is in step again: the next reply is the next command's.
        EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
        modem->disconnectPhone();
    }

    // However long the time-out, an answer in time is taken.
    for (const int seconds : {3, 3'000'000}) {
        SCOPED_TRACE(seconds);
        ModemSimulator& sim = connected(with([](auto& s) { s.sendDelayMs = 300; }));
        modem->setTimeout(seconds);
        modem->sendSms("in time", "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.messages().size(), 1);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, AnUnknownOutcomeIsNeverSentAgain)
{
    struct Case {
        const char* name;
        int parts;
        bool ringing;  // the phone announces a call every 200 ms meanwhile
    };
    for (const Case& c : {Case{"single", 1, false}, Case{"two parts", 2, false}, Case{"ringing", 1, true}}) {
        SCOPED_TRACE(c.name);
        // The modem takes the message (or its first part) and never says how it went.
        ModemSimulator& sim = connected(with([](auto& s) { s.lostOutcomes = 1; }));
        QTimer ring;
        // Each RING is volunteered unasked, and none of them may be taken as the message's answer.
        QObject::connect(&ring, &QTimer::timeout, [&] { sim.volunteer("\r\nRING\r\n"); });
        // The timer is local to the loop body, so it stops when it is destroyed at the end of each
        // case.
        if (c.ringing)
            ring.start(200);
        // Three retries are allowed, but after an unknown outcome there must be none.
        modem->setRetryCount(3);
        modem->sendSms(QString(c.parts == 1 ? 20 : 200, u'x'), "+1555", false, false);
        EXPECT_EQ(modem->lastError(), MaybeSent);
        EXPECT_TRUE(modem->lastErrorText().contains("may have been sent")) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1555"), 1);  // no retry, and no second part after an unknown first
        // An unknown outcome does not close the link: the next message goes through on it.
        EXPECT_TRUE(modem->isConnected());

        // A different number with a normal answer: the answer still owed for the first message
        // must not become this one's.
        modem->sendSms("next", "+1666", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1666"), 1);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, ALateAnswerIsNeverTakenForTheNextMessages)
{
    struct Case {
        const char* name;
        const char* refused;  // the number the network refuses
        QList<int> errors;
    };
    const QList<Case> cases = {
        {"late answer: sent", "+1666", {MaybeSent, 1, 0}},
        {"late answer: refused", "+1555", {MaybeSent, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first message is answered after the library gave up on it (2 x 1 s),
        // while the phone goes on answering other commands.
        ModemSimulator& sim = connected(with([&](auto& s) {
            // With this set, the phone goes on answering other commands while a message's answer
            // is still pending.
            s.answersWhileSending = true;
            // +1555's answer comes 2500 ms after it is handed over, and +1666's after 300 ms.
            s.lateNumbers = {{"+1555", 2500}, {"+1666", 300}};
            // The case picks which number the network refuses, so a late refusal of +1555 arrives
            // while +1666 is being sent.
            s.failures.insert(c.refused, {1});
        }));
        QList<int> errors;
        // Three messages in order, with each error collected.
        for (const char* number : {"+1555", "+1666", "+1777"}) {
            modem->sendSms("x", number, false, false);
            errors << modem->lastError();
        }
        // When +1666 is refused, its own error is 1. When +1555 is refused, that refusal arrives
        // during +1666's wait and must not be taken for it, so +1666 still gets 0.
        EXPECT_EQ(errors, c.errors) << modem->lastErrorText().toStdString();
        // Each number is handed over exactly once; the first is never resent after its unknown
        // outcome.
        for (const char* number : {"+1555", "+1666", "+1777"})
            EXPECT_EQ(sim.tries(number), 1) << number;
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, ANewMessageShownInFullIsSkippedWhateverItsText)
{
    struct Case {
        const char* name;
        QList<QByteArray> refuses;
    };
    // A phone that another program left showing new messages in full, in text mode.
    for (const Case& c : {Case{"phone keeps them once asked", {}},
                          Case{"phone refuses AT+CNMI but tells their length", {"AT+CNMI"}}}) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with([&](auto& s) {
            s.pduMode = false;
            // routesMessages makes the phone show incoming messages in full over the line; refuses
            // carries the case's refusal of AT+CNMI.
            s.routesMessages = true;
            s.refuses = c.refuses;
        }));
        // When our message's body arrives, the phone shows an incoming message whose text has
        // "ERROR" on a line of its own, the same line a refusal would give.
        QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
            if (line.startsWith("TEXT"))
                sim.deliver("+15550001111", "Call me\r\nERROR");
        });
        // Both sends must succeed with two messages taken, so the incoming text was skipped and
        // never read as our answer.
        for (const char* number : {"+1555", "+1666"}) {
            modem->sendSms("x", number, false, false);
            EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        }
        EXPECT_EQ(sim.messages().size(), 2);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, QuittingTheProgramCancelsAWaitAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> modem;
        std::function<void(ModemTest&)> before;  // outside the program's event loop
        std::function<void(Modem&)> call;         // a quit comes while it waits
        int error;
        const char* says;
        bool quitOnceTaken = false;               // the quit comes as the phone takes the message
    };
    // The cases in order: a send whose answer takes 2.5 s, with the quit coming as the phone takes
    // the message; a second send held in a 5 s interval; and a connect whose first reply takes 2.5
    // s.
    const QList<Case> cases = {
        {"waiting for a message's answer", [](auto& s) { s.sendDelayMs = 2500; },
         [](ModemTest& t) { t.modem->connectPhone(); },
         [](Modem& m) { m.sendSms("x", "+1555", false, false); }, MaybeSent, "may have been sent", true},
        {"waiting between messages", {},
         [](ModemTest& t) {
             t.modem->connectPhone();
             t.modem->setSmsInterval(5);
             t.modem->sendSms("first", "+1555", false, false);
         },
         [](Modem& m) { m.sendSms("second", "+1666", false, false); }, LinkLost, "Cancelled"},
        {"connecting", [](auto& s) { s.firstReplyDelayMs = 2500; }, {},
         [](Modem& m) { m.connectPhone(); }, LinkLost, "Cancelled while connecting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Modem per case with a 20 s time-out, far above the 2 s bound below, so any wait
        // that ran to its time-out shows.
        modem = Modem::create();
        SetUp();
        modem->setTimeout(20);
        ModemSimulator& sim = attach(with([&](auto& s) {
            if (c.modem)
                c.modem(s);
        }));
        if (c.before)
            c.before(*this);
        // Counting starts here, so commands from the before step are left out of the checks that
        // follow.
        const qsizetype commandsBefore = sim.commands().size();
        // As the main window's unload does, in the middle of the call; the
        // program's event loop then ends, and every local loop with it.
        const auto quitSoon = [&] {
            if (c.quitOnceTaken)
                QObject::connect(&sim, &ModemSimulator::received, [](const QString& line) {
                    if (line.startsWith("PDU"))
                        QCoreApplication::quit();
                });
            else
                QTimer::singleShot(200, [] { QCoreApplication::quit(); });
        };
        // These stay at their start values unless the queued lambda ran; EXPECT_GE(took, 0) shows
        // that it did.
        qint64 took = -1;
        int error = 0;
        QString text;
        // Queued with zero delay, the call starts only once QCoreApplication::exec below is
        // running, so the quit ends a live loop in the middle of the call.
        QTimer::singleShot(0, [&] {
            quitSoon();
            QElapsedTimer clock;
            clock.start();
            c.call(*modem);
            error = modem->lastError();
            text = modem->lastErrorText();
            // While the program quits, a further call gives up at once too.
            modem->sendSms("later", "+1777", false, false);
            modem->connectPhone();
            took = clock.elapsed();
        });
        // Returns once the quit has gone through and the queued lambda has returned.
        QCoreApplication::exec();
        EXPECT_GE(took, 0);
        EXPECT_LT(took, 2000);  // no wait ran its course, and none spun
        // error and text belong to c.call: they were read before the two later calls changed them.
        EXPECT_EQ(error, c.error) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // Quitting closes the link, whichever wait was cut short.
        EXPECT_FALSE(modem->isConnected());

        idle(300);  // what was written meanwhile reaches the phone now
        QStringList written = sim.commands().mid(commandsBefore);
        written.removeAll("ATQ0");
        written.removeAll("ATV1");
        // At most one message command where the quit came as the phone took the message, and none
        // otherwise.
        EXPECT_LE(written.filter("AT+CMGS").size(), c.quitOnceTaken ? 1 : 0) << written.join(' ').toStdString();
        // The later numbers never reached the phone.
        EXPECT_EQ(sim.tries("+1666") + sim.tries("+1777"), 0);
        // Once the program runs on, the library works again.
        modem->setSmsInterval(0);
        // Slow answers are off and the interval is cleared, so this connect checks only that the
        // quit left nothing behind.
        sim.config().sendDelayMs = 0;
        EXPECT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
    }
}

TEST_F(ModemTest, DroppedLinkMidBatchFailsAtOnceWithoutHanging)
{
    for (bool silently : {false, true}) {
        SCOPED_TRACE(silently ? "modem stops answering" : "line hangs up");
        // dropAfter = 1 ends the link after the first message; dropSilently chooses between a
        // phone that stops answering and a hang-up.
        ModemSimulator& sim = connected(with([&](auto& c) { c.dropAfter = 1; c.dropSilently = silently; }));
        // Retries are allowed, yet the second message is not sent again.
        modem->setRetryCount(2);
        QList<int> errors;
        for (int i = 0; i < 3; ++i) {
            modem->sendSms(QString("message %1").arg(i), "+1555", false, false);
            errors << modem->lastError();
        }
        // Either way the second message may have gone out: it is not sent again.
        EXPECT_EQ(errors, (QList<int>{0, MaybeSent, NotConnected}));
        // Only the first message reached the phone.
        EXPECT_EQ(sim.messages().size(), 1);
        // The link is closed after the loss, so the third send fails with NotConnected without
        // writing anything.
        EXPECT_FALSE(modem->isConnected());
    }
}

TEST_F(ModemTest, SendCommandReturnsTheReply)
{
    ModemSimulator& sim = connected();
    // The reply holds the answer's lines joined by "\r\n", ending with the final OK.
    EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
    EXPECT_EQ(modem->lastError(), 0);

    // A phone's ERROR comes back both as the reply and as CommandFailed.
    EXPECT_EQ(modem->sendCommand("AT+NOSUCH"), "ERROR");
    EXPECT_EQ(modem->lastError(), CommandFailed);

    // A blank command is refused as InvalidCommand, with an empty reply.
    EXPECT_EQ(modem->sendCommand("  "), "");
    EXPECT_EQ(modem->lastError(), InvalidCommand);

    // A command that waits for message text is cancelled, and the modem is usable after.
    modem->sendCommand("AT+CMGS=12");
    // The command that waits for message text is refused as InvalidCommand too.
    EXPECT_EQ(modem->lastError(), InvalidCommand);
    modem->sendSms("after", "+1555", false, false);
    EXPECT_EQ(modem->lastError(), 0);
    // Only the message from sendSms reached the phone, so nothing was left pending from the
    // refused command.
    EXPECT_EQ(sim.messages().size(), 1);
}

TEST_F(ModemTest, ModemInformation)
{
    // Worked: rssi 31 reports 100 here, and rssi 99 in the next test reports 0.
    connected(with([](auto& c) { c.battery = 40; c.rssi = 31; }));
    expectTheSimulatorsInformation(*modem);
    EXPECT_EQ(modem->signalStrength(), 100);
    EXPECT_TRUE(modem->smsSupported());
    EXPECT_EQ(modem->lastError(), 0);
    // version() is static and needs no link.
    EXPECT_FALSE(Modem::version().isEmpty());
}

TEST_F(ModemTest, ModemInformationFailures)
{
    // Before any connect, a query returns empty and reports NotConnected.
    EXPECT_EQ(modem->imei(), "");
    EXPECT_EQ(modem->lastError(), NotConnected);

    // Operator cleared, battery unreadable (-1), signal unknown (99).
    connected(with([](auto& c) { c.operatorName.clear(); c.battery = -1; c.rssi = 99; }));
    // The battery gives 0 with CommandFailed.
    EXPECT_EQ(modem->batteryLevel(), 0);
    EXPECT_EQ(modem->lastError(), CommandFailed);
    EXPECT_EQ(modem->signalStrength(), 0);
    // A phone with no operator gives this text, and lastError goes back to 0: each call sets
    // lastError anew instead of keeping an earlier failure.
    EXPECT_EQ(modem->networkInfo(), "Searching for a network");
    EXPECT_EQ(modem->lastError(), 0);
}

TEST_F(ModemTest, TextModeWhereTheModemHasNoPduMode)
{
    ModemSimulator& sim = connected(with([](auto& c) {
        c.pduMode = false;
        // With {1}, the phone refuses +1666 with error code 1.
        c.failures.insert("+1666", {1});
    }));
    // Plain GSM text sent in text mode, with one flag set that comes back as the status report.
    modem->sendSms("Hello", "+15551234567", true, false);
    ASSERT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    modem->sendSms(u"\u20AC 5 @ caf\u00E9"_s, "0712345678", false, false);
    ASSERT_EQ(modem->lastError(), 0);
    ASSERT_EQ(sim.messages().size(), 2);
    EXPECT_TRUE(sim.messages()[0].textMode);
    EXPECT_EQ(sim.messages()[0].pdu.text, "Hello");
    EXPECT_TRUE(sim.messages()[0].pdu.statusReport);
    EXPECT_EQ(sim.messages()[1].pdu.text, u"\u20AC 5 @ caf\u00E9"_s);  // as UCS2, so nothing is lost
    // A local number stays without a +.
    EXPECT_EQ(numberOf(sim.messages()[1]), "0712345678");

    // A refusal names the number as it was dialled.
    modem->sendSms("x", "+1666", false, false);
    // The error is the phone's own code 1, and the text names the number with the + it was given.
    EXPECT_EQ(modem->lastError(), 1);
    EXPECT_TRUE(modem->lastErrorText().contains("to +1666)")) << modem->lastErrorText().toStdString();

    // In PDU mode, 200 characters go out as two parts; in text mode the test expects TooLong.
    modem->sendSms(QString(200, u'a'), "+1555", false, false);
    EXPECT_EQ(modem->lastError(), TooLong);
    // A WAP push cannot be sent in text mode; the test expects SmsNotSupported.
    modem->prepareWapPush("+1555", "x", "http://example.com", false);
    modem->sendWapPush();
    EXPECT_EQ(modem->lastError(), SmsNotSupported);
}

TEST_F(ModemTest, WapPushGoesToThePushPort)
{
    ModemSimulator& sim = connected();
    // A fixed clock makes the push's timestamps the same on every run.
    modem->setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC); });
    modem->setWapPushCreated(true);
    modem->setWapPushExpiry("7D");
    modem->setWapPushAction(2);
    // A push is prepared first, then checked and sent.
    modem->prepareWapPush("+15551234567", "News", "http://www.example.com/news", false);
    // wapPushFits gives 1 for a push that fits one message, and 0 for the 130-character text
    // below.
    EXPECT_EQ(modem->wapPushFits(), 1);
    modem->sendWapPush();
    ASSERT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    const auto& m = sim.messages()[0].pdu;
    // These are the destination port and 8-bit data coding the test expects a push to carry.
    EXPECT_EQ(m.destinationPort, 2948);
    EXPECT_EQ(m.coding, Coding::Data8);
    EXPECT_EQ(m.data.mid(1, 3).toHex(), "0601ae");  // connectionless push of a Service Indication
    // The title travels inside the push's data.
    EXPECT_TRUE(m.data.contains("News"));

    modem->prepareWapPush("+15551234567", QString(130, u'x'), "http://example.com", false);
    EXPECT_EQ(modem->wapPushFits(), 0);
    modem->sendWapPush();
    // A push that does not fit is refused, not split.
    EXPECT_EQ(modem->lastError(), WapPushTooLong);
    // An expiry the library cannot read is caught at send time as InvalidWapPush.
    modem->setWapPushExpiry("soon");
    modem->prepareWapPush("+15551234567", "x", "http://example.com", false);
    modem->sendWapPush();
    EXPECT_EQ(modem->lastError(), InvalidWapPush);
    // Neither refusal reached the phone.
    EXPECT_EQ(sim.messages().size(), 1);
}

TEST_F(ModemTest, EventsRunWhileWaitingAndACallMeanwhileIsRefused)
{
    // The 300 ms answer keeps sendSms waiting long enough for the timer at 50 ms to fire inside
    // its wait.
    ModemSimulator& sim = connected(with([](auto& c) { c.sendDelayMs = 300; }));
    bool ran = false;
    QString reply = "untouched";
    int refusal = 0;
    // Runs inside the library's own wait, as any event the program handles at that time would.
    QTimer::singleShot(50, [&] {
        ran = true;
        reply = modem->sendCommand("AT+CSQ");
        refusal = modem->lastError();
    });
    modem->sendSms("slow", "+1555", false, false);
    EXPECT_TRUE(ran);
    // The nested command is refused at once with an empty reply and Busy, and it never reaches the
    // phone.
    EXPECT_EQ(reply, "");
    EXPECT_EQ(refusal, Busy);
    EXPECT_EQ(modem->lastError(), 0);  // the send's own outcome, not the refusal's
    EXPECT_FALSE(sim.commands().contains("AT+CSQ"));
}

TEST_F(ModemTest, LineSettingsReachAnOpenLink)
{
    ModemSimulator& sim = connected();
    // Changed while the link is open, with no reconnect.
    LineSettings line = modem->lineSettings();
    line.baudRate = 115200;
    modem->setLineSettings(line);
    // The test opens the device itself; O_NOCTTY keeps the pseudo-terminal from becoming the
    // process's controlling terminal.
    const int fd = ::open(sim.device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t {};
    ::tcgetattr(fd, &t);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B115200));  // (a pseudo-terminal keeps no parity to check)
}

TEST_F(ModemTest, IntervalSeparatesMessagesNeverLessThanSet)
{
    // In text mode with a service centre of its own, a message ends by giving
    // the phone its centre back, and the next begins by asking for it.
    ModemSimulator& sim = connected(with([](auto& c) { c.pduMode = false; }));
    // Setting a centre is what gives the timing below the commands it measures from and to.
    modem->setSmsc("+491720000000");
    // One second between messages.
    modem->setSmsInterval(1);
    // Time the caller's task takes while the interval runs is part of it, never taken off it.
    int tasks = 0;
    // The task runs once per message, blocks for 300 ms and returns true so the send goes on.
    modem->setIdleTask([&] {
        ++tasks;
        // This blocks the thread, so the simulator, which lives on the same thread, reads nothing
        // during these 300 ms.
        QThread::msleep(300);
        return true;
    });
    QElapsedTimer sinceEnd;
    QList<qint64> gaps;
    // A gap runs from one message's last command to the next message's first, so five sends give
    // four gaps.
    QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
        if (line.startsWith("AT+CSCA="))
            sinceEnd.start();
        else if (line == "AT+CSCA?" && sinceEnd.isValid())
            gaps << sinceEnd.elapsed();
    });
    for (int i = 0; i < 5; ++i) {
        modem->sendSms("x", "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    }
    ASSERT_EQ(gaps.size(), 4);
    // Each gap is at least the full 1000 ms, although the 300 ms task ran inside it.
    for (const qint64 gap : gaps)
        EXPECT_GE(gap, 1000);
    // The task ran once for each of the five messages.
    EXPECT_EQ(tasks, 5);
}

TEST_F(ModemTest, AMessageNoLongerWantedDuringTheIntervalIsHeldBack)
{
    struct Case {
        const char* name;
        bool wanted;
        int error;
        int messages;  // taken by the phone in all
        // When owed is set, the first message's answer never comes, and the interval is 0 instead
        // of 3 s.
        bool owed = false;
    };
    const QList<Case> cases = {
        {"still wanted: sent once the interval has passed", true, 0, 2},
        {"no longer wanted: held back at once", false, Withheld, 1},
        {"no longer wanted while an earlier message's answer is awaited", false, Withheld, 1, true},
        {"still wanted: sent once that answer can be expected no longer", true, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first message's answer never comes: the next waits three time-outs more for it.
        ModemSimulator& sim = connected(with([&](auto& s) { s.lostOutcomes = c.owed ? 1 : 0; }));
        // A 3 s interval in the plain cases, and none where an answer is owed.
        modem->setSmsInterval(c.owed ? 0 : 3);
        modem->sendSms("first", "+1555", false, false);
        // The first message succeeds, or ends MaybeSent when its answer is owed.
        ASSERT_EQ(modem->lastError(), c.owed ? MaybeSent : 0);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // The caller changes its mind while it waits (a window's Close).
        modem->setGoAhead([&] { return c.wanted || sinceFirst.elapsed() < 300; });
        modem->sendSms("second", "+1666", false, false);
        const qint64 took = sinceFirst.elapsed();
        // Cleared because the lambda captures this iteration's locals by reference.
        modem->setGoAhead({});
        EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.messages().size(), c.messages);
        if (c.wanted) {
            EXPECT_GE(took, c.owed ? 1500 : 3000);  // what is left of three time-outs, or the interval
        } else {
            // Held back well under a second, not after the full wait.
            EXPECT_LT(took, 1000);
        }
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, TheIdleTaskRunsOnceAtTheFirstWait)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> phone;
        int interval = 0;
        int chars = 20;           // 200: two parts
        bool wapPush = false;
        bool disconnect = false;  // before the second message
        bool goOn = true;         // what the task answers
        int ran = 1;
        int submittedBefore = 2;  // AT+CMGS the phone had had when the task ran: 1 = none of this message's
        int error = 0;
        int messages = 2;         // taken by the phone in all
    };
    // A phone that refuses every message command, so neither message reaches it.
    const auto refusing = [](modemsim::Config& s) { s.refuses = {"AT+CMGS"}; };
    // Rows are positional: phone, interval, chars, wapPush, disconnect, goOn, ran,
    // submittedBefore, error, messages. Worked: "two parts" runs the task once, after the first
    // part's command; the phone has then seen 2 AT+CMGS (the first message's and part 1), and 3
    // messages are taken in all.
    const QList<Case> cases = {
        {"as the message goes to the phone", {}},
        {"two parts: once, after the first", {}, 0, 200, false, false, true, 1, 2, 0, 3},
        {"text mode", [](auto& s) { s.pduMode = false; }},
        {"WAP push", {}, 0, 20, true},
        {"before the interval's wait", {}, 1, 20, false, false, true, 1, 1},
        {"before waiting for an earlier message's answer", [](auto& s) { s.lostOutcomes = 1; }, 0, 20, false,
         false, true, 1, 1},
        {"held back during the interval", {}, 1, 20, false, false, false, 1, 1, Withheld, 1},
        {"once the phone has it, it goes whatever the task says", {}, 0, 20, false, false, false},
        {"not when the phone refuses before the text", refusing, 0, 20, false, false, true, 0, 0, CommandFailed, 0},
        {"not without a phone", {}, 0, 20, false, true, true, 0, 0, NotConnected, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with([&](auto& s) {
            if (c.phone)
                c.phone(s);
        }));
        modem->setSmsInterval(c.interval);
        // The first message sets the scene: an earlier message for the interval, or an owed answer
        // to wait for.
        modem->sendSms("first", "+1555", false, false);
        // Disconnecting here makes the second send fail with NotConnected before anything could
        // wait.
        if (c.disconnect)
            modem->disconnectPhone();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // These are filled in by the task; the start values mark that it never ran.
        int ran = 0;
        qsizetype submitted = -1;
        qint64 waited = -1;
        modem->setIdleTask([&] {
            ++ran;
            // Counts the commands beginning with AT+CMGS at the moment the task runs, which shows
            // whether this message's command had already gone out.
            submitted = sim.commands().filter(QRegularExpression("^AT\\+CMGS")).size();
            waited = sinceFirst.elapsed();
            return c.goOn;
        });
        if (c.wapPush) {
            modem->prepareWapPush("+1666", "News", "http://example.com", false);
            modem->sendWapPush();
        } else {
            modem->sendSms(QString(c.chars, u'x'), "+1666", false, false);
        }
        // Cleared before the next case because the lambda captures this iteration's locals by
        // reference.
        modem->setIdleTask({});
        EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
        EXPECT_EQ(ran, c.ran);
        if (c.ran > 0) {
            EXPECT_EQ(submitted, c.submittedBefore);
        }
        // The interval's wait follows the task, not the other way round.
        if (c.interval > 0) {
            // With an interval, the task ran within 500 ms of the first message, before the 1 s
            // wait.
            EXPECT_LT(waited, 500);
        }
        EXPECT_EQ(sim.messages().size(), c.messages);
        modem->disconnectPhone();
    }
}

// The modem on a thread of its own, as a real one works beside the program:
// it goes on while the program's thread is busy.
class ModemOnItsThread {
public:
    // Creates, starts and links the simulator on a thread of its own through blocking queued
    // calls. The simulator is therefore that thread's object and answers even while the test's
    // thread sleeps in the idle task. The constructor returns only when start and link are done.
    ModemOnItsThread(const modemsim::Config& config, const QString& link)
    {
        m_thread.start();
        // A local QObject moved to the thread gives invokeMethod a receiver there. Capturing by
        // reference is fine because the blocking call returns only after the lambda has run.
        QObject onThread;
        onThread.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &onThread,
            [&] {
                // Created inside the thread, so the simulator belongs to that thread.
                m_sim = new ModemSimulator(config);
                QString error;
                // Written on the other thread, and read by started() only after the blocking call
                // has returned.
                m_started = m_sim->start(&error) && m_sim->linkAs(link, &error);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ModemOnItsThread()
    {
        // Deleted on its own thread, which must still be running to take the call; only after that
        // is the thread stopped and joined.
        QMetaObject::invokeMethod(m_sim, [this] { delete m_sim; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool started() const { return m_started; }
    // Runs f on the simulator's thread and returns a copy of its result. The result type must be
    // default-constructible and assignable.
    template <class F>
    auto read(F f)
    {
        decltype(f(*m_sim)) value{};
        QMetaObject::invokeMethod(m_sim, [&] { value = f(*m_sim); }, Qt::BlockingQueuedConnection);
        return value;
    }

private:
    QThread m_thread;
    ModemSimulator* m_sim = nullptr;
    bool m_started = false;
};

TEST_F(ModemTest, ASlowIdleTaskCostsNoTimeOut)
{
    // The time-out is 1 s; the task takes 1.2 s.
    for (const int networkMs : {300, 1600}) {
        SCOPED_TRACE(networkMs);
        // A fresh threaded simulator per case, destroyed at the end of each iteration.
        ModemOnItsThread phone(with([&](auto& s) { s.sendDelayMs = networkMs; }), folder.filePath("ports/com5"));
        ASSERT_TRUE(phone.started());
        ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        int ran = 0;
        qsizetype takenMeanwhile = 0;
        // The task keeps the test's thread busy for 1.2 s, longer than the 1 s time-out, and polls
        // the simulator every 20 ms.
        modem->setIdleTask([&] {
            ++ran;
            // The message is on its way: the phone takes it while the task still runs.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 1200) {
                // Counted on the simulator's thread; the last poll shows whether the phone had
                // taken the message while the task ran.
                takenMeanwhile = phone.read([](ModemSimulator& s) { return s.messages().size(); });
                QThread::msleep(20);
            }
            return true;
        });
        // Both cases must succeed: the 1.2 s the task took does not count against the 1 s
        // time-out, even where the network takes 1.6 s.
        modem->sendSms("slow", "+1555", false, false);
        modem->setIdleTask({});
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(ran, 1);
        // The phone had the message before the task finished.
        EXPECT_EQ(takenMeanwhile, 1);
        // Its answer was awaited in full after the task: no time-out, so no "AT" to bring the line back in step.
        EXPECT_FALSE(phone.read([](ModemSimulator& s) { return s.commands(); }).contains("AT"));
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, EveryReplyIsItsOwnCommands)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> modem;
    };
    const QList<Case> cases = {
        {"slow to wake", [](auto& c) { c.firstReplyDelayMs = 1500; }},
        {"chatty", [](auto& c) { c.unsolicited = modemsim::chattyPhone(); }},
        {"slow, chatty and echoing", [](auto& c) {
             c.firstReplyDelayMs = 1500;
             c.unsolicited = modemsim::chattyPhone();
             c.keepsEcho = true;
         }},
        {"announcing itself in bare words", [](auto& c) { c.unsolicited = {"SMS Ready", "Call Ready"}; }},
        {"a call announced right after the prompt", [](auto& c) { c.afterPrompt = {"RING", "+CLIP: \"+15557654321\",145"}; }},
        {"echoing, a call right after the prompt", [](auto& c) {
             c.afterPrompt = {"RING"};
             c.keepsEcho = true;
         }},
        {"left giving numeric result codes", [](auto& c) { c.numeric = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = attach(with([&](auto& s) {
            // Every case also asks for a PIN and reports a battery of 40, which matches
            // expectTheSimulatorsInformation.
            s.pin = "1234";
            s.battery = 40;
            c.modem(s);
        }));
        modem->setTimeout(3);  // the probe tries "AT" every second for up to 3 s
        modem->setPin("1234");
        // Each case must still connect, enter the PIN, and keep every later reply apart from the
        // stray lines.
        ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        EXPECT_TRUE(sim.commands().contains("AT+CPIN=\"1234\""));
        expectTheSimulatorsInformation(*modem);
        EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
        EXPECT_EQ(modem->lastError(), 0);
        sim.config().operatorName.clear();  // the answer to AT+CREG? among "+CREG: 1" announcements
        EXPECT_EQ(modem->networkInfo(), "Searching for a network");
        modem->sendSms(QString(200, u'x'), "+1555", false, false);  // two parts, two prompts
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        // Two parts mean two prompts, and each answer is matched to its own part.
        EXPECT_EQ(sim.messages().size(), 2);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, TextModeBodiesThatLookLikeAnswersGoOnceWithTheirTrueResult)
{
    // The modem echoes every body behind the prompt.
    ModemSimulator& sim = connected(with([](auto& c) {
        c.pduMode = false;
        // With echo kept, each body comes back after the prompt, where it looks like an answer.
        c.keepsEcho = true;
        c.failures.insert("+1666", {1});
    }));
    // Retries are allowed, yet each text below must be taken only once.
    modem->setRetryCount(2);
    // Bodies that match a final result, a piece of one, a numeric result code, and an error word.
    for (const char* body : {"OK", "K", "1", "ERROR"}) {
        SCOPED_TRACE(body);
        modem->sendSms(body, "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    }
    QStringList texts;
    for (const auto& m : sim.messages())
        texts << m.pdu.text;
    // Exactly four messages in order: no body was read as a result, and none was sent twice.
    EXPECT_EQ(texts, (QStringList{"OK", "K", "1", "ERROR"}));

    modem->sendSms("1", "+1666", false, false);  // refused with +CMS ERROR: 1, which ends like the body
    EXPECT_EQ(modem->lastError(), 1);
    // One try only: the refusal is final and is not retried.
    EXPECT_EQ(sim.tries("+1666"), 1);
}

TEST_F(ModemTest, AVanishedDeviceIsNoticedAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> modem;
        std::function<void(Modem&)> call;
        const char* says;
    };
    const QList<Case> cases = {
        {"in the middle of an answer", [](auto& c) { c.hangUpOn = "AT+CGMI"; },
         [](Modem& m) { m.manufacturer(); }, "was lost while reading the manufacturer"},
        {"while waiting for a message's outcome", [](auto& c) { c.dropAfter = 0; },
         [](Modem& m) { m.sendSms("x", "+1555", false, false); }, "may have been sent"},
        {"while idle", [](auto&) {}, [](Modem& m) { m.signalStrength(); }, "was lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with(c.modem));
        // The time-out is 20 s, yet each case must end in under a second.
        modem->setTimeout(20);
        // In the idle case, the device hangs up before the call, with no command in flight.
        if (QString(c.name) == "while idle")
            sim.hangUp();
        QElapsedTimer clock;
        clock.start();
        c.call(*modem);
        EXPECT_LT(clock.elapsed(), 1000);
        // The outcome is MaybeSent for the message case and LinkLost for the others.
        EXPECT_EQ(modem->lastError(), QString(c.says).contains("may have") ? MaybeSent : LinkLost);
        EXPECT_TRUE(modem->lastErrorText().contains(c.says)) << modem->lastErrorText().toStdString();
        // The link is closed after the loss.
        EXPECT_FALSE(modem->isConnected());
    }
}

TEST_F(ModemTest, NoiseWithoutLineEndsIsReadAndDropped)
{
    // The network takes 1 s over the message, and the flood runs during that time.
    ModemSimulator& sim = connected(with([](auto& c) { c.sendDelayMs = 1000; }));
    modem->setTimeout(5);
    // While the network is busy with the message, up to 2 MB of noise arrive
    // in pieces the line can carry, all before the answer.
    int pieces = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer flood;
    // Each tick sends 2048 bytes with no line end. Stopping at 1024 pieces caps the flood at
    // 2,097,152 bytes, and it also stops after 500 ms.
    QObject::connect(&flood, &QTimer::timeout, [&] {
        sim.volunteer(QByteArray(2048, 'x'));
        if (++pieces == 1024 || clock.elapsed() > 500)
            flood.stop();
    });
    // A zero-interval timer fires whenever the event loop is free, so the flood runs while sendSms
    // waits.
    flood.start(0);
    modem->sendSms("through the noise", "+1555", false, false);
    // Stopped here as well, in case neither limit was reached.
    flood.stop();
    // More than 100 pieces, over 200 KB, arrived during the send.
    EXPECT_GT(pieces, 100);
    EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    // The noise left nothing behind to mix into the next reply.
    EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
}

TEST_F(ModemTest, OddRefusalsAreShownAsTheyCame)
{
    ModemSimulator& sim = connected();
    modem->setRetryCount(2);
    // Worked: 99999999999999999999 is about 1e20, beyond the 64-bit range of about 1.8e19. The
    // other answers are a negative code, letters, and nothing at all after the colon.
    for (const QByteArray& answer : {QByteArray("+CMS ERROR: -5"), QByteArray("+CMS ERROR: 99999999999999999999"),
                                     QByteArray("+CMS ERROR: abc"), QByteArray("+CMS ERROR:")}) {
        SCOPED_TRACE(answer.toStdString());
        // A number per answer, derived from its hash, so tries are counted per answer.
        const QString number = "+1555" + QString::number(qHash(answer) % 100000);
        sim.config().failures.insert(number, {0, -1, answer});
        modem->sendSms("x", number, false, false);
        // Each odd answer gives CommandFailed, with the answer quoted in the text and no retry.
        EXPECT_EQ(modem->lastError(), CommandFailed);
        EXPECT_TRUE(modem->lastErrorText().contains(QString::fromLatin1(answer))) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries(number), 1);
    }
}

TEST_F(ModemTest, TextModeGivesTheModemsOwnServiceCentreBack)
{
    ModemSimulator& sim = connected(with([](auto& c) { c.pduMode = false; }));
    // A centre set for the messages only.
    modem->setSmsc("+491720000000");
    modem->sendSms("via another centre", "+1555", false, false);
    ASSERT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    EXPECT_EQ(sim.messages()[0].pdu.smsc, "+491720000000");
    // Afterwards the phone reports its own centre again, so the message's centre was not left set.
    EXPECT_EQ(modem->sendCommand("AT+CSCA?"), "+CSCA: \"+491710760000\",145\r\nOK");
}

TEST_F(ModemTest, NoPinIsEnteredWhenOneAttemptIsLeft)
{
    ModemSimulator& sim = attach(with([](auto& c) {
        c.pin = "1234";
        // Only one try is left on the SIM.
        c.pinTries = 1;
    }));
    modem->setPin("1234");
    EXPECT_FALSE(modem->connectPhone());
    EXPECT_EQ(modem->lastError(), PinLastAttempt);
    EXPECT_TRUE(modem->lastErrorText().contains("one PIN attempt left"));
    // The library does not spend the last attempt.
    EXPECT_EQ(sim.pinAttempts(), 0);
}

TEST_F(ModemTest, AReadySimIsNeverGivenAPin)
{
    struct Case {
        const char* name;
        QList<QByteArray> answer;  // to AT+CPIN?
        bool connects;
    };
    const QList<Case> cases = {
        {"an unsolicited state before its own", {"+CPIN: SIM PIN", "+CPIN: READY", "OK"}, true},
        {"states that disagree", {"+CPIN: READY", "+CPIN: SIM PIN", "OK"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer to AT+CPIN? is replaced by two state lines, in each order.
        ModemSimulator& sim = attach(with([&](auto& s) { s.answers.insert("AT+CPIN?", c.answer); }));
        modem->setPin("1234");
        // With READY last, the connect succeeds; with READY followed by SIM PIN, it fails.
        EXPECT_EQ(modem->connectPhone(), c.connects) << modem->lastErrorText().toStdString();
        // Either way, no PIN goes in.
        EXPECT_TRUE(sim.commands().filter("AT+CPIN=").isEmpty());
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, APinStateWithoutItsLineIsNotTakenForReady)
{
    ModemSimulator& sim = attach(with([](auto& c) {
        c.pin = "1234";
        // An answer of only OK, with no state line.
        c.answers.insert("AT+CPIN?", {"OK"});
    }));
    modem->setPin("1234");
    EXPECT_FALSE(modem->connectPhone());
    EXPECT_EQ(modem->lastError(), CommandFailed);
    EXPECT_TRUE(modem->lastErrorText().contains("did not say whether the SIM card needs its PIN"));
    EXPECT_EQ(sim.pinAttempts(), 0);
    // Setup stops at the missing state, before the message format is set.
    EXPECT_FALSE(sim.commands().contains("AT+CMGF=0"));
}

TEST_F(ModemTest, ALongMessageThatStopsAfterSomePartsIsPartlySentAndNeverResent)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> phone;
        int parts;
        const char* says;
        int tries;  // of the number in all
        int taken;
    };
    // Worked: "part 3 of 3" needs three parts for 400 letters. Parts 1 and 2 go once, and part 3
    // is tried three times (one try plus two retries, since 42 is retried): 5 tries in all, 2
    // parts taken.
    const QList<Case> cases = {
        {"part 2 of 2 refused", [](auto& s) { s.failures.insert("+1555", {1, -1, {}, 1}); }, 2,
         "Only 1 of 2 parts were sent to +1555", 2, 1},
        {"part 3 of 3 refused after its own retries", [](auto& s) { s.failures.insert("+1555", {42, -1, {}, 2}); }, 3,
         "Only 2 of 3 parts were sent to +1555", 5, 2},
        {"part 2 of 2 answered with a bare ERROR", [](auto& s) { s.failures.insert("+1555", {0, -1, "ERROR", 1}); }, 2,
         "Only 1 of 2 parts were sent to +1555", 2, 1},
        {"the link lost with part 2", [](auto& s) { s.dropAfter = 1; }, 2,
         "Only 1 of 2 parts were sent to +1555 (and part 2 may have been)", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with(c.phone));
        modem->setRetryCount(2);
        // 200 letters make two parts, and 400 make three.
        modem->sendSms(QString(c.parts == 2 ? 200 : 400, u'x'), "+1555", false, false);
        // PartlySent in every case, with the text giving how many parts went.
        EXPECT_EQ(modem->lastError(), PartlySent) << modem->lastErrorText().toStdString();
        EXPECT_TRUE(modem->lastErrorText().startsWith(c.says)) << modem->lastErrorText().toStdString();
        EXPECT_TRUE(modem->lastErrorText().contains("partly sent")) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1555"), c.tries);  // no part that went is handed over again
        EXPECT_EQ(sim.messages().size(), c.taken);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, AnAnswerThatNumbersTheMessageIsNeverFollowedByAnotherCopy)
{
    struct Case {
        const char* name;
        QList<QByteArray> answer;  // to the message's text
        int retries;
    };
    // Each answer to the text holds a +CMGS line numbering the message together with an error, in
    // either order.
    const QList<Case> cases = {
        {"numbered, then an unknown error", {"+CMGS: 130", "+CMS ERROR: 500"}, 2},
        {"an unknown error, then numbered", {"+CMS ERROR: 500", "+CMGS: 130"}, 2},
        {"congestion, then numbered", {"+CMS ERROR: 42", "+CMGS: 130", "OK"}, 2},
        {"a refusal, then numbered", {"+CMS ERROR: 304", "+CMGS: 130"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // messageAnswers replaces the phone's own answer to the message's text for +1555.
        ModemSimulator& sim = connected(with([&](auto& s) { s.messageAnswers.insert("+1555", c.answer); }));
        modem->setRetryCount(c.retries);
        modem->sendSms("x", "+1555", false, false);
        // The number in the answer means the phone may have taken the message, so there is no
        // retry, whatever error stands beside it.
        EXPECT_EQ(modem->lastError(), MaybeSent) << modem->lastErrorText().toStdString();
        EXPECT_TRUE(modem->lastErrorText().contains("may have been sent")) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1555"), 1);
        // Whatever came after the refusal, the next reply is the next command's.
        EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, AnAnswerThatDoesNotNumberTheMessageLeavesItsOutcomeUnknown)
{
    struct Case {
        const char* name;
        QByteArray incoming;  // a new message the phone shows in full, with no length, as it takes ours
        bool taken;
        QList<QByteArray> answer = {};  // to the text instead of the phone's own
    };
    const QList<Case> cases = {
        {"a bare OK", {}, false, {"OK"}},
        {"refused, with an OK in the new message", "Call me\r\nOK", false},
        {"sent, with a refusal in the new message", "Call me\r\n+CMS ERROR: 42", true},
        {"sent, with an ERROR in the new message", "See you\r\nERROR", true},
        {"sent, with a number in the new message", "Ref\r\n+CMGS: 99\r\nOK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text mode, and the phone keeps showing new messages in full without their length.
        ModemSimulator& sim = connected(with([&](auto& s) {
            s.pduMode = false;
            s.routesMessages = true;
            // AT+CNMI and AT+CSDH are refused, so the library can neither turn off the full
            // display nor get the lengths.
            s.refuses = {"AT+CNMI", "AT+CSDH"};
            // Where the message is not taken, the phone refuses it with code 1.
            if (!c.taken)
                s.failures.insert("+1555", {1});
            if (!c.answer.isEmpty())
                s.messageAnswers.insert("+1555", c.answer);
        }));
        // When our body arrives, the phone shows the case's incoming message, whose lines look
        // like an answer.
        if (!c.incoming.isEmpty())
            QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
                if (line.startsWith("TEXT"))
                    sim.deliver("+15550001111", c.incoming);
            });
        modem->setRetryCount(2);
        modem->sendSms("x", "+1555", false, false);
        // In every case the outcome cannot be known, so it is MaybeSent with one try, whatever
        // happened to the message.
        EXPECT_EQ(modem->lastError(), MaybeSent) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1555"), 1);
        // Whether the phone actually took ours differs from case to case.
        EXPECT_EQ(sim.messages().size(), c.taken ? 1 : 0);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, ASimGetsAtMostTwoWrongPinsWhateverItsDeviceAndNeighbours)
{
    struct Run {
        int device;  // which of two devices holding the same SIM
        QString pin;
        bool otherSim = false;  // a SIM that asks no PIN sits there instead
    };
    struct Case {
        const char* name;
        QList<QByteArray> naming;  // the commands by which the phone names the SIM
        QList<Run> runs;
    };
    // Worked for the third case: runs 1 and 2 enter their PINs, run 3 finds a SIM that asks none
    // and connects, and run 4 gets PinLastAttempt. The ready SIM in between does not reset the
    // count.
    const QList<Case> cases = {
        {"not named, reached by two device names", {}, {{0, "1111"}, {1, "2222"}, {0, "3333"}, {1, "4444"}}},
        {"named only by its EF ICCID record", {"+CRSM"}, {{0, "1111"}, {1, "2222"}, {0, "3333"}, {1, "4444"}}},
        {"not named, with a ready SIM found between", {}, {{0, "1111"}, {0, "2222"}, {0, "5555", true}, {0, "3333"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state folder is wiped, so each case starts with no refusals noted.
        QDir(folder.filePath("state")).removeRecursively();
        ModemSimulator* devices[2];
        for (int i : {0, 1}) {
            // Both devices, at com5 and com6, hold the same SIM. References from attach stay
            // valid, so plain pointers to them are kept.
            devices[i] = &attach(with([&](auto& s) {
                s.pin = "1234";
                // The phone does not report the tries left, so only the library's own count limits
                // the PINs.
                s.reportsPinTries = false;
                s.iccidCommands = c.naming;
                // Without naming commands, the SIM has no ICCID to report.
                if (c.naming.isEmpty())
                    s.iccid.clear();
            }), 5 + i);
        }
        for (const Run& run : c.runs) {
            ModemSimulator& device = *devices[run.device];
            // An empty pin makes this device's SIM ask for none.
            device.config().pin = run.otherSim ? "" : "1234";
            modem = Modem::create();
            SetUp();
            modem->setPort(QString("COM%1").arg(5 + run.device));
            modem->setPin(run.pin);
            // Only the ready SIM connects; every other run fails.
            EXPECT_EQ(modem->connectPhone(), run.otherSim) << modem->lastErrorText().toStdString();
        }
        // Summed over both devices, there are two wrong PINs in all.
        EXPECT_EQ(devices[0]->pinAttempts() + devices[1]->pinAttempts(), 2);
        // The last run is stopped before its PIN goes in.
        EXPECT_EQ(modem->lastError(), PinLastAttempt) << modem->lastErrorText().toStdString();
    }
}

TEST_F(ModemTest, NoPinGoesInWhereARefusalCannotBeNoted)
{
    // With a plain file as state home, the record's folder cannot be made beneath it.
    QFile file(folder.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The second place is /proc, where the test expects that the folder cannot be made either.
    for (const QString& state : {file.fileName(), QString("/proc")}) {
        SCOPED_TRACE(state.toStdString());
        ModemSimulator& sim = attach(with([](auto& s) { s.pin = "1234"; }));
        for (int run = 0; run < 3; ++run) {
            modem = Modem::create();
            SetUp();
            // Set after SetUp, so it replaces SetUp's state folder for this run.
            qputenv("XDG_STATE_HOME", state.toLocal8Bit());
            modem->setPin("9999");
            EXPECT_FALSE(modem->connectPhone());
            // Each of the three runs gives PinNotKept, with the path and "cannot be made" in the
            // text.
            EXPECT_EQ(modem->lastError(), PinNotKept) << modem->lastErrorText().toStdString();
            EXPECT_TRUE(modem->lastErrorText().contains(state + "/kestasms/refused-pins"))
                << modem->lastErrorText().toStdString();
            EXPECT_TRUE(modem->lastErrorText().contains("cannot be made")) << modem->lastErrorText().toStdString();
        }
        // No PIN reached the SIM.
        EXPECT_EQ(sim.pinAttempts(), 0);
    }
}

TEST_F(ModemTest, AModemSlowerThanASecondConnectsAndEveryAnswerStaysItsOwn)
{
    for (const bool echo : {true, false}) {
        SCOPED_TRACE(echo ? "echoing" : "left with echo off");
        ModemSimulator& sim = attach(with([&](auto& s) {
            s.echo = echo;
            // Every answer takes between 1050 and 1400 ms, longer than a second.
            s.answerDelayMinMs = 1050;
            s.answerDelayMaxMs = 1400;
        }));
        // A time-out of 8 s.
        modem->setTimeout(8);
        ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        EXPECT_EQ(modem->model(), "KM-100");
        // A reply that took more than a second still belongs to its own command.
        EXPECT_EQ(modem->sendCommand("AT+CSQ"), "+CSQ: 20,99\r\nOK");
        modem->sendSms("slow", "+1555", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.messages().size(), 1);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, APhoneLeftInAnOddStateConnectsAndSends)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> phone;
    };
    const QList<Case> cases = {
        {"left in UCS2, text mode", [](auto& s) {
             s.charset = "UCS2";
             s.pduMode = false;
         }},
        {"keeping UCS2, text mode", [](auto& s) {
             s.charset = "UCS2";
             s.pduMode = false;
             s.refuses = {"AT+CSCS="};
         }},
        {"a vendor's line after the model", [](auto& s) { s.answers.insert("AT+CGMM", {"KM-100", "*PSREADY: 1", "OK"}); }},
        {"left quiet", [](auto& s) { s.quiet = true; }},
        {"a NUL before each OK", [](auto& s) { s.nulBeforeOk = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = attach(with(c.phone));
        // A 5 s time-out; the 4000 ms bound below shows that none was waited out.
        modem->setTimeout(5);
        // The centre is set so that each case also checks it reaches the message.
        modem->setSmsc("+491720000000");
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        EXPECT_EQ(modem->model(), "KM-100");
        modem->sendSms("Hello", "+15551234567", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_LT(clock.elapsed(), 4000);  // no answer was waited out
        ASSERT_EQ(sim.messages().size(), 1);
        EXPECT_EQ(sim.messages()[0].pdu.text, "Hello");
        EXPECT_EQ(numberOf(sim.messages()[0]), "+15551234567");
        // The centre is in the message whatever odd state the phone was in.
        EXPECT_EQ(sim.messages()[0].pdu.smsc, "+491720000000");
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, NothingIsWrittenOnceTheCallerSaysStop)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> phone;
        bool owed;        // an earlier message's answer is still owed
        QString stopOn;   // the caller says stop as the phone gets this (empty: as the owed answer comes)
        int chars = 20;   // 200: two parts
        int error = Withheld;
        int taken = 0;    // parts of the message the phone took
    };
    const QList<Case> cases = {
        {"as an owed answer comes in", [](auto& s) {
             s.answersWhileSending = true;
             s.lateNumbers = {{"+1555", 3500}};
         }, true, {}},
        {"while the prompt is awaited", [](auto& s) { s.promptDelayMs = 800; }, false, "AT+CMGS"},
        {"while the prompt is awaited, text mode", [](auto& s) {
             s.promptDelayMs = 800;
             s.pduMode = false;
         }, false, "AT+CMGS"},
        {"between the parts of a long message", [](auto&) {}, false, "PDU", 200, PartlySent, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with(c.phone));
        if (c.owed) {
            modem->sendSms("first", "+1555", false, false);
            ASSERT_EQ(modem->lastError(), MaybeSent);
        }
        // Taken before the call, so the go-ahead turns to no as soon as heldBackUs moves from this
        // value; in the first case, that change marks the owed answer coming.
        const qint64 heldBefore = sim.heldBackUs();
        bool stop = false;
        // For cases with stopOn, the flag is set when the phone receives a line starting with it.
        QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) {
            if (!c.stopOn.isEmpty() && line.startsWith(c.stopOn))
                stop = true;
        });
        // The go-ahead stays yes until the flag is set or heldBackUs changes.
        modem->setGoAhead([&] { return !stop && sim.heldBackUs() == heldBefore; });
        modem->sendSms(QString(c.chars, u'x'), "+1666", false, false);
        // Withheld in all but the two-part case, where the first part went and the result is
        // PartlySent.
        EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1666"), c.taken);
        // The line is left in step, and no text entry open.
        modem->setGoAhead({});
        // A third message, sent after clearing the go-ahead, must go at once, so the line was left
        // with no stray answer or open text entry.
        modem->sendSms("third", "+1777", false, false);
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.tries("+1777"), 1);
        // Still nothing more for +1666: the held-back message is not sent later on its own.
        EXPECT_EQ(sim.tries("+1666"), c.taken);
        modem->disconnectPhone();
    }
}

namespace {

// An answer that never comes while a test runs.
constexpr int kNever = 600000;

// Runs `call` while the caller's go-ahead is `goAhead`, given the time since
// the call began (the caller may change its mind meanwhile); returns that time.
qint64 callWithGoAhead(Modem& modem, const std::function<bool(qint64 ms)>& goAhead, const std::function<void()>& call)
{
    // Started after setGoAhead but before the call, so the go-ahead receives the time since the
    // call began.
    QElapsedTimer clock;
    // The go-ahead captures the local clock by reference, which is why it is cleared before this
    // function returns.
    modem.setGoAhead([&] { return goAhead(clock.elapsed()); });
    clock.start();
    call();
    const qint64 took = clock.elapsed();
    modem.setGoAhead({});
    return took;
}

// A caller that changes its mind a moment into the call (a window closed, Exit).
bool soonStopped(qint64 ms)
{
    // Yes for the first 300 ms, no after that.
    return ms < 300;
}

}  // namespace

TEST_F(ModemTest, TheCallersNoEndsAWaitWhileThePhoneHasNoMessageOfOurs)
{
    struct Case {
        const char* name;
        bool connected;                                  // the link is open before the phone stops answering
        std::function<void(modemsim::Config&)> silence;  // what the phone then never answers
        std::function<void(Modem&)> call;
        int error;
        const char* says;
        bool openAfter;                                  // the link stays open
    };
    // Shared by the message cases.
    const auto sms = [](Modem& m) { m.sendSms("x", "+1666", false, false); };
    // Worked: kNever is 600,000 ms, ten minutes. So every case can end only through the go-ahead
    // turning to no at 300 ms, and it must end within 3 s.
    const QList<Case> cases = {
        {"connecting to a modem that never answers", false, [](auto& s) { s.firstReplyDelayMs = kNever; },
         [](Modem& m) { m.connectPhone(); }, Cancelled, "Cancelled while connecting", false},
        {"connecting: the SIM's state never comes", false, [](auto& s) { s.slowAnswers.insert("AT+CPIN?", kNever); },
         [](Modem& m) { m.connectPhone(); }, Cancelled, "Cancelled while asking whether the SIM needs its PIN", false},
        {"checking an open link", true, [](auto& s) { s.slowAnswers.insert("ATQ0", kNever); },
         [](Modem& m) { m.connectPhone(); }, Cancelled, "Cancelled while connecting", false},
        {"a query", true, [](auto& s) { s.slowAnswers.insert("AT+CGSN", kNever); },
         [](Modem& m) { m.imei(); }, Cancelled, "Cancelled while reading the IMEI", true},
        {"a plain command", true, [](auto& s) { s.slowAnswers.insert("AT+CSQ", kNever); },
         [](Modem& m) { m.sendCommand("AT+CSQ"); }, Cancelled, "Cancelled while running AT+CSQ", true},
        {"a message whose prompt never comes", true, [](auto& s) { s.promptDelayMs = kNever; }, sms, Withheld,
         "held back", true},
        {"a message waiting for the line to come back in step", true,
         [](auto& s) { s.slowAnswers.insert("AT+CGSN", kNever); },
         [](Modem& m) {
             // A question left unanswered first: its answer is owed before the message's command.
             const auto goAhead = m.goAhead();
             // The go-ahead is set aside and the time-out shortened, so the IMEI query ends by its
             // 1 s time-out rather than by the caller, leaving its answer owed.
             m.setGoAhead({});
             m.setTimeout(1);
             m.imei();
             // Back to 20 s and the caller's go-ahead, so the send below waits for the owed answer
             // and is held back there.
             m.setTimeout(20);
             m.setGoAhead(goAhead);
             m.sendSms("x", "+1666", false, false);
         },
         Withheld, "held back", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Modem per case, with a 20 s time-out.
        modem = Modem::create();
        SetUp();
        modem->setTimeout(20);
        ModemSimulator& sim = attach();
        // Where the link must be open first, the connect comes before the phone is silenced.
        if (c.connected) {
            ASSERT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        }
        // The silence is applied only now, so the connect above was not slowed.
        c.silence(sim.config());
        const qint64 took = callWithGoAhead(*modem, soonStopped, [&] { c.call(*modem); });

        EXPECT_LT(took, 3000);  // not the time-out of 20 s
        EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
        EXPECT_TRUE(modem->lastErrorText().contains(c.says)) << modem->lastErrorText().toStdString();
        // A link opened by a cancelled connect is closed; a cancelled query, command or message
        // keeps the link.
        EXPECT_EQ(modem->isConnected(), c.openAfter);
        // No message to +1666 was handed over.
        EXPECT_EQ(sim.tries("+1666"), 0);
    }
}

TEST_F(ModemTest, AQuestionCancelledLeavesTheLinkOpenAndNoAnswerTakenForAnothers)
{
    ModemSimulator& sim = connected();
    modem->setTimeout(20);
    // The IMEI arrives after 1.5 s, after the caller's no at 300 ms.
    sim.config().slowAnswers.insert("AT+CGSN", 1500);
    callWithGoAhead(*modem, soonStopped, [&] { EXPECT_EQ(modem->imei(), ""); });
    EXPECT_EQ(modem->lastError(), Cancelled);
    // The IMEI still on its way is not taken for the IMSI.
    EXPECT_EQ(modem->imsi(), "262011234567890") << modem->lastErrorText().toStdString();
    // The IMEI asked for again comes from its own answer.
    EXPECT_EQ(modem->imei(), "490154203237518");
    modem->sendSms("after", "+1555", false, false);
    EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
}

TEST_F(ModemTest, OnceThePhoneHasTheTextItsAnswerIsAwaitedWhateverTheCallerSays)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> phone;
        int timeout;
    };
    const QList<Case> cases = {
        {"answered within the time-out", [](auto& s) { s.sendDelayMs = 1500; }, 5},
        {"answered late, while listened for once more", [](auto& s) { s.lateNumbers = {{"+1666", 1500}}; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimulator& sim = connected(with(c.phone));
        modem->setTimeout(c.timeout);
        bool taken = false;
        // Set once the phone receives the PDU line, and it stays set.
        QObject::connect(&sim, &ModemSimulator::received, [&](const QString& line) { taken = taken || line.startsWith("PDU"); });
        // No from the moment the phone has the text.
        const qint64 took = callWithGoAhead(*modem, [&](qint64) { return !taken; },
                                            [&] { modem->sendSms("x", "+1666", false, false); });
        EXPECT_EQ(modem->lastError(), 0) << modem->lastErrorText().toStdString();
        // The send waited more than 1.4 s for the answer, although the no came when the phone got
        // the text.
        EXPECT_GE(took, 1400);
        EXPECT_EQ(sim.messages().size(), 1);
        modem->disconnectPhone();
    }
}

TEST_F(ModemTest, APinIsNeverEnteredNorCountedRefusedBecauseTheCallerSaidStop)
{
    struct Case {
        const char* name;
        std::function<void(modemsim::Config&)> sim;
        QString pin;  // the SIM's is 1234
        // The caller's go-ahead, given the simulator and the time since the call began.
        std::function<bool(const ModemSimulator&, qint64 ms)> goAhead;
        int error;
        int attempts;  // PINs the SIM was given
        bool noted;    // as refused
    };
    // The go-ahead is yes until any PIN command has reached the phone.
    const auto pinSent = [](const ModemSimulator& s, qint64) { return s.commands().filter("AT+CPIN=").isEmpty(); };
    // The PIN's answer comes after 1.5 s.
    const auto slowPin = [](modemsim::Config& s) { s.pinAnswerDelayMs = 1500; };
    // In the second row, the go-ahead turns to no once anything is held in the PIN record, so the
    // no comes before the PIN goes out. The test expects no PIN given and nothing left held
    // afterwards.
    const QList<Case> cases = {
        {"stopped while the SIM is asked whether it wants one", [](auto& s) { s.slowAnswers.insert("AT+CPIN?", 2500); },
         "1234", [](const ModemSimulator&, qint64 ms) { return soonStopped(ms); }, Cancelled, 0, false},
        {"stopped as it is about to go", {}, "1234",
         [](const ModemSimulator&, qint64) { return !PinMemory().holdsAny(); }, Cancelled, 0, false},
        // Heard out: the SIM took it, and only the wait for the SIM to be ready is cancelled.
        {"stopped while its answer is awaited", slowPin, "1234", pinSent, Cancelled, 1, false},
        {"stopped while a wrong one's answer is awaited", slowPin, "9999", pinSent, PinWrong, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.filePath("state")).removeRecursively();
        modem = Modem::create();
        SetUp();
        modem->setTimeout(20);
        ModemSimulator& sim = attach(with([&](auto& s) {
            s.pin = "1234";
            if (c.sim)
                c.sim(s);
        }));
        modem->setPin(c.pin);
        // The go-ahead is given the simulator, so a case can stop on what the phone has seen.
        const qint64 took = callWithGoAhead(*modem, [&](qint64 ms) { return c.goAhead(sim, ms); },
                                            [&] { EXPECT_FALSE(modem->connectPhone()); });
        EXPECT_EQ(modem->lastError(), c.error) << modem->lastErrorText().toStdString();
        EXPECT_EQ(sim.pinAttempts(), c.attempts);
        // Read through a new PinMemory, separate from the Modem.
        EXPECT_EQ(PinMemory().holdsAny(), c.noted);
        // Where a PIN went in, its 1.5 s answer was awaited despite the no.
        if (c.attempts > 0) {
            EXPECT_GE(took, 1400);
        } else {
            EXPECT_LT(took, 3000);
        }
        // The right PIN goes in once, where the SIM has not taken it already
        // (once the phone has answered what it was still asked).
        sim.config().pinAnswerDelayMs = 0;
        // Slow answers are cleared, so the reconnect below is quick.
        sim.config().slowAnswers.clear();
        modem = Modem::create();
        SetUp();
        modem->setTimeout(5);
        modem->setPin("1234");
        EXPECT_TRUE(modem->connectPhone()) << modem->lastErrorText().toStdString();
        // Worked: the right PIN, cancelled after the SIM took it, leaves 1, since no second PIN is
        // needed. The wrong PIN gives 1 + 1 = 2. The two cases cancelled before any PIN give 0 + 1
        // = 1.
        EXPECT_EQ(sim.pinAttempts(), c.error == Cancelled && c.attempts == 1 ? 1 : c.attempts + 1);
    }
}
