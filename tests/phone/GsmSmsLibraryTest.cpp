// The windows' face of the phone library, over the simulated modem attached
// as ports/com5 in a program folder of the test's own.
#include "ModemSimulator.h"
#include "gsm/Errors.h"
#include "phone/GsmSmsLibrary.h"
#include "phone/PortTest.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test gets its own program folder with the simulator linked in as ports/com5, so the
// library's "COM5" reaches the simulator only through that link.
class GsmSmsLibraryTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Later steps write into the folder, so a temporary directory that failed to be created
        // would stop the test here.
        ASSERT_TRUE(folder.isValid());
        platform::setProgramFolder(folder.path());
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        // The link must exist before any Connect, because the library finds the port only through
        // the program folder.
        ASSERT_TRUE(sim.linkAs(folder.filePath("ports/com5"), &error));
        library->setPort("COM5");
        // No retries, so each send reaches the simulator at most once and tests that count tries
        // see exactly one. A test that needs retries sets its own count.
        library->setTimeout(1);
        library->setRetryCount(0);
    }
    // Clears the program folder so no later test looks for ports in a directory that QTemporaryDir
    // has already removed.
    void TearDown() override { platform::setProgramFolder({}); }

    QTemporaryDir folder;
    modemsim::ModemSimulator sim;
    // Held through the SmsLibrary base and a unique_ptr, so the calls go through the interface the
    // windows use, and a test can destroy it mid-call.
    std::unique_ptr<SmsLibrary> library = std::make_unique<GsmSmsLibrary>();
};

// Derives from GsmSmsLibrary, so a plain cast to GsmSmsLibrary cannot tell it from the real
// library; only a cast to NullLibrary can.
class NullLibrary : public GsmSmsLibrary {};

}  // namespace

TEST(SmsLibraryFactory, RealLibraryUnlessTestsInstallAnother)
{
    // With no factory installed, createSmsLibrary gives the real GSM library.
    EXPECT_NE(dynamic_cast<GsmSmsLibrary*>(createSmsLibrary().get()), nullptr);
    setSmsLibraryFactory([] { return std::make_unique<NullLibrary>(); });
    EXPECT_NE(dynamic_cast<NullLibrary*>(createSmsLibrary().get()), nullptr);
    // Passing nullptr removes the installed factory. The check below looks for the absence of a
    // NullLibrary, since any NullLibrary would also pass the GsmSmsLibrary check.
    setSmsLibraryFactory(nullptr);
    EXPECT_EQ(dynamic_cast<NullLibrary*>(createSmsLibrary().get()), nullptr);
}

TEST_F(GsmSmsLibraryTest, ConnectsThroughThePortsLinkAndSends)
{
    ASSERT_TRUE(library->Connect()) << library->LastErrorText().toStdString();
    EXPECT_EQ(library->Model(), "KM-100");
    // Non-ASCII text is compared after the simulator decodes the PDU, so it must survive encoding.
    // Both flags are true here, so each of the two pdu flags is checked.
    library->SendSms(QString::fromUtf8("Grüße"), "+15551234567", true, true);
    EXPECT_EQ(library->LastError(), 0) << library->LastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    EXPECT_EQ(sim.messages()[0].pdu.text, QString::fromUtf8("Grüße"));
    EXPECT_TRUE(sim.messages()[0].pdu.statusReport);
    EXPECT_TRUE(sim.messages()[0].pdu.flash);
    EXPECT_TRUE(library->Disconnect());
    // A second Disconnect, with no link open, returns false and leaves a reason in LastErrorText.
    EXPECT_FALSE(library->Disconnect());
    EXPECT_FALSE(library->LastErrorText().isEmpty());
}

TEST_F(GsmSmsLibraryTest, LineSettingsReadBackAsTheWindowsWriteThem)
{
    library->setBaudRate(19200);
    library->setDataBits(7);
    library->setParity("E");
    library->setStopBits("2");
    library->setFlowControl(2);
    EXPECT_EQ(library->BaudRate(), 19200);
    EXPECT_EQ(library->DataBits(), 7);
    EXPECT_EQ(library->Parity(), "E");
    EXPECT_EQ(library->StopBits(), "2");
    EXPECT_EQ(library->FlowControl(), 2);
    // Connect must still succeed once the line settings have been changed.
    EXPECT_TRUE(library->Connect()) << library->LastErrorText().toStdString();
}

TEST_F(GsmSmsLibraryTest, ReadingTheSettingsBackReportsNoEarlierFailure)
{
    // The simulator is configured to fail sends to this number, and the library reports 10 as its
    // LastError.
    sim.config().failures.insert("+15550000001", {10});
    ASSERT_TRUE(library->Connect());
    library->SendSms("x", "+15550000001", false, false);
    ASSERT_EQ(library->LastError(), 10);
    library->SmsInterval();
    library->RetryCount();
    library->Timeout();
    library->Smsc();
    // Reading any setting back resets LastError to 0, so an earlier send failure does not appear
    // to belong to these reads.
    EXPECT_EQ(library->LastError(), 0);
}

TEST_F(GsmSmsLibraryTest, WapPushThroughTheWindowsCalls)
{
    ASSERT_TRUE(library->Connect());
    library->setWapPushAction(0);
    library->setWapPushExpiry("1W");
    library->PrepareWapPush("+15551234567", "Offer", "http://example.com/offer", false, false);
    // WapPushFits must be nonzero once the message is prepared; otherwise SendWapPush would have
    // nothing valid to send.
    ASSERT_NE(library->WapPushFits(), 0);
    library->SendWapPush();
    EXPECT_EQ(library->LastError(), 0) << library->LastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    // The message goes out as a PDU addressed to port 2948, not as plain text.
    EXPECT_EQ(sim.messages()[0].pdu.destinationPort, 2948);
}

