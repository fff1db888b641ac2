// The button's property writers: range tests, refusals with their design-time
// messages, the hover colour locks, the access key, option groups and the
// notifications the window stores the button's settings on.
#include "ButtonProbe.h"

#include "ScriptedDialogs.h"
#include "controls/button/ButtonHost.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace ButtonColors;

namespace {

// Collects the first argument of each PropertyChanged emission, in order. These are the storage
// keys the tests compare.
QStringList keysOf(const QSignalSpy& spy)
{
    QStringList keys;
    for (const QList<QVariant>& call : spy)
        keys << call.at(0).toString();
    return keys;
}

// A white RGB32 bitmap, 24 by 24 unless given another size.
ButtonPicture bitmapPicture(int w = 24, int h = 24)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return ButtonPicture::bitmap(image);
}

// An icon-kind picture. Several refusals below depend on the kind, not the pixels.
ButtonPicture iconPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return ButtonPicture::icon(image);
}

class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with a 120 by 30 button at (10, 10) in a 300 by 200 window.
        window.resize(300, 200);
        button = new KestaButton(&window);
        button->setGeometry(10, 10, 120, 30);
    }
    // Design mode is set through a static call, so it is switched back off here to keep it from
    // reaching later tests.
    void TearDown() override { ButtonHost::setDesignMode(false); }

    // Records the message boxes raised during a test, so their text, title, icon and buttons can
    // be checked.
    ScriptedDialogs dialogs;
    QWidget window;
    KestaButton* button = nullptr;
};

// A writer and reader pair, one accepted value, the key it should notify under, and values just
// outside its range.
struct RangeCase {
    const char* property;
    std::function<void(KestaButton&, int)> set;
    std::function<int(const KestaButton&)> get;
    int good;
    // The storage key can differ from the property name; for example, ButtonStyle notifies as
    // "BackStyle".
    const char* key;
    std::vector<int> outside;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.property;
}

class RangeTest : public PropertyTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, ValuesOutsideTheRangeChangeNothingAndSayNothing)
{
    const RangeCase& c = GetParam();
    // Design mode is on, so a box would appear if an out-of-range value raised one. These values
    // must change nothing, notify nothing and show nothing.
    ButtonHost::setDesignMode(true);
    QSignalSpy notified(button, &KestaButton::PropertyChanged);
    const int before = c.get(*button);
    for (int bad : c.outside) {
        c.set(*button, bad);
        EXPECT_EQ(c.get(*button), before) << "value " << bad;
    }
    EXPECT_EQ(notified.count(), 0);
    EXPECT_TRUE(dialogs.boxes().empty());

    // The accepted value then proves the writer works and notifies under its key.
    c.set(*button, c.good);
    EXPECT_EQ(c.get(*button), c.good);
    EXPECT_TRUE(keysOf(notified).contains(QString::fromLatin1(c.key))) << keysOf(notified).join(',').toStdString();
}

// Each list of outside values holds one value below and one above the range. For example,
// ButtonStyle rejects -1 and 8 and accepts 7.
INSTANTIATE_TEST_SUITE_P(
    Writers, RangeTest,
    ::testing::Values(
        RangeCase{"ButtonStyle", &KestaButton::setButtonStyle, &KestaButton::ButtonStyle, 7, "BackStyle", {-1, 8}},
        RangeCase{"Mode", &KestaButton::setMode, &KestaButton::Mode, 1, "Mode", {-1, 3}},
        RangeCase{"CaptionAlign", &KestaButton::setCaptionAlign, &KestaButton::CaptionAlign, 0, "CapAlign", {-1, 3}},
        RangeCase{"CaptionStyle", &KestaButton::setCaptionStyle, &KestaButton::CaptionStyle, 2, "CapStyle", {-1, 3}},
        RangeCase{"CustomClick", &KestaButton::setCustomClick, &KestaButton::CustomClick, 0, "CustomClick", {-1, 9}},
        RangeCase{"ButtonShape", &KestaButton::setButtonShape, &KestaButton::ButtonShape, 3, "Shape", {-1, 9}},
        RangeCase{"PictureAlign", &KestaButton::setPictureAlign, &KestaButton::PictureAlign, 3, "ImgAlign", {-1, 6}},
        RangeCase{"PictureSize", &KestaButton::setPictureSize, &KestaButton::PictureSize, 3, "ImgSize", {-1, 5}},
        RangeCase{"GradientMode", &KestaButton::setGradientMode, &KestaButton::GradientMode, 4, "Gradient", {-1, 5}}));

