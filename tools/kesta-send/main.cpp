// kesta-send: connects to a phone through the phone library and sends one
// message, runs one raw command or prints the modem information; then prints
// LastError and LastErrorText and exits non-zero on failure.
#include "gsm/Modem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Prints both fields on stdout and turns the code into the exit status: 0 stays 0 and any other
// value, negative ones too, becomes 1, so a script sees only success or failure while the printed
// text keeps the exact code.
int report(int error, const QString& text)
{
    QTextStream(stdout) << "LastError: " << error << "\n"
                        << "LastErrorText: " << text << Qt::endl;
    return error == 0 ? 0 : 1;
}

int report(const gsm::Modem& modem)
{
    return report(modem.lastError(), modem.lastErrorText());
}

// A message whose answer never came may still be answered, and the next run
// on the port would take that answer for its own message's: the run ends only
// once it came or can be expected no longer.
int reportSend(gsm::Modem& modem)
{
    // The outcome is printed and kept before any waiting, so the send's own error decides the exit
    // status and nothing the wait does changes it.
    const int status = report(modem);
    if (modem.answerOwed()) {
        QTextStream(stdout) << "Waiting for the phone's late answer (at most four time-outs from sending), so that "
                               "the next run does not take it for its own..."
                            << Qt::endl;
        modem.waitOutOwedAnswer();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before parser.process(app), which reads its arguments
    // and ends the program for --help or an unknown option.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kesta-send");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends one SMS (or WAP push) through a phone or GSM modem, runs one AT command or prints the "
        "modem information.\n"
        "Examples:\n"
        "  kesta-send --port COM5 +15551234567 \"Hello\"\n"
        "  kesta-send --port /dev/ttyUSB2 --info\n"
        "  kesta-send --port COM5 --command AT+CSQ\n"
        "  kesta-send --port COM5 --wap http://example.com/news +15551234567 \"Today's news\"");
    parser.addHelpOption();
    // An option with a fourth value gets that default, so parser.value returns it when the option
    // is absent; an option with no value name is a flag, read only with isSet.
    const QList<QCommandLineOption> options = {
        {"port", "Port: COM and a number (see the README's port table) or a device path.", "port"},
        {"baud", "Baud rate.", "rate", "9600"},
        {"data-bits", "Data bits (5-8).", "bits", "8"},
        {"parity", "Parity: N, E, O, M or S.", "letter", "N"},
        {"stop-bits", "Stop bits: 1, 1.5 or 2.", "bits", "1"},
        {"flow", "Flow control: 0 none, 1 hardware, 2 Xon/Xoff.", "n", "0"},
        {"pin", "SIM PIN, entered when the SIM asks for it.", "pin"},
        {"smsc", "Service centre number (default: the SIM's).", "number"},
        {"timeout", "Seconds to wait for each reply.", "seconds", "30"},
        {"retries", "Further tries of a part that failed for a passing reason.", "n", "1"},
        {"coding", "Data coding: 7 (GSM, UCS2 where needed), 8 or 16.", "n", "7"},
        {"no-concatenate", "Refuse texts longer than one SMS instead of splitting them."},
        {"flash", "Send as a flash message (shown at once, not stored)."},
        {"report", "Ask for a delivery report."},
        {"validity", "Validity period, e.g. 30Mi, 12Ho, 1Da, 2We.", "period"},
        {"wap", "Send a WAP push (Service Indication) opening this address; the text goes with it.", "address"},
        {"created", "WAP push: carry the creation date."},
        {"action", "WAP push: 0 signal-low, 1 signal-medium, 2 signal-high.", "n", "1"},
        {"expiry", "WAP push: expiry, a number and H, D, W or M (e.g. 7D).", "expiry"},
        {"command", "Run this AT command and print the reply.", "command"},
        {"info", "Print the modem information."},
    };
    parser.addOptions(options);
    parser.addPositionalArgument("number", "Recipient number (\"+\" for international).");
    parser.addPositionalArgument("text", "Message text.");
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Either --command or --info turns sending off; the command branch is tested first below, so
    // with both given only the command runs.
    const bool sending = !parser.isSet("command") && !parser.isSet("info");
    // The number and the text are required only when sending, and extra words are ignored
    // otherwise; usage mistakes exit with 2, unlike the 1 of a phone failure.
    if (!parser.isSet("port") || (sending && args.size() != 2)) {
        err << "kesta-send: give --port and either a number and a text, --command or --info (see --help).\n";
        return 2;
    }
    // A number that does not read as one would silently become 0.
    for (const char* option : {"baud", "data-bits", "flow", "timeout", "retries", "coding", "action"}) {
        bool number = false;
        parser.value(option).toInt(&number);
        if (!number) {
            err << "kesta-send: --" << option << " takes a whole number, not \"" << parser.value(option) << "\".\n";
            return 2;
        }
    }
    if (parser.isSet("wap") && parser.isSet("flash")) {
        err << "kesta-send: --flash cannot go with --wap: a WAP push is never a flash message.\n";
        return 2;
    }

    // Every setting is given before connectPhone, which is the first call that talks to the phone.
    auto modem = gsm::Modem::create();
    modem->setProgramFolder(QCoreApplication::applicationDirPath());
    modem->setPort(parser.value("port"));
    gsm::LineSettings line;
    line.baudRate = parser.value("baud").toInt();
    line.dataBits = parser.value("data-bits").toInt();
    line.parity = parser.value("parity");
    line.stopBits = parser.value("stop-bits");
    line.flowControl = parser.value("flow").toInt();
    modem->setLineSettings(line);
    modem->setPin(parser.value("pin"));
    modem->setSmsc(parser.value("smsc"));
    modem->setTimeout(parser.value("timeout").toInt());
    modem->setRetryCount(parser.value("retries").toInt());
    modem->setDataCoding(parser.value("coding").toInt());
    modem->setConcatenate(!parser.isSet("no-concatenate"));
    modem->setValidityPeriod(parser.value("validity"));
    modem->setWapPushCreated(parser.isSet("created"));
    modem->setWapPushAction(parser.value("action").toInt());
    modem->setWapPushExpiry(parser.value("expiry"));

    // A failed connection is reported at once and nothing more is tried.
    if (!modem->connectPhone())
        return report(*modem);
    const QString model = modem->model();
    out << "Connected to " << (model.isEmpty() ? QString("a phone of unknown model") : model) << " on "
        << modem->port() << Qt::endl;

    if (parser.isSet("command")) {
        // Only a non-empty reply is printed; the exit status still comes from the command's own
        // lastError.
        const QString reply = modem->sendCommand(parser.value("command"));
        if (!reply.isEmpty())
            out << reply << Qt::endl;
        return report(*modem);
    }
    if (parser.isSet("info")) {
        // The first failure is the one worth reading; later ones often follow from it.
        int firstError = 0;
        QString firstText;
        // Each query's argument is evaluated before the lambda runs, so lastError is read just
        // after that query; once firstError is non-zero it is never overwritten.
        auto show = [&](const char* label, const QString& value) {
            out << label << value << Qt::endl;
            if (modem->lastError() != 0 && firstError == 0) {
                firstError = modem->lastError();
                firstText = modem->lastErrorText();
            }
        };
        show("IMEI:            ", modem->imei());
        show("IMSI:            ", modem->imsi());
        show("Manufacturer:    ", modem->manufacturer());
        show("Model:           ", modem->model());
        show("Firmware:        ", modem->firmware());
        show("Network:         ", modem->networkInfo());
        show("Battery level:   ", QString("%1 %").arg(modem->batteryLevel()));
        show("Signal strength: ", QString("%1 %").arg(modem->signalStrength()));
        show("SMS supported:   ", modem->smsSupported() ? "True" : "False");
        show("Library:         ", gsm::Modem::version());
        // The status comes from the first failure, so a later success cannot hide it.
        return report(firstError, firstText);
    }
    if (parser.isSet("wap")) {
        // This branch is reached only when sending, so exactly two positional arguments exist:
        // args[0] is the number and args[1] the text.
        modem->prepareWapPush(args[0], args[1], parser.value("wap"), parser.isSet("report"));
        // A zero from wapPushFits stops before anything is sent and reports the modem's error.
        if (modem->wapPushFits() == 0)
            return report(*modem);
        modem->sendWapPush();
        return reportSend(*modem);
    }
    // sendSms takes the text first and the number second, the reverse of the command line's order.
    modem->sendSms(args[1], args[0], parser.isSet("report"), parser.isSet("flash"));
    return reportSend(*modem);
}
