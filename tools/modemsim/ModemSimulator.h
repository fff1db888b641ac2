#pragma once

#include "gsm/Pdu.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;

// A GSM modem on a pseudo-terminal, answering like a real one: echo on at
// first, OK / ERROR / +CME ERROR / +CMS ERROR (or numeric result codes after
// ATV0, none after ATQ1), the '>' prompt ended by Ctrl-Z or cancelled by ESC,
// PDU and text mode in the GSM or UCS2 character set, new messages announced
// or shown as AT+CNMI says. It logs every command it receives.
// It runs in the thread that creates it, on that thread's event loop.
namespace modemsim {

struct Failure {
    Failure(int cms = 1, int tries = -1, QByteArray odd = {}, int passing = 0)
        : cmsError(cms), times(tries), answer(std::move(odd)), after(passing)
    {
    }
    int cmsError;       // the +CMS ERROR given
    int times;          // how many tries fail before one passes; -1 every try
    QByteArray answer;  // given instead of "+CMS ERROR: <cmsError>" when set (a modem's odd answer)
    int after;          // tries (parts of a long message among them) that go through before the first failure
};

struct Config {
    QString pin;  // empty: the SIM needs none
    int pinTries = 3;                 // wrong PINs before the SIM wants its PUK
    bool reportsPinTries = true;      // answers AT+CPINR with the attempts left
    int pinAnswerDelayMs = 0;         // a slow SIM: the answer to AT+CPIN=<pin> comes this late
    QString iccid = "8949020012345678901";  // empty: the SIM is not named
    // The commands that name the SIM: AT+CCID, AT+ICCID, AT+CRSM (its EF ICCID record).
    QList<QByteArray> iccidCommands = {"+CCID", "+ICCID", "+CRSM"};
    QString manufacturer = "Kesta Devices";
    QString model = "KM-100";
    QString firmware = "KM100_1.02";
    QString imei = "490154203237518";
    QString imsi = "262011234567890";
    QString operatorName = "Simnet";  // empty: not registered
    int battery = 80;                 // percent; negative: the modem has no battery command
    int rssi = 20;                    // +CSQ value, 0..31 or 99
    bool pduMode = true;
    bool textMode = true;
    bool concatLink = true;           // knows AT+CMMS
    QHash<QString, Failure> failures; // by number as dialled, "+" kept
    // By number as dialled: the lines a message is answered with instead; it
    // counts as taken when they hold "+CMGS:".
    QHash<QString, QList<QByteArray>> messageAnswers;
    int sendDelayMs = 0;              // a slow network: wait before the reply to a message
    QHash<QString, int> lateNumbers;  // by number as dialled: messages to it answered this late instead
    bool answersWhileSending = false; // other commands are answered while a message waits for the network
    int dropAfter = -1;               // messages accepted before the link drops (-1 never)
    bool dropSilently = false;        // the modem then stops answering instead of hanging up
    int lostOutcomes = 0;             // messages sent whose outcome the modem never tells
    int firstReplyDelayMs = 0;        // a modem slow to wake: its first answer comes this late
    QHash<QByteArray, int> slowAnswers;  // by command in capitals: its answer comes this many ms late
    int answerDelayMinMs = 0;         // a slow modem: every answer comes between these two times late
    int answerDelayMaxMs = 0;
    int promptDelayMs = 0;            // the '>' prompt comes this late
    bool quiet = false;               // left quiet (ATQ1): no result codes until ATQ0
    bool nulBeforeOk = false;         // line noise: a NUL byte before every OK
    QByteArray charset = "GSM";       // the character set it was left in (AT+CSCS)
    QList<QByteArray> unsolicited;    // lines it volunteers, one before every line it answers
    QList<QByteArray> afterPrompt;    // lines it volunteers right after each '>' prompt
    bool echo = true;                 // echoes commands at first (ATE1)
    bool keepsEcho = false;           // ignores ATE0, so commands and message bodies are echoed
    bool numeric = false;             // left giving numeric result codes (ATV0) until ATV1
    bool routesMessages = false;      // left showing new messages in full (+CMT) until AT+CNMI says otherwise
    QList<QByteArray> refuses;        // commands (their start, in capitals) answered ERROR
    QByteArray hangUpOn;              // a command answered only in part before the line goes dead
    QHash<QByteArray, QList<QByteArray>> answers;  // by command in capitals: odd answers given instead
};

// Unsolicited lines a phone sends while messages and calls come in.
QList<QByteArray> chattyPhone();

struct Message {
    gsm::DecodedSubmit pdu;  // what the message carried (text mode: number, text, coding)
    QByteArray raw;          // the PDU, or the typed text in text mode
    bool textMode = false;
};

class ModemSimulator : public QObject {
    Q_OBJECT
public:
    explicit ModemSimulator(Config config = {}, QObject* parent = nullptr);
    ~ModemSimulator() override;