TEST_F(PropertyTest, PictureSizeIsKeptInPixels)
{
    EXPECT_EQ(button->PictureSize(), 0) << "a size never set counts as 16 pixels";
    button->setPictureSize(3);
    // Size code 3 is kept as 40 pixels. The out-of-range 5 below leaves that width untouched.
    EXPECT_EQ(button->internals().PicturePixelSize, 40);
    EXPECT_EQ(button->PictureSize(), 3);
    button->setPictureSize(5);
    EXPECT_EQ(button->internals().PicturePixelSize, 40);
}

// Setup, the action, a check that holds in both modes, and the single message box expected in
// design mode.
struct RefusalCase {
    const char* name;
    std::function<void(KestaButton&)> arrange;
    std::function<void(KestaButton&)> act;
    std::function<void(const KestaButton&)> check;  // holds in design mode and at run time
    QString text;
    QString title = QString();  // empty: the application's default title
    platform::MsgIcon icon = platform::MsgIcon::Information;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalTest : public PropertyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ExplainsItselfOnlyWhileDesigning)
{
    const RefusalCase& c = GetParam();
    // Each pass uses a fresh button, so the first pass's outcome cannot shape the second. Boxes
    // are cleared after the setup, so only the action's box counts.
    for (bool design : {false, true}) {
        SCOPED_TRACE(design ? "design mode" : "run time");
        KestaButton b(&window);
        b.resize(120, 30);
        if (c.arrange)
            c.arrange(b);
        dialogs.clear();
        ButtonHost::setDesignMode(design);
        c.act(b);
        c.check(b);
        if (!design) {
            EXPECT_TRUE(dialogs.boxes().empty());
            continue;
        }
        // In design mode exactly one box appears, and it always has only an OK button.
        ASSERT_EQ(dialogs.boxes().size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.text);
        EXPECT_EQ(dialogs.last().title, c.title.isEmpty() ? platform::defaultTitle() : c.title);
        EXPECT_EQ(dialogs.last().icon, c.icon);
        EXPECT_EQ(dialogs.last().buttons, platform::MsgButtons::OK);
    }
}

// Some refusals keep the old value (centred caption, rectangle shape). Some keep the new value and
// only warn (custom click, focus rectangle). One keeps the icon but drops the shape back to a
// rectangle.
INSTANTIATE_TEST_SUITE_P(
    Writers, RefusalTest,
    ::testing::Values(
        RefusalCase{"caption left of a picture above it",
                    [](KestaButton& b) {
                        b.setPicture(bitmapPicture());
                        // A picture above (code 4) allows only a centred caption, so the left
                        // alignment below is refused and the alignment stays 2.
                        b.setPictureAlign(4);
                    },
                    [](KestaButton& b) { b.setCaptionAlign(0); },
                    [](const KestaButton& b) { EXPECT_EQ(b.CaptionAlign(), 2); },
                    "When button images are aligned top/bottom center, \nbutton captions can only be center aligned"},
        RefusalCase{"custom click on a rectangle is kept all the same", nullptr,
                    [](KestaButton& b) { b.setCustomClick(4); },
                    [](const KestaButton& b) { EXPECT_EQ(b.CustomClick(), 4); },
                    "This property has no effect unless the Button Shape is a custom shape."},
        RefusalCase{"picture shape without a picture", nullptr, [](KestaButton& b) { b.setButtonShape(7); },
                    [](const KestaButton& b) { EXPECT_EQ(b.ButtonShape(), 0); },
                    "The Picture Property must be assigned first and must be a bitmap or JPEG."},
        RefusalCase{"picture shape with an icon", [](KestaButton& b) { b.setPicture(iconPicture()); },
                    [](KestaButton& b) { b.setButtonShape(8); },
                    [](const KestaButton& b) { EXPECT_EQ(b.ButtonShape(), 0); },
                    "The Picture Property must be assigned first and must be a bitmap or JPEG."},
        RefusalCase{"an icon on a picture-shaped button",
                    [](KestaButton& b) {
                        // A 64 by 64 bitmap first, so picture shape 8 is accepted before the icon
                        // replaces it.
                        b.setPicture(bitmapPicture(64, 64));
                        b.setButtonShape(8);
                    },
                    [](KestaButton& b) { b.setPicture(iconPicture()); },
                    [](const KestaButton& b) {
                        EXPECT_EQ(b.ButtonShape(), 0);
                        EXPECT_EQ(b.Picture().kind(), ButtonPicture::Kind::Icon) << "the icon stays the picture";
                    },
                    "Icons cannot be used for custom buttons. Only use bitmaps or JPEGs.\n"
                    "Button was changed to Rectangular shaped."},
        RefusalCase{"ticking a command button", nullptr, [](KestaButton& b) { b.setValue(true); },
                    [](const KestaButton& b) { EXPECT_FALSE(b.Value()); },
                    "This property is not applicable for command button modes."},
        RefusalCase{"picture size of a picture-shaped button",
                    [](KestaButton& b) {
                        // A picture shape sets the size code to 4, and the size written afterwards
                        // is refused.
                        b.setPicture(bitmapPicture(64, 64));
                        b.setButtonShape(7);
                    },
                    [](KestaButton& b) { b.setPictureSize(1); },
                    [](const KestaButton& b) { EXPECT_EQ(b.PictureSize(), 4); },
                    "The picture size cannot be changed for Shaped buttons"},
        RefusalCase{"focus rectangle of the default button",
                    [](KestaButton& b) { KestaButtonProbe::setStateFlags(b, KestaButtonState::DefaultLook); },
                    [](KestaButton& b) { b.setShowFocusRect(false); },
                    [](const KestaButton& b) { EXPECT_FALSE(b.ShowFocusRect()); },
                    "The focus rectangle may appear on default buttons ONLY while in design mode, \n"
                    "but will not appear when the form is running."},
        RefusalCase{"a bitmap as mouse icon", nullptr, [](KestaButton& b) { b.setMouseIcon(bitmapPicture()); },
                    [](const KestaButton& b) {
                        // Only cursor or icon files are taken as a mouse icon, so a bitmap leaves
                        // no icon and pointer 0.
                        EXPECT_TRUE(b.MouseIcon().isNone());
                        EXPECT_EQ(b.MousePointer(), 0);
                    },
                    "Invalid property value", "Select .ico Or .cur Files Only", platform::MsgIcon::None}));

