/*
 * Acts as a GSM modem on a pseudo-terminal for tests and tools. start opens the master side, keeps
 * the slave side open in raw mode and lets a socket notifier call onReadable, which drains bytes
 * into m_input; process cuts them into command lines, or into a message body after AT+CMGS, and
 * hands them to handleCommand or handleBody, whose answers go out through reply and write. Delays
 * either gather output in m_held or use single-shot timers, and m_busy stops process from reading
 * on until the answer is out, so answers keep their order. Echo, verbosity, quiet mode, CMEE,
 * character set, message mode and PIN state persist from command to command, and the command log,
 * messages and tries per number stay readable afterwards.
 */
#include "ModemSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace modemsim {

namespace {

// Ctrl-Z ends a message body and ESC cancels it.
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;

// Trims, then drops at most one quote at each end: "\"1234\"" and "\"1234" both become 1234, and
// quotes inside are kept.
QByteArray unquoted(QByteArray v)
{
    v = v.trimmed();
    if (v.startsWith('"'))
        v.remove(0, 1);
    if (v.endsWith('"'))
        v.chop(1);
    return v;
}

}  // namespace

// The +CDS entry holds its own CRLF, so chatter puts it on the line as two lines; the list is
// meant for Config::unsolicited.
QList<QByteArray> chattyPhone()
{
    return {
        "+CMTI: \"SM\",3",
        "RING",
        "+CREG: 1",
        // A status report in PDU mode: its PDU follows on a line of its own.
        "+CDS: 25\r\n0791947106004034060A91515521436500004240115183530042401151835300",
        "+CDSI: \"SM\",4",
        "+CLIP: \"+15557654321\",145",
    };
}

// Numeric mode is the inverse of verbose, routesMessages picks routing 2 (shown in full) over 0
// (kept silently), and the charset is upper-cased so later comparisons with "UCS2" do not depend
// on the config's case.
ModemSimulator::ModemSimulator(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_echo(m_config.echo), m_verbose(!m_config.numeric),
      m_quiet(m_config.quiet),
      m_charset(m_config.charset.toUpper()), m_routing(m_config.routesMessages ? 2 : 0),
      m_pinTriesLeft(m_config.pinTries)
{
}

// The link is removed first, then hangUp closes whatever descriptors are still open.
ModemSimulator::~ModemSimulator()
{
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    hangUp();
}

bool ModemSimulator::start(QString* error)
{
    // errno is read when fail runs, right after the failing call, and hangUp closes whatever was
    // opened so far, so a failed start leaves no descriptor open.
    auto fail = [&](const char* what) {
        if (error)
            *error = QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        hangUp();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    // The slave's name and the slave itself can be used only after grantpt and unlockpt succeed.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    m_device = QString::fromLocal8Bit(::ptsname(m_master));
    // Holding the far end open keeps the line alive while the library has it
    // closed, and lets us make it raw before anyone talks on it.
    m_slaveHold = ::open(QFile::encodeName(m_device).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveHold < 0)
        return fail("open slave");
    // Raw mode switches off the terminal's own echo and line editing, so bytes pass unchanged both
    // ways and echo comes only from this class.
    termios t {};
    ::tcgetattr(m_slaveHold, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slaveHold, TCSANOW, &t);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ModemSimulator::onReadable);
    return true;
}

// Makes the parent folders and deletes whatever is at path before linking; m_link is set only on
// success, so the destructor removes only a link made here.
bool ModemSimulator::linkAs(const QString& path, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::link(m_device, path)) {
        if (error)
            *error = QString("cannot link %1 to %2").arg(path, m_device);
        return false;
    }
    m_link = path;
    return true;
}

// Descriptors are set to -1 and the notifier pointer to null, so a second call does nothing more
// and later writes go nowhere.
void ModemSimulator::hangUp()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();  // hanging up may happen inside its own signal
        m_notifier = nullptr;
    }
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_master = m_slaveHold = -1;
}

