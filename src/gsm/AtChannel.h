#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSerialPort;

// The AT command transport: one command at a time on a serial port, waiting
// for its final result code in a local event loop so the caller's windows
// stay alive meanwhile.
//
// Every reply is its own command's: the channel counts the commands written
// and the final result codes that came. After a time-out the line is out of
// step, and the next command first waits for what is still owed, writes off
// what never comes and confirms with one "AT" (settle). Unsolicited result
// codes (RING, +CMTI, +CREG, "SMS Ready" ...) are set aside wherever they
// arrive, a new message shown in full with all of its text where the phone
// gives its length; where it does not, the reply it came amid is uncertain.
//
// An answer is awaited for the whole time-out, however slow the modem: one
// written off sooner could come later and pass for the next command's.
//
// A message whose answer never came may still be answered later, and that
// answer could not be told from a later message's. So no message is handed
// over while an earlier one's answer is owed: the next waits for it, until
// four of that message's time-outs have passed since it was handed over (two
// more than the library listens itself). A device that went away owes
// nothing.
//
// Every command a caller asks for, and a message's text after the prompt, is
// written only when the caller's go-ahead (where one is set) still says so,
// asked after every wait that came before. It is asked during the waits too,
// every 50 ms: once it says no, the wait ends (Withheld) and so does every
// later wait and write until a go-ahead is set again. Only the waits that
// decide what became of something the phone has are heard out: a message's
// answer, and a command whose caller says so (a PIN's).
//
// A wait ended from outside (the program quitting: every local event loop then
// returns at once) counts as aborted, and the channel refuses to wait again
// until it is opened anew.
namespace gsm {

struct LineSettings {
    qint32 baudRate = 9600;
    int dataBits = 8;
    QString parity = "N";   // N, E, O, M, S
    QString stopBits = "1";  // 1, 1.5, 2
    int flowControl = 0;    // 0 none, 1 hardware, 2 Xon/Xoff
};

struct Reply {
    enum Kind { Ok, Error, CmsError, CmeError, Prompt, NoPrompt, Timeout, LinkLost, Aborted, Withheld };
    Kind kind = Timeout;
    int code = -1;            // number of a +CMS / +CME ERROR; -1 when it gave none that makes sense
    QList<QByteArray> lines;  // information lines; echo, unsolicited lines and final code left out
    QByteArray finalLine;
    QByteArray prefix;        // the command's own "+NAME:", empty when it has none
    bool written = false;     // the command went to the modem
    bool handedOver = false;  // the message body went to the modem: it may be out whatever follows
    // A new message shown in full whose text has no length came amid the
    // answer: its lines cannot be told from the answer's own.
    bool uncertain = false;

    bool ok() const { return kind == Ok; }
    bool has(const QByteArray& prefix) const;
    // The last line starting with `prefix` (e.g. "+CSQ:"), the prefix cut off and
    // trimmed: the command's own line comes last, unsolicited ones before it.
    QByteArray value(const QByteArray& prefix) const;
    // The last information line that is not another command's "+NAME:" line,
    // the last that matches `wanted` where one does; any "+NAME:" prefix and
    // quotes removed.
    QByteArray ownValue(const std::function<bool(const QByteArray&)>& wanted = {}) const;
};

// What came while the line was brought back in step.
struct Settled {
    bool answered = false;  // a fresh "AT" was answered last: the next reply is the next command's
    Reply late;             // the first reply that came: the timed-out command's (Timeout when none)
    bool uncertain = false; // a new message's text of unknown length came meanwhile
    bool numbered = false;  // a "+CMGS:" came meanwhile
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
    bool isAborted() const { return m_aborted || m_interrupted; }

    // Applies line settings; returns what the port refused, empty when all went.
    // Modem-control lines (DTR/RTS) are raised where the device has them.
    QString apply(const LineSettings& settings);

    // Whether the caller's go-ahead may end a wait (see setGoAhead).
    enum class Cancel { Allowed, Never };

    // `cancel`: whether the go-ahead may end the wait for the answer, once
    // the command was written; before, it is always asked.
    Reply command(const QByteArray& command, int timeoutMs, Cancel cancel = Cancel::Allowed);
    // A command that asks for text ('>'): `body` follows the prompt, ended by Ctrl-Z.
    // `written` runs once the body is on its way, before the answer is awaited
    // (for `timeoutMs` counted from its return).
    Reply submit(const QByteArray& command, const QByteArray& body, int promptMs, int timeoutMs,
                 const std::function<void()>& written = {});
    // Whether the next command must first wait: for an earlier message's
    // answer, or for the line to come back in step.
    bool waitsFirst() { return m_outOfStep || answerOwed(); }
    // Whether an earlier message's answer could still come.
    bool answerOwed();
    // Waits up to `ms` for an earlier message's answer, while one is owed.
    // True when none is owed any more; false when it still is, or the wait was
    // cut short (aborted, link lost: the next command tells).
    bool awaitOwed(int ms);
    // Whether the caller still wants what comes next written, and waited
    // for; empty: always. A new one forgets that the last one said no.
    void setGoAhead(std::function<bool()> goAhead)
    {
        m_goAhead = std::move(goAhead);
        m_withheld = false;
    }
    // Whether the go-ahead has said no since it was set (it is asked now).
    bool withheld();
    // Whether it had, without asking it.
    bool isWithheld() const { return m_withheld; }

