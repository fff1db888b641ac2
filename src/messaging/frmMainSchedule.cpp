// The checks a send makes before it starts, and the send window's "Schedule SMS
// Sending", which makes them and opens the scheduler; that sends later with
// everything checked again.

#include "messaging/frmMain.h"

#include "forms/Forms.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmsdul.h"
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

std::optional<bool> frmMain::sendStartChecks()
{
    const bool connected = objsms->Connect();
    // Closed while the phone was asked: nothing is sent or scheduled from a closed window.
    if (isUnloaded())
        return std::nullopt;
    if (!connected) {
        MsgBox(QStringLiteral("Please connect mobile phone first to send sms."), MsgButtons::OK,
               MsgIcon::Critical);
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
    frmsdul& scheduler = Forms::show<frmsdul>();
    scheduler.setFocus();
}
