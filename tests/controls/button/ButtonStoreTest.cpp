// A button's stored settings: a new button, what it writes (and leaves out), what it
// reads back, the property store itself, and the end of a button with its hover poll.
#include "ButtonProbe.h"

#include "controls/button/ButtonHost.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ButtonColors;

namespace {

// The keys in the order the button writes them.
const QStringList kWriteOrder = {"Caption", "CapAlign", "BackStyle", "Shape",     "Font",   "cFore",
                                 "cFHover", "cBhover",  "Focus",     "LockHover", "cGradient", "Gradient",
                                 "CapStyle", "Mode",    "Value",     "CustomClick", "ImgAlign", "Image",
                                 "ImgSize", "Enabled",  "cBack",     "mPointer",  "mIcon"};

// A 32 x 32 bitmap; after the round trip it reads back as PictureWidth 32.
ButtonPicture bitmapPicture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(10, 10, qRgb(0, 0, 0));
    return ButtonPicture::bitmap(image);
}

// A 16 x 16 blue icon, used as the mouse icon in the round-trip and pointer tests.
ButtonPicture iconPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    return ButtonPicture::icon(image, QPoint(3, 4));
}

PropertyBag written(const KestaButton& button)
{
    // A fresh bag, so the keys seen are exactly the ones the button chose to write, in its own
    // order.
    PropertyBag bag;
    button.WriteProperties(bag);
    return bag;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives the form a known font, so a new button that takes the form's font can be checked
        // by its family.
        window.resize(400, 300);
        QFont formFont(QStringLiteral("DejaVu Sans"));
        formFont.setPointSize(11);
        window.setFont(formFont);
    }

    KestaButton* newButton(const QString& name)
    {
        auto* button = new KestaButton(&window);
        // The object name matters: InitProperties copies it into the caption.
        button->setObjectName(name);
        button->setGeometry(10, 10, 120, 30);
        return button;
    }

    QWidget window;
};

TEST_F(StoreTest, ANewButtonIsNamedCentredFocusableAndInTheButtonFaceColour)
{
    KestaButton* button = newButton(QStringLiteral("cmdNew"));
    QSignalSpy notified(button, &KestaButton::PropertyChanged);
    // InitProperties raises PropertyChanged once for each setting it sets, in the order checked
    // below.
    button->InitProperties();
    EXPECT_EQ(button->Caption(), QStringLiteral("cmdNew"));
    EXPECT_EQ(button->CaptionAlign(), 2);
    EXPECT_TRUE(button->ShowFocusRect());
    EXPECT_EQ(button->BackColor(), kButtonFace);
    EXPECT_EQ(button->HoverBackColor(), kButtonFace);
    EXPECT_EQ(button->HoverForeColor(), kButtonText);
    EXPECT_EQ(button->font().family(), window.font().family()) << "the form's font";
    // The tag is the parent window's address, written as a decimal number.
    EXPECT_EQ(button->Tag(), QString::number(reinterpret_cast<quintptr>(&window)));
    QStringList keys;
    for (const QList<QVariant>& call : notified)
        keys << call.at(0).toString();
    // The notification spells cBHover while the written key is cBhover; the bag matches keys in
    // any case.
    EXPECT_EQ(keys, (QStringList{"Caption", "CapAlign", "Focus", "cFHover", "cBHover", "Font"}));

    // What it stores: the always-written entries, and what differs from the stored defaults.
    const PropertyBag bag = written(*button);
    // CapAlign 2, the focus rectangle and hover colours equal to the face are left out; Mode,
    // Value and cBack appear even at these plain values.
    EXPECT_EQ(bag.keys(), (QStringList{"Caption", "Font", "cGradient", "Mode", "Value", "ImgSize", "cBack"}));
    EXPECT_EQ(bag.ReadProperty("Mode"), QVariant(0));
    EXPECT_EQ(bag.ReadProperty("Value"), QVariant(false));
    EXPECT_EQ(bag.ReadProperty("cBack"), QVariant(kButtonFace));
}

