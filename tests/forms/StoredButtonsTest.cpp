// The windows' stored button settings: the resource format, a window's buttons read
// back through it, and every window of the program against its resource.
#include "SendWindowFixture.h"

#include "controls/button/KestaButton.h"
#include "forms/Form.h"
#include "forms/StoredButtons.h"
#include "forms/WindowParts.h"
#include "messaging/frmSMSSend.h"
#include "messaging/frm_template.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsdul.h"
#include "messaging/frmsupportphones.h"
#include "messaging/sms_counter.h"
#include "phone/frmModemInfo.h"
#include "phone/frmdetect.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/add_entry.h"
#include "phonebook/Search.h"
#include "phonebook/frm_duplicate.h"

#include <QFont>
#include <QGroupBox>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ButtonColors;

namespace {

// PrintTo prints only the line, so a failing parameter is named by its text.
struct ValueCase {
    const char* line;
    QVariant expected;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.line;
}

class StoredValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StoredValueTest, IsReadAsItsKind)
{
    // The line is placed under a [cmd] section. The second argument names the source in error
    // messages, and exactly one button with one value must result.
    const StoredButtons::Entries entries =
        StoredButtons::parse(QStringLiteral("[cmd]\n") + QString::fromUtf8(GetParam().line), QStringLiteral("test"));
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries.front().second.entries().size(), 1);
    EXPECT_EQ(entries.front().second.entries().front().second, GetParam().expected);
}

// Values are read by kind: plain and negative integers, booleans in any case, and quoted strings
// in which a doubled quote stands for one. In a colour the low byte is red: &H800000 gives rgb(0,
// 0, 128) and &hff gives rgb(255, 0, 0), and the prefix may be either case.
INSTANTIATE_TEST_SUITE_P(Values, StoredValueTest,
                         ::testing::Values(ValueCase{"Shape = 3", 3}, ValueCase{"mPointer=-1", -1},
                                           ValueCase{"cFore = &H800000", rgb(0, 0, 128)},
                                           ValueCase{"cBack = &H8000000F", kButtonFace},
                                           ValueCase{"cFHover = &hff", rgb(255, 0, 0)},
                                           ValueCase{"Focus = False", false}, ValueCase{"Enabled = true", true},
                                           ValueCase{"Tip = \"Say \"\"hi\"\" \"", QStringLiteral("Say \"hi\" ")}));

TEST(StoredButtonsTest, PicturesAndFontsAreNamed)
{
    // A line starting with # is skipped, as are blank lines. Image names a picture read as a
    // 24-pixel bitmap, mIcon one read as an icon, and Font takes QFont's string form, in which
    // weight 700 is bold and 12 is the point size.
    const StoredButtons::Entries entries = StoredButtons::parse(
        QStringLiteral("# pictures\n[cmdA]\nImage = \"envelope-24\"\nmIcon = \"clock-32\"\n\n[cmdB]\n"
                       "Font = \"DejaVu Sans,12,-1,5,700,0,0,0,0,0\"\n"),
        QStringLiteral("test"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, QStringLiteral("cmdA"));
    const ButtonPicture image = entries[0].second.ReadProperty(QStringLiteral("Image")).value<ButtonPicture>();
    EXPECT_EQ(image.kind(), ButtonPicture::Kind::Bitmap);
    EXPECT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(entries[0].second.ReadProperty(QStringLiteral("mIcon")).value<ButtonPicture>().kind(),
              ButtonPicture::Kind::Icon);
    const QFont font = entries[1].second.ReadProperty(QStringLiteral("Font")).value<QFont>();
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(font.bold());
}

TEST(StoredButtonsTest, ALineItCannotReadIsReportedWithItsNumber)
{
    struct Bad {
        const char* text;
        const char* says;
    };
    for (const Bad& bad : {Bad{"Shape = 1", "line 1: a setting before the first [button]"},
                           Bad{"[cmd]\nShape: 1", "line 2: expected [button] or key = value"},
                           Bad{"[cmd]\n\nShape = round", "line 3: cannot read the value round"},
                           Bad{"[cmd]\nImage = \"kitten-24\"", "line 2: no picture named \"kitten-24\""},
                           Bad{"[cmd]\nImage = envelope-24", "line 2: Image takes a name in double quotes"},
                           Bad{"[cmd]\nCaption = \"Send\"", "line 2: captions are the window's own"},
                           Bad{"[cmd]\n[cmd]", "line 2: cmd is listed twice"},
                           Bad{"[cmd]\nTip = \"open", "line 2: cannot read the value \"open"}}) {
        try {
            StoredButtons::parse(QString::fromUtf8(bad.text), QStringLiteral("frmX.buttons"));
            // Reached only if parse accepted the text.
            ADD_FAILURE() << "accepted: " << bad.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("frmX.buttons, ") + bad.says);
        }
    }
}

