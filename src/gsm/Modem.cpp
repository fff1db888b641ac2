#include "gsm/Modem.h"

#include "gsm/PinMemory.h"
#include "gsm/Ports.h"
#include "gsm/WapPush.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>

namespace gsm {

namespace {

constexpr int kProbeTryMs = 1000;   // a first "AT" is often lost while a modem wakes up
constexpr int kRetryPauseMs = 500;
// After a message's text was refused: how long the line must stay quiet
// before the refusal is believed (a "+CMGS:" after it says the phone took it).
constexpr int kAfterRefusalQuietMs = 300;
constexpr qint64 kGoAheadStepMs = 100; // a message no longer wanted is held back this soon

// No answer that says anything of the phone: none came, or the call stopped waiting for it.
bool trouble(const Reply& r)
{
    return r.kind == Reply::Timeout || r.kind == Reply::LinkLost || r.kind == Reply::Aborted
           || r.kind == Reply::Withheld;
}

// Characters that read the same in every character set a modem may expect in
// text mode; anything else goes as UCS2 there.
bool plainText(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                        || QStringView(u" !\"#%&'()*+,-./:;<=>?").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// Text as UCS2 in hex, four digits a character.
QByteArray ucs2Hex(const QString& text)
{
    QByteArray hex;
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

Reply lost(Reply::Kind kind)
{
    Reply r;
    r.kind = kind;
    return r;
}

QByteArray field(const QByteArray& value, int index)
{
    const QList<QByteArray> parts = value.split(',');
    return index < parts.size() ? parts[index].trimmed() : QByteArray();
}

QByteArray quotedField(const QByteArray& value)
{
    const qsizetype open = value.indexOf('"');
    const qsizetype close = open >= 0 ? value.indexOf('"', open + 1) : -1;
    return close > open ? value.mid(open + 1, close - open - 1) : QByteArray();
}

// The modem's service centre as AT+CSCA? gives it ("+491710760000",145),
// rebuilt as the argument that sets it again; none when it is not plainly a number.
std::optional<QByteArray> centreSetting(const QByteArray& value)
{
    static const QRegularExpression number("^[+0-9A-Fa-f]{1,64}$");
    static const QRegularExpression type("^\\d{1,3}$");
    const QByteArray centre = quotedField(value);
    const QByteArray kind = field(value, 1);
    if (!number.match(QString::fromLatin1(centre)).hasMatch())
        return std::nullopt;
    return '"' + centre + '"' + (type.match(QString::fromLatin1(kind)).hasMatch() ? ',' + kind : QByteArray());
}

// An IMEI or IMSI: nothing else a phone may say meanwhile.
bool digitsOnly(const QByteArray& value)
{
    static const QRegularExpression digits("^\\d{6,17}$");
    return digits.match(QString::fromLatin1(value)).hasMatch();
}

// The SIM's state as AT+CPIN? gives it ("READY", "SIM PIN" ...).
QByteArray pinState(QByteArray value)
{
    value.replace('"', QByteArray());
    return value.trimmed().toUpper();
}

// "Incorrect password", by its number or in words.
bool wrongPassword(const Reply& r)
{
    return r.kind == Reply::CmeError
           && (r.code == 16 || r.finalLine.mid(11).trimmed().compare("incorrect password", Qt::CaseInsensitive) == 0);
}

// An answer to a PIN that plainly says the SIM did not check it: the command
// was not allowed, or the SIM was missing, busy, failing or asking for
// another code. Any other answer may be a refusal.
bool pinNotChecked(const Reply& r)
{
    struct NotChecked {
        int code;
        const char* text;  // as 3GPP TS 27.007 words it
    };
    static const NotChecked answers[] = {
        {3, "operation not allowed"}, {4, "operation not supported"}, {10, "SIM not inserted"},
        {11, "SIM PIN required"},     {12, "SIM PUK required"},       {13, "SIM failure"},
        {14, "SIM busy"},             {15, "SIM wrong"},
    };
    if (r.kind != Reply::CmeError)
        return false;
    const QByteArray words = r.finalLine.mid(11).trimmed();
    for (const NotChecked& a : answers)
        if (r.code == a.code || words.compare(a.text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The ICCID among a reply's lines: 18 to 22 digits, after any "+NAME:" and quotes.
std::optional<QString> iccidIn(const Reply& r)
{
    static const QRegularExpression iccid("^[0-9A-Fa-f]{18,22}$");
    for (QByteArray line : r.lines) {
        if (const qsizetype colon = line.indexOf(':'); colon >= 0 && colon < 12)
            line = line.mid(colon + 1);
        line = line.trimmed().replace('"', QByteArray());
        if (iccid.match(QString::fromLatin1(line)).hasMatch())
            return QString::fromLatin1(line.toUpper());
    }
    return std::nullopt;
}

// The ICCID from the SIM's own record as AT+CRSM gives it ("144,0,"98942000...""):
// its digits come in swapped pairs, padded with F.
std::optional<QString> iccidOfRecord(const QByteArray& value)
{
    if (field(value, 0) != "144")  // 0x90: the SIM read it
        return std::nullopt;
    const QByteArray record = field(value, 2).replace('"', QByteArray());
    QByteArray digits;
    for (qsizetype i = 0; i + 1 < record.size(); i += 2)
        digits.append(record[i + 1]).append(record[i]);
    while (digits.endsWith('F') || digits.endsWith('f'))
        digits.chop(1);
    Reply parsed;
    parsed.lines = {digits};
    return iccidIn(parsed);
}

// The name under which the refusals of every SIM the phone does not name are kept together.
const char* const kUnidentifiedSim = "unidentified SIM";

// The reply's own "+CREG: <n>,<stat>" among unsolicited "+CREG: <stat>[,<lac>,<ci>]" lines:
// in the answer the state is the second field, and unquoted; the answer comes last.
int registrationState(const Reply& reply)
{
    for (auto it = reply.lines.crbegin(); it != reply.lines.crend(); ++it) {
        const QByteArray& line = *it;
        if (!line.toUpper().startsWith("+CREG:"))
            continue;
        const QList<QByteArray> f = line.mid(6).split(',');
        bool number = false;
        const int stat = f.value(1).trimmed().toInt(&number);
        if (f.size() >= 2 && number)
            return stat;
    }
    return -1;
}

}  // namespace

// Guards one call: refuses it while another waits, keeps the library alive
// until it returns, and leaves the call's own outcome in lastError().
class Modem::Call {
public:
    explicit Call(Modem& m) : m_modem(m), m_keep(m.weak_from_this().lock())
    {
        if (m.m_busy) {
            m.m_error = Busy;
            m.m_errorText = errorText(Busy);
            return;
        }
        m_ok = true;
        m.m_busy = true;
        // This call's own: another caller's set meanwhile (its call refused) does not reach it.
        m.m_channel->setGoAhead(m.m_goAhead);
        m.clearError();
        m.m_callError = 0;
        m.m_callErrorText.clear();
    }
    ~Call()
    {
        if (!m_ok)
            return;
        m_modem.m_busy = false;
        m_modem.m_channel->setGoAhead({});
        m_modem.m_error = m_modem.m_callError;
        m_modem.m_errorText = m_modem.m_callErrorText;
        if (m_modem.m_lineDirty && m_modem.m_channel->isOpen()) {
            m_modem.m_lineDirty = false;
            m_modem.m_channel->apply(m_modem.m_line);
        }
    }
    explicit operator bool() const { return m_ok; }

private:
    Modem& m_modem;
    std::shared_ptr<Modem> m_keep;
    bool m_ok = false;
};

std::shared_ptr<Modem> Modem::create()
{
    return std::shared_ptr<Modem>(new Modem);
}

Modem::Modem() : m_channel(new AtChannel(this))
{
    m_reference = quint8(QRandomGenerator::global()->bounded(256));
    m_transaction = quint8(QRandomGenerator::global()->bounded(256));
}

Modem::~Modem()
{
    m_channel->close();
}

QString Modem::version()
{
    return "KestaSMS phone library 1.0 (AT commands, PDU and text mode)";
}

void Modem::setLineSettings(const LineSettings& line)
{
    m_line = line;
    if (!m_channel->isOpen())
        return;
    if (m_busy)
        m_lineDirty = true;
    else
        m_channel->apply(line);
}

void Modem::clearError()
{
    m_error = 0;
    m_errorText.clear();
}

void Modem::fail(int code, const QString& text)
{
    m_error = m_callError = code;
    m_errorText = m_callErrorText = text;
}

bool Modem::isConnected() const
{
    return m_connected && m_channel->isOpen() && !m_channel->isLost();
}

void Modem::abandon()
{
    m_channel->abort();
}

int Modem::timeoutSeconds() const
{
    // The longest the windows can set; more would overflow the waits in milliseconds.
    return qBound(1, m_timeout, 32767);
}

int Modem::replyMs() const
{
    return timeoutSeconds() * 1000;
}

QString Modem::portLabel() const
{
    return m_device.isEmpty() || m_device == m_port ? m_port : QString("%1 (%2)").arg(m_port, m_device);
}

void Modem::closeLink()
{
    m_channel->close();
    m_connected = false;
    m_mode = SmsMode::None;
    m_model.clear();
}

int Modem::codeOf(const Reply& r) const
{
    switch (r.kind) {
    case Reply::Ok: return NoError;
    case Reply::CmsError: return r.code > 0 && r.code < CmeBase ? r.code : CommandFailed;
    case Reply::CmeError: return r.code >= 0 && r.code < CmeBase ? CmeBase + r.code : CommandFailed;
    case Reply::Error: return CommandFailed;
    case Reply::Prompt: return InvalidCommand;
    case Reply::NoPrompt: return NoPrompt;
    case Reply::Timeout: return Timeout;
    case Reply::LinkLost:
    case Reply::Aborted: return LinkLost;
    case Reply::Withheld: return Cancelled;  // a message held back says so itself (withhold)
    }
    return CommandFailed;
}

QString Modem::describe(const Reply& r, const QString& doing) const
{
    switch (r.kind) {
    case Reply::Timeout:
        return QString("The phone on %1 gave no reply within %2 seconds while %3.").arg(portLabel()).arg(timeoutSeconds()).arg(doing);
    case Reply::NoPrompt:
        return QString("The phone on %1 did not ask for the message while %2.").arg(portLabel(), doing);
    case Reply::LinkLost:
        return QString("The link to the phone on %1 was lost while %2.").arg(portLabel(), doing);
    case Reply::Aborted:
    case Reply::Withheld:
        return QString("Cancelled while %1.").arg(doing);
    case Reply::Error:
        return QString("The phone answered %1 while %2.").arg(QString::fromLatin1(r.finalLine), doing);
    default:
        // An error number that makes no sense is shown as it came.
        if (codeOf(r) == CommandFailed && !r.finalLine.isEmpty())
            return QString("The phone answered \"%1\" while %2.").arg(QString::fromLatin1(r.finalLine), doing);
        return QString("%1 (while %2).").arg(errorText(codeOf(r)), doing);
    }
}

bool Modem::failLink(const Reply& r, const QString& doing)
{
    // A wait the caller cut short leaves the link open: the next command
    // first waits for what is still owed.
    if (r.kind == Reply::LinkLost || r.kind == Reply::Aborted)
        closeLink();
    fail(codeOf(r), describe(r, doing));
    return false;
}

Reply Modem::cutShort() const
{
    return lost(m_channel->isWithheld() ? Reply::Withheld : Reply::Aborted);
}

bool Modem::connectFailed(const Reply& r)
{
    failLink(r, "connecting");
    closeLink();
    return false;
}

bool Modem::probe(int windowMs)
{
    return m_channel->probe(windowMs, kProbeTryMs);
}

bool Modem::ready()
{
    if (m_channel->isOpen() && m_channel->isLost()) {
        closeLink();
        fail(LinkLost, QString("The link to the phone on %1 was lost: connect again.").arg(portLabel()));
        return false;
    }
    if (!isConnected()) {
        fail(NotConnected, "No phone is connected: open the link first.");
        return false;
    }
    return true;
}

Reply Modem::run(const QByteArray& command)
{
    return m_channel->command(command, replyMs());
}

bool Modem::connectPhone()
{
    Call call(*this);
    if (!call)
        return false;
    const ResolvedPort resolved = resolvePort(m_port, m_programFolder);
    if (resolved.device.isEmpty()) {
        closeLink();
        fail(NoSuchPort, resolved.reason);
        return false;
    }
    if (isConnected() && resolved.device == m_device) {
        if (const QString refused = m_channel->apply(m_line); !refused.isEmpty()) {
            closeLink();
            fail(InvalidSetting, QString("The port %1 does not accept %2.").arg(portLabel(), refused));
            return false;
        }
        if (probe(replyMs()))
            return true;
        if (m_channel->isAborted() || m_channel->isWithheld())
            return connectFailed(cutShort());
        closeLink();
        fail(NoAnswer, QString("The phone on %1 no longer answers: check that it is switched on and "
                               "its cable is in, then connect again.").arg(portLabel()));
        return false;
    }

    closeLink();
    m_device = resolved.device;
    const AtChannel::OpenResult opened = m_channel->open(m_device, m_line, portLabel());
    if (opened.error) {
        fail(opened.error, opened.text);
        return false;
    }
    m_lineDirty = false;
    if (!probe(replyMs())) {
        // A device that vanished while asked did answer nothing, but not for want of time.
        if (m_channel->isLost())
            return connectFailed(lost(Reply::LinkLost));
        if (m_channel->isAborted() || m_channel->isWithheld())
            return connectFailed(cutShort());
        closeLink();
        fail(NoAnswer, QString("No phone answers on %1 within %2 seconds: check that the phone is "
                               "switched on, its cable is in and the line settings suit it.")
                           .arg(portLabel()).arg(timeoutSeconds()));
        return false;
    }
    // Echo off and numeric errors on; phones that refuse either still work.
    for (const char* setup : {"ATE0", "AT+CMEE=1"}) {
        const Reply r = run(setup);
        if (trouble(r)) {
            failLink(r, "setting the phone up");
            closeLink();
            return false;
        }
    }
    if (!enterPin()) {
        closeLink();
        return false;
    }
    Reply r = run("AT+CMGF=0");
    if (!trouble(r) && !r.ok()) {
        r = run("AT+CMGF=1");
        if (!trouble(r))
            m_mode = r.ok() ? SmsMode::Text : SmsMode::None;
    } else if (r.ok()) {
        m_mode = SmsMode::Pdu;
    }
    // Numbers and text mode's text go in the phone's character set: a phone
    // another program left in UCS2 would read ours as hex. One that will not
    // leave UCS2 is written to in it.
    m_ucs2 = false;
    if (!trouble(r)) {
        r = run("AT+CSCS=\"GSM\"");
        if (!trouble(r) && !r.ok()) {
            r = run("AT+CSCS?");
            m_ucs2 = r.ok() && r.value("+CSCS:").replace('"', QByteArray()).trimmed().toUpper() == "UCS2";
        }
    }
    // A message that comes in is kept by the phone and only announced
    // (+CMTI), rather than shown in full in the middle of our answers. In text
    // mode the phone is also asked to give a shown message's length, which
    // tells where its text ends. Phones that refuse either still work.
    if (!trouble(r) && m_mode == SmsMode::Text)
        r = run("AT+CSDH=1");
    for (const char* routing : {"AT+CNMI=2,1,0,0,0", "AT+CNMI=1,1"}) {
        if (trouble(r))
            break;
        r = run(routing);
        if (r.ok())
            break;
    }
    if (!trouble(r)) {
        r = run("AT+CGMM");
        if (!trouble(r) && !r.ok())
            r = run("AT+GMM");
    }
    if (trouble(r)) {
        failLink(r, "setting the phone up");
        closeLink();
        return false;
    }
    m_model = r.ok() ? QString::fromLatin1(r.ownValue()) : QString();
    m_connected = true;
    m_cmmsSupported = true;
    return true;
}

bool Modem::disconnectPhone()
{
    Call call(*this);
    if (!call)
        return false;
    if (!m_channel->isOpen()) {
        fail(NotConnected, "No link to a phone is open.");
        return false;
    }
    closeLink();
    return true;
}

bool Modem::enterPin()
{
    Reply r;
    QByteArray state;
    // A ready SIM is never given a PIN: an answer that also says READY, or
    // that gives no state at all (another command's, come late), is asked again.
    for (int asked = 0; asked < 3 && state.isEmpty(); ++asked) {
        if (asked > 0) {
            m_channel->settle(replyMs(), replyMs());
            if (!m_channel->pause(250))
                return failLink(cutShort(), "asking whether the SIM needs its PIN");
        }
        r = run("AT+CPIN?");
        if (trouble(r))
            return failLink(r, "asking whether the SIM needs its PIN");
        if (!r.ok()) {
            if (r.kind == Reply::CmeError && r.code == 10) {
                fail(CmeBase + 10, "There is no SIM card in the phone.");
                return false;
            }
            return true;  // no SIM lock command: nothing to enter
        }
        state = pinState(r.value("+CPIN:"));
        for (const QByteArray& line : r.lines)
            if (line.toUpper().startsWith("+CPIN:") && pinState(line.mid(6)) == "READY" && state != "READY")
                state.clear();
    }
    if (state == "READY")
        return forgetRefusalsOfReadySim();
    if (state.isEmpty()) {
        // Without its state the SIM may well want a PIN: never guess READY.
        fail(CommandFailed, QString("The phone on %1 did not say whether the SIM card needs its PIN: "
                                    "connect again.").arg(portLabel()));
        return false;
    }
    if (state != "SIM PIN") {
        fail(SimLocked, QString("The SIM card asks for \"%1\", which only the phone itself should be given: "
                                "unlock the SIM in a phone, then connect again.").arg(QString::fromLatin1(state)));
        return false;
    }
    const QString pin = m_pin.trimmed();
    if (pin.isEmpty()) {
        fail(PinRequired, "The SIM card asks for its PIN: set the PIN, then connect again.");
        return false;
    }
    static const QRegularExpression digits("^\\d{4,8}$");
    if (!digits.match(pin).hasMatch()) {
        fail(InvalidSetting, "A PIN is 4 to 8 digits.");
        return false;
    }
    const std::optional<QString> sim = simName();
    if (!sim)
        return false;
    const bool identified = *sim != kUnidentifiedSim;
    PinMemory memory;
    if (memory.refused(*sim, pin)) {
        fail(PinWrong, QString("The SIM card refused this PIN before, or did not say whether it took it, so it is not "
                               "entered again (a few wrong tries lock the SIM): set the right PIN, then connect "
                               "again. Refused PINs are kept in %1.")
                           .arg(memory.path()));
        return false;
    }
    int left = -1;
    if (!readPinAttempts(left))
        return false;
    if (left >= 0 && left <= 1) {
        fail(PinLastAttempt, "The SIM card has only one PIN attempt left, and a wrong PIN now would lock it, so "
                             "no PIN is entered: enter the PIN in a phone, then connect again.");
        return false;
    }
    // What the phone says is left never allows more than the refusals noted here do.
    if (memory.refusals(*sim) >= 2) {
        const QString advice = "Most SIM cards lock after a third wrong PIN, so no PIN is entered: enter the PIN in a "
                               "phone (which shows the attempts left), or switch the PIN request off there, then "
                               "connect again.";
        if (identified)
            fail(PinLastAttempt, "The SIM card refused two PINs (or did not say whether it took them) since it last "
                                 "took one. " + advice);
        else
            fail(PinLastAttempt, QString("The phone does not tell which SIM card it holds, and the SIM cards it cannot "
                                         "tell apart refused two PINs (or did not say whether they took them) since "
                                         "one of them last took one from this program. %1 Only then delete %2 (which "
                                         "forgets every refused PIN) to have a PIN entered here again.")
                                     .arg(advice, memory.path()));
        return false;
    }
    // Noted as refused before it goes in, and struck off once the SIM took it:
    // a PIN whose refusal could not be noted would go in again on every run.
    QString why;
    if (!memory.remember(*sim, pin, &why)) {
        fail(PinNotKept, QString("The SIM card asks for its PIN, but a refused PIN could not be noted in %1 (%2), so "
                                 "a wrong PIN could go in again on every run and lock the SIM. No PIN is entered "
                                 "until it can be noted there: make that folder writable (or set XDG_STATE_HOME to "
                                 "one that is), then connect again.")
                             .arg(memory.path(), why));
        return false;
    }
    // Once written, its answer is heard out however long the caller's wait:
    // only the answer tells whether the SIM counted a wrong try, and a PIN
    // taken but noted as refused would be refused here from then on, until
    // the operator deletes the notes and with them true refusals too.
    r = m_channel->command("AT+CPIN=\"" + pin.toLatin1() + '"', replyMs(), AtChannel::Cancel::Never);
    if (!r.written) {
        // The phone never had it (the caller cancelled first, or the line was
        // not in step): the SIM counted nothing.
        memory.forget(*sim, pin);
        return failLink(r, "entering the PIN");
    }
    if (r.ok()) {
        memory.forget(*sim);
        // The SIM takes a moment after its PIN before it serves messages.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < replyMs()) {
            r = run("AT+CPIN?");
            if (trouble(r))
                return failLink(r, "waiting for the SIM");
            if (r.ok() && pinState(r.value("+CPIN:")) == "READY")
                break;
            if (!m_channel->pause(250))
                return failLink(cutShort(), "waiting for the SIM");
        }
        return true;
    }
    if (pinNotChecked(r)) {
        memory.forget(*sim, pin);
        fail(codeOf(r), describe(r, "entering the PIN")
                            + " The SIM card did not check the PIN, so it is not counted as refused: connect again.");
        return false;
    }
    // Refused, or an answer that does not tell (none in time, a lost link, a
    // bare ERROR, an error in words): either way the SIM may have counted it
    // as a wrong try, and it stays noted.
    const QString kept = QString("Refused PINs are kept in %1.").arg(memory.path());
    if (wrongPassword(r)) {
        fail(PinWrong, QString("The SIM card refused the PIN (%1). It is not entered again, in this run or a later "
                               "one, until another PIN is set: check it, since a few wrong tries lock the SIM. %2")
                           .arg(QString::fromLatin1(r.finalLine), kept));
        return false;
    }
    const QString answer = trouble(r) ? describe(r, "entering the PIN")
                                      : QString("The phone answered %1 to the PIN.").arg(QString::fromLatin1(r.finalLine));
    fail(trouble(r) ? codeOf(r) : PinWrong,
         answer + QString(" The SIM card may have refused it, so it counts as refused and is not entered again, in this "
                          "run or a later one, until another PIN is set: check it, since a few wrong tries lock the "
                          "SIM. %1").arg(kept));
    return false;
}

bool Modem::forgetRefusalsOfReadySim()
{
    // A ready SIM has taken its PIN since (in a phone, say) or asks none: what
    // it refused before no longer counts towards its lock. A SIM the phone does
    // not name may be another than the one that refused them, so their
    // refusals stay.
    PinMemory memory;
    if (!memory.holdsAny())
        return true;
    const std::optional<QString> sim = simName();
    if (!sim)
        return false;
    if (*sim != kUnidentifiedSim)
        memory.forget(*sim);
    return true;
}

std::optional<QString> Modem::simName()
{
    // Phones name the SIM's ICCID by one command or another; the SIM's own
    // file of it (EF ICCID, read as a record) is the standard way.
    for (const char* command : {"AT+CCID", "AT+ICCID", "AT+CRSM=176,12258,0,0,10"}) {
        const Reply r = run(command);
        if (trouble(r)) {
            failLink(r, "reading the SIM card's number");
            return std::nullopt;
        }
        if (!r.ok())
            continue;
        if (const std::optional<QString> id = r.has("+CRSM:") ? iccidOfRecord(r.value("+CRSM:")) : iccidIn(r))
            return "ICCID " + *id;
    }
    return QString(kUnidentifiedSim);
}

bool Modem::readPinAttempts(int& left)
{
    left = -1;
    const Reply r = run("AT+CPINR=\"SIM PIN\"");
    if (trouble(r))
        return failLink(r, "asking how many PIN attempts the SIM has left");
    for (const QByteArray& line : r.lines) {
        if (!line.toUpper().startsWith("+CPINR:"))
            continue;
        const QList<QByteArray> f = line.mid(7).split(',');
        bool number = false;
        const int n = f.value(1).trimmed().toInt(&number);
        if (f.size() >= 2 && f[0].trimmed().replace('"', QByteArray()).toUpper() == "SIM PIN" && number)
            left = n;
    }
    return true;
}

bool Modem::pace(const QString& number)
{
    if (m_interval <= 0 || !m_sinceLastMessage.isValid())
        return true;
    const auto left = [this] { return qint64(m_interval) * 1000 - m_sinceLastMessage.elapsed(); };
    if (left() > 0 && !m_channel->isLost() && !idle()) {
        withhold(number);
        return false;
    }
    // Never shorter than set, however a timer rounds; a lost link shows at the next command.
    for (qint64 wait; (wait = left()) > 0 && !m_channel->isLost();) {
        if (!m_channel->pause(int(wait)))
            return waitCutShort(number, "waiting between messages");
    }
    return true;
}

bool Modem::waitCutShort(const QString& number, const QString& doing)
{
    if (!m_channel->isWithheld())
        return failLink(lost(Reply::Aborted), doing);
    withhold(number);
    return false;
}

bool Modem::idle()
{
    if (m_idleRan || !m_idleTask)
        return true;
    m_idleRan = true;
    return m_idleTask();
}

bool Modem::idleBeforeWaiting(const QString& number)
{
    if (!m_channel->isOpen() || m_channel->isLost() || !m_channel->waitsFirst() || idle())
        return awaitOwedAnswer(number);
    withhold(number);
    return false;
}

bool Modem::awaitOwedAnswer(const QString& number)
{
    // Without a caller to ask, the submission itself waits for it.
    if (!m_goAhead)
        return true;
    while (m_channel->isOpen() && !m_channel->isLost() && !m_channel->isAborted()) {
        if (m_channel->awaitOwed(int(kGoAheadStepMs)))
            return true;
        if (!stillWanted(number))
            return false;
    }
    return true;  // what cut the wait short shows at the next command
}

bool Modem::stillWanted(const QString& number)
{
    if (!m_channel->withheld())
        return true;
    withhold(number);
    return false;
}

void Modem::withhold(const QString& number)
{
    fail(Withheld, QString("The message to %1 was held back before it went to the phone: it was not sent.")
                       .arg(number.trimmed()));
}

bool Modem::transmit(const std::function<Reply()>& attempt, const QString& what, const QString& number)
{
    for (int tries = 0;; ++tries) {
        const Reply r = attempt();
        if (r.kind == Reply::Withheld) {
            withhold(number);
            return false;
        }
        if (r.handedOver) {
            switch (afterText(r, what, tries < qMax(0, m_retries))) {
            case Taken::Sent: return true;
            case Taken::Failed: return false;
            case Taken::Retry: break;
            }
        } else {
            if (r.kind == Reply::LinkLost || r.kind == Reply::Aborted || m_channel->isAborted())
                return failLink(r.kind == Reply::LinkLost ? r : lost(Reply::Aborted), "sending " + what);
            // Timeout here: the line could not even be brought back in step.
            const bool silent = r.kind == Reply::Timeout
                                || (r.kind == Reply::NoPrompt && !m_channel->inStep()
                                    && !m_channel->settle(replyMs(), replyMs()).answered);
            if (m_channel->isWithheld()) {
                // Bringing it back in step was cut short: the message never went.
                withhold(number);
                return false;
            }
            if (silent) {
                // A modem that stopped answering ends the batch now, rather than
                // costing a time-out for every message left.
                if (m_channel->isLost() || !m_channel->isOpen())
                    return failLink(lost(Reply::LinkLost), "sending " + what);
                closeLink();
                fail(LinkLost, QString("The phone on %1 stopped answering while sending %2; the link is closed: "
                                       "check the phone, then connect again.").arg(portLabel(), what));
                return false;
            }
            // Nothing went out: a passing failure may be tried again.
            const int code = codeOf(r);
            if (!isPassingFailure(code) || tries >= qMax(0, m_retries)) {
                fail(code, describe(r, "sending " + what));
                return false;
            }
        }
        if (!m_channel->pause(kRetryPauseMs))
            return waitCutShort(number, "sending " + what);
    }
}

Modem::Taken Modem::afterText(Reply r, const QString& what, bool mayRetry)
{
    bool numbered = r.has("+CMGS:");
    bool uncertain = r.uncertain;
    bool answering = true;
    if (r.kind == Reply::Timeout) {
        // Its answer may still come: listened for once more, whatever the caller says.
        const Settled late = m_channel->settle(replyMs(), replyMs(), AtChannel::Cancel::Never);
        numbered = numbered || late.numbered;
        uncertain = uncertain || late.uncertain;
        answering = late.answered;
        if (late.late.kind != Reply::Timeout) {
            r.kind = late.late.kind;
            r.code = late.late.code;
            r.finalLine = late.late.finalLine;
        } else if (m_channel->isAborted()) {
            r.kind = Reply::Aborted;
        }
    }
    const bool refused = r.kind == Reply::CmsError || r.kind == Reply::CmeError || r.kind == Reply::Error;
    const bool lostLink = r.kind == Reply::LinkLost || r.kind == Reply::Aborted;
    if (numbered && !refused && !uncertain) {
        if (lostLink)
            closeLink();
        return Taken::Sent;
    }
    if (lostLink) {
        closeLink();
        fail(MaybeSent, r.kind == Reply::Aborted
                            ? QString("Cancelled after the phone on %1 took %2, so it may have been sent; it is not "
                                      "sent again.").arg(portLabel(), what)
                            : QString("The link to the phone on %1 was lost after it took %2, so it may have been "
                                      "sent; it is not sent again.").arg(portLabel(), what));
        return Taken::Failed;
    }
    const QString answer = QString::fromLatin1(r.finalLine);
    if (uncertain)
        return maybeSent(QString("A new message that the phone on %1 showed in full came amid its answer to %2, and its "
                                 "text cannot be told from that answer").arg(portLabel(), what));
    if (numbered)
        return maybeSent(QString("The phone on %1 both numbered %2 (+CMGS) and answered \"%3\"").arg(portLabel(), what, answer));
    if (r.kind == Reply::Timeout)
        return unknownOutcome(answering, what);
    if (r.kind == Reply::Ok)
        return maybeSent(QString("The phone on %1 answered OK to %2 but did not number it (+CMGS)").arg(portLabel(), what));
    // A refusal, unless the phone numbers the message after all.
    if (m_channel->numberedAfterRefusal(kAfterRefusalQuietMs))
        return maybeSent(QString("The phone on %1 answered \"%2\" to %3, then numbered it (+CMGS)").arg(portLabel(), answer, what));
    const int code = codeOf(r);
    if (unknownWhetherSent(code))
        return maybeSent(QString("The phone on %1 answered \"%2\" (%3) to %4, which does not say whether it went out")
                             .arg(portLabel(), answer, errorText(code), what));
    if (mayRetry && refusedBeforeSending(code))
        return Taken::Retry;
    fail(code, describe(r, "sending " + what));
    return Taken::Failed;
}

Modem::Taken Modem::maybeSent(const QString& why)
{
    fail(MaybeSent, why + ", so it may have been sent; it is not sent again: check whether it arrived before sending "
                          "it once more.");
    return Taken::Failed;
}

Modem::Taken Modem::unknownOutcome(bool answering, const QString& what)
{
    const QString text = QString("The phone on %1 gave no reply within %2 seconds after it took %3, so it may have "
                                 "been sent; it is not sent again")
                             .arg(portLabel()).arg(timeoutSeconds()).arg(what);
    if (m_channel->isLost() || !m_channel->isOpen() || !answering) {
        closeLink();
        fail(MaybeSent, text + ". The phone no longer answers, so the link is closed: check the phone, then connect again.");
        return Taken::Failed;
    }
    fail(MaybeSent, text + ": check whether it arrived before sending it once more.");
    return Taken::Failed;
}

bool Modem::sendPdus(const QList<SubmitPdu>& parts, const QString& number)
{
    if (parts.size() > 1 && m_cmmsSupported) {
        // Keeps the radio link up between the parts, where the modem can.
        const Reply r = run("AT+CMMS=1");
        if (r.kind == Reply::Withheld) {
            withhold(number);
            return false;
        }
        if (trouble(r))
            return failLink(r, "preparing a long message");
        m_cmmsSupported = r.ok();
    }
    for (int i = 0; i < parts.size(); ++i) {
        const SubmitPdu& part = parts[i];
        const QString what = parts.size() == 1
                                 ? QString("the message to %1").arg(number.trimmed())
                                 : QString("part %1 of %2 to %3").arg(i + 1).arg(parts.size()).arg(number.trimmed());
        const QByteArray command = "AT+CMGS=" + QByteArray::number(part.tpduLength);
        if (!transmit([&] { return m_channel->submit(command, part.hex(), replyMs(), replyMs(), [this] { idle(); }); },
                      what, number)) {
            if (i > 0)
                partlySent(i, int(parts.size()), number);
            return false;
        }
    }
    return true;
}

void Modem::partlySent(int sent, int parts, const QString& number)
{
    // The failed part's own outcome may be unknown too.
    const QString next = m_error == MaybeSent ? QString(" (and part %1 may have been)").arg(sent + 1) : QString();
    const QString why = m_error == Withheld ? QString("The rest were held back, as sending was stopped.") : m_errorText;
    fail(PartlySent, QString("Only %1 of %2 parts were sent to %3%4, so the message is partly sent; it is not sent "
                             "again, since that would repeat the parts that went out. %5")
                         .arg(sent).arg(parts).arg(number.trimmed(), next, why));
}

bool Modem::sendTextMode(const QString& text, const Address& to, bool statusReport, bool flash,
                         std::optional<quint8> validity)
{
    Coding coding = codingFor(text, m_dataCoding);
    if (coding == Coding::Gsm7 && !plainText(text))
        coding = Coding::Ucs2;
    if (splitText(text, coding).size() > 1) {
        fail(TooLong, "The phone takes messages in text mode only, where long messages cannot be split: "
                      "shorten the message to one SMS.");
        return false;
    }
    const QString number = (to.international ? "+" : "") + to.digits;
    // Numbers and plain text in the character set the phone keeps.
    const auto inCharset = [this](const QByteArray& ascii) { return m_ucs2 ? ucs2Hex(QString::fromLatin1(ascii)) : ascii; };
    const auto type = [](const Address& a) { return a.international ? QByteArray("145") : QByteArray("129"); };
    const auto quoted = [&](const Address& a) {
        return '"' + inCharset(QByteArray(a.international ? "+" : "") + a.digits.toLatin1()) + '"';
    };
    const auto failed = [&](const Reply& r, const QString& doing) {
        if (r.kind == Reply::Withheld)
            return withhold(number), false;
        return trouble(r) ? failLink(r, doing) : (fail(codeOf(r), describe(r, doing)), false);
    };
    // Text mode has no service centre per message: the modem's own is set
    // for this message and given back afterwards.
    std::optional<QByteArray> ownCentre;
    if (!m_smsc.trimmed().isEmpty()) {
        QString why;
        const auto smsc = parseNumber(m_smsc, &why, "service centre number");
        if (!smsc) {
            fail(InvalidSetting, why);
            return false;
        }
        const Reply current = run("AT+CSCA?");
        if (trouble(current) || current.kind == Reply::Withheld)
            return failed(current, "reading the service centre");
        ownCentre = centreSetting(current.value("+CSCA:"));
        const QByteArray wanted = quoted(*smsc) + ',' + type(*smsc);
        if (ownCentre && *ownCentre == wanted) {
            ownCentre.reset();
        } else {
            const Reply r = run("AT+CSCA=" + wanted);
            if (!r.ok())
                return failed(r, "setting the service centre");
        }
    }
    const auto giveCentreBack = [&] {
        // Asked whether the message is still wanted or not, the phone gets its own centre back.
        m_channel->setGoAhead({});
        if (ownCentre && m_channel->isOpen() && !m_channel->isLost())
            run("AT+CSCA=" + *ownCentre);  // the message's own outcome stands whatever this gives
    };
    const int first = 0x01 | (validity ? 0x10 : 0) | (statusReport ? 0x20 : 0);
    const QByteArray params = "AT+CSMP=" + QByteArray::number(first) + ',' + QByteArray::number(validity.value_or(0))
                              + ",0," + QByteArray::number(dataCodingScheme(coding, flash));
    const Reply r = run(params);
    if (!r.ok()) {
        const bool result = failed(r, "setting the message up");
        giveCentreBack();
        return result;
    }

    QByteArray body;
    if (coding == Coding::Gsm7) {
        body = inCharset(text.toLatin1());
    } else if (coding == Coding::Data8) {
        body = text.toLatin1().toHex().toUpper();
    } else {
        body = ucs2Hex(text);
    }
    const QByteArray command = "AT+CMGS=" + quoted(to) + ',' + type(to);
    const bool sent = transmit(
        [&] { return m_channel->submit(command, body, replyMs(), replyMs(), [this] { idle(); }); },
        "the message to " + number, number);
    giveCentreBack();
    return sent;
}

void Modem::sendSms(const QString& text, const QString& number, bool statusReport, bool flash)
{
    Call call(*this);
    if (!call)
        return;
    m_idleRan = false;
    if (!ready())
        return;
    MessageOptions options;
    options.dataCoding = m_dataCoding;
    options.concatenate = m_concatenate;
    options.flash = flash;
    options.statusReport = statusReport;
    options.smsc = m_smsc;
    if (!m_validity.trimmed().isEmpty()) {
        QString why;
        options.validity = parseValidity(m_validity, &why);
        if (!options.validity) {
            fail(InvalidValidity, why);
            return;
        }
    }
    if (m_mode == SmsMode::None) {
        fail(SmsNotSupported, QString("The phone on %1 offers no way to send messages (neither PDU nor text mode).").arg(portLabel()));
        return;
    }
    if (m_mode == SmsMode::Text) {
        QString why;
        const auto to = parseNumber(number, &why);
        if (!to) {
            fail(InvalidNumber, why);
            return;
        }
        if (!pace(number) || !idleBeforeWaiting(number))
            return;
        sendTextMode(text, *to, statusReport, flash, options.validity);
        m_sinceLastMessage.restart();
        return;
    }
    const Encoded encoded = encodeSms(text, number, options, m_reference);
    if (!encoded.ok()) {
        fail(encoded.error, encoded.errorText);
        return;
    }
    if (encoded.parts.size() > 1)
        ++m_reference;
    if (!pace(number) || !idleBeforeWaiting(number))
        return;
    sendPdus(encoded.parts, number);
    m_sinceLastMessage.restart();
}

void Modem::prepareWapPush(const QString& number, const QString& text, const QString& address,
                           bool statusReport)
{
    m_wapFits = 1;
    m_wapNumber = number;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    auto store = [this](Encoded e) {
        m_wapFits = e.error == TooLong ? 0 : 1;
        if (e.error == TooLong)
            e.error = WapPushTooLong;
        if (!m_busy) {
            m_error = e.error;
            m_errorText = e.errorText;
        }
        m_wapPush = std::move(e);
    };
    Encoded bad;
    MessageOptions options;
    options.statusReport = statusReport;
    options.smsc = m_smsc;
    if (!m_validity.trimmed().isEmpty()) {
        options.validity = parseValidity(m_validity, &bad.errorText);
        if (!options.validity) {
            bad.error = InvalidValidity;
            return store(bad);
        }
    }
    ServiceIndication si;
    si.href = address;
    si.text = text;
    si.action = m_wapAction;
    if (m_wapCreated)
        si.created = now;
    bool expiryOk = true;
    si.expires = gsm::wapPushExpiry(m_wapExpiry, now, &expiryOk);
    if (!expiryOk) {
        bad.error = InvalidWapPush;
        bad.errorText = QString("The WAP push expiry \"%1\" is not a whole number followed by H, D, W or M.").arg(m_wapExpiry);
        return store(bad);
    }
    store(encodeWapPush(si, number, options, ++m_transaction));
}

void Modem::sendWapPush()
{
    Call call(*this);
    if (!call)
        return;
    m_idleRan = false;
    if (!ready())
        return;
    if (!m_wapPush) {
        fail(NoWapPush, "No WAP push is prepared.");
        return;
    }
    if (!m_wapPush->ok()) {
        fail(m_wapPush->error, m_wapPush->errorText);
        return;
    }
    if (m_mode != SmsMode::Pdu) {
        fail(SmsNotSupported, QString("The phone on %1 takes messages in text mode only, which cannot carry a WAP push.").arg(portLabel()));
        return;
    }
    if (!pace(m_wapNumber) || !idleBeforeWaiting(m_wapNumber))
        return;
    sendPdus(m_wapPush->parts, m_wapNumber);
    m_sinceLastMessage.restart();
}

QString Modem::sendCommand(const QString& command)
{
    Call call(*this);
    if (!call)
        return {};
    QByteArray line = command.toLatin1();
    line.replace('\r', QByteArray()).replace('\n', QByteArray());
    line = line.trimmed();
    if (line.isEmpty()) {
        fail(InvalidCommand, "No command given.");
        return {};
    }
    if (!ready())
        return {};
    const Reply r = run(line);
    QStringList out;
    for (const QByteArray& l : r.lines)
        out << QString::fromLatin1(l);
    if (!r.finalLine.isEmpty())
        out << QString::fromLatin1(r.finalLine);
    if (r.kind == Reply::Prompt)
        fail(InvalidCommand, "The command waits for message text, which cannot be typed here; it was cancelled.");
    else if (trouble(r))
        failLink(r, "running " + QString::fromLatin1(line));
    else if (!r.ok())
        fail(codeOf(r), describe(r, "running " + QString::fromLatin1(line)));
    return out.join("\r\n");
}

bool Modem::answerOwed()
{
    return m_channel->isOpen() && !m_channel->isLost() && m_channel->answerOwed();
}

void Modem::waitOutOwedAnswer()
{
    Call call(*this);
    if (!call)
        return;
    while (answerOwed() && !m_channel->isAborted())
        m_channel->awaitOwed(std::numeric_limits<int>::max());
}

std::optional<Reply> Modem::query(const QByteArray& command, const QString& doing)
{
    if (!ready())
        return std::nullopt;
    const Reply r = run(command);
    if (r.ok())
        return r;
    if (trouble(r))
        failLink(r, doing);
    else
        fail(codeOf(r), describe(r, doing));
    return std::nullopt;
}

QString Modem::imei()
{
    Call call(*this);
    if (!call)
        return {};
    const auto r = query("AT+CGSN", "reading the IMEI");
    return r ? QString::fromLatin1(r->ownValue(digitsOnly)) : QString();
}

QString Modem::imsi()
{
    Call call(*this);
    if (!call)
        return {};
    const auto r = query("AT+CIMI", "reading the IMSI");
    return r ? QString::fromLatin1(r->ownValue(digitsOnly)) : QString();
}

QString Modem::manufacturer()
{
    Call call(*this);
    if (!call)
        return {};
    const auto r = query("AT+CGMI", "reading the manufacturer");
    return r ? QString::fromLatin1(r->ownValue()) : QString();
}

QString Modem::model()
{
    Call call(*this);
    if (!call || !ready())
        return {};
    return m_model;
}

QString Modem::firmware()
{
    Call call(*this);
    if (!call)
        return {};
    const auto r = query("AT+CGMR", "reading the firmware");
    return r ? QString::fromLatin1(r->ownValue()) : QString();
}

QString Modem::networkInfo()
{
    Call call(*this);
    if (!call)
        return {};
    // A phone that refuses to name its network may still tell its registration.
    const auto r = query("AT+COPS?", "reading the network");
    const bool refused = !r && (m_error < NotConnected || m_error == CommandFailed);
    if (!r && !refused)
        return {};
    if (const QByteArray name = r ? quotedField(r->value("+COPS:")) : QByteArray(); !name.isEmpty())
        return QString::fromLatin1(name);
    const auto reg = query("AT+CREG?", "reading the network registration");
    if (!reg)
        return {};
    if (refused)
        fail(NoError, QString());
    static const char* states[] = {"Not registered", "Registered, home network", "Searching for a network",
                                   "Registration denied", "Registration unknown", "Registered, roaming"};
    const int stat = registrationState(*reg);
    return stat >= 0 && stat < 6 ? QString(states[stat]) : QString("Registration unknown");
}

int Modem::batteryLevel()
{
    Call call(*this);
    if (!call)
        return 0;
    const auto r = query("AT+CBC", "reading the battery level");
    return r ? qBound(0, field(r->value("+CBC:"), 1).toInt(), 100) : 0;
}

int Modem::signalStrength()
{
    Call call(*this);
    if (!call)
        return 0;
    const auto r = query("AT+CSQ", "reading the signal strength");
    if (!r)
        return 0;
    const int rssi = field(r->value("+CSQ:"), 0).toInt();
    return rssi >= 0 && rssi <= 31 ? (rssi * 100 + 15) / 31 : 0;
}

bool Modem::smsSupported()
{
    Call call(*this);
    if (!call || !ready())
        return false;
    const Reply r = run("AT+CSMS?");
    if (trouble(r)) {
        failLink(r, "asking whether the phone sends messages");
        return false;
    }
    if (r.ok())
        return field(r.value("+CSMS:"), 2).toInt() == 1;  // mobile-originated service
    return m_mode != SmsMode::None;
}

}  // namespace gsm
