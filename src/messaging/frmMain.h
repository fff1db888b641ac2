#pragma once

#include "forms/Form.h"
#include "messaging/MemberRecord.h"
#include "phone/SmsLibrary.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KestaButton;
class MessageEditor;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
namespace db {
struct Contact;
}

// The send window: the phone link and its settings, the message, and the
// recipients (one typed number, or a range of a group's members). It owns the
// phone library object; other windows reach the library through it.
class frmMain : public Form {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Every editor counts down from this many characters, Unicode included.
    static constexpr int kMaxMessageLength = 160;
    static const QString kDefaultWapPushUrl;

    void Form_Load() override;
    void Form_Unload() override;

    // Port and line settings: each hands its list's choice to the library.
    void cboPort_Click();
    void cboPort_Change();
    void cboBaudRate_Click();
    void cboDataBits_Click();
    void cboParity_Click();
    void cboStopBits_Click();
    void cboFlowControl_Click();
    void cmdApplySettings_Click();
    void cmdRefreshSettings_Click();
    void Command1_Click();

    // Phone link, modem information and the hidden maintenance controls.
    void cmdOpenCOMPort_Click();
    void cmdCloseCOMPort_Click();
    void btnsa_Click();
    void cmdModemInformation_Click();
    void Form_Activate() override;
    void cmdVersion_Click();
    void txtTerminal_KeyPress(int keyAscii);
    void connectPhoneLink();

    // Composition and recipients.
    void Combo1_Click();
    void chkim_Click();
    void txtUnicode_Change();
    void txtMessage_Change();
    void txtUnicode_KeyPress(int keyAscii);
    void txtMessage_KeyPress(int keyAscii);
    void List1_DblClick();
    void Command2_Click();
    void cmdOpenUnicodeFile_Click();
    void optUnicode_Click();
    void optNormal_Click();
    void optWapPush_Click();
    void Command5_Click();
    void Command4_Click();

    // Fills List1 with every template, newest first.
    void fillTemplateList();
    // A check box's value as the handlers read it: 1 ticked, 0 not.
    static int value(const QCheckBox* box);
    // Sets a check box from code; its handler runs when the value changes.
    void setValue(QCheckBox* box, int value, void (frmMain::*handler)());
    // Blanks (spaces) removed from both ends, as the message checks trim.
    static QString trimBlanks(const QString& text);

    // The phone library object, made on load and released on unload.
    std::unique_ptr<SmsLibrary> objsms;
    // Entry i describes item i of List2; two empty entries follow the members.
    std::vector<MemberRecord> GroupMembers;

    // Sending (frmMainSend.cpp): the send to one number or to a group, which the
    // scheduler also calls directly, and the resend of the numbers that failed.
    void cmdSendMsg_Click();
    void Command3_Click();
    // A send or resend is running (one that is ending included).
    static bool sending();
    // What this window asked of the phone is still wanted: the window is open and the program not ending.
    bool stillWanted() const;
    // Runs `call` of the library for this window: a wait of it ends at once
    // when the window is closed or the program ends, unless the phone has a
    // message or a PIN of ours.
    template <class Call>
    auto asking(Call call)
    {
        const SmsLibrary::GoAheadScope scope(*objsms, [this] { return stillWanted(); });
        return call();
    }
    // Usable again after a batch or resend; coming back from being disabled,
    // the focus goes to the button that started it.
    void backFromBatch();
    // The group list and the members read again when the phonebook changed
    // while a send ran (frmMainRefresh.cpp): before a group send reads the
    // range and the ticks, and after a send or resend has ended.
    void readHeldBackChange();
    void sendEnded();
    // The same checks as the send, then the scheduler (frmMainSchedule.cpp).
    void btnsd_Click();
    // Entry k is the (k+1)-th recipient of the latest group send.
    std::vector<MemberRecord> Recipients;

    // Serial port settings.
    QGroupBox* fraCOMSettings;
    QLabel* lblPort;
    QComboBox* cboPort;
    QLabel* lblBaudRate;
    QComboBox* cboBaudRate;
    QLabel* lblDataBits;
    QComboBox* cboDataBits;
    QLabel* lblParity;
    QComboBox* cboParity;
    QLabel* lblStopBits;
    QComboBox* cboStopBits;
    QLabel* lblFlowControl;
    QComboBox* cboFlowControl;
    KestaButton* Command1;
    KestaButton* cmdOpenCOMPort;
    KestaButton* cmdCloseCOMPort;
    KestaButton* btnsa;
    KestaButton* cmdModemInformation;
    QLabel* lblphone;