TEST_F(GsmSmsLibraryTest, AGoAheadSetForACallGivesBackTheOneBefore)
{
    bool batchWanted = true;
    // The outer go-ahead reads batchWanted by reference, so changing it later changes what this
    // scope answers.
    const SmsLibrary::GoAheadScope batch(*library, [&] { return batchWanted; });
    {
        // Another window's call, made while the batch's box is up, no longer wanted.
        const SmsLibrary::GoAheadScope other(*library, [] { return false; });
        // A go-ahead answering false makes Connect fail with gsm::Cancelled.
        EXPECT_FALSE(library->Connect());
        EXPECT_EQ(library->LastError(), gsm::Cancelled) << library->LastErrorText().toStdString();
    }
    // The inner scope has ended, so the outer go-ahead, still true, applies again and Connect
    // succeeds.
    ASSERT_TRUE(library->Connect()) << library->LastErrorText().toStdString();
    // The batch's own go-ahead holds again.
    batchWanted = false;
    library->SendSms("x", "+15551234567", false, false);
    // For a send, the same refusal is reported as gsm::Withheld rather than Cancelled. Nothing
    // reaches the simulator.
    EXPECT_EQ(library->LastError(), gsm::Withheld) << library->LastErrorText().toStdString();
    EXPECT_TRUE(sim.messages().isEmpty());
}

TEST_F(GsmSmsLibraryTest, PortTestOpensWithoutWriting)
{
    // com6 is a link whose target does not exist, so it exists as a name but cannot be opened.
    QFile::link("/nonexistent/tty", folder.filePath("ports/com6"));
    EXPECT_TRUE(phone::portExists(5));
    EXPECT_FALSE(phone::portExists(6));
    // Ports 200, 0 and -5 have no link at all.
    EXPECT_FALSE(phone::portExists(200));
    EXPECT_FALSE(phone::portExists(0));
    EXPECT_FALSE(phone::portExists(-5));
    // Probing ports must send no command to the modem.
    EXPECT_TRUE(sim.commands().isEmpty());
}

TEST_F(GsmSmsLibraryTest, ReleasedWhileASendWaits)
{
    // The send takes 600 ms, so the timer below fires while SendSms is still waiting.
    sim.config().sendDelayMs = 600;
    library->setTimeout(5);
    ASSERT_TRUE(library->Connect());
    // The window owning the library closes in the middle of a send.
    QTimer::singleShot(50, [&] { library.reset(); });
    // The raw pointer is taken before the timer fires, so the call is made on the object the timer
    // destroys mid-send.
    SmsLibrary* raw = library.get();
    raw->SendSms("x", "+1555", false, false);
    EXPECT_EQ(library, nullptr);

    // The port was let go: a new library gets it.
    sim.config().sendDelayMs = 0;
    // The replacement library runs without the fixture's timeout and retry settings. Its
    // successful Connect shows the destroyed library released the port.
    library = std::make_unique<GsmSmsLibrary>();
    library->setPort("COM5");
    EXPECT_TRUE(library->Connect()) << library->LastErrorText().toStdString();
}

TEST_F(GsmSmsLibraryTest, APhoneLeftShowingItsPromptIsBroughtBackOnConnect)
{
    // Another program ended between a message's command and its text.
    QSerialPort other(sim.device());
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    other.write("AT+CMGS=20\r");
    other.flush();
    QByteArray seen;
    // Up to 100 rounds of processing events and waiting for data, about 3 seconds at most, until
    // the '>' prompt arrives.
    for (int i = 0; i < 100 && !seen.contains('>'); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        other.waitForReadyRead(10);
        seen += other.readAll();
    }
    ASSERT_TRUE(seen.contains('>'));
    // Closing the port leaves the simulated modem still waiting for message text.
    other.close();

    // Its first "AT" is taken as message text; the next try leaves the text unsent.
    library->setTimeout(5);
    ASSERT_TRUE(library->Connect()) << library->LastErrorText().toStdString();
    library->SendSms("Hello", "+15551234567", false, false);
    EXPECT_EQ(library->LastError(), 0) << library->LastErrorText().toStdString();
    ASSERT_EQ(sim.messages().size(), 1);
    // Only the real message is stored, with its own text. Nothing typed during recovery is sent as
    // a message.
    EXPECT_EQ(sim.messages()[0].pdu.text, "Hello");
}

TEST_F(GsmSmsLibraryTest, AMessageThatMayHaveGoneOutIsAFailureNeverSentAgain)
{
    // The simulator accepts one message and never reports its outcome.
    sim.config().lostOutcomes = 1;  // taken, and never a word on how it went
    library->setRetryCount(2);
    ASSERT_TRUE(library->Connect());
    library->SendSms("x", "+1555", false, false);
    EXPECT_EQ(library->LastError(), gsm::MaybeSent);
    EXPECT_TRUE(library->LastErrorText().contains("may have been sent")) << library->LastErrorText().toStdString();
    // Two retries are allowed, yet the message is tried only once. An outcome that may already
    // have gone out is not sent again.
    EXPECT_EQ(sim.tries("+1555"), 1);
}
