#pragma once

#include "gsm/AtChannel.h"
#include "gsm/Errors.h"
#include "gsm/Pdu.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The phone library: a phone or GSM modem on a serial port, driven with AT
// commands (3GPP TS 27.005 / 27.007), messages sent as PDUs.
//
// Every call is synchronous, but while it waits for the modem it runs a local
// event loop, so windows repaint and their buttons act. A call made while
// another still waits is refused with Busy; nothing is ever interleaved on the
// wire. After a call, lastError() is 0 on success, otherwise a code of
// gsm/Errors.h, with a sentence for the operator in lastErrorText().
//
// Times: timeout() seconds for each answer of the modem, the '>' prompt and
// the first answer at Connect included.
//
// A message goes out at most once: once the modem has a message (or a part),
// it counts as sent only on the answer that numbers it ("+CMGS"), and as not
// sent only on a refusal that says nothing went out; anything else (no
// answer, a bare OK, an answer that says both, an error that does not tell, a
// lost link or a cancelled wait) fails it with MaybeSent, and a long message
// that stopped after some parts went fails with PartlySent: neither is ever
// sent again. After a time-out the library listens for up to another
// timeout() seconds for a late answer. A message whose answer never came may
// still be answered later: the next message waits for that answer (until four
// time-outs have passed since the first was handed over), so it is never
// taken for its own.
//
// A call cancelled because the program is quitting (its event loop ended)
// closes the link; connect again once the program runs on. A call its caller
// no longer wants (setGoAhead) ends as soon as it says so, unless the phone
// has a message or a PIN of ours, whose answer is heard out.
namespace gsm {

class PinMemory;

class Modem : public QObject, public std::enable_shared_from_this<Modem> {
    Q_OBJECT
public:
    // Owned through shared_ptr, so a call still waiting survives its owner
    // letting go of it (a window closed during a send).
    static std::shared_ptr<Modem> create();
    ~Modem() override;

    // Where ports/comN links are looked up (the program's folder).
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }

    // Line settings; applied to an open link at once (or when its current call ends).
    QString port() const { return m_port; }
    void setPort(const QString& port) { m_port = port; }
    LineSettings lineSettings() const { return m_line; }
    void setLineSettings(const LineSettings& line);

    // Message settings.
    int dataCoding() const { return m_dataCoding; }
    void setDataCoding(int coding) { m_dataCoding = coding; }
    bool concatenate() const { return m_concatenate; }
    void setConcatenate(bool on) { m_concatenate = on; }
    QString validityPeriod() const { return m_validity; }
    void setValidityPeriod(const QString& period) { m_validity = period; }
    QString smsc() const { return m_smsc; }
    void setSmsc(const QString& smsc) { m_smsc = smsc; }
    void setPin(const QString& pin) { m_pin = pin; }
    int smsInterval() const { return m_interval; }
    void setSmsInterval(int seconds) { m_interval = seconds; }
    int retryCount() const { return m_retries; }
    void setRetryCount(int count) { m_retries = count; }
    int timeout() const { return m_timeout; }
    void setTimeout(int seconds) { m_timeout = seconds; }

    // WAP push settings, read by prepareWapPush.
    bool wapPushCreated() const { return m_wapCreated; }
    void setWapPushCreated(bool on) { m_wapCreated = on; }
    QString wapPushExpiry() const { return m_wapExpiry; }
    void setWapPushExpiry(const QString& expiry) { m_wapExpiry = expiry; }
    int wapPushAction() const { return m_wapAction; }
    void setWapPushAction(int action) { m_wapAction = action; }
    // The clock of the push's created and expiry dates; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    int lastError() const { return m_error; }
    QString lastErrorText() const { return m_errorText; }
    void clearError();

    bool isBusy() const { return m_busy; }
    bool isConnected() const;

