// The button driven as the operator drives it: the order of its events for the mouse,
// double clicks and Space, arrow keys handed to the container, the hover that the
// poll ends, option groups, default and cancel buttons, and repaints only on change.
#include "ButtonProbe.h"

#include "controls/button/ButtonHost.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace ButtonColors;

// Event logs read as text when they differ.
static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// Counts the events of one type an object receives.
class EventCounter : public QObject {
public:
    // Installs itself on watched, so it sees the watched object's events before it does.
    EventCounter(QObject* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;
    QList<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) {
            ++count;
            // For key presses it also records the key, so the order in which keys arrived can be
            // checked.
            if (event->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent*>(event)->key();
        }
        // Returns false, so every event still reaches the watched object.
        return false;
    }

private:
    QEvent::Type type_;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is shown and made active, because focus and key events need an active window.
        window.resize(400, 300);
        button = make(QStringLiteral("&Send"), 10, 10);
        window.show();
        QApplication::setActiveWindow(&window);
        // An assertion in SetUp ends the test before it runs, if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCursor::setPos(window.mapToGlobal(QPoint(390, 290)));  // away from every button
    }

    // Makes a 100×30 button, by default a child of the window, and shows it.
    KestaButton* make(const QString& caption, int x, int y, QWidget* parent = nullptr)
    {
        auto* b = new KestaButton(caption, parent ? parent : &window);
        b->setGeometry(x, y, 100, 30);
        b->show();
        return b;
    }

    // Every event of the button but the mouse moves, as "Name arguments".
    void record(KestaButton* b, const QString& prefix = QString())
    {
        // The prefix tells buttons apart when several of them log into the same list.
        const auto add = [this, prefix](const QString& entry) { log << prefix + entry; };
        QObject::connect(b, &KestaButton::MouseDown, [add](int button, int, float, float) {
            add(QStringLiteral("MouseDown %1").arg(button));
        });
        QObject::connect(b, &KestaButton::MouseUp, [add](int button, int, float, float) {
            add(QStringLiteral("MouseUp %1").arg(button));
        });
        QObject::connect(b, &KestaButton::KeyDown, [add](int key, int) { add(QStringLiteral("KeyDown %1").arg(key)); });
        QObject::connect(b, &KestaButton::KeyPress, [add](int key) { add(QStringLiteral("KeyPress %1").arg(key)); });
        QObject::connect(b, &KestaButton::KeyUp, [add](int key, int) { add(QStringLiteral("KeyUp %1").arg(key)); });
        QObject::connect(b, &KestaButton::MouseOnButton, [add](bool on) {
            add(on ? QStringLiteral("MouseOnButton on") : QStringLiteral("MouseOnButton off"));
        });
        QObject::connect(b, &KestaButton::Click, [add] { add(QStringLiteral("Click")); });
        QObject::connect(b, &KestaButton::DoubleClick, [add](int button) {
            add(QStringLiteral("DoubleClick %1").arg(button));
        });
    }

    // (50, 15) for the 100×30 buttons made here.
    static QPoint centre(const KestaButton* b) { return QPoint(b->width() / 2, b->height() / 2); }

    QWidget window;
    KestaButton* button = nullptr;
    QStringList log;
};

TEST_F(InputTest, OnlyALeftPressAndReleaseOverTheButtonClickAfterTheMouseEvents)
{
    record(button);
    struct Press {
        Qt::MouseButton mouse;
        QPoint release;
        QStringList events;
    };
    // Only a left press with its release inside the button gives Click, and Click comes after
    // MouseUp. A right button logs as 2, and a release at x 150 falls outside the 100-pixel
    // button.
    for (const Press& p : {Press{Qt::LeftButton, QPoint(50, 15), {"MouseDown 1", "MouseUp 1", "Click"}},
                           Press{Qt::RightButton, QPoint(50, 15), {"MouseDown 2", "MouseUp 2"}},
                           Press{Qt::LeftButton, QPoint(150, 15), {"MouseDown 1", "MouseUp 1"}}}) {
        log.clear();
        // Every press lands at (50, 15), inside the button.
        QTest::mousePress(button, p.mouse, {}, QPoint(50, 15));
        QTest::mouseRelease(button, p.mouse, {}, p.release);
        EXPECT_EQ(log, p.events);
    }
}