TEST_F(PropertyTest, TheDefaultLookGoesAtRunTimeWhenTheFocusRectangleIsTurnedOff)
{
    // At run time, with design mode off as the fixture leaves it, turning the focus rectangle off
    // also clears the default look.
    KestaButtonProbe::setStateFlags(*button, KestaButtonState::DefaultLook);
    button->setShowFocusRect(false);
    EXPECT_EQ(button->internals().StateFlags & KestaButtonState::DefaultLook, 0);
}

TEST_F(PropertyTest, ShapesSetTheCaptionCentredAndFallBackToARectangleWithoutTheirPicture)
{
    button->setCaptionAlign(0);
    // Setting a shape resets the caption to centred.
    button->setButtonShape(2);
    EXPECT_EQ(button->CaptionAlign(), 2);

    button->setPicture(bitmapPicture(64, 64));
    button->setButtonShape(8);
    EXPECT_EQ(button->ButtonShape(), 8);
    EXPECT_EQ(button->PictureSize(), 4) << "picture shapes draw their picture at 48 pixels";
    // An empty picture makes the picture shape fall back to a rectangle and clears the picture's
    // size and its scaled copy.
    button->setPicture(ButtonPicture());
    EXPECT_EQ(button->ButtonShape(), 0);
    EXPECT_EQ(button->internals().PictureWidth + button->internals().PictureHeight, 0);
    EXPECT_TRUE(button->internals().ScaledPicture.isNull());
}

