/*
 * Tests for the send window's load, port and line settings, Apply, Get Settings, unload and menu,
 * all against the fake phone library of SendWindowTest. A test sets `prepare` to give the fake its
 * values before load(). The fake's log records each property read as its bare name and each write
 * as "Name=value", and sets() keeps only the writes. Message boxes are captured in `dialogs`
 * rather than shown, so a test can check their text, icon and title. Each test builds its rows
 * with sql() before loading, and unloads windows it loads more than once.
 */
#include "SendWindowFixture.h"

#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "messaging/MessageEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using platform::MsgIcon;

// Everything comes from SendWindowTest; this alias only names the suite.
class SendWindowSetup : public SendWindowTest {};

// On load, each line property is read, and when the matching list holds the value it is written
// straight back. The port is then overwritten with the saved COM7. Concatenate, SmsInterval,
// RetryCount, Timeout and WapPushAction are only read. DataCoding is written as 7 whatever was
// read; the next test shows the same for 5.
TEST_F(SendWindowSetup, LoadReadsTheLibraryAndWritesEachChoiceBackOnceInOrder)
{
    sql("update settings set port = 'COM7'");
    prepare = [](FakeSmsLibrary& f) {
        f.port = "COM1";
        f.baudRate = 115200;
        f.dataBits = 7;
        f.parity = "E";
        f.stopBits = "1.5";
        f.flowControl = 1;
        f.dataCoding = 16;
    };
    frmMain& form = load();

    // The library's own port is written back, then the saved port reaches it.
    EXPECT_EQ(fake().log(),
              (QStringList{"Port",         "Port=COM1",   "Port=COM7",     "BaudRate",    "BaudRate=115200",
                           "DataBits",     "DataBits=7",  "Parity",        "Parity=E",    "StopBits",
                           "StopBits=1.5", "FlowControl", "FlowControl=1", "Concatenate", "DataCoding",
                           "DataCoding=7", "SmsInterval", "RetryCount",    "Timeout",     "WapPushAction"}));
    // The saved port wins over the port the library held before loading.
    EXPECT_EQ(fake().port, "COM7");
    EXPECT_EQ(form.cboPort->currentText(), "COM7");
    EXPECT_EQ(form.cboBaudRate->currentText(), "115200");
    EXPECT_EQ(form.cboDataBits->currentText(), "7");
    // The library's codes appear as list texts: parity "E" shows as "Even", and flow control 1
    // shows as "Hardware".
    EXPECT_EQ(form.cboParity->currentText(), "Even");
    EXPECT_EQ(form.cboStopBits->currentText(), "1.5");
    EXPECT_EQ(form.cboFlowControl->currentText(), "Hardware");
}

// When a value has no entry in its list, the list is left at index -1 and nothing is written back.
// The only writes left are the saved port and DataCoding=7.
TEST_F(SendWindowSetup, ValuesTheListsDoNotHoldSelectNothingAndWriteNothingBack)
{
    sql("update settings set port = 'COM7'");
    prepare = [](FakeSmsLibrary& f) {
        f.port = "USB0";
        f.baudRate = 12345;
        f.dataBits = 9;
        f.parity = "X";
        f.stopBits = "3";
        f.flowControl = 5;
        f.dataCoding = 5;
        f.wapPushAction = 3;
    };
    frmMain& form = load();

    // The same two writes as in the previous test, and only those.
    EXPECT_EQ(fake().sets(), (QStringList{"Port=COM7", "DataCoding=7"}));
    for (QComboBox* list : {form.cboBaudRate, form.cboDataBits, form.cboParity, form.cboStopBits,
                            form.cboFlowControl, form.cboAction})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    EXPECT_EQ(form.cboPort->currentText(), "COM7");
}