TEST_F(InputTest, ADoubleClickGivesOneClickAndOneDoubleClick)
{
    record(button);
    // The pointer rests on the button, as a real double-click's does: the hover check,
    // however late a busy machine runs it, then sees no reason to end the hover.
    QCursor::setPos(button->mapToGlobal(centre(button)));
    // Through the window, as the windowing system gives it: press, release, press, release.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, centre(button)));
    log.removeAll(QStringLiteral("MouseOnButton on"));  // the mouse came onto the button first
    // The second press gives DoubleClick before its MouseDown, and its release gives no second
    // Click.
    EXPECT_EQ(log, (QStringList{"MouseDown 1", "MouseUp 1", "Click", "DoubleClick 1", "MouseDown 1", "MouseUp 1"}));
    // No pressed state is left behind after the double click.
    EXPECT_FALSE(button->internals().StateFlags & KestaButtonState::Pressed);
}

TEST_F(InputTest, SpaceClicksACommandButtonBeforeItsKeyUpAndACheckButtonAfter)
{
    record(button);
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    // While Space is held, the button is in the pressed state.
    EXPECT_TRUE(button->internals().StateFlags & KestaButtonState::Pressed);
    QTest::keyRelease(button, Qt::Key_Space);
    // A command button clicks on the press side, before KeyUp.
    EXPECT_EQ(log, (QStringList{"KeyDown 32", "KeyPress 32", "Click", "KeyUp 32"}));
    // After the release, both the pressed and the hover states are cleared.
    EXPECT_FALSE(button->internals().StateFlags & (KestaButtonState::Pressed | KestaButtonState::MouseOver));

    log.clear();
    // Mode 1 makes a check button. It clicks after KeyUp and toggles its value to true.
    button->setMode(1);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(log, (QStringList{"KeyDown 32", "KeyPress 32", "KeyUp 32", "Click"}));
    EXPECT_TRUE(button->Value());
}

TEST_F(InputTest, HoldingSpaceRepeatsItsKeyDownButDrawsAndClicksOnce)
{
    record(button);
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    // The wait lets the first pressed paint happen before painting is counted.
    QTest::qWait(20);
    EventCounter paints(button, QEvent::Paint);
    for (int i = 0; i < 3; ++i) {
        // A held key repeats as a release and a press, both marked as repeats.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button, &release);
        QApplication::sendEvent(button, &press);
    }
    QTest::qWait(20);
    EXPECT_EQ(paints.count, 0) << "the pressed look is already shown";
    QTest::keyRelease(button, Qt::Key_Space);
    // Four KeyDowns: the first press plus three repeats, with still only one Click.
    EXPECT_EQ(log.count(QStringLiteral("KeyDown 32")), 4);
    EXPECT_EQ(log.count(QStringLiteral("Click")), 1);
}

TEST_F(InputTest, APressThatLosesTheFocusEndsWithoutAClick)
{
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 200, 100, 24);
    edit->show();
    record(button);
    struct Press {
        const char* name;
        std::function<void()> press, release;
    };
    // The focus goes as a box of another window would take it; the release then reaches
    // the other control, or the button after all.
    const Press presses[] = {
        {"Space", [&] { QTest::keyPress(button, Qt::Key_Space); }, [&] { QTest::keyRelease(edit, Qt::Key_Space); }},
        {"the mouse", [&] { QTest::mousePress(button, Qt::LeftButton, {}, centre(button)); },
         [&] { QTest::mouseRelease(button, Qt::LeftButton, {}, centre(button)); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        // The at-rest picture is taken while another control has the focus, so it shows no focus
        // look.
        edit->setFocus();
        const QImage atRest = button->hDC().bitmap();
        button->setFocus();
        log.clear();
        p.press();
        // The focus leaves while the press is still held.
        edit->setFocus();
        EXPECT_FALSE(button->internals().StateFlags & KestaButtonState::Pressed);
        EXPECT_FALSE(button->internals().PressedFlag);
        // The surface returns to exactly the picture it had before the button took the focus.
        EXPECT_EQ(button->hDC().bitmap(), atRest) << "the pressed look is gone";
        // Space is released on the edit box; the mouse is released on the button itself.
        p.release();
        // Neither kind of release may click after the focus has gone.
        EXPECT_FALSE(log.contains(QStringLiteral("Click")));
    }
}

TEST_F(InputTest, SpaceReleasedDuringAMousePressClicksOnce)
{
    record(button);
    button->setFocus();
    // The mouse press and the Space press and release overlap, yet they give only one click
    // between them.
    QTest::mousePress(button, Qt::LeftButton, {}, centre(button));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre(button));
    EXPECT_EQ(log.count(QStringLiteral("Click")), 1);
}

