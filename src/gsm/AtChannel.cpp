#include "gsm/AtChannel.h"

#include "gsm/Errors.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gsm {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
constexpr int kCancelWaitMs = 500;
// A phone shows the '>' prompt at once. Waiting that long for it without
// running the program's events lets the message go out before anything
// repaints, so the network's time starts as soon as it can.
constexpr int kPromptQuietMs = 50;
constexpr int kStepQuietMs = 100;     // quiet wanted once every command had its answer
constexpr int kConfirmQuietMs = 200;  // quiet wanted after the confirming "AT" was answered
constexpr int kMaxChatterMs = 2000;   // longest wait for quiet on a line that keeps talking
constexpr int kGoAheadPollMs = 50;    // how often a wait asks the caller's go-ahead
constexpr int kSettleRounds = 3;
constexpr qsizetype kMaxLine = 64 * 1024;       // longer lines are noise
constexpr qsizetype kMaxPending = 4 * kMaxLine; // bytes kept while nobody reads them

QByteArray unquoted(QByteArray v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString groupOf(const QString& device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    const struct group* g = ::getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
}

// Why the device would not open, asked of the system directly: the serial
// port class folds "busy" and "not permitted" into one error.
AtChannel::OpenResult diagnose(const QString& device, const QString& label, const QString& portError)
{
    const QByteArray path = QFile::encodeName(device);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int err = errno;
    if (fd >= 0) {
        const bool terminal = ::isatty(fd);
        ::close(fd);
        if (!terminal)
            return {PortOpenFailed, QString("%1 is not a serial port: give the port of a phone or modem.").arg(label)};
        // It opens for us, so the refusal came from a lock of another program.
        return {PortBusy, QString("The port %1 is in use by another program (%2). The system's modem "
                                  "manager often holds modems: stop it or tell it to leave this device "
                                  "alone, close other programs using the port, then try again.")
                              .arg(label, portError)};
    }
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
        return {NoSuchPort, QString("There is no port %1 on this computer (%2).").arg(label, QString::fromLocal8Bit(std::strerror(err)))};
    case EACCES:
    case EPERM: {
        const QString group = groupOf(device);
        return {PortNotPermitted,
                QString("Not permitted to open the port %1: the user must be in the group that owns the "
                        "device%2 (for example: sudo adduser $USER %3), then log in again.")
                    .arg(label, group.isEmpty() ? QString() : QString(", \"%1\"").arg(group),
                         group.isEmpty() ? QString("dialout") : group)};
    }
    case EBUSY:
        return {PortBusy, QString("The port %1 is busy: another program holds it. The system's modem manager "
                                  "often does: stop it or tell it to leave this device alone, then try again.")
                              .arg(label)};
    default:
        return {PortOpenFailed, QString("The port %1 could not be opened: %2.").arg(label, QString::fromLocal8Bit(std::strerror(err)))};
    }
}

bool startsWithCI(const QByteArray& line, const char* prefix)
{
    const qsizetype n = qsizetype(qstrlen(prefix));
    return line.size() >= n && qstrnicmp(line.constData(), prefix, size_t(n)) == 0;
}

// The "+NAME:" a command's information lines start with ("AT+CSQ" -> "+CSQ:");
// empty for commands that have none ("ATE0", "AT").
QByteArray ownPrefix(const QByteArray& command)
{
    const QByteArray c = command.trimmed().toUpper();
    if (c.size() < 4 || !c.startsWith("AT") || !QByteArrayView("+^*$%").contains(c[2]))
        return {};
    qsizetype end = 3;
    while (end < c.size() && c[end] != '=' && c[end] != '?' && c[end] != ';')
        ++end;
    return c.mid(2, end - 2) + ':';
}

// Commands after which "NO CARRIER", "BUSY" ... end a call attempt; after any
// other they can only be the end of somebody's call, announced unasked.
bool dials(const QByteArray& command)
{
    const QByteArray c = command.trimmed().toUpper();
    return c.startsWith("ATD") || c.startsWith("ATA") || c.startsWith("ATO");
}