// Partial writes are continued; on EAGAIN it sleeps 1 ms and retries, which blocks the event loop
// until the reader drains the line, and any other failure drops the rest.
void ModemSimulator::write(const QByteArray& bytes)
{
    // While a command's answer is delayed, everything written, prompt included, waits in m_held
    // until the timer in process sends it in one piece.
    if (m_holding) {
        m_held += bytes;
        return;
    }
    if (m_master < 0 || m_silent)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EAGAIN) {
            ::usleep(1000);
            continue;
        }
        if (n <= 0)
            return;
        done += n;
    }
}

void ModemSimulator::reply(const QByteArray& text)
{
    // Only final result codes are suppressed by ATQ1; lines such as "+CPIN: READY" still go out.
    const bool final = text == "OK" || text == "ERROR" || text.startsWith("+CME ERROR:") || text.startsWith("+CMS ERROR:");
    if (m_quiet && final)
        return;
    // An unsolicited line precedes every answer line, intermediate ones included.
    chatter();
    // Verbose lines are framed as CRLF text CRLF, with the NUL placed after the opening CRLF; in
    // numeric mode OK becomes "0\r" and ERROR "4\r", while +CME/+CMS errors and information lines
    // keep their text, ended by CRLF with none before.
    if (m_verbose)
        write("\r\n" + (text == "OK" && m_config.nulBeforeOk ? QByteArray(1, '\0') + text : text) + "\r\n");
    else if (text == "OK" || text == "ERROR")
        write(text == "OK" ? "0\r" : "4\r");  // numeric result codes
    else
        write(text + "\r\n");
}

// Routing 0 only counts the message; 1 also announces its index, so the third kept message gives
// +CMTI: "SM",3; 2 shows it in full, in text mode with the sender, and in PDU mode always the same
// sample, ignoring from and text.
void ModemSimulator::deliver(const QString& from, const QByteArray& text)
{
    if (m_routing != 2) {
        ++m_stored;
        if (m_routing == 1)
            write("\r\n+CMTI: \"SM\"," + QByteArray::number(m_stored) + "\r\n");
        return;
    }
    if (m_mode == 1) {
        QByteArray header = "+CMT: \"" + from.toLatin1() + "\",,\"24/05/01,12:00:00+08\"";
        // With AT+CSDH=1 the header also carries the SMSC and the body's length in bytes.
        if (m_csdh)
            header += ",145,4,0,0,\"" + m_smsc.toLatin1() + "\",145," + QByteArray::number(text.size());
        write("\r\n" + header + "\r\n" + text + "\r\n");
    } else {
        // PDU mode shows the message as one line of hex digits; this one is a fixed sample.
        write("\r\n+CMT: ,28\r\n07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37\r\n");
    }
}

// The index only grows and is taken modulo the list's size, so with three lines the fourth call
// sends the first again.
void ModemSimulator::chatter()
{
    if (!m_config.unsolicited.isEmpty())
        write("\r\n" + m_config.unsolicited[m_unsolicitedNext++ % m_config.unsolicited.size()] + "\r\n");
}

// The timer measures how late it really fired and adds that, in microseconds, to m_heldBackUs;
// process is called afterwards to answer input that arrived meanwhile.
void ModemSimulator::answerLater(int delayMs, const QList<QByteArray>& lines, bool blocking)
{
    // A non-blocking call clears m_busy here, so other commands are answered while this answer
    // waits.
    m_busy = blocking;
    QElapsedTimer held;
    held.start();
    QTimer::singleShot(delayMs, this, [this, lines, held, blocking] {
        if (blocking)
            m_busy = false;
        m_heldBackUs += held.nsecsElapsed() / 1000;
        for (const QByteArray& line : lines)
            reply(line);
        process();
    });
}

void ModemSimulator::error()
{
    reply("ERROR");
}

void ModemSimulator::cmeError(int code)
{
    // With AT+CMEE=0 the code is hidden behind a plain ERROR; any other value shows the number.
    reply(m_cmee == 0 ? QByteArray("ERROR") : "+CME ERROR: " + QByteArray::number(code));
}

void ModemSimulator::cmsError(int code)
{
    reply(m_cmee == 0 ? QByteArray("ERROR") : "+CMS ERROR: " + QByteArray::number(code));
}