TEST_F(InputTest, SpaceOnASelectedOptionButtonLeavesItAsItWas)
{
    // An elliptic style-2 button drops its blue frame while pressed, so the look shows.
    button->setButtonStyle(2);
    button->setButtonShape(4);
    // Mode 2 makes an option button, selected here before the focus arrives.
    button->setMode(2);
    button->setValue(true);
    button->setFocus();
    const QImage selected = button->hDC().bitmap();
    QTest::keyPress(button, Qt::Key_Space);
    // The check that the pressed look differs makes the later equality a real test.
    ASSERT_NE(button->hDC().bitmap(), selected) << "pressed";
    QTest::keyRelease(button, Qt::Key_Space);
    // Space on an already selected option neither unselects it nor leaves a changed picture.
    EXPECT_TRUE(button->Value());
    EXPECT_EQ(button->hDC().bitmap(), selected);
}

TEST_F(InputTest, ArrowKeysGoToTheContainerAndRaiseNoKeyEvents)
{
    auto* panel = new QWidget(&window);
    panel->setGeometry(0, 100, 300, 100);
    KestaButton* inside = make(QStringLiteral("Inside"), 10, 10, panel);
    panel->show();
    record(inside);
    // Counts the key presses that reach the container.
    EventCounter reached(panel, QEvent::KeyPress);
    inside->setFocus();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(inside, key);
    // Lets any posted key event arrive before the results are checked.
    QCoreApplication::processEvents();
    // The button raises no key events for the arrows at all.
    EXPECT_EQ(log, QStringList());
    // The container receives all four arrows, in the order they were pressed.
    EXPECT_EQ(reached.keys, (QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}));
}

TEST_F(InputTest, EveryKeyButTheArrowsRaisesKeyDownAndKeyUpAndEveryCharacterKeyPress)
{
    record(button);
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QStringList events;
    };
    // KeyDown and KeyUp carry a key code and KeyPress the character code. For example, a shifted 1
    // gives KeyDown 49 and KeyPress 33; key 0x416 with text U+0436 gives 1046 and 1078. Enter and
    // keypad Enter click the button. A key with no text raises no KeyPress.
    const Key keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", {"KeyDown 13", "KeyPress 13", "Click", "KeyUp 13"}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {"KeyDown 13", "KeyPress 13", "Click", "KeyUp 13"}},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", {"KeyDown 27", "KeyPress 27", "KeyUp 27"}},
        {"a shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", {"KeyDown 65", "KeyPress 65", "KeyUp 65"}},
        {"a shifted digit", Qt::Key_Exclam, Qt::ShiftModifier, "!", {"KeyDown 49", "KeyPress 33", "KeyUp 49"}},
        {"shifted punctuation", Qt::Key_Colon, Qt::ShiftModifier, ":", {"KeyDown 186", "KeyPress 58", "KeyUp 186"}},
        {"an accented letter", Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"),
         {"KeyDown 201", "KeyPress 233", "KeyUp 201"}},
        {"a letter of another script", 0x416, Qt::NoModifier, QStringLiteral("\u0436"),
         {"KeyDown 1046", "KeyPress 1078", "KeyUp 1046"}},
        {"a key without a code of its own", Qt::Key_LaunchMedia, Qt::NoModifier, QString(), {"KeyDown 255", "KeyUp 255"}},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        log.clear();
        // The events are built directly, so their text is exactly the character under test.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
        EXPECT_EQ(log, k.events);
    }
}

