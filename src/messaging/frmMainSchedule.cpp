// The checks a send makes before it starts, and the send window's "Schedule SMS
// Sending", which makes them and opens the scheduler; that sends later with
// everything checked again.

#include "messaging/frmMain.h"

#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmsdul.h"
#include "phone/frmautodetect.h"
#include "phone/SmsLibrary.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The phone answers one request at a time: a send asked for while it is busy
// is told so, rather than that no phone is connected.
void phoneBusy()
{
    MsgBox(frmautodetect::scanning()
               ? QStringLiteral("The phone is busy: automatic detection is scanning the ports for phones. Try "
                                "again once the scan has ended.")
               : QStringLiteral("The phone is busy with another request (connecting, or reading its "
                                "information). Try again in a moment."),
           MsgButtons::OK, MsgIcon::Information);
}

}  // namespace

std::optional<bool> frmMain::sendStartChecks()
{
    if (frmautodetect::scanning() || SmsLibrary::exchanging()) {
        phoneBusy();
        return std::nullopt;
    }
    const bool connected = asking([this] { return objsms->Connect(); });
    // Closed while the phone was asked, or the program ends: the connect was
    // cancelled, and nothing is sent or scheduled.
    if (!stillWanted())
        return std::nullopt;
    if (!connected) {
        const int error = objsms->LastError();
        if (SmsLibrary::busy(error)) {
            phoneBusy();
            return std::nullopt;
        }
        QString text = QStringLiteral("Please connect mobile phone first to send sms.");
        if (SmsLibrary::pinNeeded(error))
            text += QStringLiteral("\n\n") + objsms->LastErrorText() + QStringLiteral("\n\n") + pinAdvice();
        MsgBox(text, MsgButtons::OK, MsgIcon::Critical);
        return std::nullopt;
    }
    if (trimBlanks(txtUnicode->Text()).isEmpty()) {
        MsgBox(QStringLiteral("Please Enter SMS to send"));
        return std::nullopt;
    }
    const bool group = !trimBlanks(Combo1->currentText()).isEmpty();
    if (value(chkim) != 1 && !group) {
        MsgBox(QStringLiteral("Please Select Group or Select Instant SMS"));
        return std::nullopt;
    }
    return group;
}

void frmMain::btnsd_Click()
{
    BusyScope busy(this);
    const std::optional<bool> group = sendStartChecks();
    if (!group)
        return;
    if (!*group) {
        const QString number = trimBlanks(txtimno->text());
        if (!platform::IsNumeric(number) || number.length() <= 9) {
            MsgBox(QStringLiteral("Please enter valid mobile no to send Instant SMS"), MsgButtons::OK,
                   MsgIcon::Critical);
            return;
        }
    }
    frmsdul::showAtOperatorsRequest();
}
