// Option groups kept in the container's window properties, the hover poll that
// notices the mouse leaving, and drag and drop passed on as the button's events.
#include "controls/button/KestaButton.h"

#include "controls/button/ButtonHost.h"

#include <QDropEvent>
#include <QMetaMethod>

namespace {

using ButtonRef = QPointer<KestaButton>;

// Builds the property name of group slot i; slots run from 1 up to the count kept in
// "kb_OptCount", so slot 3 is "kb_Obj3".
QByteArray memberKey(int i)
{
    return "kb_Obj" + QByteArray::number(i);
}

// Reads slot i as a guarded pointer, so an empty slot or a destroyed button yields null.
KestaButton* member(QWidget* container, int i)
{
    return container->property(memberKey(i)).value<ButtonRef>().data();
}

}  // namespace

// Action -1 takes this button out of its container's group, 1 appends it, and 2 sets anyChecked
// when some member is checked; anyChecked is only ever set true here, so the caller starts it
// false.
void KestaButton::OptionGroupAction(int action, bool& anyChecked)
{
    QWidget* container = container_.data();
    if (!container)
        return;
    const int count = container->property("kb_OptCount").toInt();
    // While this button is checked and the group has members, every other member is unchecked,
    // whatever the action, so removing or querying a checked button also clears the rest.
    if (value_ && (action == 1 || count >= 1)) {
        for (int i = 1; i <= count; ++i) {
            KestaButton* other = member(container, i);
            if (other && other != this)
                other->setValue(false);
        }
    }
    if (action == -1) {
        int found = 0;
        // Finds the first slot holding this button; found stays 0 when it is absent.
        for (int i = 1; i <= count && found == 0; ++i) {
            if (member(container, i) == this)
                found = i;
        }
        // Only a registered button leaves; the others keep their places.
        if (found == 0)
            return;
        // Closes the gap: with count 3 and found 1, slot 1 takes slot 2, slot 2 takes slot 3, then
        // slot 3 is cleared.
        for (int i = found; i < count; ++i)
            container->setProperty(memberKey(i), container->property(memberKey(i + 1)));
        container->setProperty(memberKey(count), QVariant());
        // When the last member leaves, the count property is removed rather than set to 0; toInt
        // on the missing property reads back 0.
        container->setProperty("kb_OptCount", count > 1 ? QVariant(count - 1) : QVariant());
    } else if (action == 1) {
        // Appends at count + 1 without looking for an existing entry, so registering twice gives
        // the button two slots.
        container->setProperty("kb_OptCount", count + 1);
        container->setProperty(memberKey(count + 1), QVariant::fromValue(ButtonRef(this)));
    } else if (action == 2) {
        // Stops at the first checked member, this button included.
        for (int i = 1; i <= count; ++i) {
            KestaButton* other = member(container, i);
            if (other && other->value_) {
                anyChecked = true;
                break;
            }
        }
    }
}

// The callback receives only the window, so the button and timer id are stored as properties for
// it to read back; the 50 ms poll runs until HoverTimerCheck sees the pointer elsewhere.
void KestaButton::StartHoverTimer()
{
    setProperty("kb_ClassID", QVariant::fromValue(ButtonRef(this)));
    setProperty("kb_TimerID", HoverTimerId);
    ButtonHost::setWindowTimer(this, HoverTimerId, 50, HoverTimerProc);
    HoverTracking = true;
}

void HoverTimerProc(QWidget* window, int)
{
    // A missing property or a destroyed button gives null, and the tick does nothing.
    KestaButton* button = window->property("kb_ClassID").value<QPointer<KestaButton>>().data();
    if (button)
        button->HoverTimerCheck(window->property("kb_TimerID").toInt());
}

void KestaButton::HoverTimerCheck(int timerId)
{
    // Any other window under the pointer ends the hover, a box of the program's included.
    if (ButtonHost::windowUnderCursor() == this)
        return;
    // Hover state is cleared before the signal, so its handlers already see the button not
    // hovered.
    ButtonHost::killWindowTimer(this, timerId);
    StateFlags &= ~MouseOver;
    HoverTracking = false;
    DrawingDelayed = false;
    // A handler of MouseOnButton may destroy the button; the guarded pointer then turns null and
    // the redraw is skipped.
    QPointer<KestaButton> alive(this);
    emit MouseOnButton(false);
    if (!alive)
        return;
    PressedFlag = false;
    RedrawButton();
}

void KestaButton::connectNotify(const QMetaMethod& signal)
{
    // The button takes drops only when its window listens to them.
    if (signal == QMetaMethod::fromSignal(&KestaButton::OLEDragOver) ||
        signal == QMetaMethod::fromSignal(&KestaButton::OLEDragDrop))
        setAcceptDrops(true);
    QWidget::connectNotify(signal);
}

void KestaButton::forwardDrag(QDropEvent* event, int state)
{
    // State 0 is enter, 2 is move and -1 is the drop; handlers receive the allowed actions as
    // effect by reference and may narrow or change it.
    const Qt::DropActions possible = event->possibleActions();
    // Drop effects share their bits with Qt's drop actions: 1 copy, 2 move, 4 link.
    int effect = int(possible);
    const QPointF at = event->position();
    // Only the left, right and middle button bits go out.
    const int button = int(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));
    const int shift = ButtonHost::shiftState(event->modifiers());
    if (state < 0)
        emit OLEDragDrop(event->mimeData(), effect, button, shift, float(at.x()), float(at.y()));
    else
        emit OLEDragOver(event->mimeData(), effect, button, shift, float(at.x()), float(at.y()), state);
    // A handler's effect is masked by what the source allows: with copy and move allowed (3) and
    // effect set to 4, nothing remains and the drag is refused.
    const Qt::DropActions chosen = Qt::DropActions(effect) & possible;
    if (!chosen) {
        event->ignore();
        return;
    }
    // If the proposed action is not among those chosen, copy is preferred, then move, then link:
    // with only move chosen and copy proposed, move is used.
    Qt::DropAction action = event->proposedAction();
    if (!(chosen & action))
        action = chosen & Qt::CopyAction   ? Qt::CopyAction
                 : chosen & Qt::MoveAction ? Qt::MoveAction
                                           : Qt::LinkAction;
    event->setDropAction(action);
    event->accept();
}

void KestaButton::dragEnterEvent(QDragEnterEvent* event)
{
    forwardDrag(event, 0);
}

void KestaButton::dragMoveEvent(QDragMoveEvent* event)
{
    forwardDrag(event, 2);
}

void KestaButton::dragLeaveEvent(QDragLeaveEvent*)
{
    int effect = 0;
    // A leave carries state 1 and no data; any effect a handler writes is discarded.
    emit OLEDragOver(nullptr, effect, 0, 0, 0, 0, 1);
}

void KestaButton::dropEvent(QDropEvent* event)
{
    forwardDrag(event, -1);
}