// The locks are a bit mask, as the cases show: 1 for the hover face, 2 for the hover caption, and
// 3 for both.
struct LockCase {
    const char* name;
    int locks;
    std::function<void(KestaButton&)> act;
    int expectedLocks;
    OleColor hoverFore, hoverBack;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class HoverLockTest : public PropertyTest, public ::testing::WithParamInterface<LockCase> {};

constexpr OleColor kRed = rgb(255, 0, 0);
constexpr OleColor kBlue = rgb(0, 0, 255);
constexpr OleColor kGrey = rgb(212, 208, 200);

TEST_P(HoverLockTest, MoveAsTheHoverColoursStopFollowing)
{
    const LockCase& c = GetParam();
    // The face is grey first, so an unlocked hover face reads grey. kButtonText is the caption
    // colour the button starts with.
    button->setBackColor(kGrey);
    button->setHoverColorLocks(c.locks);
    c.act(*button);
    EXPECT_EQ(button->HoverColorLocks(), c.expectedLocks);
    EXPECT_EQ(button->HoverForeColor(), c.hoverFore);
    EXPECT_EQ(button->HoverBackColor(), c.hoverBack);
}

// A hover colour equal to its base colour sets no lock, while a different one sets its bit.
// Unlocked hover colours follow changes to their base colour. With a gradient, the hover face
// follows the gradient colour. Setting the locks to 0 restores both hover colours from their
// bases.
INSTANTIATE_TEST_SUITE_P(
    Transitions, HoverLockTest,
    ::testing::Values(
        LockCase{"hover caption set to the caption colour", 0,
                 [](KestaButton& b) { b.setHoverForeColor(kButtonText); }, 0, kButtonText, kGrey},
        LockCase{"hover caption of its own", 0, [](KestaButton& b) { b.setHoverForeColor(kRed); }, 2, kRed, kGrey},
        LockCase{"then the caption colour no longer moves it", 0,
                 [](KestaButton& b) {
                     b.setHoverForeColor(kRed);
                     b.setForeColor(kBlue);
                 },
                 2, kRed, kGrey},
        LockCase{"while unlocked the caption colour moves it", 0, [](KestaButton& b) { b.setForeColor(kBlue); }, 0,
                 kBlue, kGrey},
        LockCase{"hover caption of its own with the face locked", 1,
                 [](KestaButton& b) { b.setHoverForeColor(kRed); }, 3, kRed, kGrey},
        LockCase{"hover face of its own", 0, [](KestaButton& b) { b.setHoverBackColor(kBlue); }, 1, kButtonText,
                 kBlue},
        LockCase{"hover face of its own with the caption locked", 2,
                 [](KestaButton& b) { b.setHoverBackColor(kBlue); }, 3, kButtonText, kBlue},
        LockCase{"hover face set to the face colour", 0, [](KestaButton& b) { b.setHoverBackColor(kGrey); }, 0,
                 kButtonText, kGrey},
        LockCase{"a locked hover face stays when the face changes", 1,
                 [](KestaButton& b) {
                     b.setHoverBackColor(kBlue);
                     b.setBackColor(kRed);
                 },
                 1, kButtonText, kBlue},
        LockCase{"with a gradient the hover face follows its far colour", 0,
                 [](KestaButton& b) {
                     b.setGradientColor(kRed);
                     b.setGradientMode(1);
                 },
                 0, kButtonText, kRed},
        LockCase{"unlocking puts both hover colours back", 3,
                 [](KestaButton& b) {
                     b.setHoverBackColor(kBlue);
                     b.setHoverForeColor(kRed);
                     b.setHoverColorLocks(0);
                 },
                 0, kButtonText, kGrey}));

TEST_F(PropertyTest, AccessKeyFollowsTheLastSingleAmpersandAndStaysWithoutOne)
{
    // Alt shortcuts reach the button only once the window is shown and active. altClicks counts
    // the Click emissions from one Alt+key press.
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicks(button, &KestaButton::Click);
    const auto altClicks = [&](Qt::Key key) {
        const qsizetype before = clicks.count();
        QTest::keyClick(&window, key, Qt::AltModifier);
        return clicks.count() - before;
    };

    // "&&" is a literal ampersand, so this caption has no access key.
    button->setCaption(QStringLiteral("Edit && Save"));
    EXPECT_EQ(altClicks(Qt::Key_S), 0);
    EXPECT_EQ(altClicks(Qt::Key_E), 0);

    button->setCaption(QStringLiteral("&Save"));
    EXPECT_EQ(altClicks(Qt::Key_S), 1);
    button->setCaption(QStringLiteral("Close"));
    EXPECT_EQ(button->Caption(), QStringLiteral("Close"));
    EXPECT_EQ(altClicks(Qt::Key_S), 1) << "a caption without a mark keeps the key";
    // A trailing "&" marks no letter, and it clears the previous key.
    button->setCaption(QStringLiteral("End&"));
    EXPECT_EQ(altClicks(Qt::Key_S), 0) << "a mark that ends the caption leaves no key";
}

TEST_F(PropertyTest, OptionButtonsOfOneContainerFormAGroup)
{
    KestaButton* a = new KestaButton(&window);
    KestaButton* b = new KestaButton(&window);
    KestaButton* c = new KestaButton(&window);
    for (KestaButton* x : {a, b, c})
        x->setMode(2);
    const auto member = [&](int i) {
        return window.property(QByteArray("kb_Obj") + QByteArray::number(i)).value<QPointer<KestaButton>>().data();
    };
    EXPECT_EQ(window.property("kb_OptCount").toInt(), 3);

    a->setValue(true);
    b->setValue(true);
    EXPECT_FALSE(a->Value()) << "selecting one unticks the others";
    EXPECT_TRUE(b->Value());

    // Leaving option mode clears the value and the group closes up behind it.
    b->setMode(0);
    EXPECT_FALSE(b->Value());
    EXPECT_EQ(window.property("kb_OptCount").toInt(), 2);
    EXPECT_EQ(member(1), a);
    EXPECT_EQ(member(2), c);
    EXPECT_FALSE(window.property("kb_Obj3").isValid());

    // After this only c is left, so the group's count is 1. When c leaves, the properties are
    // removed outright rather than set to zero.
    delete a;  // an ended button leaves its group too
    EXPECT_EQ(member(1), c);
    c->setMode(1);
    EXPECT_FALSE(window.property("kb_OptCount").isValid());
    EXPECT_FALSE(window.property("kb_Obj1").isValid());
}

TEST_F(PropertyTest, WritersNotifyUnderTheirStorageKeys)
{
    QSignalSpy notified(button, &KestaButton::PropertyChanged);
    button->setBackColor(kGrey);
    button->setForeColor(kBlue);
    button->setFontStyle(2 + 8);
    button->setPicture(bitmapPicture());
    button->setValue(false);
    // Each hover key comes before its base colour's key, since an unlocked hover colour follows
    // its base. setValue notifies even when the value does not change.
    EXPECT_EQ(keysOf(notified), (QStringList{"cBHover", "cBack", "cFHover", "cFHover", "cFore", "Font", "Image", "Value"}));
    // The style bits are stored as given (2 + 8 = 10), and the font turns bold.
    EXPECT_EQ(button->FontStyle(), 10);
    EXPECT_TRUE(button->font().bold());

    notified.clear();
    // Changes made through Qt's own setters notify too.
    button->setEnabled(false);
    QFont bigger = button->font();
    bigger.setPointSize(bigger.pointSize() + 4);
    button->setFont(bigger);
    EXPECT_EQ(keysOf(notified), (QStringList{"Enabled", "Font"}));
}

TEST_F(PropertyTest, DrawingWaitsWhileDelayed)
{
    // Changes wait while drawing is delayed. Refresh ends the delay, and so does a caption colour
    // change.
    button->DelayDrawing(true);
    button->setCaption(QStringLiteral("Later"));
    EXPECT_TRUE(button->internals().DrawingDelayed);
    button->Refresh();
    EXPECT_FALSE(button->internals().DrawingDelayed);
    button->DelayDrawing(true);
    button->setForeColor(kRed);  // a caption colour change always shows
    EXPECT_FALSE(button->internals().DrawingDelayed);
}

TEST_F(PropertyTest, AMouseIconMakesTheCustomPointer)
{
    // Pointer 11 maps to the wait cursor. A mouse icon switches the pointer to 99 with a bitmap
    // cursor, and pointer 0 unsets the cursor altogether.
    button->setMousePointer(11);
    EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);
    button->setMouseIcon(iconPicture());
    EXPECT_EQ(button->MousePointer(), 99);
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    button->setMousePointer(0);
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PropertyTest, DragsReachTheWindowThatListensAndItsAnswerDecides)
{
    QMimeData data;
    data.setText(QStringLiteral("0712345678"));
    // Sends a drag-enter carrying copy and move, the left button and Shift, then reports whether
    // it was accepted and with which action.
    const auto enter = [&] {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(button, &event);
        return std::make_pair(event.isAccepted(), event.dropAction());
    };
    EXPECT_FALSE(button->acceptDrops()) << "nobody listens yet";

    int answer = 0;
    std::vector<int> states, offered, shifts;
    // The handler sees the left button as 1, Shift as 1, enter as state 0, and copy plus move
    // offered as effect 3. It writes its answer back through the effect reference.
    QObject::connect(button, &KestaButton::OLEDragOver,
                     [&](const QMimeData* d, int& effect, int mouse, int shift, float, float, int state) {
                         EXPECT_EQ(d, &data);
                         EXPECT_EQ(mouse, 1);
                         offered.push_back(effect);
                         shifts.push_back(shift);
                         states.push_back(state);
                         effect = answer;
                     });
    EXPECT_TRUE(button->acceptDrops());

    EXPECT_FALSE(enter().first) << "an effect of 0 refuses the drop";
    // An answer of 2 accepts the drop as a move. Both enters were offered effect 3, so each vector
    // holds two entries.
    answer = 2;
    const auto [accepted, action] = enter();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_EQ(offered, (std::vector<int>{3, 3}));
    EXPECT_EQ(shifts, (std::vector<int>{1, 1}));
    EXPECT_EQ(states, (std::vector<int>{0, 0}));
}

}  // namespace
