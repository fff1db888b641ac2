#pragma once

// The test detection runs on port COMn: true when its device (ports/comN beside
// the program, else the port table of the README) can be opened. Nothing is
// written to the device and its line settings are left alone.
namespace phone {
bool portExists(int portNumber);
}