// A window of the tests' own, with buttons/StoredButtonsWindow.buttons beside this file.
class StoredButtonsWindow : public Form {
    Q_OBJECT
public:
    StoredButtonsWindow() : Form(Kind::TopLevel)
    {
        auto* frame = ui::frame(this, QStringLiteral("Frame"), 0, 0, 300, 200);
        shaped = ui::button(frame, "cmdShaped", QStringLiteral("&Send"), 10, 20, 120, 40);
        left = ui::button(this, "cmdLeft", QStringLiteral("Left"), 10, 220, 120, 30);
        unlisted = ui::button(this, "cmdUnlisted", QStringLiteral("New"), 140, 220, 120, 30);
        // Two buttons are listed in the resource, one is named but unlisted, and one has no name,
        // to check both the read-back values and the defaults.
        unnamed = ui::button(this, QStringLiteral("Plain"), 270, 220, 120, 30);
    }
    KestaButton* shaped;
    KestaButton* left;
    KestaButton* unlisted;
    KestaButton* unnamed;
};

TEST(StoredButtonsTest, AWindowsButtonsAreReadBackFromItsResource)
{
    // QStringList equality depends on order, so listed must return exactly these two names in this
    // order, without cmdUnlisted.
    EXPECT_EQ(StoredButtons::listed(QStringLiteral("StoredButtonsWindow")),
              (QStringList{"cmdShaped", "cmdLeft"}));
    StoredButtonsWindow window;

    KestaButton* b = window.shaped;
    EXPECT_EQ(b->objectName(), QStringLiteral("cmdShaped"));
    EXPECT_EQ(b->Caption(), QStringLiteral("&Send")) << "the window's caption";
    EXPECT_EQ(b->ButtonStyle(), 2);
    EXPECT_EQ(b->ButtonShape(), 2);
    // The slant is built from the width given at creation: a width of 120 gives 79.
    EXPECT_EQ(b->internals().SlantRightX, 120 - 41) << "outline built at the window's size";
    EXPECT_EQ(b->PictureAlign(), 1);
    EXPECT_EQ(b->internals().PicturePixelSize, 24);
    EXPECT_EQ(b->internals().PictureWidth, 24);
    EXPECT_EQ(b->ForeColor(), rgb(0, 0, 128));
    EXPECT_EQ(b->HoverForeColor(), rgb(0, 0, 128));
    EXPECT_EQ(b->HoverColorLocks(), 0);
    EXPECT_EQ(b->BackColor(), kButtonFace) << "a new button's face, not the form's";
    // The face is derived from kButtonFace shifted by 48, not from the frame it sits in.
    EXPECT_EQ(b->internals().FaceRGB, ShiftColor(TranslateColor(kButtonFace), 48, true));
    // Tag holds the parent widget's address as a decimal number.
    EXPECT_EQ(b->Tag(), QString::number(reinterpret_cast<quintptr>(b->parentWidget())));
    EXPECT_FALSE(b->internals().DrawingDelayed);

    EXPECT_EQ(window.left->CaptionAlign(), 0) << "stored left-aligned";
    EXPECT_EQ(window.left->ButtonStyle(), 2);

    // Not listed, or not named: the program's usual look.
    for (KestaButton* plain : {window.unlisted, window.unnamed}) {
        EXPECT_EQ(plain->ButtonStyle(), 2);
        EXPECT_EQ(plain->CaptionAlign(), 2);
        EXPECT_EQ(plain->ButtonShape(), 0);
        EXPECT_EQ(plain->Mode(), 0);
        EXPECT_FALSE(plain->Value());
        EXPECT_TRUE(plain->Picture().isNone());
    }
    EXPECT_EQ(window.unnamed->Caption(), QStringLiteral("Plain"));
}