    bool start(QString* error = nullptr);  // opens the pseudo-terminal
    QString device() const { return m_device; }
    // A link to the device, e.g. <program folder>/ports/com5; removed on destruction.
    bool linkAs(const QString& path, QString* error = nullptr);

    Config& config() { return m_config; }
    void hangUp();   // as a cable pulled out: the line goes dead at once
    void setSilent(bool silent) { m_silent = silent; }
    // Puts bytes on the line unasked (noise, a flood); they must fit the line's buffer.
    void volunteer(const QByteArray& bytes) { write(bytes); }
    // A message comes in from `from`: kept and announced (+CMTI), or shown in
    // full (+CMT, with its length after AT+CSDH=1), as AT+CNMI asked.
    void deliver(const QString& from, const QByteArray& text);

    const QStringList& commands() const { return m_commands; }  // every command line received
    const QList<Message>& messages() const { return m_messages; }
    int pinAttempts() const { return m_pinAttempts; }
    bool pinLocked() const { return m_pukLocked; }
    int tries(const QString& number) const { return m_tries.value(number); }
    // How long the answers to messages were actually held back in all (a timer fires late on a busy machine).
    qint64 heldBackUs() const { return m_heldBackUs; }

signals:
    void received(const QString& line);  // a command or a message body, as logged

private:
    void onReadable();
    void handleCommand(const QByteArray& line);
    void handleBody(const QByteArray& body);
    void reply(const QByteArray& text);
    void ok() { reply("OK"); }
    void error();
    void cmsError(int code);
    void cmeError(int code);
    void write(const QByteArray& bytes);
    // `blocking`: no other command is answered meanwhile.
    void answerLater(int delayMs, const QList<QByteArray>& lines, bool blocking = true);
    void chatter();  // the next unsolicited line, where the phone volunteers them
    bool simReady() const { return m_pinEntered || m_config.pin.isEmpty(); }
    // Text in the character set set by AT+CSCS, and back; none when it is not valid there.
    std::optional<QByteArray> fromCharset(const QByteArray& text) const;
    QByteArray toCharset(const QByteArray& text) const;
    void prompt();
    void process();

    Config m_config;
    int m_master = -1;
    int m_slaveHold = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_device;
    QString m_link;

    QByteArray m_input;
    bool m_echo;
    bool m_verbose = true;  // V1
    bool m_quiet = false;   // Q1
    QByteArray m_charset;
    int m_routing = 0;      // <mt> of AT+CNMI: 0 kept, 1 kept and announced, 2 shown in full
    bool m_csdh = false;
    int m_stored = 0;
    int m_cmee = 0;
    int m_mode = 0;  // +CMGF
    bool m_pinEntered = false;
    int m_pinAttempts = 0;
    int m_pinTriesLeft = 0;
    int m_unsolicitedNext = 0;
    int m_lostOutcomes = 0;
    bool m_firstAnswered = false;
    bool m_holding = false;      // answers are kept back in m_held
    QByteArray m_held;
    bool m_pukLocked = false;
    bool m_silent = false;
    bool m_busy = false;  // a reply is still on its way: input waits

    enum class Entry { None, Pdu, Text } m_entry = Entry::None;
    int m_pduLength = 0;
    QString m_textNumber;
    QByteArray m_body;
    int m_csmpFirst = 17, m_csmpValidity = 167, m_csmpDcs = 0;
    QString m_smsc = "+491710760000";

    QStringList m_commands;
    QList<Message> m_messages;
    QHash<QString, int> m_tries;
    int m_reference = 0;
    qint64 m_heldBackUs = 0;
};

}  // namespace modemsim