    // Opens the link as needed (again when the port changed), checks that a
    // phone answers, switches result codes on and to words, echo off and
    // numeric errors on, enters the PIN when the SIM asks for it, selects PDU
    // mode (text mode where the modem has no other) and the GSM character set,
    // has new messages kept by the phone rather than shown on the port, and
    // reads the model. On an open link it only checks that the phone still
    // answers.
    //
    // The SIM is never driven into its PUK lock: a PIN it refused, or whose
    // answer never came, is never entered again, in this run or a later one
    // (see PinMemory), and a PIN goes in only once it is noted there; none is
    // entered when the SIM has one attempt left, nor once two PINs were
    // refused since the SIM last took one, whatever the phone says is left.
    // Any answer to a PIN counts as a refusal except OK and the errors that
    // say the SIM did not check it (not allowed, no SIM, SIM busy ...). SIMs
    // the phone does not name (no ICCID) share one count, which only a PIN
    // taken clears.
    bool connectPhone();
    bool disconnectPhone();  // false when no link is open

    // One SMS-SUBMIT per part; each part is tried retryCount() more times after
    // a passing failure that is known to have sent nothing (isPassingFailure
    // before the phone has the text, refusedBeforeSending after).
    // smsInterval() seconds pass between messages.
    void sendSms(const QString& text, const QString& number, bool statusReport, bool flash);

    void prepareWapPush(const QString& number, const QString& text, const QString& address,
                        bool statusReport);
    int wapPushFits() const { return m_wapFits; }  // 0: the prepared push exceeds one message
    void sendWapPush();

    // Work of the caller's that fits while the phone works: run once in each
    // sendSms and sendWapPush, synchronously (no events run meanwhile), at the
    // first moment the call would wait: before the wait that keeps
    // smsInterval() when some of it is left, before waiting for the phone to
    // answer an earlier message (or to come back in step), else as soon as the
    // message's first part has been written to the port, before its answer is
    // awaited. Its time shortens neither the interval nor any time-out. While
    // the phone does not have the message yet, false holds it back: the call
    // fails with Withheld and nothing is sent; once the phone has it, the
    // message goes whatever the task says. A call that fails before it gets
    // that far does not run it. It must not throw, nor call the library.
    void setIdleTask(std::function<bool()> task) { m_idleTask = std::move(task); }
    // Whether the caller still wants what it asked for, asked by every call
    // (each takes the one set as it starts): right before each command and
    // each text is written, and every 50 ms of every wait (events run in
    // between, so the caller may change its mind), but not while the phone
    // has a message's text or a PIN: their answers say what became of them.
    // False ends the call at once. A message is held back: the call fails
    // with Withheld and nothing is sent, or, between the parts of a long
    // message, with PartlySent; a '>' prompt awaited or already shown is
    // cancelled with ESC. Any other call fails with Cancelled; a connect
    // closes the link, any other leaves it open, the answer still owed
    // awaited by the next command. A PIN that was not written is not noted
    // as refused. It must not call the library.
    void setGoAhead(std::function<bool()> goAhead) { m_goAhead = std::move(goAhead); }
    const std::function<bool()>& goAhead() const { return m_goAhead; }

    // A raw command; the reply's lines (final result included) joined by CR LF.
    QString sendCommand(const QString& command);

    // Whether a message's answer is still owed: it could come yet.
    bool answerOwed();
    // Waits while it is (at most until four time-outs have passed since the
    // message was handed over), so that another program on the port never
    // takes it for its own message's once this one has ended.
    void waitOutOwedAnswer();

    // Asked of the phone on an open link.
    QString imei();
    QString imsi();
    QString manufacturer();
    QString model();  // as read by the last connect
    QString firmware();
    QString networkInfo();  // operator name, or the registration state when there is none or it is refused
    int batteryLevel();     // percent
    int signalStrength();   // percent of the modem's scale (0 when unknown)
    bool smsSupported();

    static QString version();

    // Ends any wait at once; the library is unusable afterwards.
    void abandon();

private:
    class Call;
    Modem();

    void fail(int code, const QString& text);
    int timeoutSeconds() const;
    int replyMs() const;