// Unsolicited result codes of 3GPP TS 27.005 / 27.007 that phones send whenever they like.
constexpr const char* kUnsolicited[] = {
    "+CMTI:", "+CMT:", "+CDSI:", "+CDS:", "+CBMI:", "+CBM:", "+CREG:", "+CGREG:", "+CEREG:",
    "+CRING:", "+CLIP:", "+CCWA:", "+CUSD:", "+CIEV:", "+CSSI:", "+CSSU:", "+CGEV:", "+CPIN:",
    "+CTZV:", "+CTZE:",
};
constexpr const char* kCallEnds[] = {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"};
// Bare words phones announce their start-up and their SIM with, whenever they like.
constexpr const char* kBareUnsolicited[] = {"RING", "RDY", "SMS Ready", "Call Ready", "PB DONE", "^SYSSTART", "NORMAL POWER DOWN"};

bool unsolicited(const QByteArray& line, const QByteArray& prefix, bool dialling)
{
    if (!prefix.isEmpty() && startsWithCI(line, prefix.constData()))
        return false;
    for (const char* word : kBareUnsolicited)
        if (line.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    if (!dialling)
        for (const char* end : kCallEnds)
            if (line.compare(end, Qt::CaseInsensitive) == 0)
                return true;
    for (const char* code : kUnsolicited)
        if (startsWithCI(line, code))
            return true;
    return false;
}

// A new message or a broadcast shown in full, and a PDU-mode status report
// ("+CDS: <length>"), carry their content on the line that follows.
bool twoLine(const QByteArray& line)
{
    if (startsWithCI(line, "+CMT:") || startsWithCI(line, "+CBM:"))
        return true;
    if (!startsWithCI(line, "+CDS:"))
        return false;
    bool number = false;
    line.mid(5).trimmed().toInt(&number);
    return number;
}

// A new message shown in full in text mode, "+CMT: <oa>,[<alpha>],<scts>", may
// hold line ends and anything else in its text; where the phone shows the
// header (AT+CSDH=1), seven more fields end with the text's length, which
// says where it ends. -1 when the header gives none.
qsizetype textLength(const QByteArray& line)
{
    if (!startsWithCI(line, "+CMT:"))
        return -1;
    const QByteArray rest = line.mid(5).trimmed();
    if (!rest.startsWith('"'))
        return -1;  // PDU mode: the PDU follows on one line of hex digits
    QList<QByteArray> fields(1);
    bool quoted = false;
    for (char c : rest) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            fields.append(QByteArray());
        else
            fields.last() += c;
    }
    bool number = false;
    const qsizetype length = fields.last().trimmed().toLongLong(&number);
    return fields.size() >= 10 && number && length >= 0 && length <= kMaxLine ? length : -1;
}

// A new message shown in full in text mode without its length: where its text
// ends cannot be told.
bool textOfUnknownLength(const QByteArray& line)
{
    return startsWithCI(line, "+CMT:") && line.mid(5).trimmed().startsWith('"') && textLength(line) < 0;
}

// The answer a message gets: its reference, or a refusal.
bool messageAnswer(const Reply& r)
{
    return r.has("+CMGS:") || r.kind == Reply::CmsError;
}

// A "+NAME:" line, or one with another prefix phones give their own
// announcements ("^SYSINFO:", "*PSREADY:", "%CGEV:" ...), that is not the
// command's own.
bool foreignLine(const QByteArray& line, const QByteArray& prefix)
{
    if (line.size() < 3 || !QByteArrayView("+^*$%#!").contains(line[0]))
        return false;
    if (!prefix.isEmpty() && startsWithCI(line, prefix.constData()))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 2)
        return false;
    for (qsizetype i = 1; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(line[i])))
            return false;
    return true;
}

}  // namespace

bool Reply::has(const QByteArray& prefix) const
{
    for (const QByteArray& line : lines)
        if (startsWithCI(line, prefix.constData()))
            return true;
    return false;
}

QByteArray Reply::value(const QByteArray& prefix) const
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (startsWithCI(lines[i], prefix.constData()))
            return lines[i].mid(prefix.size()).trimmed();
    return {};
}

QByteArray Reply::ownValue(const std::function<bool(const QByteArray&)>& wanted) const
{
    std::optional<QByteArray> last;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (foreignLine(lines[i], prefix))
            continue;
        QByteArray v = lines[i];
        if (v.startsWith('+') || v.startsWith('^')) {
            const qsizetype colon = v.indexOf(':');
            if (colon > 0)
                v = v.mid(colon + 1);
        }
        v = unquoted(v);
        if (!wanted || wanted(v))
            return v;
        if (!last)
            last = v;
    }
    return last.value_or(QByteArray());
}

AtChannel::AtChannel(QObject* parent) : QObject(parent) {}

AtChannel::~AtChannel() = default;

bool AtChannel::isOpen() const
{
    return m_port && m_port->isOpen();
}