    // Miscellaneous settings.
    QGroupBox* fraMiscSetting;
    QLabel* lblSMSDelay;
    QLineEdit* txtSMSDelay;
    QLabel* lblSMSDelayRange;
    QLabel* lblSMSRetry;
    QLineEdit* txtSMSRetry;
    QLabel* lblTimeout;
    QLineEdit* txtTimeout;
    QLabel* lblTimeoutRange;
    QLabel* lblPin;
    QLineEdit* txtPin;
    QLabel* lblSMSC;
    QLineEdit* txtSMSC;
    KestaButton* cmdRefreshSettings;
    KestaButton* cmdApplySettings;

    // Message settings read by the send (hidden).
    QGroupBox* fraMessageSettings;
    QCheckBox* chkConcatenate;
    QCheckBox* chkDeliveryReport;
    QCheckBox* chkAlert;
    QLabel* lblEncoding;
    QComboBox* cboCharacter;
    QLabel* lblValidityPeriod;
    QLineEdit* txtValidityPeriod;
    QComboBox* cboValidity;
    QGroupBox* frameWapPushPara;
    QCheckBox* chkCreatedOn;
    QLabel* lblAction;
    QComboBox* cboAction;
    QCheckBox* chkExpiryTime;
    QLineEdit* txtExpiryTime;
    QComboBox* cboExpiryTime;
    QLabel* lblWapPushUrl;
    QLineEdit* txtWapPushUrl;

    // Statistics.
    QLabel* Label11;
    QLabel* Label2;
    QLabel* Label12;
    QLabel* Label1;

    // Maintenance controls and the number being sent (hidden).
    KestaButton* cmdVersion;
    KestaButton* cmdReadSMS;
    QPlainTextEdit* txtTerminal;
    QLineEdit* txtPhoneNo;

    // Recipients.
    QLabel* lblPhoneNo;
    QComboBox* Combo1;
    QListWidget* List2;
    QLabel* Label5;
    QLabel* labCount;
    QGroupBox* Frame2;
    QLabel* Label6;
    QLineEdit* frm_txt;
    QLabel* Label7;
    QLineEdit* to_txt;

    // Message details.
    QGroupBox* fraMsgDetail;
    QCheckBox* chkim;
    QLineEdit* txtimno;
    MessageEditor* txtUnicode;
    MessageEditor* txtMessage;
    QLabel* Label4;
    QLineEdit* txtMsgLength;
    QLabel* Label3;
    QListWidget* List1;
    KestaButton* Command2;
    KestaButton* cmdOpenUnicodeFile;
    KestaButton* cmdSendMsg;
    KestaButton* btnsd;
    QRadioButton* optWapPush;
    QRadioButton* optNormal;
    QRadioButton* optUnicode;
    QLineEdit* txt_sptxt;
    QLineEdit* txtmobpin;
    QLineEdit* txtamnt;
    QPushButton* Command5;
    QLineEdit* Text1;

    // Numbers a batch failed to reach, offered for resending (hidden until then).
    QGroupBox* Frame1;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* labTo;
    QListWidget* List3;
    KestaButton* Command3;
    KestaButton* Command4;
    QLabel* Label10;
    QProgressBar* ProgressBar1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSettingsArea();
    void buildComposeArea();
    void buildFailedFrame();
    void connectHandlers();
    // Selects an entry from code: the list's handler runs when an entry is chosen.
    void select(QComboBox* list, int index, void (frmMain::*handler)());
    void arrangeMode(bool plainEditor, int encoding, bool wapPush);
    // Whether a phone answers, a message is written and a group or the instant box
    // chosen, each refusal in its box: nullopt after a refusal, else whether a group
    // is chosen (frmMainSchedule.cpp).
    std::optional<bool> sendStartChecks();
    // What the operator can do when the SIM wants its PIN: this window has no
    // box for it (frmMainPhoneLink.cpp).
    QString pinAdvice();
    void showCharactersLeft(const MessageEditor* editor);
    void warnWhenFull();

    // The button that started the latest batch or resend.
    QWidget* batchButton_ = nullptr;
    // Lists the members in List2 and GroupMembers, each ticked when `ticked` says so.
    void listMembers(const std::vector<db::Contact>& contacts, const std::function<bool(qint32 id)>& ticked);

    // The lists read again when the phonebook or the templates change
    // elsewhere, keeping the operator's choices (frmMainRefresh.cpp).
    void connectRefresh();
    void phonebookChanged();
    void templatesChanged();
    void readMembersAgain();
    // The phonebook changed while a send ran.
    bool changeHeldBack_ = false;
};
