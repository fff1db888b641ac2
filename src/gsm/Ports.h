#pragma once

#include <QString>

// Port names as operators type them, and the devices behind them.
//
// "COMn" is the link `ports/comN` in the program's folder when it exists
// (any device can be named that way, and tests attach pseudo-terminals so),
// otherwise a fixed table:
//   COM1..COM32   -> /dev/ttyS0..31      (built-in serial ports)
//   COM33..COM64  -> /dev/ttyUSB0..31    (USB serial adapters, many modems)
//   COM65..COM96  -> /dev/ttyACM0..31    (USB phones and modems of the ACM class)
//   COM97..COM128 -> /dev/rfcomm0..31    (Bluetooth serial links)
// A name starting with "/" is a device path; a bare name such as "ttyUSB0"
// is looked up in /dev.
namespace gsm {

struct ResolvedPort {
    QString device;  // empty when the name leads nowhere
    QString reason;  // why, then
};

ResolvedPort resolvePort(const QString& name, const QString& programFolder);

// The test that detection runs on port COMn: true when the device can be
// opened. Nothing is written to it and its line settings are left alone.
bool portExists(int number, const QString& programFolder);

}  // namespace gsm