    // Sends "ATQ0" and "ATV1" until something answers within `windowMs`,
    // again every `tryMs` while the line stays silent (a first command is
    // often lost while a modem wakes up), then brings the line in step. ATQ0
    // brings back the result codes of a phone left quiet, ATV1 those in words
    // of a phone left giving numbers.
    bool probe(int windowMs, int tryMs);
    // Waits until every command written has had its final result code,
    // writing off one still unanswered `giveUpMs` after the last answer came,
    // then confirms with one "AT" answered within `answerMs`. Never ended by
    // the go-ahead where `cancel` says so (a message's late answer may come).
    Settled settle(int giveUpMs, int answerMs, Cancel cancel = Cancel::Allowed);
    bool inStep() const { return !m_outOfStep; }
    // After a refusal of a message's text: whether the phone numbered it all
    // the same (a "+CMGS:" that follows), listening until the line has been
    // quiet for `quietMs`.
    bool numberedAfterRefusal(int quietMs);
    // How many of a message's time-outs, counted from the end of its own,
    // its answer is awaited before the next message goes (the library itself
    // listens for one of them).
    static constexpr int kOwedTimeouts = 3;

    // Waits without talking to the modem; false when aborted or withheld.
    bool pause(int ms);
    // Ends the current wait at once and refuses further ones.
    void abort();

signals:
    void progressed();

private:
    enum class Wait { Done, Timeout, Lost, Aborted, Withheld };
    Wait waitFor(const std::function<bool()>& done, int timeoutMs, int quietMs = 0, Cancel cancel = Cancel::Allowed);
    void onReadyRead();
    void onPortError(int error);
    void writeCommand(const QByteArray& command);
    void writeRaw(const QByteArray& data);
    // Takes in what is already waiting on the port and sets aside what it
    // holds (unsolicited lines, answers nobody waits for any longer) before a
    // command is written.
    void absorbInput();
    // Consumes complete lines into `reply`; true once a final result code came.
    // `late`: the caller collects late answers, a message's among them.
    bool takeLines(Reply& reply, const QByteArray& command, bool late = false);
    bool skipBodyEcho(const QByteArray& command);
    bool promptWaiting() const;
    void takePrompt();
    void cancelTextEntry();
    // Brings an out-of-step line back in step before a command; false (with
    // `reply` failed) when the modem does not answer.
    bool ready(Reply& reply, int timeoutMs);
    // False (with `reply` withheld) when the caller no longer wants what comes next.
    bool goAhead(Reply& reply);
    // How long nothing came, counted from `since` at most.
    qint64 quietFor(const QElapsedTimer& since) const;
    Reply failed(Wait w, Reply reply);
    // Sets aside complete lines nobody waits for; a message's answer among them pays what is owed.
    void takeStale();
    // Waits up to `ms`, and no longer than it is owed, for an earlier message's answer.
    Wait waitOwed(int ms);

    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;   // bytes of m_buffer known to hold no line end
    bool m_skipLine = false;   // the next line belongs to a two-line unsolicited code
    qsizetype m_textLeft = 0;  // bytes still to come of a new message's text
    bool m_textLineEnd = false; // the line end of its header may still come
    bool m_skipRest = false;   // the rest of the current line is that text's
    bool m_prompted = false;   // a '>' prompt came as a line of its own
    bool m_numericResults = false; // "0" and "4" are final result codes (while probing)
    QByteArray m_bodyEcho;     // what the modem may still echo of a body just written
    QElapsedTimer m_lastByte;
    quint64 m_reads = 0;
    int m_outstanding = 0;     // commands written whose final result code has not come
    int m_finals = 0;          // final result codes seen
    bool m_answerOwed = false;  // a message was handed over and its answer never came
    QDeadlineTimer m_owedUntil; // when that answer can be expected no longer
    QString m_device;
    bool m_outOfStep = false;
    bool m_lost = false;
    bool m_aborted = false;
    bool m_interrupted = false; // a wait was ended from outside: the program is quitting
    bool m_pseudoTerminal = false;
    std::optional<quint64> m_silentAt; // reads when a confirming "AT" went unanswered
    std::function<bool()> m_goAhead;
    bool m_withheld = false;   // the go-ahead said no
};

}  // namespace gsm