// Load fills the window from both sources: groups from smstable, sorted with nothing chosen, and
// past messages from sent_items. Numeric settings come from the library, while validity and expiry
// take fixed defaults. The window starts in Unicode mode with the length counter at 160.
TEST_F(SendWindowSetup, LoadFillsTheWindowFromTheLibraryAndTheDatabase)
{
    // Preset to 0 so the check below shows that load sets it to 1.
    Module1::StopSending = 0;
    addContact(1, "Ann", "0711", "Zeta");
    addContact(2, "Bob", "0722", "Alpha");
    // Dated a day apart; List1 must put the later one, "newer", first.
    sql("insert into sent_items (txt_msg, date) values ('older', '2026-01-01'), ('newer', '2026-01-02')");
    prepare = [](FakeSmsLibrary& f) {
        f.concatenate = true;
        f.smsInterval = 4;
        f.retryCount = 2;
        f.timeout = 45;
        f.wapPushAction = 1;
    };
    frmMain& form = load();

    EXPECT_EQ(Module1::StopSending, 1);
    EXPECT_TRUE(form.labCount->text().isEmpty());
    EXPECT_EQ(form.labCount->font().pointSize(), 10);
    EXPECT_EQ(form.Combo1->count(), 2);
    EXPECT_EQ(form.Combo1->itemText(0), "Alpha");
    EXPECT_EQ(form.Combo1->currentIndex(), -1);
    EXPECT_TRUE(form.GroupMembers.empty());
    ASSERT_EQ(form.List1->count(), 2);
    EXPECT_EQ(form.List1->item(0)->text(), "newer");
    EXPECT_TRUE(form.chkConcatenate->isChecked());
    EXPECT_EQ(form.txtSMSDelay->text(), "4");
    EXPECT_EQ(form.txtSMSRetry->text(), "2");
    EXPECT_EQ(form.txtTimeout->text(), "45");
    // WapPushAction 1 is shown as "signal-medium".
    EXPECT_EQ(form.cboAction->currentText(), "signal-medium");
    EXPECT_EQ(form.txtValidityPeriod->text(), "1");
    EXPECT_EQ(form.cboValidity->currentText(), "Day");
    EXPECT_EQ(form.txtExpiryTime->text(), "1");
    EXPECT_EQ(form.cboExpiryTime->currentText(), "Hour");
    EXPECT_FALSE(form.txtWapPushUrl->text().isEmpty());

    // Unicode mode, with the counter full.
    EXPECT_TRUE(form.optUnicode->isChecked());
    EXPECT_FALSE(form.txtUnicode->isHidden());
    EXPECT_TRUE(form.txtMessage->isHidden());
    EXPECT_EQ(form.cboCharacter->currentText(), "16-bit Unicode(UCS2)");
    EXPECT_EQ(form.txtMsgLength->text(), "160");

    for (QWidget* hidden :
         std::initializer_list<QWidget*>{form.cboBaudRate, form.txtPin, form.txtSMSC, form.fraMessageSettings,
                                         form.frameWapPushPara, form.Frame1, form.txtimno, form.optUnicode,
                                         form.Command5, form.Text1, form.txtPhoneNo, form.txtTerminal})
        EXPECT_TRUE(hidden->isHidden());
}