TEST_F(InputTest, ACustomShapedButtonIsDrawnPressedWhileNudged)
{
    // A picture with a figure on a plain background makes the button's outline.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    // Style 2 with shape 7 takes its outline from the picture; customClick is the only setting
    // that differs between the two buttons.
    const auto shaped = [&](int x, int customClick) {
        KestaButton* b = make(QString(), x, 60);
        b->setButtonStyle(2);
        b->setPicture(ButtonPicture::bitmap(picture));
        b->setButtonShape(7);
        b->setCustomClick(customClick);
        return b;
    };
    // Two buttons the same except for customClick, so their pressed pictures can be compared with
    // each other.
    KestaButton* still = shaped(10, 0);
    KestaButton* nudged = shaped(200, 4);
    // The mouse comes over the button first, so the button is hot, and the press must change that
    // hot picture.
    const auto press = [](KestaButton* b) {
        QCursor::setPos(b->mapToGlobal(centre(b)));
        QTest::mouseMove(b, centre(b));
        const QImage hot = b->hDC().bitmap();
        QTest::mousePress(b, Qt::LeftButton, {}, centre(b));
        QTest::qWait(20);
        EXPECT_NE(b->hDC().bitmap(), hot);
    };
    press(still);
    // The pressed picture of the button that does not move serves as the reference.
    const QImage pressed = still->hDC().bitmap();
    QTest::mouseRelease(still, Qt::LeftButton, {}, centre(still));

    const QPoint designed = nudged->pos();
    press(nudged);
    // While pressed, the button with customClick 4 sits one pixel right and down.
    EXPECT_EQ(nudged->pos(), designed + QPoint(1, 1));
    EXPECT_EQ(nudged->hDC().bitmap(), pressed) << "the pressed look, not the one before the press";
    // What is grabbed from the widget matches the surface as well.
    EXPECT_EQ(nudged->grab().toImage().convertToFormat(QImage::Format_RGB32), pressed);
    QTest::mouseRelease(nudged, Qt::LeftButton, {}, centre(nudged));
    // The release puts the button back at its designed place.
    EXPECT_EQ(nudged->pos(), designed);
}

TEST_F(InputTest, TheFirstPollWithAnotherWindowUnderTheMouseEndsTheHoverABoxIncluded)
{
    record(button);
    // Tried both with a modal box and with a plain window over the button.
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "a box" : "another window");
        QCursor::setPos(button->mapToGlobal(centre(button)));
        // Waits until the windowing system reports the button under the pointer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ButtonHost::windowUnderCursor() == button; }));
        QTest::mouseMove(&window, QPoint(390, 290));  // a move to where the mouse is comes to nothing
        QTest::mouseMove(button, centre(button));
        // The move onto the button starts the hover; the test waits until tracking is on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->internals().HoverTracking; }));
        log.clear();

        QDialog box;
        box.setModal(modal);
        // An 80×80 window centred on the pointer, so it lies under the mouse.
        box.setGeometry(QRect(button->mapToGlobal(centre(button)) - QPoint(40, 40), QSize(80, 80)));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ButtonHost::windowUnderCursor() == &box; }));
        // The poll is called directly instead of waiting for the timer.
        HoverTimerProc(button, KestaButton::HoverTimerId);
        // That one poll ends the hover with a single MouseOnButton off.
        EXPECT_EQ(log, QStringList{"MouseOnButton off"});
        EXPECT_FALSE(button->internals().HoverTracking);
        // The hover timer has stopped as well.
        EXPECT_FALSE(ButtonHost::windowTimerRuns(button, KestaButton::HoverTimerId));
    }
}

