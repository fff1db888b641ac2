#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// SMS-SUBMIT PDUs (3GPP TS 23.040, alphabets of TS 23.038). Pure functions:
// nothing here knows about ports or AT commands.
namespace gsm {

enum class Coding { Gsm7, Data8, Ucs2 };

struct Address {
    QString digits;
    bool international = false;  // "+" given: type 0x91, else 0x81 (as dialled)
};

// A number as typed: blanks around it are dropped, one leading "+" makes it
// international, anything else must be digits (at most 20).
// `what` names the number in the reason ("mobile number", "service centre number").
std::optional<Address> parseNumber(const QString& number, QString* reason = nullptr,
                                   const QString& what = QStringLiteral("mobile number"));

// "1Da", "12Ho", "30Mi", "2We" (a whole number and the first two letters of the
// unit, any case) -> the relative validity octet, rounded up to the next period
// the octet can express and capped at its longest (63 weeks).
std::optional<quint8> parseValidity(const QString& period, QString* reason = nullptr);

struct MessageOptions {
    int dataCoding = 7;  // 7, 8 or 16 as the windows give it
    bool concatenate = true;
    bool flash = false;         // class 0: shown at once, not stored
    bool statusReport = false;  // ask the network for a delivery report
    std::optional<quint8> validity;
    QString smsc;  // empty: the SIM's service centre
};

struct SubmitPdu {
    QByteArray bytes;    // the whole PDU, service-centre field first
    int tpduLength = 0;  // octets after the service-centre field, as AT+CMGS wants them
    QByteArray hex() const { return bytes.toHex().toUpper(); }
};

struct Encoded {
    QList<SubmitPdu> parts;
    Coding coding = Coding::Gsm7;
    int error = 0;  // gsm::Error
    QString errorText;
    bool ok() const { return error == 0; }
};

// The coding a text goes with: 7 falls back to UCS2 for a text outside the GSM
// alphabet and 8 for one outside Latin-1, so the text always arrives intact.
Coding codingFor(const QString& text, int dataCoding);

// The text cut into the parts it goes in: whole when it fits one message,
// else 153 septets, 134 octets or 67 UCS2 units a part, never splitting an
// escape pair or a surrogate pair.
QStringList splitText(const QString& text, Coding coding);

quint8 dataCodingScheme(Coding coding, bool flash);

// One SMS-SUBMIT per part. `reference` tells the parts of one message apart at
// the receiver (concatenation header, 8-bit reference).
Encoded encodeSms(const QString& text, const QString& number, const MessageOptions& options,
                  quint8 reference);

// One 8-bit SMS-SUBMIT carrying `data` behind the user-data header `udh`
// (without its length octet); fails with TooLong when it exceeds one message.
Encoded encodeBinary(const QByteArray& udh, const QByteArray& data, const QString& number,
                     const MessageOptions& options);

// What a receiving modem reads out of an SMS-SUBMIT.
struct DecodedSubmit {
    QString smsc;
    Address recipient;
    bool statusReport = false;
    std::optional<quint8> validity;
    quint8 dcs = 0;
    Coding coding = Coding::Gsm7;
    bool flash = false;
    QByteArray udh;  // without its length octet
    int concatReference = -1, concatTotal = 0, concatSequence = 0;
    int destinationPort = -1;
    QString text;     // 7-bit and UCS2
    QByteArray data;  // 8-bit
};
std::optional<DecodedSubmit> decodeSubmit(const QByteArray& pdu, QString* reason = nullptr);

}  // namespace gsm