// Reads until EAGAIN; on 0 or another error it returns without processing, and what was read stays
// in m_input for the next call.
void ModemSimulator::onReadable()
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_input.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EAGAIN)
            break;
        return;
    }
    process();
}

void ModemSimulator::process()
{
    // A silent modem swallows all input; m_busy leaves input unread until a pending answer is out.
    while (!m_busy && !m_input.isEmpty()) {
        if (m_silent) {
            m_input.clear();
            return;
        }
        // In body mode nothing is taken until Ctrl-Z or ESC arrives, so a half-typed body stays in
        // m_input; the body is echoed in one piece once it is complete.
        if (m_entry != Entry::None) {
            qsizetype end = -1;
            for (qsizetype i = 0; i < m_input.size(); ++i)
                if (m_input[i] == kCtrlZ || m_input[i] == kEsc) {
                    end = i;
                    break;
                }
            if (end < 0)
                return;
            const bool cancelled = m_input[end] == kEsc;
            m_body += m_input.left(end);
            m_input.remove(0, end + 1);
            if (m_echo)
                write(m_body);
            const QByteArray body = m_body;
            m_body.clear();
            // ESC leaves body mode, logs "<ESC>" and answers OK without storing a message.
            if (cancelled) {
                m_entry = Entry::None;
                emit received("<ESC>");
                ok();
                continue;
            }
            handleBody(body);
            continue;
        }
        // A line ends at CR; LF, Ctrl-Z and ESC inside it are dropped, and the echo goes out
        // before trimming and before any delay, so only the answer is held back.
        const qsizetype cr = m_input.indexOf('\r');
        if (cr < 0)
            return;
        QByteArray line = m_input.left(cr);
        m_input.remove(0, cr + 1);
        line.replace('\n', QByteArray()).replace(kCtrlZ, QByteArray()).replace(kEsc, QByteArray());
        if (m_echo)
            write(line + '\r');
        line = line.trimmed();
        // Blank lines get no answer at all, not even OK.
        if (line.isEmpty())
            continue;
        // The first command waits firstReplyDelayMs when set; otherwise slowAnswers for the whole
        // upper-cased line is used, 0 when absent; only if that is still 0 is a random delay
        // drawn, e.g. min 100 and max 300 give bounded(100, 301), so 100 to 300 ms.
        int delayMs = !m_firstAnswered && m_config.firstReplyDelayMs > 0
                          ? m_config.firstReplyDelayMs
                          : m_config.slowAnswers.value(line.toUpper());
        if (delayMs == 0 && m_config.answerDelayMaxMs > 0)
            delayMs = int(QRandomGenerator::global()->bounded(m_config.answerDelayMinMs, m_config.answerDelayMaxMs + 1));
        m_firstAnswered = true;
        m_holding = delayMs > 0;
        handleCommand(line);
        // The held answer is released by the timer, and m_busy keeps the next command from being
        // read before it.
        if (delayMs > 0) {
            m_holding = false;
            const QByteArray held = std::exchange(m_held, {});
            m_busy = true;
            QTimer::singleShot(delayMs, this, [this, held] {
                m_busy = false;
                write(held);
                process();
            });
        }
    }
}

