// The send window's phone link: open and close it, detect phones, show the
// modem's information, and the hidden version button and modem terminal.
#include "messaging/frmMain.h"

#include "forms/Forms.h"
#include "controls/button/KestaButton.h"
#include "phone/SmsLibrary.h"
#include "phone/frmModemInfo.h"
#include "phone/frmdetect.h"
#include "platform/Dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>

#include <functional>

using platform::MsgAnswer;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kTitle = platform::defaultTitle();
const QString kNoPhone = QStringLiteral("No Mobile Connected");
const QString kConnectedTo = QStringLiteral("Connected To : ");

// Hands each typed character of the terminal box to its handler before the
// box takes it, as a key-press event does. It lives on the box itself and looks
// at the window only for a key press: while the window is being destroyed its
// children still get events (focus, hide), when the window is no longer whole.
class TerminalKeys : public QObject {
public:
    TerminalKeys(QObject* box, frmMain* form) : QObject(box), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched == parent()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            int keyAscii = 0;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                keyAscii = 13;
            else if (!key->text().isEmpty())
                keyAscii = key->text().at(0).unicode();
            if (keyAscii != 0)
                form_->guardedCall([&] { form_->txtTerminal_KeyPress(keyAscii); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmMain* form_;
};

}  // namespace

void frmMain::connectPhoneLink()
{
    handle(cmdOpenCOMPort, &KestaButton::Click, &frmMain::cmdOpenCOMPort_Click);
    handle(cmdCloseCOMPort, &KestaButton::Click, &frmMain::cmdCloseCOMPort_Click);
    handle(btnsa, &KestaButton::Click, &frmMain::btnsa_Click);
    handle(cmdModemInformation, &KestaButton::Click, &frmMain::cmdModemInformation_Click);
    handle(cmdVersion, &KestaButton::Click, &frmMain::cmdVersion_Click);
    txtTerminal->installEventFilter(new TerminalKeys(txtTerminal, this));
}

bool frmMain::stillWanted() const
{
    return !isUnloaded() && !Forms::ending();
}

void frmMain::cmdOpenCOMPort_Click()
{
    BusyScope busy(this);
    const bool connected = asking([this] { return objsms->Connect(); });
    // Exit came, or the window was closed, while the phone was asked: the
    // connect was cancelled, and no box holds the program's end.
    if (!stillWanted())
        return;
    if (connected) {
        MsgBox(QStringLiteral("Connected to ") + objsms->Model(), MsgButtons::OK, MsgIcon::Information, kTitle);
        lblphone->setText(kConnectedTo + objsms->Model());
    } else {
        QString text = QStringLiteral("Error: ") + objsms->LastErrorText();
        if (SmsLibrary::pinNeeded(objsms->LastError()))
            text += QStringLiteral("\n\n") + pinAdvice();
        MsgBox(text, MsgButtons::OK, MsgIcon::Information, kTitle);
    }
}

QString frmMain::pinAdvice()
{
    return QStringLiteral("This window has no box for the PIN: enter the PIN in a phone, or have it entered once "
                          "with kesta-send --port %1 --pin <PIN> --info. Then connect again.")
        .arg(objsms->Port());
}

void frmMain::cmdCloseCOMPort_Click()
{
    BusyScope busy(this);
    if (objsms->Disconnect()) {
        MsgBox(QStringLiteral("Successfully closed the Mobile Connection."), MsgButtons::OK, MsgIcon::Information,
               kTitle);
        lblphone->setText(kNoPhone);
    } else {
        MsgBox(QStringLiteral("Error: ") + objsms->LastErrorText(), MsgButtons::OK, MsgIcon::Information, kTitle);
    }
}

void frmMain::Form_Activate()
{
    if (Forms::ending())
        return;
    BusyScope busy(this);
    if (asking([this] { return objsms->Connect(); }))
        lblphone->setText(kConnectedTo + objsms->Model());
}

void frmMain::btnsa_Click()
{
    BusyScope busy(this);
    const bool connected = asking([this] { return objsms->Connect(); });
    if (!stillWanted())
        return;
    if (connected) {
        const QString question = objsms->Model() + QStringLiteral(" Already connected to ") + objsms->Port() +
                                 QStringLiteral("\nDo you want to Connect another phone ?");
        if (MsgBox(question, MsgButtons::OKCancel, MsgIcon::None) == MsgAnswer::Cancel)
            return;
        objsms->Disconnect();
        lblphone->setText(kNoPhone);
    }
    Forms::show<frmdetect>();
}

void frmMain::cmdModemInformation_Click()
{
    BusyScope busy(this);
    frmModemInfo& info = Forms::show<frmModemInfo>();
    BusyScope filling(&info);
    info.setWindowTitle(QStringLiteral("Please wait..."));
    SmsLibrary& lib = *objsms;
    // Closing either window, or Exit, ends the question under way at once and asks the phone nothing more.
    const auto wanted = [&] { return !info.isUnloaded() && stillWanted(); };
    const SmsLibrary::GoAheadScope scope(lib, wanted);
    const std::function<void()> steps[] = {
        [&] { info.txtBatteryLevel->setText(QString::number(lib.BatteryLevel())); },
        [&] { info.txtIMEI->setText(lib.Imei()); },
        [&] { info.txtIMSI->setText(lib.Imsi()); },
        [&] { info.txtManufacturer->setText(lib.Manufacturer()); },
        [&] { info.txtModel->setText(lib.Model()); },
        [&] { info.txtFirmware->setText(lib.Firmware()); },
        [&] { info.txtSignalStrength->setText(QString::number(lib.SignalStrength())); },
        [&] { info.txtNetworkInfo->setText(lib.NetworkInfo()); },
        [&] { info.txtSMSSupported->setText(lib.SmsSupported() ? QStringLiteral("True") : QStringLiteral("False")); },
    };
    for (const auto& step : steps) {
        if (!wanted())
            return;
        step();
    }
    info.setWindowTitle(QStringLiteral("Modem Information"));
}

void frmMain::cmdVersion_Click()
{
    MsgBox(QStringLiteral("The Version is: ") + objsms->Version(), MsgButtons::OK, MsgIcon::Information, kTitle);
}

void frmMain::txtTerminal_KeyPress(int keyAscii)
{
    BusyScope busy(this);
    txtTerminal->setEnabled(false);
    if (keyAscii == 13) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        const QString command = txtTerminal->toPlainText().split(lineBreak).constLast();
        // An empty line asks nothing of the modem; the key only starts a new line.
        if (!command.trimmed().isEmpty()) {
            const QString reply = asking([&] { return objsms->SendCommand(command); });
            if (!stillWanted())
                return;
            if (objsms->LastError() != 0) {
                MsgBox(objsms->LastErrorText(), MsgButtons::OK, MsgIcon::None, kTitle);
            } else if (!reply.isEmpty()) {
                QString shown = reply;
                shown.replace(lineBreak, QStringLiteral("\n"));
                txtTerminal->setPlainText(txtTerminal->toPlainText() + QLatin1Char('\n') + shown);
            }
        }
    }
    txtTerminal->setEnabled(true);
    txtTerminal->setFocus();
    txtTerminal->moveCursor(QTextCursor::End);
}