// Every window of the program has a resource that lists exactly its buttons.
class ProgramWindowsTest : public SendWindowTest {
protected:
    static void expectListed(Form& window)
    {
        // Checks every KestaButton of a loaded program window for the default style, alignment and
        // mode, its drawn frame and a caption that fits. The sorted names must equal the sorted
        // resource list, so order does not matter.
        const QString name = QString::fromLatin1(window.metaObject()->className());
        SCOPED_TRACE(name.toStdString());
        QStringList made;
        for (KestaButton* b : window.findChildren<KestaButton*>()) {
            made << b->objectName();
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_EQ(b->ButtonStyle(), 2);
            EXPECT_EQ(b->CaptionAlign(), 2);
            EXPECT_EQ(b->Mode(), 0);
            // Drawn in style 2: the dark blue frame, or its pale disabled one, around the face.
            if (b->ButtonShape() <= 3) {
                // Only shapes up to 3 are checked, at the top-centre pixel of the drawn bitmap:
                // rgb(0, 60, 115) when enabled, or the face shifted by -84 when disabled.
                const OleColor frame = b->isEnabled() ? rgb(0, 60, 115) : ShiftColor(b->internals().FaceRGB, -84, true);
                EXPECT_EQ(fromQColor(QColor(b->hDC().bitmap().pixel(b->width() / 2, 0))), frame);
            }
            // Its caption whole, not cut at the face's edges.
            const BoxRect place = b->internals().CaptionRect;
            QString caption = b->Caption();
            // "||" marks a line break in a caption, so it becomes CRLF and the caption is measured
            // as separate lines.
            caption.replace(QLatin1String("||"), QLatin1String("\r\n"));
            // The text is wrapped to the caption rect's width with a 1000-pixel height limit, so
            // only a real overflow of either side fails.
            const QSize text = b->internals().OffscreenDC->measureText(caption, place.width(), 1000);
            EXPECT_LE(text.width(), place.width());
            EXPECT_LE(text.height(), place.height());
        }
        QStringList listed = StoredButtons::listed(name);
        made.sort();
        listed.sort();
        EXPECT_EQ(made, listed);
    }
};

TEST_F(ProgramWindowsTest, EveryButtonComesFromItsWindowsResource)
{
    // load comes from SendWindowTest. Beyond the listing check, a few stored values on the send
    // window are spot-checked.
    frmMain& send = load();
    expectListed(send);
    EXPECT_EQ(send.cmdSendMsg->internals().PicturePixelSize, 24);
    EXPECT_EQ(send.cmdSendMsg->ForeColor(), rgb(0, 0, 128));
    EXPECT_EQ(send.cmdOpenCOMPort->ButtonShape(), 1);
    expectListed(Forms::get<frmSMSSend>());
    expectListed(Forms::get<frmModemInfo>());
    expectListed(Forms::get<frmdetect>());
    expectListed(Forms::get<Edit_entry>());
    expectListed(Forms::get<add_entry>());
    expectListed(Forms::get<Search>());
    expectListed(Forms::get<frm_duplicate>());
    expectListed(Forms::get<frm_template>());
    expectListed(Forms::get<sms_counter>());
    expectListed(Forms::get<frmcontact>());
    // made is empty here, so the resource must list no buttons either.
    expectListed(Forms::get<frmsdul>());  // no buttons of the control
    expectListed(Forms::get<frmsupportphones>());
}

}  // namespace

#include "StoredButtonsTest.moc"
