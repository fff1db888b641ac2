// Closing the window that asked the phone while the real library waits on the
// simulated modem (ports/com5) for an answer that is slow or never comes, with
// "SMS Timeout" at its 60 s maximum: the wait ends at once, no box speaks for
// the closed window, and the phone is asked nothing more.
#include "KestaTest.h"
#include "ModemSimulator.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/frmMain.h"
#include "phone/GsmSmsLibrary.h"
#include "phone/SmsLibrary.h"
#include "phone/frmModemInfo.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kNever = 600000;
// Far below the time-out, yet reached on a busy machine.
constexpr qint64 kPromptlyMs = 10000;

class ClosingWhileAsked : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // The send window's library asks for up to 60 s from the start, its connect on opening included.
        setSmsLibraryFactory([] {
            auto library = std::make_unique<GsmSmsLibrary>();
            library->setTimeout(60);
            return library;
        });
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(sim.linkAs(QDir(programFolder()).filePath("ports/com5"), &error)) << error.toStdString();
        sql("update settings set port = 'COM5'");
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        setSmsLibraryFactory({});
    }

    // Runs `close` once the modem has been asked `command`; `sinceClosed` runs from then.
    void closeWhenAsked(const QString& command, const std::function<void()>& close)
    {
        QObject::connect(&sim, &modemsim::ModemSimulator::received, &sim, [this, command, close](const QString& line) {
            if (line != command || sinceClosed.isValid())
                return;
            QTimer::singleShot(150, &sim, [this, close] {
                sinceClosed.start();
                close();
            });
        });
    }

    modemsim::ModemSimulator sim;
    QElapsedTimer sinceClosed;
};

TEST_F(ClosingWhileAsked, TheSendWindowWhileItConnectsAsItOpens)
{
    sim.config().firstReplyDelayMs = kNever;
    KestaSMS& main = Forms::show<KestaSMS>();
    closeWhenAsked("ATQ0", [] { Forms::find<frmMain>()->close(); });
    // Opening the window connects the phone; the menu command returns once that has ended.
    main.mnuNewSMS->trigger();

    ASSERT_TRUE(sinceClosed.isValid());
    EXPECT_LT(sinceClosed.elapsed(), kPromptlyMs);
    EXPECT_FALSE(SmsLibrary::exchanging());
    EXPECT_FALSE(Forms::isLoaded<frmMain>());
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(ClosingWhileAsked, TheModemInformationWindowWhileTheImeiIsAsked)
{
    // The send window opens in the main window and connects the phone.
    Forms::show<KestaSMS>().mnuNewSMS->trigger();
    frmMain& w = *Forms::find<frmMain>();
    ASSERT_EQ(w.lblphone->text(), "Connected To : KM-100");
    sim.config().slowAnswers.insert("AT+CGSN", 4000);
    closeWhenAsked("AT+CGSN", [] { Forms::find<frmModemInfo>()->close(); });
    emit w.cmdModemInformation->Click();

    ASSERT_TRUE(sinceClosed.isValid());
    EXPECT_LT(sinceClosed.elapsed(), 2000);  // not even the IMEI's own answer was awaited
    EXPECT_FALSE(Forms::isLoaded<frmModemInfo>());
    EXPECT_FALSE(sim.commands().contains("AT+CIMI")) << sim.commands().join(' ').toStdString();
    EXPECT_TRUE(dialogs.boxes().empty()) << dialogs.texts().join('|').toStdString();

    // The link stays open, and each answer goes to its own question once the IMEI's has come.
    sim.config().slowAnswers.clear();
    emit w.cmdModemInformation->Click();
    frmModemInfo& info = *Forms::find<frmModemInfo>();
    EXPECT_EQ(info.txtIMEI->text(), sim.config().imei);
    EXPECT_EQ(info.txtIMSI->text(), sim.config().imsi);
    EXPECT_EQ(info.txtModel->text(), "KM-100");
    EXPECT_EQ(info.windowTitle(), "Modem Information");
}

}  // namespace
