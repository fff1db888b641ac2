/*
 * Turns the library's numeric error codes into readable text and sorts them by whether another try
 * may help. A code falls in one of three bands: the library's own named codes; phone (+CME)
 * errors, carried as CmeBase plus the phone's number; and every other value, read as a message
 * service (+CMS) error number. Two tables built once in function-local statics give the texts for
 * the last two bands, and the three predicates below classify codes from any band.
 */
#include "gsm/Errors.h"

#include <QHash>

namespace gsm {

namespace {

// Texts for +CMS ERROR numbers, looked up by the number exactly as the phone gave it; a number not
// listed falls back to "unknown error" in errorText.
const QHash<int, QString>& cmsTexts()
{
    // A function-local static is built on first use only, and C++ makes that first build safe even
    // when several threads reach it at once.
    static const QHash<int, QString> texts = {
        {1, "Unassigned (unknown) number"},
        {8, "Operator determined barring"},
        {10, "Call barred"},
        {21, "Message transfer rejected"},
        {27, "Destination out of service"},
        {28, "Unidentified subscriber"},
        {29, "Facility rejected"},
        {30, "Unknown subscriber"},
        {38, "Network out of order"},
        {41, "Temporary failure"},
        {42, "Network congested"},
        {47, "Network resources unavailable"},
        {50, "Requested facility not subscribed"},
        {69, "Requested facility not implemented"},
        {81, "Invalid message reference"},
        {95, "Invalid message"},
        {96, "Invalid mandatory information"},
        {97, "Message type does not exist"},
        {98, "Message not compatible with the protocol state"},
        {99, "Information element does not exist"},
        {111, "Protocol error"},
        {127, "Interworking error"},
        {128, "Telematic interworking not supported"},
        {175, "Invalid data coding"},
        {176, "Message type not supported"},
        {208, "SIM message storage full"},
        {300, "Modem failure"},
        {301, "Message service of the modem reserved"},
        {302, "Operation not allowed"},
        {303, "Operation not supported"},
        {304, "Invalid PDU mode parameter"},
        {305, "Invalid text mode parameter"},
        {310, "SIM not inserted"},
        {311, "SIM PIN required"},
        {312, "Phone-SIM PIN required"},
        {313, "SIM failure"},
        {314, "SIM busy"},
        {315, "SIM wrong"},
        {316, "SIM PUK required"},
        {317, "SIM PIN2 required"},
        {318, "SIM PUK2 required"},
        {320, "Memory failure"},
        {321, "Invalid memory index"},
        {322, "Memory full"},
        {330, "Service centre address unknown"},
        {331, "No network service"},
        {332, "Network time-out"},
        {340, "No acknowledgement expected"},
        {500, "Unknown error"},
    };
    return texts;
}

// Texts for +CME ERROR numbers, keyed by the phone's number without the CmeBase offset.
const QHash<int, QString>& cmeTexts()
{
    static const QHash<int, QString> texts = {
        {0, "Phone failure"},
        {3, "Operation not allowed"},
        {4, "Operation not supported"},
        {5, "Phone-SIM PIN required"},
        {10, "SIM not inserted"},
        {11, "SIM PIN required"},
        {12, "SIM PUK required"},
        {13, "SIM failure"},
        {14, "SIM busy"},
        {15, "SIM wrong"},
        {16, "Incorrect password"},
        {17, "SIM PIN2 required"},
        {18, "SIM PUK2 required"},
        {30, "No network service"},
        {31, "Network time-out"},
        {100, "Unknown error"},
    };
    return texts;
}

}  // namespace

// The switch comes first, so a library code is never read as a phone or message error, even where
// its value falls in their bands.
QString errorText(int code)
{
    switch (code) {
    case NoError: return "No error";
    case NotConnected: return "No phone is connected: open the link first.";
    case NoSuchPort: return "There is no such port.";
    case PortBusy: return "The port is in use by another program.";
    case PortNotPermitted: return "Not permitted to open the port.";
    case PortOpenFailed: return "The port could not be opened.";
    case NoAnswer: return "No phone answers on the port.";
    case Timeout: return "The phone gave no reply in time.";
    case LinkLost: return "The link to the phone was lost.";
    case PinRequired: return "The SIM asks for its PIN, but no PIN is set.";
    case PinWrong: return "The SIM refused the PIN.";
    case SimLocked: return "The SIM is locked and needs a code that only the phone should enter.";
    case Busy: return "The phone library is still busy with another request; try again when it ends.";
    case InvalidNumber: return "The mobile number is not valid.";
    case TooLong: return "The message is too long for one SMS and concatenation is off.";
    case InvalidValidity: return "The validity period is not understood.";
    case InvalidSetting: return "A setting is not valid.";
    case CommandFailed: return "The phone answered ERROR.";
    case NoPrompt: return "The phone did not ask for the message in time.";
    case SmsNotSupported: return "The phone offers no way to send messages.";
    case NoWapPush: return "No WAP push is prepared.";
    case WapPushTooLong: return "The WAP push does not fit one message.";
    case InvalidWapPush: return "The WAP push is not valid.";
    case InvalidCommand: return "The command cannot be sent.";
    case MaybeSent: return "The phone gave no reply after taking the message, so it may have been sent.";
    case PinLastAttempt: return "The SIM has one PIN attempt left, so no PIN is entered.";
    case Withheld: return "The message was held back before it went to the phone: it was not sent.";
    case PartlySent: return "Only some parts of the long message were sent, so it is not sent again.";
    case PinNotKept: return "A refused PIN could not be noted for later runs, so no PIN is entered.";
    case Cancelled: return "Cancelled before the phone answered.";
    default: break;
    }
    // Values strictly between CmeBase and NotConnected are phone errors: CmeBase + 11 gives "Phone
    // error 11: SIM PIN required".
    if (code > CmeBase && code < NotConnected) {
        const int n = code - CmeBase;
        return QString("Phone error %1: %2").arg(n).arg(cmeTexts().value(n, "unknown error"));
    }
    // CmeBase itself is phone error 0, which the range test above leaves out, so it gets its own
    // text here.
    if (code == CmeBase)
        return "Phone error 0: phone failure";
    // Whatever is left counts as a +CMS number: 330 gives "Message refused (error 330): Service
    // centre address unknown", and an unlisted 999 gives "Message refused (error 999): unknown
    // error".
    return QString("Message refused (error %1): %2").arg(code).arg(cmsTexts().value(code, "unknown error"));
}

bool isPassingFailure(int code)
{
    // Before the phone has the text nothing went out: a time-out or an error
    // that says no more than that may pass on another try.
    return code == Timeout || code == NoPrompt || refusedBeforeSending(code) || unknownWhetherSent(code);
}

// Message service numbers are matched as they stand, while phone errors are matched as CmeBase
// plus the phone's number.
bool refusedBeforeSending(int code)
{
    switch (code) {
    case 38:   // network out of order
    case 41:   // temporary failure
    case 42:   // congestion
    case 47:   // resources unavailable
    case 314:  // SIM busy
    case 331:  // no network service
    // Phone errors 14 and 30, "SIM busy" and "No network service" in the phone table, match the
    // message service codes 314 and 331 above.
    case CmeBase + 14:
    case CmeBase + 30:
        return true;
    default:
        return false;
    }
}

// True for errors after which the phone may already have handed the message on.
bool unknownWhetherSent(int code)
{
    switch (code) {
    case 332:  // network time-out: the service centre may have the message
    case 500:  // unknown error
    // Phone errors 31 ("Network time-out") and 100 ("Unknown error") match the message service
    // codes 332 and 500 above.
    case CmeBase + 31:
    case CmeBase + 100:
        return true;
    default:
        return false;
    }
}

}  // namespace gsm