TEST_F(InputTest, TheHoverStartsOnTheButtonAndThePollEndsItOnceTheMouseHasLeft)
{
    button->setButtonStyle(2);
    record(button);
    // A pixel of the style-2 ring that the hot look recolours.
    const auto bottomInnerRing = [&] { return QColor(button->hDC().bitmap().pixel(50, 28)); };
    const QColor atRest = bottomInnerRing();

    QCursor::setPos(button->mapToGlobal(centre(button)));
    QTest::mouseMove(button, centre(button));
    QTest::mouseMove(button, centre(button) + QPoint(5, 0));
    EXPECT_EQ(log, QStringList{"MouseOnButton on"});
    EXPECT_TRUE(button->internals().HoverTracking);
    EXPECT_TRUE(ButtonHost::windowTimerRuns(button, KestaButton::HoverTimerId));
    // The button keeps its timer id as a dynamic property.
    EXPECT_EQ(button->property("kb_TimerID").toInt(), 237);
    EXPECT_EQ(bottomInnerRing(), QColor(231, 150, 0)) << "hot";
    // About 120 ms of polls pass with the mouse still over the button, and no further event is
    // logged.
    QTest::qWait(120);
    EXPECT_EQ(log.size(), 1) << "the poll leaves a hover alone while the mouse stays";

    QSignalSpy hover(button, &KestaButton::MouseOnButton);
    // The pointer moves away without any mouse event reaching the button, so only the poll can
    // notice.
    QCursor::setPos(window.mapToGlobal(QPoint(390, 290)));
    // Waits up to 500 ms for the poll to raise MouseOnButton.
    ASSERT_TRUE(hover.wait(500));
    EXPECT_EQ(log, (QStringList{"MouseOnButton on", "MouseOnButton off"}));
    EXPECT_FALSE(button->internals().HoverTracking);
    EXPECT_FALSE(button->internals().StateFlags & KestaButtonState::MouseOver);
    EXPECT_FALSE(ButtonHost::windowTimerRuns(button, KestaButton::HoverTimerId));
    // The ring is back at its at-rest colour.
    EXPECT_EQ(bottomInnerRing(), atRest);
}

TEST_F(InputTest, ClickingOneOptionButtonOfThreeSelectsItAndUnticksTheOthers)
{
    KestaButton* a = make(QStringLiteral("A"), 10, 50);
    KestaButton* b = make(QStringLiteral("B"), 10, 90);
    KestaButton* c = make(QStringLiteral("C"), 10, 130);
    for (KestaButton* x : {a, b, c}) {
        x->setMode(2);
        // Each log entry starts with the button's caption.
        record(x, x->Caption() + QLatin1Char(' '));
    }
    const auto values = [&] { return QList<bool>{a->Value(), b->Value(), c->Value()}; };

    // Clicking b selects it and leaves a and c unticked.
    QTest::mouseClick(b, Qt::LeftButton, {}, centre(b));
    EXPECT_EQ(values(), (QList<bool>{false, true, false}));
    QTest::mouseClick(a, Qt::LeftButton, {}, centre(a));
    EXPECT_EQ(values(), (QList<bool>{true, false, false}));
    // A second click on the selected a changes nothing and, as the filtered log shows, raises no
    // Click.
    QTest::mouseClick(a, Qt::LeftButton, {}, centre(a));
    EXPECT_EQ(values(), (QList<bool>{true, false, false})) << "a selected option button stays selected";
    EXPECT_EQ(log.filter(QStringLiteral("Click")), (QStringList{"B Click", "A Click"}));
}

TEST_F(InputTest, AnOptionButtonTakingTheFocusInAGroupWithoutASelectionSelectsItself)
{
    KestaButton* a = make(QStringLiteral("A"), 10, 50);
    KestaButton* b = make(QStringLiteral("B"), 10, 90);
    a->setMode(2);
    b->setMode(2);
    record(b);
    // Focus by Tab on an option in a group with nothing selected selects it and raises Click.
    b->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(b->Value());
    EXPECT_EQ(log, QStringList{"Click"});
    // Once the group has a selection, a second option taking the focus stays unselected.
    a->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(a->Value()) << "the group has its selection";
}

TEST_F(InputTest, ARemovedOptionButtonLeavesItsGroupClosedUpBehindIt)
{
    const auto member = [&](int i) {
        // The group is kept as window properties: kb_OptCount and kb_Obj1, kb_Obj2 and so on, each
        // holding a QPointer to a member.
        return window.property(QByteArray("kb_Obj") + QByteArray::number(i)).value<QPointer<KestaButton>>().data();
    };
    KestaButton* a = make(QStringLiteral("A"), 10, 50);
    KestaButton* b = make(QStringLiteral("B"), 10, 90);
    KestaButton* c = make(QStringLiteral("C"), 10, 130);
    for (KestaButton* x : {a, b, c})
        x->setMode(2);
    a->setValue(true);

    // Removing the middle member moves c from 2 to 1 less, so the slots stay 1..2 with no gap and
    // kb_Obj3 is removed.
    delete b;
    EXPECT_EQ(window.property("kb_OptCount").toInt(), 2);
    EXPECT_EQ(member(1), a);
    EXPECT_EQ(member(2), c);
    EXPECT_FALSE(window.property("kb_Obj3").isValid());
    // The closed-up group still works: clicking c unticks a.
    QTest::mouseClick(c, Qt::LeftButton, {}, centre(c));
    EXPECT_TRUE(c->Value());
    EXPECT_FALSE(a->Value());

    delete a;
    delete c;
    // With no members left, the count and the entries are gone from the window.
    EXPECT_FALSE(window.property("kb_OptCount").isValid());
    EXPECT_FALSE(window.property("kb_Obj1").isValid());
}

