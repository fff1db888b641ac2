/*
 * Checks two information windows and the helper that opens web pages, with the real opener swapped
 * out by the fixture. The fixture records each requested URL, so tests can assert what would have
 * opened without starting a browser. The contact test compares the window's labels against the
 * supplier details and then clicks its web button. The remaining tests cover adding a scheme to
 * bare addresses, hiding access-key marks in captions, and the text shown in the supported-phones
 * window.
 */
#include "KestaTest.h"

#include "controls/button/KestaButton.h"
#include "forms/Forms.h"
#include "messaging/SupplierDetails.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsupportphones.h"
#include "platform/WebPage.h"

#include <QGroupBox>
#include <QLabel>

namespace {

class InformationWindowsTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        // The replacement opener stores each URL in the fixture's list and reports success, so
        // callers behave as if a page opened.
        platform::setWebPageOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        // Passing an empty opener stops later tests from writing into this fixture's list after it
        // is destroyed.
        platform::setWebPageOpener({});
    }

    QList<QUrl> opened;
};

TEST_F(InformationWindowsTest, ContactWindowShowsTheSupplierAndOpensTheirWebPage)
{
    const SupplierDetails& supplier = supplierDetails();
    frmcontact& w = Forms::show<frmcontact>();
    EXPECT_EQ(w.windowTitle(), "Contact Us");
    // The address is spread over five labels, and its order must match the supplier's address
    // lines.
    const QStringList address{w.Label9->text(), w.Label8->text(), w.Label10->text(), w.Label5[0]->text(),
                              w.Label5[1]->text()};
    EXPECT_EQ(address, supplier.address);
    EXPECT_EQ((QStringList{w.Label6->text(), w.Label5[2]->text(), w.Label4->text()}), supplier.phones);
    EXPECT_EQ(w.Label2->text(), "Contact Numbers");
    EXPECT_EQ(w.Label3->text(), "E-mail");
    EXPECT_EQ(w.Label5[3]->text(), supplier.email);
    EXPECT_EQ(w.Label1->text(), supplier.furtherLine);
    // The button shows the address exactly, an "&" included.
    EXPECT_EQ(parseCaption(w.btnsite->Caption()).lines, QStringList{supplier.webAddress});

    emit w.btnsite->Click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(supplier.webAddress)});
    // An empty box list shows that opening the page raised no message dialog.
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(InformationWindowsTest, WebAddressesWithoutASchemeOpenAsWebPages)
{
    // An address with no scheme is given "http", and the "&" in its query does not stop it from
    // opening.
    EXPECT_TRUE(platform::openWebPage("www.example.com/a?b=1&c=2"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "http");
    EXPECT_EQ(opened[0].host(), "www.example.com");
}

TEST_F(InformationWindowsTest, LabelCaptionsHideTheAccessKeyMark)
{
    struct Case {
        QString caption, shown;
    };
    // Trace for "a &&& b": "&&" becomes "&", and the lone "&" before the space is dropped, giving
    // "a & b".
    for (const Case& c : {Case{"Most of N & E series", "Most of N  E series"},
                          Case{"computer && Mobile.", "computer & Mobile."}, Case{"&Open", "Open"},
                          Case{"a &&& b", "a & b"}, Case{"plain", "plain"}})
        EXPECT_EQ(frmsupportphones::shownCaption(c.caption), c.shown) << c.caption.toStdString();
}

TEST_F(InformationWindowsTest, SupportedPhonesWindowShowsTheModelsAsWritten)
{
    frmsupportphones& w = Forms::show<frmsupportphones>();
    EXPECT_EQ(w.windowTitle(), "Supported Mobile Phones");
    EXPECT_EQ(w.frmback->title(), "Supported Mobile Phones");
    EXPECT_EQ(w.Frame2->title(), "Motorola");
    EXPECT_EQ(w.Label1->text(), "Motorola Razr V3, L6, L6i, Moto Ming");
    EXPECT_TRUE(w.Frame1->title().isEmpty());
    EXPECT_TRUE(w.frmbacksony->title().isEmpty());
    EXPECT_FALSE(w.Image1->pixmap().isNull());
    EXPECT_FALSE(w.Image2->pixmap().isNull());
    EXPECT_TRUE(w.lblnokia->text().startsWith("3230 (tested), 3250, 3650,"));
    // The double space in "N  E" comes from the hidden "&", as in the caption cases above.
    EXPECT_TRUE(w.lblnokia->text().endsWith("n -gage (tested), Most of N  E series"));
    EXPECT_TRUE(w.lblsony->text().contains("w550  (tested), W580"));
    EXPECT_TRUE(w.lblsony->text().contains("W710,W760") && w.lblsony->text().contains("W910,  W980"));
    EXPECT_EQ(w.frmbackother->title(), "Others");
    EXPECT_TRUE(w.lblother->text().endsWith("In Any case we are not responsible for Connectivity between "
                                            "computer & Mobile."));
}

}  // namespace
