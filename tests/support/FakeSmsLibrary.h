#pragma once

#include "phone/SmsLibrary.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// A scripted stand-in for the phone library. It keeps every property the
// windows set, records each read, set and call in order, and answers calls
// from per-member scripts.
//
// Operations (Connect, Disconnect, SendSms, PrepareWapPush, SendWapPush,
// SendCommand) always take an answer: the next scripted one, else the member's
// default, else success. Reads (Model, Imei, Smsc, BatteryLevel, ...) take a
// scripted answer when one is queued, and otherwise return the property's
// value without touching LastError.
class FakeSmsLibrary : public SmsLibrary {
public:
    // What one call answers.
    struct Outcome {
        QVariant value;  // the result (Connect: bool, SendCommand: reply, a read: its value); invalid = the
                         // property's
        int lastError = 0;  // LastError after the call
        QString lastErrorText;
        bool throws = false;           // the call itself fails: throws std::runtime_error(lastErrorText)
        std::function<void()> during;  // runs inside the call, as events do while the library waits
        // A send (SendSms, SendWapPush) first runs `before`, as the call begins; then,
        // when it `waits` for the phone, the idle task; then `during`. A send that
        // does not wait fails before the phone has the message (no prompt, no link).
        std::function<void()> before = {};
        bool waits = true;
    };
    static Outcome ok(const QVariant& value = QVariant());
    static Outcome failed(int error, const QString& text, const QVariant& value = QVariant());

    struct Entry {
        enum class Kind { Get, Set, Call };
        Kind kind;
        QString member;
        QVariantList args;  // Set: the value; Call: the arguments
        // "Port" (read), "Port=COM7" (set), "SendSms(Hi, 0123, false, true)" (call).
        QString text() const;
    };

    FakeSmsLibrary();
    ~FakeSmsLibrary() override;

    // Property values: what reads return unless a read is scripted. Sets write them.
    QString port = QStringLiteral("COM1");
    qint32 baudRate = 9600;
    int dataBits = 8;
    QString parity = QStringLiteral("N");
    QString stopBits = QStringLiteral("1");
    int flowControl = 0;
    int dataCoding = 7;
    bool concatenate = false;
    QString validityPeriod;
    QString smsc;
    QString pin;
    int smsInterval = 0;
    int retryCount = 3;
    int timeout = 30;
    bool wapPushCreated = false;
    QString wapPushExpiry;
    int wapPushAction = 0;
    QString version = QStringLiteral("1.0");
    QString imei;
    QString imsi;
    QString manufacturer;
    QString model = QStringLiteral("Fake Phone");
    QString firmware;
    QString networkInfo;
    int batteryLevel = 0;
    int signalStrength = 0;
    bool smsSupported = true;
    int wapPushFits = 1;
    mutable int lastError = 0;
    mutable QString lastErrorText;
    // The idle task the windows set, and how often a send ran it. With an
    // interval set it runs as though before the interval's wait: false then
    // withholds the message.
    std::function<bool()> idleTask;
    int idleTasksRun = 0;
    // With an interval set, asked after the idle task, as though once the
    // interval's wait ended: false withholds the message.
    std::function<bool()> goAhead;
    // Unscripted answers of Connect, Disconnect and SendCommand.
    bool connectResult = true;
    bool disconnectResult = true;
    QString commandReply;

    // Queues the answer of the next call (or read) of `member`, e.g. "Connect", "SendSms", "Model".
    void script(const QString& member, Outcome outcome);
    // The answer when `member`'s queue is empty.
    void setDefault(const QString& member, Outcome outcome);
    // Scripted answers not yet taken (of one member, or of all).
    int unusedAnswers(const QString& member = QString()) const;

    const std::vector<Entry>& entries() const { return entries_; }
    QStringList log() const;                          // every entry in order
    QStringList sets() const;                         // sets only, "Member=value"
    QStringList calls() const;                        // operations only
    QStringList setsOf(const QString& member) const;  // values set, in order
    int callsOf(const QString& member) const;         // operations of this name
    void clearLog() { entries_.clear(); }

    // Makes every library object the windows create a fake; `prepare` arranges
    // each new one before the window first uses it.
    static void install(std::function<void(FakeSmsLibrary&)> prepare = {});
    static void uninstall();
    // The newest fake still alive (null when none); how many are alive; how many were made.
    static FakeSmsLibrary* latest();
    static int alive();
    static int made();

    // SmsLibrary
    QString Port() const override;
    void setPort(const QString& v) override;
    qint32 BaudRate() const override;
    void setBaudRate(qint32 v) override;
    int DataBits() const override;
    void setDataBits(int v) override;
    QString Parity() const override;
    void setParity(const QString& v) override;
    QString StopBits() const override;
    void setStopBits(const QString& v) override;
    int FlowControl() const override;
    void setFlowControl(int v) override;
    int DataCoding() const override;
    void setDataCoding(int v) override;
    bool Concatenate() const override;
    void setConcatenate(bool v) override;
    void setValidityPeriod(const QString& v) override;
    QString Smsc() const override;
    void setSmsc(const QString& v) override;
    void setPin(const QString& v) override;
    int SmsInterval() const override;
    void setSmsInterval(int v) override;
    int RetryCount() const override;
    void setRetryCount(int v) override;
    int Timeout() const override;
    void setTimeout(int v) override;
    void setWapPushCreated(bool v) override;
    void setWapPushExpiry(const QString& v) override;
    int WapPushAction() const override;
    void setWapPushAction(int v) override;
    int LastError() const override;
    QString LastErrorText() const override;
    QString Version() override;
    QString Imei() override;
    QString Imsi() override;
    QString Manufacturer() override;
    QString Model() override;
    QString Firmware() override;
    QString NetworkInfo() override;
    int BatteryLevel() override;
    int SignalStrength() override;
    bool SmsSupported() override;
    int WapPushFits() const override;
    bool Connect() override;
    bool Disconnect() override;
    void SendSms(const QString& text, const QString& number, bool deliveryReport, bool alert) override;
    void PrepareWapPush(const QString& number, const QString& text, const QString& address,
                        bool deliveryReport, bool flag) override;
    void SendWapPush() override;
    QString SendCommand(const QString& command) override;
    void setIdleTask(std::function<bool()> task) override { idleTask = std::move(task); }
    void setGoAhead(std::function<bool()> f) override { goAhead = std::move(f); }
    std::function<bool()> GoAhead() const override { return goAhead; }

private:
    std::optional<Outcome> takeAnswer(const QString& member) const;
    // Applies an answer: runs its `during`, sets LastError/LastErrorText, throws when it says so.
    void apply(const Outcome& outcome) const;
    // A read: the property's value unless an answer is scripted.
    template <class T> T read(const QString& member, const T& property) const;
    // An operation: its answer's value, else `fallback`.
    QVariant call(const QString& member, const QVariantList& args, const QVariant& fallback);
    void recordSet(const QString& member, const QVariant& value);

    mutable std::vector<Entry> entries_;
    mutable std::map<QString, std::deque<Outcome>> scripts_;
    std::map<QString, Outcome> defaults_;
};
