#include "gsm/AtChannel.h"

#include "gsm/Errors.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gsm {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
constexpr int kCancelWaitMs = 500;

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
        ::close(fd);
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
    return line.toUpper().startsWith(prefix);
}

}  // namespace

QByteArray Reply::value(const QByteArray& prefix) const
{
    for (const QByteArray& line : lines)
        if (line.toUpper().startsWith(prefix.toUpper()))
            return line.mid(prefix.size()).trimmed();
    return {};
}

QByteArray Reply::firstValue() const
{
    if (lines.isEmpty())
        return {};
    QByteArray v = lines.first();
    if (v.startsWith('+')) {
        const qsizetype colon = v.indexOf(':');
        if (colon > 0)
            v = v.mid(colon + 1);
    }
    return unquoted(v);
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
    const QFileInfo info(device);
    const QString path = info.exists() ? info.canonicalFilePath() : device;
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
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError) {
            m_lost = true;
            emit progressed();
        }
    });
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
    emit progressed();
}

void AtChannel::writeRaw(const QByteArray& data)
{
    m_port->write(data);
    m_port->flush();
}

void AtChannel::discardInput()
{
    if (m_port)
        m_port->readAll();
    m_buffer.clear();
}

bool AtChannel::promptWaiting() const
{
    return m_buffer.trimmed().startsWith('>');
}

bool AtChannel::takeLines(Reply& reply, const QByteArray& echo, const QByteArray& body)
{
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < m_buffer.size(); ++i) {
            if (m_buffer[i] == '\r' || m_buffer[i] == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0)
            return false;
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        line.replace(kCtrlZ, QByteArray());
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.compare(echo, Qt::CaseInsensitive) == 0)
            continue;
        if (!body.isEmpty() && line.endsWith(body))
            continue;  // the message echoed behind the prompt
        if (line == "OK") {
            reply.kind = Reply::Ok;
        } else if (startsWithCI(line, "+CMS ERROR:") || startsWithCI(line, "+CME ERROR:")) {
            reply.kind = startsWithCI(line, "+CMS") ? Reply::CmsError : Reply::CmeError;
            bool ok = false;
            reply.code = line.mid(11).trimmed().toInt(&ok);
            if (!ok)
                reply.code = -1;
        } else if (line == "ERROR" || line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER"
                   || line == "NO DIALTONE" || line == "COMMAND NOT SUPPORT") {
            reply.kind = Reply::Error;
        } else {
            reply.lines.append(line);
            continue;
        }
        reply.finalLine = line;
        return true;
    }
}

AtChannel::Wait AtChannel::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (m_aborted)
        return Wait::Aborted;
    if (done())
        return Wait::Done;
    if (m_lost)
        return Wait::Lost;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool finished = false;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &AtChannel::progressed, &loop, [&] {
        if (m_aborted || (finished = done()) || m_lost)
            loop.quit();
    });
    timer.start(qMax(timeoutMs, 0));
    loop.exec();
    if (m_aborted)
        return Wait::Aborted;
    if (finished)
        return Wait::Done;
    return m_lost ? Wait::Lost : Wait::Timeout;
}

Reply AtChannel::failedWait(Wait w, Reply reply)
{
    reply.kind = w == Wait::Lost ? Reply::LinkLost : w == Wait::Aborted ? Reply::Aborted : Reply::Timeout;
    return reply;
}

Reply AtChannel::command(const QByteArray& command, int timeoutMs)
{
    Reply reply;
    if (m_aborted)
        return failedWait(Wait::Aborted, reply);
    if (!isOpen() || m_lost)
        return failedWait(Wait::Lost, reply);
    discardInput();
    writeRaw(command + '\r');
    const Wait w = waitFor([&] {
        if (takeLines(reply, command, {}))
            return true;
        if (promptWaiting()) {
            reply.kind = Reply::Prompt;
            return true;
        }
        return false;
    }, timeoutMs);
    if (w != Wait::Done)
        return failedWait(w, reply);
    if (reply.kind == Reply::Prompt)
        cancelTextEntry();
    return reply;
}

Reply AtChannel::submit(const QByteArray& command, const QByteArray& body, int promptMs, int timeoutMs)
{
    Reply reply;
    if (m_aborted)
        return failedWait(Wait::Aborted, reply);
    if (!isOpen() || m_lost)
        return failedWait(Wait::Lost, reply);
    discardInput();
    writeRaw(command + '\r');
    bool prompt = false;
    Wait w = waitFor([&] {
        // A late "OK" of an earlier, timed-out command must not pass for this one:
        // before the prompt only a refusal ends the wait.
        while (takeLines(reply, command, {})) {
            if (reply.kind != Reply::Ok)
                return true;
            reply = Reply{};
        }
        return prompt = promptWaiting();
    }, promptMs);
    if (w == Wait::Timeout) {
        cancelTextEntry();
        reply.kind = Reply::NoPrompt;
        return reply;
    }
    if (w != Wait::Done)
        return failedWait(w, reply);
    if (!prompt)
        return reply;

    m_buffer.clear();
    reply = Reply{};
    writeRaw(body + kCtrlZ);
    w = waitFor([&] { return takeLines(reply, command, body); }, timeoutMs);
    if (w != Wait::Done)
        return failedWait(w, reply);
    return reply;
}

void AtChannel::cancelTextEntry()
{
    // ESC leaves text entry unsent; the modem's answer to it must not pass for
    // the reply to whatever comes next.
    m_buffer.clear();
    writeRaw(QByteArray(1, kEsc));
    Reply ignored;
    waitFor([&] { return takeLines(ignored, {}, {}); }, kCancelWaitMs);
    m_buffer.clear();
}

bool AtChannel::pause(int ms)
{
    return waitFor([] { return false; }, ms) != Wait::Aborted;
}

void AtChannel::abort()
{
    m_aborted = true;
    emit progressed();
}

}  // namespace gsm