    bool probe(int windowMs);
    void closeLink();
    bool failLink(const Reply& reply, const QString& doing);
    // Why a wait ended early: the caller's go-ahead said no, or the program is quitting.
    Reply cutShort() const;
    // Connect fails with `reply`'s reason, the link closed.
    bool connectFailed(const Reply& reply);
    // A wait of the message's own (the interval, the pause before another
    // try) was cut short: the message held back, or the program quitting.
    bool waitCutShort(const QString& number, const QString& doing);
    int codeOf(const Reply& reply) const;
    QString describe(const Reply& reply, const QString& doing) const;
    bool enterPin();
    bool forgetRefusalsOfReadySim();
    // The SIM's name in the refused-PIN memory: its ICCID where the modem gives
    // it before the PIN, else one name for every SIM it does not name.
    std::optional<QString> simName();
    // `left` the PIN attempts the SIM has left, -1 where the modem does not say.
    bool readPinAttempts(int& left);
    bool ready();
    Reply run(const QByteArray& command);
    QString portLabel() const;
    bool pace(const QString& number);  // false (with the reason) when the wait was cancelled or the message withheld
    // Runs the idle task unless it ran in this call; false when it withholds the message.
    bool idle();
    // Before the message's first command: the task runs now when that command would wait first.
    bool idleBeforeWaiting(const QString& number);
    // Waits for an earlier message's answer still owed, asking the caller
    // meanwhile whether it still wants this one; false when it does not.
    bool awaitOwedAnswer(const QString& number);
    // Asks the caller's go-ahead; false (the message withheld) when it is refused.
    bool stillWanted(const QString& number);
    void withhold(const QString& number);

    bool sendPdus(const QList<SubmitPdu>& parts, const QString& number);
    // Some parts went out before one failed (the reason in lastError()).
    void partlySent(int sent, int parts, const QString& number);
    bool sendTextMode(const QString& text, const Address& to, bool statusReport, bool flash,
                      std::optional<quint8> validity);
    // Hands the text over by `attempt`, again after a failure that sent nothing
    // while retries are left. `what` names the message (or part) in reasons.
    bool transmit(const std::function<Reply()>& attempt, const QString& what, const QString& number);
    enum class Taken { Sent, Failed, Retry };  // Failed: not sent or unknown, the reason in lastError()
    // What became of a text the phone has, from its answer `r`: sent only on
    // the number the phone gave it, not sent only on a refusal that says
    // nothing went out, else unknown. Retry only where `mayRetry`.
    Taken afterText(Reply r, const QString& what, bool mayRetry);
    Taken maybeSent(const QString& why);
    Taken unknownOutcome(bool answering, const QString& what);
    std::optional<Reply> query(const QByteArray& command, const QString& doing);

    AtChannel* m_channel;
    QString m_programFolder;
    QString m_port = "COM1";
    QString m_device;
    LineSettings m_line;
    bool m_lineDirty = false;

    int m_dataCoding = 7;
    bool m_concatenate = true;
    QString m_validity;
    QString m_smsc;
    QString m_pin;
    int m_interval = 0;
    int m_retries = 1;
    int m_timeout = 30;

    bool m_wapCreated = false;
    QString m_wapExpiry;
    int m_wapAction = 1;
    int m_wapFits = 1;
    std::optional<Encoded> m_wapPush;
    QString m_wapNumber;
    std::function<QDateTime()> m_clock;

    enum class SmsMode { None, Pdu, Text };
    bool m_connected = false;
    SmsMode m_mode = SmsMode::None;
    bool m_cmmsSupported = true;
    bool m_ucs2 = false;  // the phone keeps the UCS2 character set
    QString m_model;
    quint8 m_reference = 0;
    quint8 m_transaction = 0;
    QElapsedTimer m_sinceLastMessage;
    std::function<bool()> m_idleTask;
    std::function<bool()> m_goAhead;
    bool m_idleRan = false;  // in the running send

    bool m_busy = false;
    int m_error = 0;
    QString m_errorText;
    int m_callError = 0;  // outcome of the running call, restored when a refused call overwrote the above
    QString m_callErrorText;
};

}  // namespace gsm
