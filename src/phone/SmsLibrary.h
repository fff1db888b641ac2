#pragma once

#include <QString>

#include <functional>
#include <memory>

// The phone library as the windows see it. The send window owns one object
// (`objsms`); the detection and modem-information windows reach it through the
// send window. Window tests put a scripted fake behind this face.
//
// Success of Connect/Disconnect is their result; after SendSms, SendWapPush,
// SendCommand and the reading of settings or modem information, LastError() 0
// means success and LastErrorText() gives the reason otherwise. Setting a
// property never reports an error.
class SmsLibrary {
public:
    virtual ~SmsLibrary() = default;

    // Line settings.
    virtual QString Port() const = 0;
    virtual void setPort(const QString& port) = 0;
    virtual qint32 BaudRate() const = 0;
    virtual void setBaudRate(qint32 baud) = 0;
    virtual int DataBits() const = 0;
    virtual void setDataBits(int bits) = 0;
    virtual QString Parity() const = 0;  // one letter: N, E, O, M, S
    virtual void setParity(const QString& parity) = 0;
    virtual QString StopBits() const = 0;  // "1", "1.5", "2"
    virtual void setStopBits(const QString& stopBits) = 0;
    virtual int FlowControl() const = 0;  // 0 none, 1 hardware, 2 Xon/Xoff
    virtual void setFlowControl(int flow) = 0;

    // Message settings.
    virtual int DataCoding() const = 0;  // 7, 8 or 16
    virtual void setDataCoding(int coding) = 0;
    virtual bool Concatenate() const = 0;
    virtual void setConcatenate(bool on) = 0;
    virtual void setValidityPeriod(const QString& period) = 0;  // e.g. "1Da"; empty = none
    virtual QString Smsc() const = 0;
    virtual void setSmsc(const QString& smsc) = 0;
    virtual void setPin(const QString& pin) = 0;
    virtual int SmsInterval() const = 0;  // seconds between messages
    virtual void setSmsInterval(int seconds) = 0;
    virtual int RetryCount() const = 0;
    virtual void setRetryCount(int count) = 0;
    virtual int Timeout() const = 0;  // seconds
    virtual void setTimeout(int seconds) = 0;

    // WAP push settings.
    virtual void setWapPushCreated(bool on) = 0;
    virtual void setWapPushExpiry(const QString& expiry) = 0;  // e.g. "7D"
    virtual int WapPushAction() const = 0;                     // 0 low, 1 medium, 2 high
    virtual void setWapPushAction(int action) = 0;

    // Status and modem information (the latter asks the phone).
    virtual int LastError() const = 0;
    virtual QString LastErrorText() const = 0;
    virtual QString Version() = 0;
    virtual QString Imei() = 0;
    virtual QString Imsi() = 0;
    virtual QString Manufacturer() = 0;
    virtual QString Model() = 0;
    virtual QString Firmware() = 0;
    virtual QString NetworkInfo() = 0;
    virtual int BatteryLevel() = 0;  // percent
    virtual int SignalStrength() = 0;
    virtual bool SmsSupported() = 0;
    virtual int WapPushFits() const = 0;  // 0 = the prepared push does not fit one message

    // Operations.
    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;
    virtual void SendSms(const QString& text, const QString& number, bool deliveryReport, bool alert) = 0;
    virtual void PrepareWapPush(const QString& number, const QString& text, const QString& address,
                                bool deliveryReport, bool flag) = 0;
    virtual void SendWapPush() = 0;
    virtual QString SendCommand(const QString& command) = 0;

    // Work of the caller's done while the phone works on a message: `task`
    // runs once in each SendSms and SendWapPush while it is set, synchronously
    // (no window events meanwhile), at the first moment the call would wait: before the
    // wait that keeps SmsInterval when some of it is left, or for the phone to
    // answer an earlier message, else right after the message (its first part)
    // went to the phone, before its answer is awaited. Its time shortens
    // neither the interval nor the time-out. While the phone does not have the
    // message yet, false holds it back (LastError then says withheld, nothing
    // was sent); once the phone has it, it goes whatever the task says. A call
    // that fails before it gets that far (no prompt, no link, refused) does not
    // run it. The task must not throw, nor call the library. Empty: none.
    virtual void setIdleTask(std::function<bool()> task) = 0;
    // Whether the caller still wants what it asked of the phone, asked by
    // every call that talks to it (Connect, the sends, SendCommand, the modem
    // information): right before each command and each text go to the phone,
    // and throughout every wait while the phone has no message of ours
    // (connecting, a query, SmsInterval, an earlier message's answer, a slow
    // '>' prompt), which then ends within a tenth of a second. Window events
    // run in between. Once the phone has a message's text, or a PIN, its
    // answer is awaited whatever this says. False holds a message back
    // (LastError says withheld, nothing was sent; or, between the parts of a
    // long message, partly sent) and fails any other call as cancelled. It
    // must not call the library. Empty: always.
    virtual void setGoAhead(std::function<bool()> goAhead) = 0;
    virtual std::function<bool()> GoAhead() const = 0;
    // The go-ahead of the calls made while it lives; the one before comes
    // back after it (a batch's, under a call made while its box is up).
    class GoAheadScope {
    public:
        GoAheadScope(SmsLibrary& library, std::function<bool()> goAhead);
        ~GoAheadScope();
        GoAheadScope(const GoAheadScope&) = delete;
        GoAheadScope& operator=(const GoAheadScope&) = delete;

    private:
        SmsLibrary& library_;
        std::function<bool()> before_;
    };

    // What a LastError means to the windows.
    // The phone took the message (or a part of it) and no answer told whether
    // it went out, or only some of its parts went: it is not sent again unless
    // the operator says so. The reason (LastErrorText) says how many parts went.
    bool mayHaveBeenSent(int lastError) const;
    // No phone is connected, or its link was lost.
    static bool notConnected(int lastError);
    // The SIM wants a PIN that was not set, or refused the one set.
    static bool pinNeeded(int lastError);
    // Another call still waits for the phone.
    static bool busy(int lastError);
    // The idle task or the go-ahead held the message back: it was not sent.
    static bool withheld(int lastError);

    // Whether a call of any library object is waiting for its phone now.
    static bool exchanging();

protected:
    // Held by an implementation while a call waits for the phone.
    class Exchange {
    public:
        Exchange();
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
    };
};

// Makes the library object for a newly loaded send window. The application uses
// the real phone library; tests install a factory for a scripted fake.
using SmsLibraryFactory = std::function<std::unique_ptr<SmsLibrary>()>;
void setSmsLibraryFactory(SmsLibraryFactory factory);
std::unique_ptr<SmsLibrary> createSmsLibrary();