// Label2 reflects the sms_reset and sms_counter rows. With no reset row, sending is disabled. With
// counter rows in the newest reset, their sum is shown, even when it is 0. With rows only under an
// older reset, "No Message Send" is shown and sending stays allowed.
TEST_F(SendWindowSetup, CounterLabelShowsTheCurrentPeriod)
{
    struct Case {
        const char* name;
        std::function<void(int resetId)> arrange;
        QString label;
        bool sendingAllowed;
    };
    const std::vector<Case> cases = {
        {"no reset", [this](int) { sql("delete from sms_reset"); }, "Reset The counter First", false},
        {"one message",
         [this](int reset) {
             sql("insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id) "
                 "values ('2026-01-05', 1, 1, 0, 'm', 'g', ?)",
                 {reset});
         },
         "1", true},
        {"counters summing to 0",
         [this](int reset) {
             for (int i = 0; i < 2; ++i)
                 sql("insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id) "
                     "values ('2026-01-05', 1, 0, 0, 'm', 'g', ?)",
                     {reset});
         },
         "0", true},
        {"rows only in an older period",
         [this](int reset) {
             sql("insert into sms_counter (date, status, counter, frm_counter, msg, grp, sms_reset_id) "
                 "values ('2026-01-05', 1, 9, 0, 'm', 'g', ?)",
                 {reset});
             // A newer reset row makes the counter-9 row belong to the older period.
             sql("insert into sms_reset (date, counter_id) values ('2026-01-06', 1)");
         },
         "No Message Send", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from sms_counter");
        sql("delete from sms_reset");
        // Every case starts from one reset row dated 2026-01-01. max(id) then gives arrange the id
        // of the current period, whatever ids earlier cases used.
        sql("insert into sms_reset (date, counter_id) values ('2026-01-01', 0)");
        c.arrange(sqlValue("select max(id) from sms_reset").toInt());
        frmMain& form = load();
        EXPECT_EQ(form.Label2->text(), c.label);
        EXPECT_EQ(form.cmdSendMsg->isEnabled(), c.sendingAllowed);
        EXPECT_EQ(form.btnsd->isEnabled(), c.sendingAllowed);
        // Unloaded so the next case's load reads the tables afresh.
        Forms::unload<frmMain>();
    }
}

// Text typed into the editable port box reaches the library without any pick. Command1 saves the
// text as it stands, even the "Select Port" entry, and the next load shows and applies the saved
// port.
TEST_F(SendWindowSetup, SaveStoresThePortAsItStandsAndTheNextLoadShowsIt)
{
    frmMain& form = load();
    QLineEdit* typed = form.cboPort->lineEdit();
    typed->selectAll();
    QTest::keyClicks(typed, "COM12");
    EXPECT_EQ(fake().port, "COM12");
    emit form.Command1->Click();
    EXPECT_EQ(sqlValue("select port from settings").toString(), "COM12");
    EXPECT_TRUE(dialogs.boxes().empty());

    Forms::unload<frmMain>();
    frmMain& again = load();
    EXPECT_EQ(again.cboPort->currentText(), "COM12");
    EXPECT_EQ(fake().port, "COM12");

    pick(again.cboPort, "Select Port");
    EXPECT_EQ(fake().port, "Select Port");
    emit again.Command1->Click();
    EXPECT_EQ(sqlValue("select port from settings").toString(), "Select Port");
}

// The box keeps exactly what is typed: "COM" stays "COM" although list entries begin with it. A
// later "S" typed over the selection is saved as "S".
TEST_F(SendWindowSetup, ThePortBoxNeverCompletesWhatIsTyped)
{
    frmMain& form = Forms::show<frmMain>();
    // Typed as the operator types: into the box that has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.cboPort->setFocus();
    form.cboPort->lineEdit()->selectAll();
    QTest::keyClicks(form.cboPort, "COM");
    EXPECT_EQ(form.cboPort->currentText(), "COM");
    EXPECT_EQ(fake().port, "COM");
    form.cboPort->lineEdit()->selectAll();
    QTest::keyClicks(form.cboPort, "S");
    emit form.Command1->Click();
    EXPECT_EQ(sqlValue("select port from settings").toString(), "S");
}

// Each pick writes one property at once. List texts are turned into the library's codes: "Space"
// becomes "S" and "None" becomes 0.
TEST_F(SendWindowSetup, PickingLineSettingsHandsThemToTheLibrary)
{
    frmMain& form = load();
    fake().clearLog();
    pick(form.cboPort, "COM3");
    pick(form.cboBaudRate, "460800");
    pick(form.cboDataBits, "5");
    pick(form.cboParity, "Space");
    pick(form.cboStopBits, "2");
    pick(form.cboFlowControl, "None");
    EXPECT_EQ(fake().sets(), (QStringList{"Port=COM3", "BaudRate=460800", "DataBits=5", "Parity=S",
                                          "StopBits=2", "FlowControl=0"}));
}

// Apply writes Pin, Smsc, SmsInterval, RetryCount and Timeout in that order, with no box. " 2 " is
// trimmed to 2, and a timeout of 70 is passed on without any range check.
TEST_F(SendWindowSetup, ApplyHandsTheSettingsOverWithoutRangeChecks)
{
    frmMain& form = load();
    fake().clearLog();
    form.txtPin->setText("1234");
    form.txtSMSC->setText("+447700900000");
    form.txtSMSDelay->setText("5");
    form.txtSMSRetry->setText(" 2 ");
    form.txtTimeout->setText("70");
    emit form.cmdApplySettings->Click();
    EXPECT_EQ(fake().log(),
              (QStringList{"Pin=1234", "Smsc=+447700900000", "SmsInterval=5", "RetryCount=2", "Timeout=70"}));
    EXPECT_TRUE(dialogs.boxes().empty());
}

// Non-numbers, empty text, 40000 and -32769 are refused; the last two lie outside the signed
// 16-bit range -32768..32767. The valid SmsInterval is not written either, so every field is
// checked before any write.
TEST_F(SendWindowSetup, ApplyRefusesTextsTheLibraryCannotHoldAndHandsOverNothing)
{
    frmMain& form = load();
    for (const QString& bad : {QString("abc"), QString(""), QString("40000"), QString("-32769")}) {
        SCOPED_TRACE(bad.toStdString());
        fake().clearLog();
        dialogs.clear();
        form.txtSMSDelay->setText("5");
        form.txtTimeout->setText(bad);
        emit form.cmdApplySettings->Click();
        EXPECT_TRUE(fake().sets().isEmpty());
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    }
}

// Get Settings reads SmsInterval, RetryCount, Timeout and Smsc into their boxes. When the Smsc
// read fails, the library's error text appears in a box titled KestaSMS with no icon, and txtSMSC
// still shows what the library held.
TEST_F(SendWindowSetup, GetSettingsShowsWhatTheLibraryHoldsAndItsErrorInABox)
{
    frmMain& form = load();
    fake().smsInterval = 9;
    fake().retryCount = 1;
    fake().timeout = 60;
    fake().smsc = "+440000";
    emit form.cmdRefreshSettings->Click();
    EXPECT_EQ(form.txtSMSDelay->text(), "9");
    EXPECT_EQ(form.txtSMSRetry->text(), "1");
    EXPECT_EQ(form.txtTimeout->text(), "60");
    EXPECT_EQ(form.txtSMSC->text(), "+440000");
    EXPECT_TRUE(dialogs.boxes().empty());

    fake().smsc = "+441111";
    fake().script("Smsc", FakeSmsLibrary::failed(3, "Phone does not answer"));
    emit form.cmdRefreshSettings->Click();
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Phone does not answer");
    EXPECT_EQ(dialogs.last().title, "KestaSMS");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::None);
    EXPECT_EQ(form.txtSMSC->text(), "+441111");
}

