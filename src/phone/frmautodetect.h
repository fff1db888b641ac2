#pragma once

#include "forms/Form.h"

#include <functional>

// The port scan of automatic detection, a window that is never shown: loading
// it (or calling Form_Load) probes COM2 to COM255 for phones with the send
// window's phone library and shows the outcome in the detection window.
//
// The scan runs inside the handler that starts it; the library lets window
// events run while it waits for a port, so the operator can stop the scan
// (unloading this window, or the detection window) and it ends before the
// next port.
class frmautodetect : public Form {
    Q_OBJECT
public:
    frmautodetect();

    void Form_Load() override;

    // True while a scan is still under way, a stopped one still waiting for its
    // last port included: the library takes one call at a time.
    static bool scanning();

    // Which ports exist; the real test opens the port's device. Tests script it.
    using PortTest = std::function<bool(qint32 portNumber)>;
    static void setPortTest(PortTest test);  // empty: the real one

private:
    bool PortExists(qint32 portNumber) const;
};