TEST_F(InputTest, ADisabledButtonRaisesNothing)
{
    // As the default button, Enter in the edit box would click it if it were enabled.
    button->setDefault(true);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 200, 100, 24);
    edit->show();
    edit->setFocus();
    record(button);
    button->setEnabled(false);

    QCursor::setPos(button->mapToGlobal(centre(button)));
    QTest::mouseMove(button, centre(button));
    QTest::mouseClick(button, Qt::LeftButton, {}, centre(button));
    QTest::mouseDClick(button, Qt::LeftButton, {}, centre(button));
    // Alt+S is the mnemonic of the caption "&Send".
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    // Not one of the mouse, double click, mnemonic, Enter or Space attempts is logged.
    EXPECT_EQ(log, QStringList());
}

TEST_F(InputTest, EnterAndEscapeThatNoControlTookReachTheDefaultAndCancelButtons)
{
    KestaButton* cancel = make(QStringLiteral("Cancel"), 120, 10);
    button->setDefault(true);
    cancel->setCancel(true);
    record(button, QStringLiteral("OK "));
    record(cancel, QStringLiteral("Cancel "));
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 200, 100, 24);
    auto* text = new QTextEdit(&window);
    text->setGeometry(120, 200, 200, 60);
    edit->show();
    text->show();
    const auto showsDefault = [](const KestaButton* b) {
        return (b->internals().StateFlags & KestaButtonState::DefaultLook) != 0;
    };

    edit->setFocus();
    // While no button has the focus, the default button shows the default look.
    EXPECT_TRUE(showsDefault(button)) << "the default button while the focus is on no button";
    EXPECT_FALSE(showsDefault(cancel));
    // Enter and Escape left unused by the edit box click the default and cancel buttons.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(log, (QStringList{"OK Click", "Cancel Click"}));

    log.clear();
    text->setFocus();
    // The QTextEdit takes Enter for itself, so nothing is clicked.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(log.isEmpty()) << "a text of several lines keeps its Enter";

    cancel->setFocus();
    EXPECT_FALSE(showsDefault(button)) << "the focused button shows itself as the default";
    EXPECT_TRUE(showsDefault(cancel));
    // The focused button handles Enter itself, with its full key events around the Click.
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(log, (QStringList{"Cancel KeyDown 13", "Cancel KeyPress 13", "Cancel Click", "Cancel KeyUp 13"}));

    log.clear();
    // As a check button, the default button no longer takes Enter from the edit box.
    button->setMode(1);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(log.isEmpty()) << "Enter on a check button that is the default does nothing";
    EXPECT_FALSE(button->Value());
}

TEST_F(InputTest, ARedrawThatChangesNothingPaintsNothing)
{
    button->setButtonStyle(2);
    // The wait lets pending paints finish before counting starts.
    QTest::qWait(20);
    EventCounter paints(button, QEvent::Paint);
    // Setting the value it already has and refreshing must not paint.
    button->setValue(false);
    button->Refresh();
    QCursor::setPos(button->mapToGlobal(centre(button)));
    QTest::mouseMove(button, centre(button));
    QTest::qWait(20);
    // The count is reset after the move, so the paint for the hover starting is not counted.
    paints.count = 0;
    QTest::qWait(200);  // four polls while the mouse stays over the button
    EXPECT_EQ(paints.count, 0);

    button->setEnabled(false);
    QTest::qWait(20);
    // Disabling the button changes its look, so it has to paint.
    EXPECT_GE(paints.count, 1) << "a change is painted";
}

}  // namespace