void ModemSimulator::handleCommand(const QByteArray& line)
{
    // Every line is logged before any check, lines that do not start with AT included.
    m_commands << QString::fromLatin1(line);
    emit received(QString::fromLatin1(line));
    const QByteArray upper = line.toUpper();
    if (!upper.startsWith("AT")) {
        error();
        return;
    }
    // cmd is the upper-cased text after "AT"; arg keeps the original case after the first '=', and
    // without '=' indexOf gives -1, so arg is the whole line; e.g. "AT+CMEE=1" gives cmd "+CMEE=1"
    // and arg "1".
    const QByteArray cmd = upper.mid(2);
    const QByteArray arg = line.mid(line.indexOf('=') + 1);
    auto is = [&](const char* name) { return cmd == name; };
    auto starts = [&](const char* name) { return cmd.startsWith(name); };
    // Prefix matching means queries such as AT+CMGF? also need the SIM.
    const bool needsSim = starts("+CMGF") || starts("+CMGS") || starts("+CIMI") || starts("+CSCA")
                          || starts("+CMMS") || starts("+CSMS") || starts("+CSMP");

    // hangUpOn and answers match the whole upper-cased line, "AT" included, and refuses match its
    // start; all three are checked before the built-in commands, so they can override any of them,
    // AT+CPIN included.
    if (!m_config.hangUpOn.isEmpty() && upper == m_config.hangUpOn.toUpper()) {
        write("\r\nKes");  // the line goes dead in the middle of the answer
        hangUp();
        return;
    }
    if (const auto odd = m_config.answers.constFind(upper); odd != m_config.answers.constEnd()) {
        for (const QByteArray& answer : *odd)
            reply(answer);
        return;
    }
    for (const QByteArray& refused : m_config.refuses) {
        if (upper.startsWith(refused.toUpper())) {
            error();
            return;
        }
    }
    // A bare "AT" leaves cmd empty and gets OK.
    if (cmd.isEmpty() || is("&F")) {
        ok();
    } else if (is("Q0") || is("Q") || is("Q1")) {
        m_quiet = is("Q1");  // the answer comes in the new form
        ok();
    } else if (is("V1") || is("V0") || is("V")) {
        m_verbose = is("V1");  // the answer comes in the new form
        ok();
    } else if (is("E0") || is("E1") || is("E")) {
        ok();
        // OK is written before echo changes, and keepsEcho keeps echo on whatever was asked; a
        // bare ATE acts as ATE0.
        m_echo = cmd == "E1" || m_config.keepsEcho;
    } else if (is("Z")) {
        m_echo = true;
        ok();
    } else if (starts("+CMEE=")) {
        // A value that is not a number reads as 0, which hides error codes.
        m_cmee = arg.toInt();
        ok();
    } else if (is("+CPIN?")) {
        reply(m_pukLocked ? "+CPIN: SIM PUK" : simReady() ? "+CPIN: READY" : "+CPIN: SIM PIN");
        ok();
    } else if (starts("+CPIN=")) {
        // Every attempt is counted, even on a ready or PUK-locked SIM: locked gives 12, already
        // ready (or no PIN set) gives 3, a wrong PIN gives 16. With pinTries 3, the third wrong
        // PIN brings the tries left to 0 and locks the SIM; a right one restores the full count.
        ++m_pinAttempts;
        QByteArray answer;
        if (m_pukLocked) {
            answer = "+CME ERROR: 12";
        } else if (simReady()) {
            answer = "+CME ERROR: 3";
        } else if (unquoted(arg.split(',').first()) == m_config.pin.toLatin1()) {
            m_pinEntered = true;
            m_pinTriesLeft = m_config.pinTries;
            answer = "OK";
        } else {
            if (--m_pinTriesLeft <= 0)
                m_pukLocked = true;
            answer = "+CME ERROR: 16";
        }
        if (answer != "OK" && m_cmee == 0)
            answer = "ERROR";
        // The delayed answer blocks input, so nothing sent after the PIN is answered before it.
        if (m_config.pinAnswerDelayMs > 0)
            answerLater(m_config.pinAnswerDelayMs, {answer});
        else
            reply(answer);
    } else if (starts("+CPINR")) {
        if (!m_config.reportsPinTries) {
            error();
        } else {
            // Always reports the SIM PIN's tries left and their total, even after a PUK lock.
            reply("+CPINR: SIM PIN," + QByteArray::number(m_pinTriesLeft) + ',' + QByteArray::number(m_config.pinTries));
            ok();
        }
    } else if (is("+CCID") || is("+ICCID") || starts("+CRSM=")) {
        // The name is cmd up to '=', so "+CRSM=..." gives "+CRSM"; removing a name from
        // iccidCommands makes that command answer ERROR.
        const QByteArray name = cmd.left(cmd.indexOf('=') < 0 ? cmd.size() : cmd.indexOf('='));
        const QByteArray iccid = m_config.iccid.toLatin1();
        if (iccid.isEmpty() || !m_config.iccidCommands.contains(name)) {
            error();
        } else if (name == "+CRSM") {
            // Only this exact argument string is accepted; any other gets +CME ERROR 4.
            if (arg.trimmed() != "176,12258,0,0,10") {
                cmeError(4);
                return;
            }
            // EF ICCID: the digits in swapped pairs, padded with F.
            QByteArray padded = iccid.leftJustified(20, 'F');
            QByteArray record;
            for (int i = 0; i + 1 < padded.size(); i += 2)
                record.append(padded[i + 1]).append(padded[i]);
            reply("+CRSM: 144,0,\"" + record + '"');
            ok();
        } else {
            reply(name + ": " + iccid);
            ok();
        }
    } else if (needsSim && !simReady()) {
        if (starts("+CMGS"))
            cmsError(311);
        else
            cmeError(11);
    } else if (starts("+CMGF=")) {
        // The mode must be one the config offers, else +CMS ERROR 303; a non-numeric argument
        // reads as 0, PDU mode.
        const int mode = arg.trimmed().toInt();
        if ((mode == 0 && m_config.pduMode) || (mode == 1 && m_config.textMode)) {
            m_mode = mode;
            ok();
        } else {
            cmsError(303);
        }
    } else if (is("+CMGF?")) {
        reply("+CMGF: " + QByteArray::number(m_mode));
        ok();
    } else if (is("+CGMM") || is("+GMM")) {
        reply(m_config.model.toLatin1());
        ok();
    } else if (is("+CGMI") || is("+GMI")) {
        reply(m_config.manufacturer.toLatin1());
        ok();
    } else if (is("+CGMR") || is("+GMR")) {
        reply(m_config.firmware.toLatin1());
        ok();
    } else if (is("+CGSN") || is("+GSN")) {
        reply(m_config.imei.toLatin1());
        ok();
    } else if (is("+CIMI")) {
        reply(m_config.imsi.toLatin1());
        ok();
    } else if (is("+COPS?")) {
        reply(m_config.operatorName.isEmpty() ? QByteArray("+COPS: 0")
                                              : "+COPS: 0,0,\"" + m_config.operatorName.toLatin1() + "\",2");
        ok();
    } else if (is("+CREG?")) {
        // An empty operator name means not registered: +CREG status 2 and +COPS with no name.
        reply(m_config.operatorName.isEmpty() ? "+CREG: 0,2" : "+CREG: 0,1");
        ok();
    } else if (is("+CBC")) {
        if (m_config.battery < 0) {
            error();
        } else {
            reply("+CBC: 0," + QByteArray::number(m_config.battery));
            ok();
        }
    } else if (is("+CSQ")) {
        reply("+CSQ: " + QByteArray::number(m_config.rssi) + ",99");
        ok();
    } else if (is("+CSMS?")) {
        reply("+CSMS: 0,1,1,1");
        ok();
    } else if (starts("+CMMS")) {
        // The query reports 0 and a set form is accepted without being stored.
        if (m_config.concatLink) {
            if (cmd.endsWith('?'))
                reply("+CMMS: 0");
            ok();
        } else {
            error();
        }
    } else if (starts("+CSCA=")) {
        // In UCS2 the number must come as hex groups of four, else +CMS ERROR 305; the query
        // converts it back the same way.
        const auto smsc = fromCharset(unquoted(arg.split(',').first()));
        if (!smsc) {
            cmsError(305);
            return;
        }
        m_smsc = QString::fromLatin1(*smsc);
        ok();
    } else if (is("+CSCA?")) {
        reply("+CSCA: \"" + toCharset(m_smsc.toLatin1()) + "\",145");
        ok();
    } else if (starts("+CSMP=")) {
        // Fields 1, 2 and 4 are kept and the third is ignored; missing ones read as 0, so
        // AT+CSMP=49,167,0,8 gives first octet 49, validity 167 and DCS 8, and AT+CSMP=49 sets
        // validity and DCS to 0.
        const QList<QByteArray> v = arg.split(',');
        m_csmpFirst = v.value(0).toInt();
        m_csmpValidity = v.value(1).toInt();
        m_csmpDcs = v.value(3).toInt();
        ok();
    } else if (starts("+CSCS=")) {
        // Only these three sets are accepted, stored in capitals.
        const QByteArray set = unquoted(arg).toUpper();
        if (set != "GSM" && set != "IRA" && set != "UCS2") {
            cmeError(4);
            return;
        }
        m_charset = set;
        ok();
    } else if (is("+CSCS?")) {
        reply("+CSCS: \"" + m_charset + '"');
        ok();
    } else if (starts("+CNMI=")) {
        // The second field is <mt>: AT+CNMI=2,1 sets routing 1, and a missing field gives 0.
        m_routing = arg.split(',').value(1).trimmed().toInt();
        ok();
    } else if (starts("+CSDH=")) {
        // Only exactly "1" turns the extra fields on; any other value turns them off.
        m_csdh = arg.trimmed() == "1";
        ok();
    } else if (starts("+CMGS=")) {
        // PDU mode needs a positive length, which handleBody later checks against the PDU; text
        // mode needs a quoted number that is valid in the current character set.
        if (m_mode == 0) {
            bool okLength = false;
            m_pduLength = arg.trimmed().toInt(&okLength);
            if (!okLength || m_pduLength <= 0) {
                cmsError(304);
                return;
            }
            m_entry = Entry::Pdu;
        } else {
            const auto number = fromCharset(unquoted(arg.split(',').first()));
            if (!arg.trimmed().startsWith('"') || !number) {
                cmsError(305);
                return;
            }
            m_textNumber = QString::fromLatin1(*number);
            m_entry = Entry::Text;
        }
        // Body mode is already set, so bytes typed before the prompt stay in m_input until it is
        // out.
        if (m_config.promptDelayMs > 0) {
            // Nothing more is read until the prompt is out.
            m_busy = true;
            QTimer::singleShot(m_config.promptDelayMs, this, [this] {
                m_busy = false;
                prompt();
                process();
            });
            return;
        }
        prompt();
    } else {
        error();
    }
}

