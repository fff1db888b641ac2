// kesta-modemsim: a simulated GSM modem on a pseudo-terminal, for trying
// KestaSMS or kesta-send without a phone. It prints every command it receives.
#include "ModemSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {
// Set only from the signal handler and read by the poll timer below; the volatile sig_atomic_t
// type is what makes that write from a handler well defined.
volatile std::sig_atomic_t g_stop = 0;
// Only sets the flag, because stopping the Qt event loop is not among the few things a signal
// handler may do; the timer in main turns the flag into a quit.
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the parser runs, since process() takes it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kesta-modemsim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Puts a simulated GSM modem on a pseudo-terminal and logs what it receives.\n"
        "Example: kesta-modemsim --link build/bin/ports/com5 --fail +15550000001=1");
    parser.addHelpOption();
    const QCommandLineOption link("link", "Make a link PATH to the modem (e.g. <program folder>/ports/com5).", "path");
    const QCommandLineOption pin("pin", "The SIM asks for this PIN.", "pin");
    // The fourth argument is the default, so value() returns "KM-100" when --model is absent;
    // options declared with only three arguments give an empty string instead.
    const QCommandLineOption model("model", "Model name.", "name", "KM-100");
    const QCommandLineOption maker("manufacturer", "Manufacturer.", "name", "Kesta Devices");
    const QCommandLineOption battery("battery", "Battery level in percent (-1: none).", "percent", "80");
    const QCommandLineOption signal("signal", "Signal quality as +CSQ gives it (0-31, 99 unknown).", "rssi", "20");
    const QCommandLineOption op("operator", "Network name (empty: not registered).", "name", "Simnet");
    const QCommandLineOption fail("fail", "Refuse messages to NUMBER with +CMS ERROR CODE (repeatable; "
                                          "NUMBER=CODE/TIMES fails only the first TIMES tries).", "number=code");
    const QCommandLineOption slow("slow", "Wait this long before answering each message.", "ms", "0");
    const QCommandLineOption dropAfter("drop-after", "Hang up after accepting N messages.", "n");
    const QCommandLineOption silent("silent", "With --drop-after: stop answering instead of hanging up.");
    const QCommandLineOption textOnly("text-only", "Offer text mode only (no PDU mode).");
    const QCommandLineOption pduOnly("pdu-only", "Offer PDU mode only.");
    const QCommandLineOption logFile("log", "Also write the log to FILE.", "file");
    const QCommandLineOption pinTries("pin-tries", "Wrong PINs before the SIM wants its PUK.", "n", "3");
    const QCommandLineOption iccid("iccid", "The SIM's ICCID (empty: AT+CCID is refused).", "digits", "8949020012345678901");
    const QCommandLineOption firstDelay("first-delay", "Answer the first command this late (a modem slow to wake).", "ms", "0");
    const QCommandLineOption lostOutcomes("lose-outcomes", "Send the first N messages without ever answering them.", "n", "0");
    const QCommandLineOption chatty("chatty", "Volunteer unsolicited lines (+CMTI, RING, +CREG ...) before every answer.");
    const QCommandLineOption echo("keep-echo", "Ignore ATE0: echo commands and message bodies.");
    const QCommandLineOption noEcho("no-echo", "Echo nothing until ATE1, as a phone left in ATE0.");
    const QCommandLineOption hangUpOn("hang-up-on", "Hang up in the middle of the answer to COMMAND.", "command");
    const QCommandLineOption pinDelay("pin-delay", "Answer the PIN (AT+CPIN=...) this late.", "ms", "0");
    const QCommandLineOption noPinCount("no-pin-count", "Refuse AT+CPINR: the PIN attempts left are not told.");
    const QCommandLineOption late("late", "Answer messages to NUMBER this late instead of --slow (repeatable).", "number=ms");
    const QCommandLineOption whileSending("answer-while-sending",
                                          "Answer other commands while a message waits for the network.");
    const QCommandLineOption afterPrompt("after-prompt", "Volunteer LINE (e.g. RING) right after each '>' prompt "
                                                         "(repeatable).", "line");
    const QCommandLineOption numeric("numeric", "Give numeric result codes (0, 4) until ATV1, as a phone left in ATV0.");
    const QCommandLineOption route("route-messages", "Show new messages in full (+CMT) until AT+CNMI says otherwise, "
                                                     "as a phone another program set up.");
    const QCommandLineOption incoming("incoming", "A message with TEXT (\\n for a line break) comes in from "
                                                  "+15550009999 as each message is sent.", "text");
    const QCommandLineOption refuse("refuse", "Answer ERROR to commands starting with COMMAND, e.g. AT+CNMI "
                                              "(repeatable).", "command");
    const QCommandLineOption failAfter("fail-after", "With --fail: the first N messages or parts to NUMBER go through "
                                                     "(N=1 with a long message: part 2 is refused).", "number=n");
    const QCommandLineOption messageAnswer("message-answer", "Answer messages to NUMBER with LINES, '|' between lines, "
                                                             "e.g. \"+CMGS: 130|+CMS ERROR: 500\" or OK; the message "
                                                             "is taken when they hold +CMGS (repeatable).",
                                           "number=lines");
    const QCommandLineOption answer("answer", "Answer COMMAND with LINES, '|' between lines, e.g. "
                                              "\"AT+CGMM=KM-100|*PSREADY: 1|OK\" or "
                                              "'AT+CPIN=\"1234\"=+CME ERROR: SIM PIN incorrect' (repeatable).",
                                    "command=lines");
    const QCommandLineOption iccidBy("iccid-by", "Name the SIM only to these of CCID, ICCID, CRSM (comma between; "
                                                 "default all three).", "commands");
    const QCommandLineOption answerDelay("answer-delay", "Answer every command between MIN and MAX ms late, as a "
                                                         "slow modem (e.g. 1050-2600).", "min-max");
    const QCommandLineOption promptDelay("prompt-delay", "Give the '>' prompt this late.", "ms", "0");
    const QCommandLineOption quiet("quiet", "Give no result codes until ATQ0, as a phone left in ATQ1.");
    const QCommandLineOption nul("nul", "Put a NUL byte before every OK (line noise).");
    const QCommandLineOption charset("charset", "The character set the phone was left in: GSM, IRA or UCS2 (numbers "
                                                "and text mode's text then go as hex).", "set", "GSM");
    // An option declared above but left out of this list is refused on the command line and reads
    // as empty, so each new option needs adding here as well.
    parser.addOptions({link, pin, model, maker, battery, signal, op, fail, slow, dropAfter, silent, textOnly, pduOnly, logFile,
                       pinTries, iccid, firstDelay, lostOutcomes, chatty, echo, hangUpOn, pinDelay, noPinCount, late,
                       whileSending, afterPrompt, numeric, route, incoming, refuse, failAfter, messageAnswer, answer,
                       iccidBy, answerDelay, promptDelay, quiet, nul, charset, noEcho});
    // Handles --help and unknown options by printing and exiting, so nothing below runs in those
    // cases.
    parser.process(app);

    modemsim::Config config;
    config.pin = parser.value(pin);
    config.model = parser.value(model);
    config.manufacturer = parser.value(maker);
    // toInt() gives 0 for text that is not a number, so "--battery abc" silently becomes 0 rather
    // than an error; the other numeric options behave the same.
    config.battery = parser.value(battery).toInt();
    config.rssi = parser.value(signal).toInt();
    config.operatorName = parser.value(op);
    config.sendDelayMs = parser.value(slow).toInt();
    // -1 stands for "never hang up"; an explicit "--drop-after 0" is kept as 0.
    config.dropAfter = parser.isSet(dropAfter) ? parser.value(dropAfter).toInt() : -1;
    config.dropSilently = parser.isSet(silent);
    // The two mode flags are independent, so giving both --text-only and --pdu-only switches off
    // both modes.
    config.pduMode = !parser.isSet(textOnly);
    config.textMode = !parser.isSet(pduOnly);
    config.pinTries = parser.value(pinTries).toInt();
    config.iccid = parser.value(iccid);
    config.firstReplyDelayMs = parser.value(firstDelay).toInt();
    config.lostOutcomes = parser.value(lostOutcomes).toInt();
    // Without --chatty the config keeps whatever unsolicited lines its own default holds.
    if (parser.isSet(chatty))
        config.unsolicited = modemsim::chattyPhone();
    config.keepsEcho = parser.isSet(echo);
    // --keep-echo and --no-echo set separate fields; echo is the starting state, keepsEcho decides
    // whether ATE0 can change it.
    config.echo = !parser.isSet(noEcho);
    config.hangUpOn = parser.value(hangUpOn).toLatin1();
    config.pinAnswerDelayMs = parser.value(pinDelay).toInt();
    config.reportsPinTries = !parser.isSet(noPinCount);
    config.answersWhileSending = parser.isSet(whileSending);
    config.numeric = parser.isSet(numeric);
    config.routesMessages = parser.isSet(route);
    for (const QString& line : parser.values(afterPrompt))
        config.afterPrompt << line.toLatin1();
    for (const QString& command : parser.values(refuse))
        config.refuses << command.toLatin1();
    config.promptDelayMs = parser.value(promptDelay).toInt();
    config.quiet = parser.isSet(quiet);
    config.nulBeforeOk = parser.isSet(nul);
    config.charset = parser.value(charset).toLatin1();
    // A given --iccid-by replaces the default list outright, e.g. "ccid, crsm" becomes "+CCID" and
    // "+CRSM" after trimming and upper-casing.
    if (parser.isSet(iccidBy)) {
        config.iccidCommands.clear();
        for (const QString& c : parser.value(iccidBy).split(','))
            config.iccidCommands << "+" + c.trimmed().toUpper().toLatin1();
    }
    if (parser.isSet(answerDelay)) {
        // "1050-2600" gives min 1050 and max 2600; a single "500" has one part, so value(0) and
        // value(size-1) both read it and min equals max.
        const QStringList range = parser.value(answerDelay).split('-');
        config.answerDelayMinMs = range.value(0).toInt();
        config.answerDelayMaxMs = range.value(range.size() - 1).toInt();
    }
    // "KEY=LINE|LINE": the key ends at the last '=' before the first '|', so a command may hold one.
    const auto keyAndLines = [](const QString& value) {
        // With no '|' the bar is -1, and lastIndexOf from -1 searches from the end of the whole
        // value.
        const qsizetype bar = value.indexOf('|');
        const qsizetype eq = value.lastIndexOf('=', bar < 0 ? -1 : bar);
        QList<QByteArray> lines;
        for (const QString& line : value.mid(eq + 1).split('|'))
            lines << line.toLatin1();
        // Example: "AT+CGMM=KM-100|*PSREADY: 1|OK" has its first '|' at 14 and its last '=' before
        // that at 7, giving key "AT+CGMM" and lines KM-100, *PSREADY: 1, OK. A value with no '='
        // gives eq -1: an empty key and the whole value as lines.
        return std::pair{value.left(qMax<qsizetype>(eq, 0)).trimmed(), lines};
    };
    for (const QString& a : parser.values(answer)) {
        const auto [command, lines] = keyAndLines(a);
        // Commands are upper-cased as keys so a lower-case --answer still matches; numbers for
        // --message-answer below are stored as typed.
        config.answers.insert(command.toUpper().toLatin1(), lines);
    }
    for (const QString& a : parser.values(messageAnswer)) {
        const auto [number, lines] = keyAndLines(a);
        config.messageAnswers.insert(number, lines);
    }
    for (const QString& l : parser.values(late)) {
        // Splitting on every '=' means a key holding '=' makes more than two parts and is rejected
        // below.
        const QStringList kv = l.split('=');
        bool ok = false;
        const int ms = kv.value(1).toInt(&ok);
        if (kv.size() != 2 || !ok) {
            QTextStream(stderr) << "--late wants NUMBER=MS, not " << l << "\n";
            // Exit code 2 marks bad arguments, distinct from 1 for a modem or log that could not
            // be set up.
            return 2;
        }
        config.lateNumbers.insert(kv[0].trimmed(), ms);
    }
    for (const QString& f : parser.values(fail)) {
        const QStringList kv = f.split('=');
        const QStringList codeTimes = kv.value(1).split('/');
        bool ok = false;
        // Example: "+15550000001=1/2" gives code 1 and times 2; without '/' times is -1. Only the
        // code is checked, so a non-numeric times becomes 0. The struct is filled before the check
        // but discarded if the check fails.
        modemsim::Failure failure{codeTimes.value(0).toInt(&ok), codeTimes.size() > 1 ? codeTimes[1].toInt() : -1};
        if (kv.size() != 2 || !ok) {
            QTextStream(stderr) << "--fail wants NUMBER=CODE, not " << f << "\n";
            return 2;
        }
        config.failures.insert(kv[0].trimmed(), failure);
    }
    for (const QString& f : parser.values(failAfter)) {
        const QStringList kv = f.split('=');
        // --fail-after only adjusts numbers already given with --fail, which is why this loop runs
        // after the --fail loop; an entry for any other number, or one that is malformed, is
        // ignored without a message.
        if (kv.size() == 2 && config.failures.contains(kv[0].trimmed()))
            config.failures[kv[0].trimmed()].after = kv[1].toInt();
    }

    modemsim::ModemSimulator sim(config);
    QString error;
    // The link is made only once the pseudo-terminal exists; whichever step fails fills error, and
    // the short-circuit stops at the first failure.
    if (!sim.start(&error) || (parser.isSet(link) && !sim.linkAs(parser.value(link), &error))) {
        QTextStream(stderr) << "kesta-modemsim: " << error << "\n";
        return 1;
    }
    // The QFile gets an empty name when --log is absent and is never opened then, so isOpen() in
    // the logger decides whether to write.
    QFile log(parser.value(logFile));
    if (parser.isSet(logFile) && !log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(stderr) << "kesta-modemsim: cannot write " << log.fileName() << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "Simulated modem on " << sim.device();
    if (parser.isSet(link))
        out << " (linked as " << parser.value(link) << ")";
    out << "; Ctrl-C ends it." << Qt::endl;
    // "\\n" is the two characters backslash and n as typed on the command line; they become a real
    // line break in the delivered text.
    const QByteArray incomingText = parser.value(incoming).replace("\\n", "\n").toLatin1();
    // The lambda captures parser, sim, out, log and incomingText by reference, which holds because
    // all are locals of main and outlive app.exec(). A line starting "PDU " or "TEXT " counts as a
    // sent message, and the incoming message is delivered before that line is logged.
    QObject::connect(&sim, &modemsim::ModemSimulator::received, [&](const QString& line) {
        if (parser.isSet(incoming) && (line.startsWith("PDU ") || line.startsWith("TEXT ")))
            sim.deliver("+15550009999", incomingText);
        const QString entry = QDateTime::currentDateTime().toString("hh:mm:ss.zzz") + "  " + line;
        out << entry << Qt::endl;
        if (log.isOpen()) {
            // Flushing after each entry keeps the file complete up to the last command even if the
            // process is killed.
            log.write(entry.toUtf8() + '\n');
            log.flush();
        }
    });

    // Handlers go in only after setup, so a Ctrl-C during argument parsing or startup ends the
    // process with the default action.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    // The flag is checked every 200 ms, so a signal ends the program within about that time, with
    // exec() returning 0 from quit().
    poll.start(200);
    return app.exec();
}
