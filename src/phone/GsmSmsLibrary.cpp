/*
 * Wraps one gsm::Modem, made at construction, behind a property-style interface: each getter and
 * setter passes straight through to the modem, except the serial line settings, which are read,
 * changed in one field and written back as a whole. Calls that wait for the phone (connect, sends,
 * commands and most identity queries) run while an Exchange object is alive. Getters of stored
 * send settings first clear the modem's last error, but only while no call is under way. The
 * destructor abandons a busy modem rather than wait for it.
 */
#include "phone/GsmSmsLibrary.h"

#include "gsm/Modem.h"
#include "platform/ProgramFolder.h"

GsmSmsLibrary::GsmSmsLibrary() : m_modem(gsm::Modem::create()) {}

GsmSmsLibrary::~GsmSmsLibrary()
{
    // The window that owns us may close while a send waits in its event loop;
    // the waiting call keeps the library alive until it has unwound.
    if (m_modem->isBusy())
        m_modem->abandon();
}

// Runs a call that waits for the phone, counted as an exchange meanwhile.
template <class Call>
auto GsmSmsLibrary::asking(Call call)
{
    // The Exchange is built before call() starts and destroyed only after it returns or throws, so
    // the whole wait lies within its lifetime; call()'s result passes through unchanged, its type
    // deduced by auto.
    const Exchange waiting;
    return call();
}

void GsmSmsLibrary::settingsRead() const
{
    // Skipped while the modem is busy, so reading a setting during a pending send cannot wipe the
    // error that send may still report.
    if (!m_modem->isBusy())
        m_modem->clearError();
}

QString GsmSmsLibrary::Port() const { return m_modem->port(); }
void GsmSmsLibrary::setPort(const QString& port) { m_modem->setPort(port); }

qint32 GsmSmsLibrary::BaudRate() const { return m_modem->lineSettings().baudRate; }
void GsmSmsLibrary::setBaudRate(qint32 baud)
{
    // The line settings are written as one value, so the current ones are copied first and only
    // the baud rate is changed; the other fields keep their values. The other line setters below
    // follow the same pattern.
    auto line = m_modem->lineSettings();
    line.baudRate = baud;
    m_modem->setLineSettings(line);
}

int GsmSmsLibrary::DataBits() const { return m_modem->lineSettings().dataBits; }
void GsmSmsLibrary::setDataBits(int bits)
{
    auto line = m_modem->lineSettings();
    line.dataBits = bits;
    m_modem->setLineSettings(line);
}

// Only the first character, upper-cased, is reported: a stored "even" reads back as "E", and an
// empty stored value reads back empty.
QString GsmSmsLibrary::Parity() const { return m_modem->lineSettings().parity.left(1).toUpper(); }
void GsmSmsLibrary::setParity(const QString& parity)
{
    auto line = m_modem->lineSettings();
    line.parity = parity;
    m_modem->setLineSettings(line);
}

QString GsmSmsLibrary::StopBits() const { return m_modem->lineSettings().stopBits; }
void GsmSmsLibrary::setStopBits(const QString& stopBits)
{
    auto line = m_modem->lineSettings();
    line.stopBits = stopBits;
    m_modem->setLineSettings(line);
}

int GsmSmsLibrary::FlowControl() const { return m_modem->lineSettings().flowControl; }
void GsmSmsLibrary::setFlowControl(int flow)
{
    auto line = m_modem->lineSettings();
    line.flowControl = flow;
    m_modem->setLineSettings(line);
}

int GsmSmsLibrary::DataCoding() const { return m_modem->dataCoding(); }
void GsmSmsLibrary::setDataCoding(int coding) { m_modem->setDataCoding(coding); }
bool GsmSmsLibrary::Concatenate() const { return m_modem->concatenate(); }
void GsmSmsLibrary::setConcatenate(bool on) { m_modem->setConcatenate(on); }
void GsmSmsLibrary::setValidityPeriod(const QString& period) { m_modem->setValidityPeriod(period); }
QString GsmSmsLibrary::Smsc() const
{
    // Clears a stale error first, so LastError() afterwards no longer shows a failure from an
    // earlier, finished call; SmsInterval, RetryCount and Timeout do the same.
    settingsRead();
    return m_modem->smsc();
}
void GsmSmsLibrary::setSmsc(const QString& smsc) { m_modem->setSmsc(smsc); }
void GsmSmsLibrary::setPin(const QString& pin) { m_modem->setPin(pin); }
int GsmSmsLibrary::SmsInterval() const
{
    settingsRead();
    return m_modem->smsInterval();
}
void GsmSmsLibrary::setSmsInterval(int seconds) { m_modem->setSmsInterval(seconds); }
int GsmSmsLibrary::RetryCount() const
{
    settingsRead();
    return m_modem->retryCount();
}
void GsmSmsLibrary::setRetryCount(int count) { m_modem->setRetryCount(count); }
int GsmSmsLibrary::Timeout() const
{
    settingsRead();
    return m_modem->timeout();
}
void GsmSmsLibrary::setTimeout(int seconds) { m_modem->setTimeout(seconds); }