// No line end follows the '>', and afterPrompt lines follow at once, so they can mix with the body
// the client is typing.
void ModemSimulator::prompt()
{
    chatter();
    write("\r\n> ");
    for (const QByteArray& line : m_config.afterPrompt)
        write("\r\n" + line + "\r\n");
}

// A UCS2 string must be whole groups of four hex digits; each group becomes one byte, values above
// 0xFF losing their high bits: "002B0031" gives "+1", and an empty string passes as empty.
std::optional<QByteArray> ModemSimulator::fromCharset(const QByteArray& text) const
{
    if (m_charset != "UCS2")
        return text;
    static const QRegularExpression hex("^([0-9A-Fa-f]{4})*$");
    if (!hex.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    QByteArray plain;
    for (qsizetype i = 0; i < text.size(); i += 4)
        plain += char(text.mid(i, 4).toInt(nullptr, 16));
    return plain;
}

// Each byte becomes four upper-case hex digits, read unsigned: "+1" gives "002B0031".
QByteArray ModemSimulator::toCharset(const QByteArray& text) const
{
    if (m_charset != "UCS2")
        return text;
    QByteArray hex;
    for (char c : text)
        hex += QByteArray::number(quint8(c), 16).rightJustified(4, '0').toUpper();
    return hex;
}

void ModemSimulator::handleBody(const QByteArray& body)
{
    // Body mode ends before any check, so a refused body also returns the modem to commands.
    const Entry entry = m_entry;
    m_entry = Entry::None;
    Message message;
    message.raw = body.trimmed();
    if (entry == Entry::Pdu) {
        emit received("PDU " + QString::fromLatin1(message.raw));
        const QByteArray bytes = QByteArray::fromHex(message.raw);
        QString why;
        const auto decoded = gsm::decodeSubmit(bytes, &why);
        // The first byte is the SMSC part's length, so the rest must match AT+CMGS: 20 bytes
        // starting with 7 need AT+CMGS=12; isEmpty is tested first, so bytes[0] is never read on
        // an empty array.
        if (bytes.isEmpty() || bytes.size() - 1 - quint8(bytes[0]) != m_pduLength || !decoded) {
            cmsError(304);
            return;
        }
        message.pdu = *decoded;
    } else {
        emit received("TEXT " + QString::fromLatin1(message.raw));
        message.textMode = true;
        auto& d = message.pdu;
        d.recipient.international = m_textNumber.startsWith('+');
        d.recipient.digits = d.recipient.international ? m_textNumber.mid(1) : m_textNumber;
        d.dcs = quint8(m_csmpDcs);
        // Built from AT+CSMP: DCS 16 is flash, 17 is not; bit 0x20 of the first octet asks for a
        // report, and validity is kept only when (first & 0x18) == 0x10, as with the default 17.
        d.flash = (m_csmpDcs & 0x13) == 0x10;
        d.statusReport = m_csmpFirst & 0x20;
        if ((m_csmpFirst & 0x18) == 0x10)
            d.validity = quint8(m_csmpValidity);
        d.smsc = m_smsc;
        // Bits 2 and 3 of the DCS pick the body: 8 gives UCS2 hex read as big-endian pairs (an odd
        // last byte is dropped), 4 gives 8-bit hex, anything else text in the current character
        // set.
        const int alphabet = (m_csmpDcs >> 2) & 3;
        if (alphabet == 2) {
            d.coding = gsm::Coding::Ucs2;
            const QByteArray raw = QByteArray::fromHex(message.raw);
            for (int i = 0; i + 1 < raw.size(); i += 2)
                d.text.append(QChar(char16_t(quint8(raw[i]) << 8 | quint8(raw[i + 1]))));
        } else if (alphabet == 1) {
            d.coding = gsm::Coding::Data8;
            d.data = QByteArray::fromHex(message.raw);
        } else {
            const auto text = fromCharset(message.raw);
            if (!text) {
                cmsError(305);
                return;
            }
            d.text = QString::fromLatin1(*text);
        }
    }
    const QString number = (message.pdu.recipient.international ? "+" : "") + message.pdu.recipient.digits;
    // The key keeps "+" as dialled, matching the config's tables; tries are counted before the
    // drop and failure checks, so dropped and failed messages count too.
    const int tries = ++m_tries[number];

    // Counts accepted messages only: dropAfter 0 drops the very first one.
    if (m_config.dropAfter >= 0 && m_messages.size() >= m_config.dropAfter) {
        if (m_config.dropSilently)
            m_silent = true;
        else
            hangUp();
        return;
    }
    QList<QByteArray> outcome;
    // Scripted answers come before failures; such a message is stored only when a line holds
    // "+CMGS:".
    if (const auto odd = m_config.messageAnswers.constFind(number); odd != m_config.messageAnswers.constEnd()) {
        outcome = *odd;
        if (std::any_of(odd->begin(), odd->end(), [](const QByteArray& l) { return l.startsWith("+CMGS:"); }))
            m_messages.append(message);
    } else if (const auto f = m_config.failures.constFind(number);
               f != m_config.failures.constEnd() && tries > f->after && (f->times < 0 || tries <= f->after + f->times)) {
        // Written through reply directly, so the code shows even with AT+CMEE=0.
        outcome = {f->answer.isEmpty() ? "+CMS ERROR: " + QByteArray::number(f->cmsError) : f->answer};
    } else {
        m_messages.append(message);
        // References run 1 to 255 and then 0: the first message gets 1 and the 256th gets 0.
        m_reference = (m_reference + 1) % 256;
        outcome = {"+CMGS: " + QByteArray::number(m_reference), "OK"};
        // The first lostOutcomes accepted messages are stored and use up a reference but get no
        // answer at all.
        if (m_lostOutcomes < m_config.lostOutcomes) {
            ++m_lostOutcomes;
            return;
        }
    }
    // lateNumbers overrides sendDelayMs for that number; the wait blocks other commands unless
    // answersWhileSending is set.
    if (const int delay = m_config.lateNumbers.value(number, m_config.sendDelayMs); delay > 0) {
        answerLater(delay, outcome, !m_config.answersWhileSending);
        return;
    }
    for (const QByteArray& line : outcome)
        reply(line);
}

}  // namespace modemsim