// Unloading releases the library. The second part unloads the window from inside the SmsInterval
// read, as an event would while the library waits.
TEST_F(SendWindowSetup, UnloadReleasesTheLibraryButNeverUnderACallIntoIt)
{
    load();
    ASSERT_EQ(FakeSmsLibrary::alive(), 1);
    Forms::unload<frmMain>();
    EXPECT_EQ(FakeSmsLibrary::alive(), 0);

    // The window is closed while the library is still working for one of its handlers.
    frmMain& form = load();
    QPointer<frmMain> guard(&form);
    fake().clearLog();
    fake().script("SmsInterval", FakeSmsLibrary::Outcome{{}, 0, {}, false, [] { Forms::unload<frmMain>(); }});
    emit form.cmdRefreshSettings->Click();
    EXPECT_FALSE(Forms::isLoaded<frmMain>());
    // The handler finishes its remaining reads after the unload, so the library stays alive while
    // any of its calls is still running.
    EXPECT_EQ(fake().log().mid(0, 4), (QStringList{"SmsInterval", "RetryCount", "Timeout", "Smsc"}));
    // The window and the library are gone only once pending deletions have run.
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(FakeSmsLibrary::alive(), 0);
}

// The menu shows one send window, in an active MDI sub-window titled "Send SMS". Triggering the
// menu again brings back the same window with its draft intact, and the library is made only once.
TEST_F(SendWindowSetup, SendSmsMenuShowsTheWindowAndKeepsItWhileItIsOpen)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    ASSERT_TRUE(main.mnuNewSMS->isEnabled());
    main.mnuNewSMS->trigger();
    frmMain* form = Forms::find<frmMain>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->subWindow(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->subWindow()->windowTitle(), "Send SMS");
    EXPECT_EQ(main.mdiArea->activeSubWindow(), form->subWindow());

    form->txtUnicode->setText("draft");
    main.mnuNewSMS->trigger();
    EXPECT_EQ(Forms::find<frmMain>(), form);
    EXPECT_EQ(form->txtUnicode->Text(), "draft");
    EXPECT_EQ(FakeSmsLibrary::made(), 1);
}

}  // namespace
