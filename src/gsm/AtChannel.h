#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QSerialPort;
class QEventLoop;

// The AT command transport: one command at a time on a serial port, waiting
// for its final result code in a local event loop so the caller's windows
// stay alive meanwhile.
namespace gsm {

struct LineSettings {
    qint32 baudRate = 9600;
    int dataBits = 8;
    QString parity = "N";   // N, E, O, M, S
    QString stopBits = "1";  // 1, 1.5, 2
    int flowControl = 0;    // 0 none, 1 hardware, 2 Xon/Xoff
};

struct Reply {
    enum Kind { Ok, Error, CmsError, CmeError, Prompt, NoPrompt, Timeout, LinkLost, Aborted };
    Kind kind = Timeout;
    int code = -1;            // number of a +CMS / +CME ERROR
    QList<QByteArray> lines;  // information lines, echo and final code left out
    QByteArray finalLine;

    bool ok() const { return kind == Ok; }
    // The first line starting with `prefix` (e.g. "+CSQ:"), the prefix cut off and trimmed.
    QByteArray value(const QByteArray& prefix) const;
    // The first information line, any "+XXXX:" prefix and quotes removed.
    QByteArray firstValue() const;
};

class AtChannel : public QObject {
    Q_OBJECT
public:
    explicit AtChannel(QObject* parent = nullptr);
    ~AtChannel() override;

    struct OpenResult {
        int error = 0;  // gsm::Error
        QString text;
    };
    // `label` names the port in the reasons given (e.g. "COM5 (/dev/ttyUSB0)").
    OpenResult open(const QString& device, const LineSettings& settings, const QString& label);
    void close();
    bool isOpen() const;
    bool isLost() const { return m_lost; }

    // Applies line settings; returns what the port refused, empty when all went.
    // Modem-control lines (DTR/RTS) are raised where the device has them.
    QString apply(const LineSettings& settings);

    Reply command(const QByteArray& command, int timeoutMs);
    // A command that asks for text ('>'): `body` follows the prompt, ended by Ctrl-Z.
    Reply submit(const QByteArray& command, const QByteArray& body, int promptMs, int timeoutMs);

    // Waits without talking to the modem; false when aborted.
    bool pause(int ms);
    // Ends the current wait at once and refuses further ones.
    void abort();

signals:
    void progressed();

private:
    enum class Wait { Done, Timeout, Lost, Aborted };
    Wait waitFor(const std::function<bool()>& done, int timeoutMs);
    void onReadyRead();
    void writeRaw(const QByteArray& data);
    void discardInput();
    // Consumes complete lines into `reply`; true once a final result code came.
    bool takeLines(Reply& reply, const QByteArray& echo, const QByteArray& body);
    bool promptWaiting() const;
    void cancelTextEntry();
    static Reply failedWait(Wait w, Reply reply);

    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
    bool m_lost = false;
    bool m_aborted = false;
    bool m_pseudoTerminal = false;
};

}  // namespace gsm
