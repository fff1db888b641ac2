/*
 * Implements the scripted phone-library fake. Every property getter goes through read and every
 * operation through call. Both log an Entry first, then ask takeAnswer, which drains the member's
 * script queue before falling back to its default. apply runs an answer's events, copies its error
 * into lastError and lastErrorText, and may throw. A process-wide Registry tracks the fakes built
 * by the factory that install passes to setSmsLibraryFactory, so a test can reach the newest one
 * after a window has created it.
 */
#include "FakeSmsLibrary.h"

#include "gsm/Errors.h"

#include <stdexcept>

namespace {

// Shared by all fakes. latest is the newest fake, alive counts the live objects, made counts
// constructions since the last install, and prepare arranges each fake the factory builds.
struct Registry {
    FakeSmsLibrary* latest = nullptr;
    int alive = 0;
    int made = 0;
    std::function<void(FakeSmsLibrary&)> prepare;
};

Registry& registry()
{
    // A function-local static is built on first use, so the order in which files are initialised
    // does not matter.
    static Registry r;
    return r;
}

QString show(const QVariant& v)
{
    // Bools are written as true or false; every other value uses QVariant's own string form.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

}  // namespace

// A successful answer leaves LastError at 0 and the error text empty.
FakeSmsLibrary::Outcome FakeSmsLibrary::ok(const QVariant& value)
{
    Outcome o;
    o.value = value;
    return o;
}

FakeSmsLibrary::Outcome FakeSmsLibrary::failed(int error, const QString& text, const QVariant& value)
{
    Outcome o;
    o.value = value;
    o.lastError = error;
    o.lastErrorText = text;
    return o;
}

// A get shows only the member, and a set adds =value from its first argument, e.g. Port=COM7. A
// call breaks out of the switch and lists all its arguments in parentheses.
QString FakeSmsLibrary::Entry::text() const
{
    switch (kind) {
    case Kind::Get:
        return member;
    case Kind::Set:
        return member + QLatin1Char('=') + show(args.value(0));
    case Kind::Call:
        break;
    }
    QStringList shown;
    for (const QVariant& a : args)
        shown << show(a);
    return member + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Each new fake becomes latest, even when a test constructs one directly rather than through the
// factory.
FakeSmsLibrary::FakeSmsLibrary()
{
    Registry& r = registry();
    r.latest = this;
    ++r.alive;
    ++r.made;
}

FakeSmsLibrary::~FakeSmsLibrary()
{
    Registry& r = registry();
    // latest is cleared only when the newest fake dies. It then stays null even if older fakes are
    // still alive.
    if (r.latest == this)
        r.latest = nullptr;
    --r.alive;
}

void FakeSmsLibrary::install(std::function<void(FakeSmsLibrary&)> prepare)
{
    // The factory reads prepare from the registry every time it runs, so a later install replaces
    // it for every fake built afterwards.
    registry().prepare = std::move(prepare);
    registry().made = 0;
    setSmsLibraryFactory([]() -> std::unique_ptr<SmsLibrary> {
        auto fake = std::make_unique<FakeSmsLibrary>();
        // prepare runs before the fake is returned, so the window's first call already sees the
        // arranged state.
        if (registry().prepare)
            registry().prepare(*fake);
        return fake;
    });
}

void FakeSmsLibrary::uninstall()
{
    // Clears both the factory and prepare. Fakes that are still alive keep working and stay
    // counted.
    setSmsLibraryFactory({});
    registry().prepare = {};
}

FakeSmsLibrary* FakeSmsLibrary::latest()
{
    return registry().latest;
}

int FakeSmsLibrary::alive()
{
    return registry().alive;
}

int FakeSmsLibrary::made()
{
    return registry().made;
}

void FakeSmsLibrary::script(const QString& member, Outcome outcome)
{
    scripts_[member].push_back(std::move(outcome));
}

void FakeSmsLibrary::setDefault(const QString& member, Outcome outcome)
{
    defaults_[member] = std::move(outcome);
}

// An empty member sums every queue. For example, two Connect answers and one SendSms answer give
// 3.
int FakeSmsLibrary::unusedAnswers(const QString& member) const
{
    int n = 0;
    for (const auto& [name, queue] : scripts_) {
        if (member.isEmpty() || name == member)
            n += int(queue.size());
    }
    return n;
}

QStringList FakeSmsLibrary::log() const
{
    QStringList list;
    for (const Entry& e : entries_)
        list << e.text();
    return list;
}

QStringList FakeSmsLibrary::sets() const
{
    QStringList list;
    for (const Entry& e : entries_) {
        if (e.kind == Entry::Kind::Set)
            list << e.text();
    }
    return list;
}

QStringList FakeSmsLibrary::calls() const
{
    QStringList list;
    for (const Entry& e : entries_) {
        if (e.kind == Entry::Kind::Call)
            list << e.text();
    }
    return list;
}

// Returns only the values, without the member name, e.g. COM7 and then COM3 for two sets of Port.
QStringList FakeSmsLibrary::setsOf(const QString& member) const
{
    QStringList list;
    for (const Entry& e : entries_) {
        if (e.kind == Entry::Kind::Set && e.member == member)
            list << show(e.args.value(0));
    }
    return list;
}

int FakeSmsLibrary::callsOf(const QString& member) const
{
    int n = 0;
    for (const Entry& e : entries_) {
        if (e.kind == Entry::Kind::Call && e.member == member)
            ++n;
    }
    return n;
}

// Each scripted answer is used once, in order. A default is copied and serves every later call.
// The method is const because getters are const, and scripts_ is mutable for that reason.
std::optional<FakeSmsLibrary::Outcome> FakeSmsLibrary::takeAnswer(const QString& member) const
{
    auto queue = scripts_.find(member);
    if (queue != scripts_.end() && !queue->second.empty()) {
        Outcome o = std::move(queue->second.front());
        queue->second.pop_front();
        return o;
    }
    if (auto d = defaults_.find(member); d != defaults_.end())
        return d->second;
    return std::nullopt;
}

// An Exchange object lives only while during runs. Events raised there see the error left by the
// previous call, because the new error is set afterwards.
void FakeSmsLibrary::apply(const Outcome& outcome) const
{
    if (outcome.during) {
        // The events it stands for run while the call waits for the phone.
        const Exchange waiting;
        outcome.during();
    }
    lastError = outcome.lastError;
    lastErrorText = outcome.lastErrorText;
    // The error is already stored when the answer throws, so a caller that catches still reads it
    // through LastError.
    if (outcome.throws)
        throw std::runtime_error(outcome.lastErrorText.toStdString());
}

template <class T> T FakeSmsLibrary::read(const QString& member, const T& property) const
{
    // The read is logged before its answer is taken, so a throwing answer still appears in the
    // log.
    entries_.push_back(Entry{Entry::Kind::Get, member, {}});
    const std::optional<Outcome> answer = takeAnswer(member);
    if (!answer)
        return property;
    apply(*answer);
    // An answer with no value only changes the error, and the property is returned. A value is
    // converted to T by QVariant.
    return answer->value.isValid() ? answer->value.value<T>() : property;
}

QVariant FakeSmsLibrary::call(const QString& member, const QVariantList& args, const QVariant& fallback)
{
    entries_.push_back(Entry{Entry::Kind::Call, member, args});
    // Unlike a read, an unscripted call uses a default Outcome: success with an invalid value, so
    // fallback is returned.
    const Outcome answer = takeAnswer(member).value_or(Outcome{});
    // Only the two sends model the wait for the phone: first before, then the idle task if the
    // answer waits, then the go-ahead check.
    if (member == QLatin1String("SendSms") || member == QLatin1String("SendWapPush")) {
        if (answer.before)
            answer.before();
        bool withheld = false;
        if (answer.waits && idleTask) {
            ++idleTasksRun;
            // A false idle task withholds the message only when an interval is set. With an
            // interval of 0 the task still runs and is counted, but its result is ignored.
            withheld = !idleTask() && smsInterval > 0;
        }
        // goAhead is asked only with an interval set and no withholding yet, whether or not the
        // answer waits. A withheld send returns before apply, so during never runs and the
        // scripted error is not used.
        if (withheld || (smsInterval > 0 && goAhead && !goAhead())) {
            lastError = gsm::Withheld;
            lastErrorText = gsm::errorText(gsm::Withheld);
            return fallback;
        }
    }
    apply(answer);
    return answer.value.isValid() ? answer.value : fallback;
}

void FakeSmsLibrary::recordSet(const QString& member, const QVariant& value)
{
    // A set takes no answer, so answers scripted under the same name are left for the next read.
    entries_.push_back(Entry{Entry::Kind::Set, member, {value}});
}

// ---- Properties ------------------------------------------------------------------

QString FakeSmsLibrary::Port() const
{
    // Each getter reads through read with its field as the fallback. Each setter logs the value,
    // then stores it for later reads.
    return read(QStringLiteral("Port"), port);
}
void FakeSmsLibrary::setPort(const QString& v)
{
    recordSet(QStringLiteral("Port"), v);
    port = v;
}
qint32 FakeSmsLibrary::BaudRate() const
{
    return read(QStringLiteral("BaudRate"), baudRate);
}
void FakeSmsLibrary::setBaudRate(qint32 v)
{
    recordSet(QStringLiteral("BaudRate"), v);
    baudRate = v;
}
int FakeSmsLibrary::DataBits() const
{
    return read(QStringLiteral("DataBits"), dataBits);
}
void FakeSmsLibrary::setDataBits(int v)
{
    recordSet(QStringLiteral("DataBits"), v);
    dataBits = v;
}
QString FakeSmsLibrary::Parity() const
{
    return read(QStringLiteral("Parity"), parity);
}
void FakeSmsLibrary::setParity(const QString& v)
{
    recordSet(QStringLiteral("Parity"), v);
    parity = v;
}
QString FakeSmsLibrary::StopBits() const
{
    return read(QStringLiteral("StopBits"), stopBits);
}
void FakeSmsLibrary::setStopBits(const QString& v)
{
    recordSet(QStringLiteral("StopBits"), v);
    stopBits = v;
}
int FakeSmsLibrary::FlowControl() const
{
    return read(QStringLiteral("FlowControl"), flowControl);
}
void FakeSmsLibrary::setFlowControl(int v)
{
    recordSet(QStringLiteral("FlowControl"), v);
    flowControl = v;
}
int FakeSmsLibrary::DataCoding() const
{
    return read(QStringLiteral("DataCoding"), dataCoding);
}
void FakeSmsLibrary::setDataCoding(int v)
{
    recordSet(QStringLiteral("DataCoding"), v);
    dataCoding = v;
}
bool FakeSmsLibrary::Concatenate() const
{
    return read(QStringLiteral("Concatenate"), concatenate);
}
void FakeSmsLibrary::setConcatenate(bool v)
{
    recordSet(QStringLiteral("Concatenate"), v);
    concatenate = v;
}
void FakeSmsLibrary::setValidityPeriod(const QString& v)
{
    recordSet(QStringLiteral("ValidityPeriod"), v);
    validityPeriod = v;
}
QString FakeSmsLibrary::Smsc() const
{
    return read(QStringLiteral("Smsc"), smsc);
}
void FakeSmsLibrary::setSmsc(const QString& v)
{
    recordSet(QStringLiteral("Smsc"), v);
    smsc = v;
}
void FakeSmsLibrary::setPin(const QString& v)
{
    recordSet(QStringLiteral("Pin"), v);
    pin = v;
}
int FakeSmsLibrary::SmsInterval() const
{
    return read(QStringLiteral("SmsInterval"), smsInterval);
}
void FakeSmsLibrary::setSmsInterval(int v)
{
    recordSet(QStringLiteral("SmsInterval"), v);
    smsInterval = v;
}
int FakeSmsLibrary::RetryCount() const
{
    return read(QStringLiteral("RetryCount"), retryCount);
}
void FakeSmsLibrary::setRetryCount(int v)
{
    recordSet(QStringLiteral("RetryCount"), v);
    retryCount = v;
}
int FakeSmsLibrary::Timeout() const
{
    return read(QStringLiteral("Timeout"), timeout);
}
void FakeSmsLibrary::setTimeout(int v)
{
    recordSet(QStringLiteral("Timeout"), v);
    timeout = v;
}
void FakeSmsLibrary::setWapPushCreated(bool v)
{
    recordSet(QStringLiteral("WapPushCreated"), v);
    wapPushCreated = v;
}
void FakeSmsLibrary::setWapPushExpiry(const QString& v)
{
    recordSet(QStringLiteral("WapPushExpiry"), v);
    wapPushExpiry = v;
}
int FakeSmsLibrary::WapPushAction() const
{
    return read(QStringLiteral("WapPushAction"), wapPushAction);
}
void FakeSmsLibrary::setWapPushAction(int v)
{
    recordSet(QStringLiteral("WapPushAction"), v);
    wapPushAction = v;
}

// LastError and LastErrorText are logged like reads but never take a scripted answer. They return
// what the last apply or withheld send left behind.
int FakeSmsLibrary::LastError() const
{
    entries_.push_back(Entry{Entry::Kind::Get, QStringLiteral("LastError"), {}});
    return lastError;
}

QString FakeSmsLibrary::LastErrorText() const
{
    entries_.push_back(Entry{Entry::Kind::Get, QStringLiteral("LastErrorText"), {}});
    return lastErrorText;
}

// The device reads are non-const but work the same way as the property getters.
QString FakeSmsLibrary::Version()
{
    return read(QStringLiteral("Version"), version);
}
QString FakeSmsLibrary::Imei()
{
    return read(QStringLiteral("Imei"), imei);
}
QString FakeSmsLibrary::Imsi()
{
    return read(QStringLiteral("Imsi"), imsi);
}
QString FakeSmsLibrary::Manufacturer()
{
    return read(QStringLiteral("Manufacturer"), manufacturer);
}
QString FakeSmsLibrary::Model()
{
    return read(QStringLiteral("Model"), model);
}
QString FakeSmsLibrary::Firmware()
{
    return read(QStringLiteral("Firmware"), firmware);
}
QString FakeSmsLibrary::NetworkInfo()
{
    return read(QStringLiteral("NetworkInfo"), networkInfo);
}
int FakeSmsLibrary::BatteryLevel()
{
    return read(QStringLiteral("BatteryLevel"), batteryLevel);
}
int FakeSmsLibrary::SignalStrength()
{
    return read(QStringLiteral("SignalStrength"), signalStrength);
}
bool FakeSmsLibrary::SmsSupported()
{
    return read(QStringLiteral("SmsSupported"), smsSupported);
}
int FakeSmsLibrary::WapPushFits() const
{
    return read(QStringLiteral("WapPushFits"), wapPushFits);
}

// ---- Operations ------------------------------------------------------------------

bool FakeSmsLibrary::Connect()
{
    // connectResult is returned when no answer is scripted or the answer has no value. Otherwise
    // toBool turns the scripted value into the result.
    return call(QStringLiteral("Connect"), {}, connectResult).toBool();
}

bool FakeSmsLibrary::Disconnect()
{
    return call(QStringLiteral("Disconnect"), {}, disconnectResult).toBool();
}

void FakeSmsLibrary::SendSms(const QString& text, const QString& number, bool deliveryReport, bool alert)
{
    // A send has no result, so any answer value is dropped. Failure shows only through LastError
    // or a throw.
    call(QStringLiteral("SendSms"), {text, number, deliveryReport, alert}, {});
}

void FakeSmsLibrary::PrepareWapPush(const QString& number, const QString& text, const QString& address,
                                    bool deliveryReport, bool flag)
{
    // PrepareWapPush takes answers like any other call but skips the send wait, because call
    // applies that wait only to SendSms and SendWapPush.
    call(QStringLiteral("PrepareWapPush"), {number, text, address, deliveryReport, flag}, {});
}

void FakeSmsLibrary::SendWapPush()
{
    call(QStringLiteral("SendWapPush"), {}, {});
}

QString FakeSmsLibrary::SendCommand(const QString& command)
{
    // commandReply is returned unless an answer supplies its own reply.
    return call(QStringLiteral("SendCommand"), {command}, commandReply).toString();
}
