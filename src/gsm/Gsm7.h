#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The GSM default alphabet with its extension table, and the packing of
// septets into octets that SMS user data uses.
namespace gsm::gsm7 {

// Septet codes of a text, an extension character taking two (escape 0x1B and
// its code); nothing when a character lies outside both tables.
std::optional<QByteArray> encode(const QString& text);

// Septets one character takes (1, or 2 for an extension character); 0 when the
// character cannot be written in the alphabet at all.
int septetsOf(QChar c);

// The text of septet codes; an escape before an unknown code reads as the code's
// basic character, as receivers are told to show it.
QString decode(const QByteArray& septets);

// Packs septets into octets, least significant bit first, after `fillBits`
// zero bits (used to align text behind a user-data header).
QByteArray pack(const QByteArray& septets, int fillBits = 0);
QByteArray unpack(const QByteArray& octets, int septetCount, int fillBits = 0);

}  // namespace gsm::gsm7