void GsmSmsLibrary::setWapPushCreated(bool on) { m_modem->setWapPushCreated(on); }
void GsmSmsLibrary::setWapPushExpiry(const QString& expiry) { m_modem->setWapPushExpiry(expiry); }
int GsmSmsLibrary::WapPushAction() const { return m_modem->wapPushAction(); }
void GsmSmsLibrary::setWapPushAction(int action) { m_modem->setWapPushAction(action); }

int GsmSmsLibrary::LastError() const { return m_modem->lastError(); }
QString GsmSmsLibrary::LastErrorText() const { return m_modem->lastErrorText(); }
QString GsmSmsLibrary::Version() { return gsm::Modem::version(); }
QString GsmSmsLibrary::Imei() { return asking([this] { return m_modem->imei(); }); }
QString GsmSmsLibrary::Imsi() { return asking([this] { return m_modem->imsi(); }); }
QString GsmSmsLibrary::Manufacturer() { return asking([this] { return m_modem->manufacturer(); }); }
QString GsmSmsLibrary::Model() { return m_modem->model(); }
QString GsmSmsLibrary::Firmware() { return asking([this] { return m_modem->firmware(); }); }
QString GsmSmsLibrary::NetworkInfo() { return asking([this] { return m_modem->networkInfo(); }); }
int GsmSmsLibrary::BatteryLevel() { return asking([this] { return m_modem->batteryLevel(); }); }
int GsmSmsLibrary::SignalStrength() { return asking([this] { return m_modem->signalStrength(); }); }
bool GsmSmsLibrary::SmsSupported() { return asking([this] { return m_modem->smsSupported(); }); }
int GsmSmsLibrary::WapPushFits() const { return m_modem->wapPushFits(); }

bool GsmSmsLibrary::Connect()
{
    // The Exchange covers both steps, and the program folder is handed to the modem before
    // connectPhone() runs, so the connect already sees it.
    const Exchange connecting;
    m_modem->setProgramFolder(platform::programFolder());
    return m_modem->connectPhone();
}

bool GsmSmsLibrary::Disconnect() { return m_modem->disconnectPhone(); }

void GsmSmsLibrary::SendSms(const QString& text, const QString& number, bool deliveryReport, bool alert)
{
    const Exchange sending;
    m_modem->sendSms(text, number, deliveryReport, alert);
}

void GsmSmsLibrary::PrepareWapPush(const QString& number, const QString& text, const QString& address,
                                   bool deliveryReport, bool /*flag: always false from the windows; no meaning here*/)
{
    m_modem->prepareWapPush(number, text, address, deliveryReport);
}

void GsmSmsLibrary::SendWapPush()
{
    const Exchange sending;
    m_modem->sendWapPush();
}

QString GsmSmsLibrary::SendCommand(const QString& command)
{
    // Capturing by reference is sound because asking() runs the lambda before SendCommand returns,
    // while `command` is still alive.
    return asking([&] { return m_modem->sendCommand(command); });
}

void GsmSmsLibrary::setIdleTask(std::function<bool()> task)
{
    // The task is moved into the modem, which holds it from then on; this wrapper keeps no copy of
    // its own.
    m_modem->setIdleTask(std::move(task));
}

void GsmSmsLibrary::setGoAhead(std::function<bool()> goAhead)
{
    m_modem->setGoAhead(std::move(goAhead));
}

std::function<bool()> GsmSmsLibrary::GoAhead() const
{
    // Returns whatever go-ahead the modem currently holds, which is the one last passed to
    // setGoAhead.
    return m_modem->goAhead();
}