AtChannel::OpenResult AtChannel::open(const QString& device, const LineSettings& settings, const QString& label)
{
    close();
    m_lost = false;
    m_interrupted = false;
    const QFileInfo info(device);
    const QString path = info.exists() ? info.canonicalFilePath() : device;
    if (path != m_device)
        m_answerOwed = false;  // another phone owes us nothing
    m_device = path;
    if (!info.exists() && !info.isSymLink())
        return diagnose(path, label, {});

    m_pseudoTerminal = path.startsWith("/dev/pts/");
    m_port = new QSerialPort(this);
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString why = m_port->errorString();
        const auto error = m_port->error();
        delete m_port;
        m_port = nullptr;
        if (error == QSerialPort::DeviceNotFoundError)
            return {NoSuchPort, QString("There is no port %1 on this computer.").arg(label)};
        return diagnose(path, label, why);
    }
    connect(m_port, &QSerialPort::readyRead, this, &AtChannel::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onPortError(e); });
    if (const QString refused = apply(settings); !refused.isEmpty()) {
        close();
        return {InvalidSetting, QString("The port %1 does not accept %2.").arg(label, refused)};
    }
    return {};
}

void AtChannel::close()
{
    if (m_port) {
        m_port->disconnect(this);
        m_port->close();
        m_port->deleteLater();
        m_port = nullptr;
    }
    m_buffer.clear();
    m_scanned = 0;
    m_skipLine = false;
    m_textLeft = 0;
    m_textLineEnd = false;
    m_skipRest = false;
    m_prompted = false;
    m_bodyEcho.clear();
    m_outstanding = 0;
    m_outOfStep = false;
    m_silentAt.reset();
}

QString AtChannel::apply(const LineSettings& s)
{
    if (!isOpen())
        return {};
    const QChar p = s.parity.trimmed().isEmpty() ? QChar('N') : s.parity.trimmed().at(0).toUpper();
    const QString sb = s.stopBits.trimmed();

    QStringList invalid;  // values no port could take
    if (s.baudRate <= 0)
        invalid << QString("the baud rate %1").arg(s.baudRate);
    if (s.dataBits < 5 || s.dataBits > 8)
        invalid << QString("%1 data bits").arg(s.dataBits);
    if (!QStringView(u"NEOMS").contains(p))
        invalid << QString("the parity \"%1\"").arg(s.parity);
    if (sb != "1" && sb != "1.5" && sb != "2")
        invalid << QString("%1 stop bits").arg(s.stopBits);
    if (s.flowControl < 0 || s.flowControl > 2)
        invalid << QString("the flow control %1").arg(s.flowControl);
    if (!invalid.isEmpty())
        return invalid.join(", ");

    const QSerialPort::Parity parity = p == 'E' ? QSerialPort::EvenParity
                                       : p == 'O' ? QSerialPort::OddParity
                                       : p == 'M' ? QSerialPort::MarkParity
                                       : p == 'S' ? QSerialPort::SpaceParity
                                                  : QSerialPort::NoParity;
    const QSerialPort::StopBits stop = sb == "2" ? QSerialPort::TwoStop
                                       : sb == "1.5" ? QSerialPort::OneAndHalfStop
                                                     : QSerialPort::OneStop;
    const QSerialPort::FlowControl flow = s.flowControl == 1 ? QSerialPort::HardwareControl
                                          : s.flowControl == 2 ? QSerialPort::SoftwareControl
                                                               : QSerialPort::NoFlowControl;
    QStringList refused;  // values this device would not take
    if (!m_port->setBaudRate(s.baudRate))
        refused << QString("the baud rate %1").arg(s.baudRate);
    // A pseudo-terminal carries bytes, not framed bits: it keeps no data bits,
    // parity or stop bits, and refusing them would refuse the device.
    if (!m_port->setDataBits(QSerialPort::DataBits(s.dataBits)) && !m_pseudoTerminal)
        refused << QString("%1 data bits").arg(s.dataBits);
    if (!m_port->setParity(parity) && !m_pseudoTerminal)
        refused << QString("the parity \"%1\"").arg(s.parity);
    if (!m_port->setStopBits(stop) && !m_pseudoTerminal)
        refused << QString("%1 stop bits").arg(s.stopBits);
    if (!m_port->setFlowControl(flow))
        refused << QString("the flow control %1").arg(s.flowControl);

    // Many phones listen only while DTR is up. Pseudo-terminals and some adapters
    // have no modem-control lines at all: that is no fault of the link.
    m_port->setDataTerminalReady(true);
    if (flow != QSerialPort::HardwareControl)
        m_port->setRequestToSend(true);
    m_port->clearError();
    return refused.join(", ");
}

