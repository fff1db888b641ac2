// The contact window: the supplier's details, all of them settings, and their web page.

#include "messaging/frmcontact.h"

#include "controls/button/KestaButton.h"
#include "forms/Pictures.h"
#include "forms/WindowParts.h"
#include "messaging/SupplierDetails.h"
#include "platform/WebPage.h"

#include <QGroupBox>
#include <QLabel>

using namespace ui;

frmcontact::frmcontact() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Contact Us"));
    const SupplierDetails& supplier = supplierDetails();
    const auto line = [&](int i) { return supplier.address.value(i); };

    Frame1 = frame(this, QString(), 10, 10, 760, 420);
    Image1 = label(Frame1, QString(), 30, 30, 96, 96);
    Image1->setPixmap(Pictures::statusIcon(96));

    Label9 = label(Frame1, line(0), 160, 30, 560);
    QFont bold = Label9->font();
    bold.setBold(true);
    Label9->setFont(bold);
    Label8 = label(Frame1, line(1), 160, 54, 560);
    Label10 = label(Frame1, line(2), 160, 78, 560);
    Label5[0] = label(Frame1, line(3), 160, 102, 560);
    Label5[1] = label(Frame1, line(4), 160, 126, 560);

    Label2 = label(Frame1, QStringLiteral("Contact Numbers"), 160, 166, 560);
    Label2->setFont(bold);
    Label6 = label(Frame1, supplier.phones.value(0), 160, 190, 560);
    Label5[2] = label(Frame1, supplier.phones.value(1), 160, 214, 560);
    Label4 = label(Frame1, supplier.phones.value(2), 160, 238, 560);

    Label3 = label(Frame1, QStringLiteral("E-mail"), 160, 278, 560);
    Label3->setFont(bold);
    Label5[3] = label(Frame1, supplier.email, 160, 302, 560);
    Label1 = label(Frame1, supplier.furtherLine, 160, 334, 560);

    // The caption shows the address as it is: an "&" in it is no access key.
    QString caption = supplier.webAddress;
    btnsite = button(Frame1, "btnsite", caption.replace(QLatin1Char('&'), QStringLiteral("&&")), 160, 368,
                     320, 34);

    handle(btnsite, &KestaButton::Click, &frmcontact::btnsite_Click);
}

void frmcontact::btnsite_Click()
{
    // The browser reports its own failures; nothing is said here.
    platform::openWebPage(supplierDetails().webAddress);
}