TEST_F(StoreTest, EverySettingSurvivesAWriteAndARead)
{
    KestaButton* first = newButton(QStringLiteral("cmdFirst"));
    // Every setting is moved off its default, so all 23 keys of kWriteOrder get written.
    first->setCaption(QStringLiteral("&Send||now"));
    first->setButtonStyle(7);
    first->setButtonShape(3);
    first->setMode(1);
    first->setValue(true);
    first->setCaptionStyle(1);
    first->setCustomClick(5);
    first->setPicture(bitmapPicture());
    first->setPictureSize(2);
    first->setPictureAlign(3);
    first->setCaptionAlign(0);
    first->setShowFocusRect(false);
    first->setFontStyle(4);
    first->setForeColor(rgb(0, 0, 128));
    first->setBackColor(rgb(212, 208, 200));
    first->setGradientColor(rgb(10, 20, 30));
    first->setGradientMode(3);
    first->setHoverBackColor(rgb(1, 2, 3));
    first->setHoverForeColor(rgb(4, 5, 6));
    first->setMouseIcon(iconPicture());
    // Pointer 99 together with a mouse icon gives a bitmap cursor, as the second button shows once
    // it has read the bag.
    first->setMousePointer(99);
    first->setEnabled(false);
    const PropertyBag bag = written(*first);
    EXPECT_EQ(bag.keys(), kWriteOrder) << bag.keys().join(',').toStdString();

    KestaButton* second = newButton(QStringLiteral("cmdSecond"));
    second->ReadProperties(bag);
    const PropertyBag again = written(*second);
    ASSERT_EQ(again.keys(), bag.keys());
    // Each written value must come back unchanged after the second button reads the bag and writes
    // it again.
    for (const auto& [key, value] : bag.entries())
        EXPECT_EQ(again.ReadProperty(key), value) << key.toStdString();
    EXPECT_EQ(second->Caption(), QStringLiteral("&Send||now"));
    EXPECT_EQ(second->ButtonShape(), 3);
    EXPECT_TRUE(second->Value());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(second->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(second->internals().PictureWidth, 32);
    EXPECT_FALSE(second->internals().DrawingDelayed) << "reading ends with one drawing";
}

TEST_F(StoreTest, AHoverFaceEqualToTheFaceIsNotStoredAndReadsBackAsTheFace)
{
    KestaButton* button = newButton(QStringLiteral("cmd"));
    button->setBackColor(rgb(212, 208, 200));
    // A hover face equal to the face is left out of the bag.
    EXPECT_FALSE(written(*button).contains(QStringLiteral("cBhover")));

    button->setHoverBackColor(rgb(255, 0, 0));
    const PropertyBag bag = written(*button);
    EXPECT_TRUE(bag.keys().contains(QStringLiteral("cBhover"))) << "written under its own spelling";

    // Read under "cBHover": the same entry, whatever the case.
    KestaButton* other = newButton(QStringLiteral("other"));
    other->ReadProperties(bag);
    EXPECT_EQ(other->HoverBackColor(), rgb(255, 0, 0));

    PropertyBag withoutHover = bag;
    // Removing under an all-capitals key takes away the cBhover entry, so the hover face falls
    // back to the stored cBack of 212, 208, 200.
    withoutHover.remove(QStringLiteral("CBHOVER"));
    other->ReadProperties(withoutHover);
    EXPECT_EQ(other->HoverBackColor(), rgb(212, 208, 200));
}

TEST_F(StoreTest, MissingEntriesReadAsTheirDefaults)
{
    KestaButton* button = newButton(QStringLiteral("cmd"));
    PropertyBag old;  // stored before captions could be aligned
    old.WriteProperty(QStringLiteral("Caption"), QStringLiteral("Old"));
    // Only Caption is present, so every other setting takes its read default.
    button->ReadProperties(old);
    EXPECT_EQ(button->CaptionAlign(), 2);
    EXPECT_EQ(button->ButtonStyle(), 0);
    EXPECT_EQ(button->ForeColor(), kButtonText);
    EXPECT_EQ(button->GradientColor(), kButtonFace);
    EXPECT_EQ(button->internals().PicturePixelSize, 16);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->BackColor(), fromQColor(window.palette().color(window.backgroundRole())))
        << "the form's back colour";

    // The key's case does not matter: capalign fills CapAlign.
    old.WriteProperty(QStringLiteral("capalign"), 0);
    button->ReadProperties(old);
    EXPECT_EQ(button->CaptionAlign(), 0);
}