void AtChannel::onReadyRead()
{
    m_buffer += m_port->readAll();
    ++m_reads;
    m_lastByte.restart();
    // Bytes nobody waits for are read here too: noise without line ends must not pile up.
    if (m_buffer.size() > kMaxPending) {
        m_buffer = m_buffer.right(kMaxLine);
        m_scanned = 0;
    }
    emit progressed();
}

void AtChannel::onPortError(int error)
{
    // End-of-file comes as a read error, a vanished device as a resource error;
    // either way nothing more will come, and a device at end-of-file stays
    // readable, so its notifier is stopped rather than left spinning.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    m_lost = true;
    m_answerOwed = false;  // nothing more comes from this device
    for (QSocketNotifier* notifier : m_port->findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    emit progressed();
}

void AtChannel::writeCommand(const QByteArray& command)
{
    ++m_outstanding;
    writeRaw(command + '\r');
}

void AtChannel::writeRaw(const QByteArray& data)
{
    m_port->write(data);
    m_port->flush();
}

void AtChannel::absorbInput()
{
    if (!m_port)
        return;
    // What the port holds already, not only what was read so far: an answer
    // that came just before a command must not be taken for the command's.
    m_port->waitForReadyRead(0);
    takeStale();
    if (promptWaiting())
        m_outOfStep = true;  // a text entry left open: settling leaves it unsent
}

void AtChannel::takeStale()
{
    Reply stale;
    while (takeLines(stale, {}, true)) {
        if (messageAnswer(stale))
            m_answerOwed = false;
        stale = Reply{};
    }
}

bool AtChannel::answerOwed()
{
    if (m_answerOwed && m_owedUntil.hasExpired())
        m_answerOwed = false;
    return m_answerOwed;
}

AtChannel::Wait AtChannel::waitOwed(int ms)
{
    const qint64 left = qBound(qint64(0), m_owedUntil.remainingTime(), qint64(ms));
    return waitFor([&] {
        takeStale();
        return !m_answerOwed;
    }, int(left));
}

bool AtChannel::awaitOwed(int ms)
{
    if (!answerOwed())
        return true;
    const Wait w = waitOwed(ms);
    return w == Wait::Done || (w == Wait::Timeout && !answerOwed());
}

bool AtChannel::promptWaiting() const
{
    if (m_prompted)
        return true;
    for (char c : m_buffer) {
        if (c == '>')
            return true;
        if (c != ' ' && c != '\r' && c != '\n')
            return false;
    }
    return false;
}

void AtChannel::takePrompt()
{
    if (m_prompted)
        m_prompted = false;  // its line is taken already
    else
        m_buffer.remove(0, m_buffer.indexOf('>') + 1);
    m_scanned = 0;
}

bool AtChannel::skipBodyEcho(const QByteArray& command)
{
    if (m_bodyEcho.isEmpty())
        return true;
    // Unsolicited lines the phone put right after its prompt come before the echo.
    for (;;) {
        const qsizetype from = m_buffer.startsWith(' ') ? 1 : 0;
        qsizetype begin = from;
        while (begin < m_buffer.size() && (m_buffer[begin] == '\r' || m_buffer[begin] == '\n'))
            ++begin;
        if (begin == from)
            break;
        qsizetype end = begin;
        while (end < m_buffer.size() && m_buffer[end] != '\r' && m_buffer[end] != '\n')
            ++end;
        if (end == m_buffer.size())
            return false;  // the line is still coming
        const QByteArray line = m_buffer.mid(begin, end - begin).trimmed();
        if (!unsolicited(line, ownPrefix(command), false) || twoLine(line) || textLength(line) >= 0)
            break;
        m_buffer.remove(0, end);
        m_scanned = 0;
    }
    // Right after the prompt's '>' (and the blank most modems put behind it).
    const QByteArray spaced = ' ' + m_bodyEcho;
    for (const QByteArray& echo : {m_bodyEcho, spaced}) {
        if (m_buffer.startsWith(echo)) {
            m_buffer.remove(0, echo.size());
            m_scanned = 0;
            m_bodyEcho.clear();
            return true;
        }
    }
    if (m_bodyEcho.startsWith(m_buffer) || spaced.startsWith(m_buffer))
        return false;  // what came so far may still be the echo
    m_bodyEcho.clear();  // this modem does not echo
    return true;
}

bool AtChannel::takeLines(Reply& reply, const QByteArray& command, bool late)
{
    const bool dialling = dials(command);
    const bool submitting = reply.prefix == "+CMGS:";
    qsizetype start = 0;
    bool final = false;
    qsizetype i = m_scanned;
    while (i < m_buffer.size() && !final && !m_prompted) {
        if (m_textLineEnd || m_textLeft > 0) {
            // A new message's text: its length, not its lines, says where it ends.
            if (m_textLineEnd) {
                if (m_buffer.at(i) == '\n')
                    ++i;
                m_textLineEnd = false;
            } else {
                const qsizetype n = qMin(m_textLeft, m_buffer.size() - i);
                i += n;
                m_textLeft -= n;
                m_skipRest = m_textLeft == 0;
            }
            start = i;
            continue;
        }
        const char c = m_buffer.at(i);
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        QByteArray line = m_buffer.mid(start, i - start);
        start = ++i;
        if (m_skipRest) {
            m_skipRest = false;
            continue;
        }
        // Line noise: a NUL or an escape never belongs to an answer.
        line.replace(kCtrlZ, QByteArray()).replace('\0', QByteArray()).replace(kEsc, QByteArray());
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (m_skipLine) {
            m_skipLine = false;
            continue;
        }
        if (line.compare(command, Qt::CaseInsensitive) == 0)
            continue;  // the command's echo
        if (line == ">") {
            m_prompted = !reply.handedOver;  // a prompt that unsolicited lines followed
            continue;
        }
        if (unsolicited(line, reply.prefix, dialling)) {
            if (const qsizetype length = textLength(line); length >= 0) {
                m_textLeft = length;
                m_textLineEnd = c == '\r';
            } else {
                m_skipLine = twoLine(line);
                reply.uncertain = reply.uncertain || textOfUnknownLength(line);
            }
            continue;
        }
        if (line == "OK" || (m_numericResults && line == "0")) {
            reply.kind = Reply::Ok;
        } else if (startsWithCI(line, "+CMS ERROR:") || startsWithCI(line, "+CME ERROR:")) {
            reply.kind = startsWithCI(line, "+CMS") ? Reply::CmsError : Reply::CmeError;
            bool ok = false;
            reply.code = line.mid(11).trimmed().toInt(&ok);
            if (!ok || reply.code < 0)
                reply.code = -1;
        } else if (line == "ERROR" || line == "COMMAND NOT SUPPORT" || (m_numericResults && line == "4")
                   || (dialling && std::any_of(std::begin(kCallEnds), std::end(kCallEnds),
                                               [&](const char* end) { return line == end; }))) {
            reply.kind = Reply::Error;
        } else {
            reply.lines.append(line);
            continue;
        }
        if (!late && !submitting && reply.has("+CMGS:")) {
            // A message's answer that came after its wait gave up: no other command's.
            m_answerOwed = false;
            reply.lines.clear();
            reply.kind = Reply::Timeout;
            reply.code = -1;
            continue;
        }
        reply.finalLine = line;
        final = true;
        ++m_finals;
        if (m_outstanding > 0)
            --m_outstanding;
        else
            m_outOfStep = true;  // an answer nobody asked for: an older one came late
    }
    m_buffer.remove(0, start);
    m_scanned = final || m_prompted ? 0 : m_buffer.size();
    if (m_scanned > kMaxLine) {
        // No modem line is this long: noise on the line.
        m_buffer.clear();
        m_scanned = 0;
    }
    return final;
}

// `quietMs`: how long to wait first without running other events.
AtChannel::Wait AtChannel::waitFor(const std::function<bool()>& done, int timeoutMs, int quietMs, Cancel cancel)
{
    if (isAborted())
        return Wait::Aborted;
    const bool cancellable = cancel == Cancel::Allowed && m_goAhead;
    if (cancellable && withheld())
        return Wait::Withheld;
    if (done())
        return Wait::Done;
    if (m_lost)
        return Wait::Lost;
    if (quietMs > 0) {
        QElapsedTimer quiet;
        quiet.start();
        const qint64 limit = qMin(quietMs, timeoutMs);
        while (!m_lost && !m_aborted && quiet.elapsed() < limit &&
               m_port->waitForReadyRead(int(limit - quiet.elapsed()))) {
            if (done())
                return Wait::Done;
        }
        if (m_aborted)
            return Wait::Aborted;
        if (m_lost)
            return Wait::Lost;
        timeoutMs -= int(quiet.elapsed());
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse one may end a wait early
    bool finished = false;
    bool timedOut = false;
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(this, &AtChannel::progressed, &loop, [&] {
        if (m_aborted || (finished = done()) || m_lost)
            loop.quit();
    });
    // The caller's windows give no sign when they stop wanting the call: asked.
    QTimer asking;
    if (cancellable) {
        connect(&asking, &QTimer::timeout, &loop, [&] {
            if (withheld())
                loop.quit();
        });
        asking.start(kGoAheadPollMs);
    }
    timer.start(qMax(timeoutMs, 0));
    loop.exec();
    if (m_aborted)
        return Wait::Aborted;
    if (finished)
        return Wait::Done;
    if (m_lost)
        return Wait::Lost;
    if (timedOut)
        return Wait::Timeout;
    if (cancellable && m_withheld)
        return Wait::Withheld;
    // Ended from outside: the program is quitting, and every local loop
    // returns at once until it has. Nothing more will be read meanwhile.
    m_interrupted = true;
    return Wait::Aborted;
}

Reply AtChannel::failed(Wait w, Reply reply)
{
    if (w == Wait::Timeout || (w == Wait::Withheld && m_outstanding > 0))
        m_outOfStep = true;  // its answer may still come
    reply.kind = w == Wait::Lost       ? Reply::LinkLost
                 : w == Wait::Aborted  ? Reply::Aborted
                 : w == Wait::Withheld ? Reply::Withheld
                                       : Reply::Timeout;
    return reply;
}

bool AtChannel::ready(Reply& reply, int timeoutMs)
{
    if (isAborted() || !isOpen() || m_lost) {
        reply = failed(isAborted() ? Wait::Aborted : Wait::Lost, reply);
        return false;
    }
    absorbInput();
    if (!m_outOfStep)
        return true;
    if (withheld()) {
        reply = failed(Wait::Withheld, reply);
        return false;
    }
    // Nothing at all came since the modem last left a whole time-out unanswered:
    // waiting once more would only cost another.
    if (m_silentAt && *m_silentAt == m_reads) {
        reply = failed(Wait::Timeout, reply);
        return false;
    }
    const Settled settled = settle(timeoutMs, timeoutMs);
    if (settled.answered)
        return true;
    reply = failed(isAborted() ? Wait::Aborted : m_lost ? Wait::Lost : m_withheld ? Wait::Withheld : Wait::Timeout, reply);
    return false;
}

bool AtChannel::withheld()
{
    if (!m_withheld && m_goAhead && !m_goAhead())
        m_withheld = true;
    return m_withheld;
}

bool AtChannel::goAhead(Reply& reply)
{
    if (!withheld())
        return true;
    reply.kind = Reply::Withheld;
    return false;
}

Reply AtChannel::command(const QByteArray& command, int timeoutMs, Cancel cancel)
{
    Reply reply;
    reply.prefix = ownPrefix(command);
    if (!ready(reply, timeoutMs) || !goAhead(reply))
        return reply;
    writeCommand(command);
    reply.written = true;
    const Wait w = waitFor([&] {
        if (takeLines(reply, command))
            return true;
        if (promptWaiting()) {
            reply.kind = Reply::Prompt;
            return true;
        }
        return false;
    }, timeoutMs, 0, cancel);
    if (w != Wait::Done)
        return failed(w, reply);
    if (reply.kind == Reply::Prompt)
        cancelTextEntry();
    return reply;
}

Reply AtChannel::submit(const QByteArray& command, const QByteArray& body, int promptMs, int timeoutMs,
                        const std::function<void()>& written)
{
    Reply reply;
    reply.prefix = ownPrefix(command);
    if (!ready(reply, timeoutMs))
        return reply;
    if (answerOwed()) {
        // An earlier message's answer may still come, and would pass for this one's.
        const Wait w = waitOwed(std::numeric_limits<int>::max());
        if (w == Wait::Lost || w == Wait::Aborted || w == Wait::Withheld)
            return failed(w, reply);
        m_answerOwed = false;  // it came, or it can be expected no longer
        if (!ready(reply, timeoutMs))
            return reply;
    }
    if (!goAhead(reply))
        return reply;
    writeCommand(command);
    reply.written = true;
    bool prompt = false;
    Wait w = waitFor([&] {
        // Before the prompt only a refusal ends the wait.
        while (takeLines(reply, command)) {
            if (reply.kind != Reply::Ok)
                return true;
            reply.lines.clear();
            reply.finalLine.clear();
        }
        return prompt = promptWaiting();
    }, promptMs, kPromptQuietMs);
    if (w == Wait::Timeout) {
        cancelTextEntry();
        reply.kind = Reply::NoPrompt;
        return reply;
    }
    if (w == Wait::Done && !prompt && reply.uncertain) {
        // The refusal may have been a new message's text, and the prompt may
        // still come: whatever follows must not be taken as message text.
        cancelTextEntry();
    }
    if ((w == Wait::Aborted || w == Wait::Withheld) && isOpen()) {
        // Given up before the body: the phone may be showing its prompt, and
        // would take whatever comes next as message text.
        writeRaw(QByteArray(1, kEsc));
    }
    if (w != Wait::Done)
        return failed(w, reply);
    if (!prompt)
        return reply;
    // The prompt may have been long in coming: the text goes only if still wanted.
    if (Reply refusal; !goAhead(refusal)) {
        cancelTextEntry();
        return refusal;
    }

    takePrompt();
    reply.lines.clear();
    m_bodyEcho = body;
    writeRaw(body + kCtrlZ);
    reply.handedOver = true;
    if (written)
        written();
    // The phone has the text: its answer alone tells what became of it.
    w = waitFor([&] { return skipBodyEcho(command) && takeLines(reply, command); }, timeoutMs, 0, Cancel::Never);
    m_bodyEcho.clear();
    if (w != Wait::Done) {
        m_answerOwed = !m_lost && !reply.has("+CMGS:");
        m_owedUntil.setRemainingTime(qint64(kOwedTimeouts) * timeoutMs);
        return failed(w, reply);
    }
    return reply;
}

void AtChannel::cancelTextEntry()
{
    // ESC leaves text entry unsent; the modem's answer to it is the command's
    // final result code.
    m_buffer.clear();
    m_scanned = 0;
    m_prompted = false;
    writeRaw(QByteArray(1, kEsc));
    Reply ignored;
    if (waitFor([&] { return takeLines(ignored, {}); }, kCancelWaitMs, 0, Cancel::Never) != Wait::Done)
        m_outOfStep = true;
}

bool AtChannel::probe(int windowMs, int tryMs)
{
    if (isAborted() || !isOpen() || m_lost || withheld())
        return false;
    QElapsedTimer clock;
    clock.start();
    if (!m_outOfStep)
        absorbInput();
    static const QByteArray kQuiet = "ATQ0";
    static const QByteArray kProbe = "ATV1";
    // Until ATV1 is answered the phone may still give numeric result codes.
    m_numericResults = true;
    const auto words = qScopeGuard([this] { m_numericResults = false; });
    bool answered = false;
    bool tried = false;
    quint64 heard = 0;  // reads when the last try was written
    bool odd = false;   // what came suggests answers owed from before
    while (clock.elapsed() < windowMs) {
        // Tried again only while the line stays silent: a modem that said
        // anything is awake, and more tries would only pile up its answers.
        if (!tried || (!answered && m_reads == heard)) {
            // A phone left showing its '>' prompt (a program ended in the middle
            // of a message) takes the commands as message text; ESC leaves that unsent.
            if (tried)
                writeRaw(QByteArray(1, kEsc));
            writeCommand(kQuiet);
            writeCommand(kProbe);
            heard = m_reads;
            tried = true;
        }
        const Wait w = waitFor([&] {
            if (promptWaiting()) {
                takePrompt();
                writeRaw(QByteArray(1, kEsc));
                odd = true;
            }
            for (Reply reply; takeLines(reply, kProbe); reply = Reply{}) {
                answered = true;  // any final result code: somebody answers
                reply.lines.removeIf([](const QByteArray& line) { return line.compare(kQuiet, Qt::CaseInsensitive) == 0; });
                // Both are answered OK without information lines: anything else came from before.
                odd = odd || reply.kind != Reply::Ok || !reply.lines.isEmpty();
            }
            return answered && m_outstanding == 0;
        }, int(qMin<qint64>(tryMs, windowMs - clock.elapsed())));
        if (w == Wait::Lost || w == Wait::Aborted || w == Wait::Withheld)
            return false;
        if (w == Wait::Done)
            break;
    }
    if (m_outstanding > 0 || odd)
        m_outOfStep = true;  // an answer may be owed that is not ours
    if (!answered)
        return false;
    return m_outOfStep ? settle(windowMs, windowMs).answered : true;
}

qint64 AtChannel::quietFor(const QElapsedTimer& since) const
{
    const qint64 sinceStart = since.elapsed();
    return m_lastByte.isValid() ? qMin(sinceStart, m_lastByte.elapsed()) : sinceStart;
}

Settled AtChannel::settle(int giveUpMs, int answerMs, Cancel cancel)
{
    Settled s;
    Reply pending;
    bool haveLate = false;
    const auto collect = [&] {
        while (takeLines(pending, "AT", true)) {
            if (messageAnswer(pending))
                m_answerOwed = false;
            s.uncertain = s.uncertain || pending.uncertain;
            s.numbered = s.numbered || pending.has("+CMGS:");
            if (!haveLate)
                s.late = pending;
            haveLate = true;
            pending = Reply{};
        }
        s.uncertain = s.uncertain || pending.uncertain;
        s.numbered = s.numbered || pending.has("+CMGS:");
        if (promptWaiting()) {
            // A text entry that opened late is left unsent.
            takePrompt();
            writeRaw(QByteArray(1, kEsc));
        }
        if (!haveLate)
            s.late.lines = pending.lines;
    };
    // Waits while answers are owed, each up to `owedMs` after the one before
    // it came, then until the line has been quiet for `quietMs`; a phone that
    // chatters on is cut short.
    const auto drain = [&](int owedMs, int quietMs) {
        QElapsedTimer start;
        start.start();
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        QElapsedTimer chattering;  // since nothing was owed any more
        int finals = m_finals;
        for (;;) {
            collect();
            if (m_finals != finals) {
                finals = m_finals;
                sinceAnswer.restart();
            }
            const bool owed = m_outstanding > 0 && sinceAnswer.elapsed() < owedMs;
            if (!owed && !chattering.isValid())
                chattering.start();
            const qint64 quiet = quietFor(start);
            if (!owed && (quiet >= quietMs || chattering.elapsed() >= kMaxChatterMs))
                return true;
            const qint64 wait = owed ? owedMs - sinceAnswer.elapsed()
                                     : qMin(quietMs - quiet, kMaxChatterMs - chattering.elapsed());
            const quint64 reads = m_reads;
            const Wait w = waitFor([&] { return m_reads != reads; }, int(qMax<qint64>(wait, 1)), 0, cancel);
            if (w == Wait::Lost || w == Wait::Aborted || w == Wait::Withheld)
                return false;
        }
    };

    if (cancel == Cancel::Allowed && withheld())
        return s;
    for (int round = 0; round < kSettleRounds; ++round) {
        if (!drain(giveUpMs, kStepQuietMs))
            return s;
        m_outstanding = 0;  // what has not come by now is written off
        const int before = m_finals;
        writeCommand("AT");
        const Wait w = waitFor([&] {
            collect();
            return m_finals > before;
        }, answerMs, 0, cancel);
        if (w != Wait::Done) {
            m_outOfStep = true;
            if (w == Wait::Timeout)
                m_silentAt = m_reads;
            return s;
        }
        // A second answer soon after shows that the first was an older command's.
        if (!drain(0, kConfirmQuietMs))
            return s;
        if (m_finals == before + 1) {
            m_outOfStep = false;
            m_silentAt.reset();
            s.answered = true;
            return s;
        }
    }
    // The modem answers, but more often than it is asked: try again next time.
    m_outOfStep = true;
    s.answered = true;
    return s;
}

bool AtChannel::numberedAfterRefusal(int quietMs)
{
    bool numbered = false;
    Reply pending;
    QElapsedTimer start;
    start.start();
    for (;;) {
        for (; takeLines(pending, "AT", true); pending = Reply{}) {
            if (messageAnswer(pending))
                m_answerOwed = false;
            numbered = numbered || pending.has("+CMGS:");
        }
        numbered = numbered || pending.has("+CMGS:");
        const qint64 quiet = quietFor(start);
        if (quiet >= quietMs || start.elapsed() >= kMaxChatterMs)
            return numbered;
        const quint64 reads = m_reads;
        // Only after a message's text: heard out whatever the caller says.
        const Wait w = waitFor([&] { return m_reads != reads; }, int(quietMs - quiet), 0, Cancel::Never);
        if (w == Wait::Lost || w == Wait::Aborted)
            return numbered;
    }
}

bool AtChannel::pause(int ms)
{
    const Wait w = waitFor([] { return false; }, ms);
    return w != Wait::Aborted && w != Wait::Withheld;
}

void AtChannel::abort()
{
    m_aborted = true;
    emit progressed();
}

}  // namespace gsm
