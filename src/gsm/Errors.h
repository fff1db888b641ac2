#pragma once

#include <QString>

namespace gsm {

// Codes of LastError. 0 is success. A modem's own refusals keep their numbers:
//
//   1 .. 999       "+CMS ERROR: n" from the modem while sending (3GPP TS 27.005:
//                  below 128 the network's cause, 128..255 the message's fault,
//                  300..511 the modem's or SIM's), e.g. 1 unknown number,
//                  10 barred, 42 network congested, 331 no network service.
//   1000 + n       "+CME ERROR: n" from the modem (3GPP TS 27.007), e.g.
//                  1010 no SIM, 1016 wrong password, 1030 no network service.
//
// The library's own codes lie above 10000, so they never meet a modem's:
enum Error : int {
    NoError = 0,
    CmeBase = 1000,  // + the modem's +CME ERROR number

    NotConnected = 10001,     // no link is open: Connect first
    NoSuchPort = 10002,       // the port name leads to no device
    PortBusy = 10003,         // another program holds the device (often the system's modem manager)
    PortNotPermitted = 10004, // the user may not open the device (not in its group, e.g. dialout)
    PortOpenFailed = 10005,   // the device could not be opened or set up for another reason
    NoAnswer = 10006,         // nothing answered "AT" on the port within the time-out
    Timeout = 10007,          // the modem gave no final reply within the time-out
    LinkLost = 10008,         // the device went away or stopped answering during a call
    PinRequired = 10009,      // the SIM asks for its PIN and no PIN is set
    PinWrong = 10010,         // the SIM refused the PIN; it is not entered again until it is changed
    SimLocked = 10011,        // the SIM wants a PUK or another code that only the phone should give
    Busy = 10012,             // another call of the library is still waiting for the modem
    InvalidNumber = 10013,    // the recipient number is empty, too long or holds a non-digit
    TooLong = 10014,          // the text needs several parts but concatenation is off, or needs over 255
    InvalidValidity = 10015,  // the validity period is not a number followed by Mi, Ho, Da or We
    InvalidSetting = 10016,   // a line or message setting the port or library cannot take
    CommandFailed = 10017,    // the modem answered ERROR (or another failure) without a number
    NoPrompt = 10018,         // the modem did not ask for the message ('>') in time
    SmsNotSupported = 10019,  // the modem offers neither PDU nor text mode for messages
    NoWapPush = 10020,        // SendWapPush without a prepared push
    WapPushTooLong = 10021,   // the prepared push does not fit one message
    InvalidWapPush = 10022,   // the push address is empty or its expiry is not understood
    InvalidCommand = 10023,   // an empty raw command, or one that waits for message text
    MaybeSent = 10024,        // no reply after the message was handed to the modem: it may have gone out,
                              // so it is never sent again by the library (the operator decides)
    PinLastAttempt = 10025,   // the SIM has one PIN attempt left: no PIN is entered, so it cannot lock
    Withheld = 10026,         // the caller held the message back before the phone had it: nothing was sent
    PartlySent = 10027,       // a long message stopped after some of its parts went out: it is never sent again
                              // by the library, since that would repeat the parts that went (the operator decides)
    PinNotKept = 10028,       // a refused PIN could not be noted where later runs see it, so no PIN is entered
    Cancelled = 10029,        // the caller no longer wanted the call (its window closed, the program ending)
                              // while the phone had no message of ours: its waiting ended at once
};

// A plain sentence for a code, the modem's own codes included.
QString errorText(int code);

// Whether a failure before the phone had the text may pass when the same part
// is tried again (no prompt, a busy network or SIM), as opposed to one that
// will fail again (unknown or barred number).
bool isPassingFailure(int code);

// After the text was handed over only a refusal that says the phone or the
// network turned the message away before sending it may be tried again:
// congestion and the like, a busy SIM, no network.
bool refusedBeforeSending(int code);
// After the text was handed over, an answer that does not say whether it went
// out: a network time-out or an unknown error.
bool unknownWhetherSent(int code);

}  // namespace gsm