TEST_F(StoreTest, AStoredMouseIconIsReadBeforeThePointerThatDecides)
{
    for (int storedPointer : {99, 0, 11}) {
        SCOPED_TRACE(storedPointer);
        KestaButton* button = newButton(QStringLiteral("cmd"));
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("mIcon"), QVariant::fromValue(iconPicture()));
        // With default 0, writing pointer 0 leaves the entry out, so in that round the pointer
        // comes from the read default.
        bag.WriteProperty(QStringLiteral("mPointer"), storedPointer, 0);
        std::vector<int> pointers;
        QObject::connect(button, &KestaButton::PropertyChanged, [&](const QString& key) {
            if (key == QLatin1String("mPointer"))
                pointers.push_back(button->MousePointer());
        });
        button->ReadProperties(bag);
        // Reading the icon first switches the pointer to 99, and then the stored pointer decides:
        // 99 twice, 99 then 0, or 99 then 11.
        EXPECT_EQ(pointers, (std::vector<int>{99, storedPointer}));
        EXPECT_EQ(button->MousePointer(), storedPointer);
        // Whichever pointer wins, the icon is kept and written again.
        EXPECT_FALSE(button->MouseIcon().isNone());
        EXPECT_TRUE(written(*button).contains(QStringLiteral("mIcon")));
        // Deleted at the end of each round, so buttons from earlier rounds do not stay on the
        // window.
        delete button;
    }
}

TEST_F(StoreTest, AValueOfTheWrongKindReachesTheWindow)
{
    KestaButton* button = newButton(QStringLiteral("cmd"));
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Shape"), QStringLiteral("round"));
    // A string where Shape expects a number, and a number where Image expects a picture, both
    // throw std::runtime_error out of ReadProperties.
    EXPECT_THROW(button->ReadProperties(bag), std::runtime_error);
    PropertyBag picture;
    picture.WriteProperty(QStringLiteral("Image"), 7);
    EXPECT_THROW(button->ReadProperties(picture), std::runtime_error);
}

TEST(PropertyBagTest, KeepsTheWriteOrderMatchesKeysInAnyCaseAndLeavesDefaultsOut)
{
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Caption"), QStringLiteral("Send"), QString());
    // A value equal to its given default is not stored; Mode has no default and is kept even at 0.
    bag.WriteProperty(QStringLiteral("CapAlign"), 2, 2);
    bag.WriteProperty(QStringLiteral("Mode"), 0);
    bag.WriteProperty(QStringLiteral("cBhover"), 5);
    EXPECT_EQ(bag.keys(), (QStringList{"Caption", "Mode", "cBhover"}));
    // Lookup ignores case, and a found entry wins over the default 9; the missing CapAlign reads
    // as its default, 2.
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("cBHover"), 9), QVariant(5));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("CapAlign"), 2), QVariant(2));

    // Writing a default again takes an earlier entry away.
    bag.WriteProperty(QStringLiteral("caption"), QString(), QString());
    // Writing the default under the lower-case key removed Caption from the front and left the
    // rest in order.
    EXPECT_EQ(bag.keys(), (QStringList{"Mode", "cBhover"}));
}

class HoverPollTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The window is shown and exposed so the cursor position means something; (390, 290) lies
        // outside the button rectangle of 10..130 by 10..40.
        QCursor::setPos(window.mapToGlobal(QPoint(390, 290)));  // away from every button
    }
};

TEST_F(HoverPollTest, EndsWhenTheMouseHasLeftAlsoWhileABoxIsUp)
{
    KestaButton* button = newButton(QStringLiteral("cmd"));
    button->show();
    QSignalSpy left(button, &KestaButton::MouseOnButton);

    // A modal dialog is up while the poll runs.
    QDialog box;
    box.setModal(true);
    box.show();
    KestaButtonProbe::startHoverTimer(*button);
    // Waits up to 500 ms for exactly one MouseOnButton(false); after it, tracking is off and the
    // button's window timer no longer runs.
    ASSERT_TRUE(left.wait(500));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(left.first().at(0), QVariant(false));
    EXPECT_FALSE(button->internals().HoverTracking);
    EXPECT_FALSE(ButtonHost::windowTimerRuns(button, KestaButton::HoverTimerId));
}

TEST_F(HoverPollTest, AnEndedButtonIsNeverPolled)
{
    // (20, 20) lies inside the button's rectangle of 10..130 by 10..40, so the poll is still
    // running after 120 ms.
    QCursor::setPos(window.mapToGlobal(QPoint(20, 20)));  // over the button: the poll keeps going
    KestaButton* button = newButton(QStringLiteral("cmd"));
    button->show();
    KestaButtonProbe::startHoverTimer(*button);
    QTest::qWait(120);
    ASSERT_TRUE(ButtonHost::windowTimerRuns(button, KestaButton::HoverTimerId));
    delete button;
    QTest::qWait(120);  // a tick for a deleted button would be caught by the sanitizers
    // Deleting the button also removed it from the window's children.
    EXPECT_TRUE(window.findChildren<KestaButton*>().isEmpty());
}

}  // namespace
