// How the button answers the mouse, the keyboard and the focus: press, release and
// click, the double click, Space, the arrow keys handed to its container, access keys,
// Enter and Escape for its window's default and cancel buttons, and the default look
// that follows the focus.
#include "controls/button/KestaButton.h"

#include "controls/button/ButtonHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>

using namespace ButtonColors;

namespace {

constexpr int kKeyShift = 16, kKeySpace = 32, kKeyLeft = 37, kKeyDown = 40;

int mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int heldButtons(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// The key codes the button's key events carry: letters and digits as their upper-case
// characters, a shifted character as the code of the key that types it, the other keys
// as the keyboard's own codes. A character key without a code of its own carries its
// upper-case character; any other key without one carries 255.
int keyCode(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    struct Code {
        int key, code;
    };
    static constexpr Code codes[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},         {Qt::Key_Backtab, 9},     {Qt::Key_Clear, 12},
        {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},      {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},      {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},      {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},      {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},      {Qt::Key_Home, 36},       {Qt::Key_Left, 37},       {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},    {Qt::Key_Down, 40},       {Qt::Key_Select, 41},     {Qt::Key_Execute, 43},
        {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},     {Qt::Key_Delete, 46},     {Qt::Key_Help, 47},
        {Qt::Key_Meta, 91},     {Qt::Key_Super_L, 91},    {Qt::Key_Super_R, 92},    {Qt::Key_Menu, 93},
        {Qt::Key_Sleep, 95},    {Qt::Key_NumLock, 144},   {Qt::Key_ScrollLock, 145}, {Qt::Key_Back, 166},
        {Qt::Key_Forward, 167}, {Qt::Key_Refresh, 168},   {Qt::Key_Stop, 169},      {Qt::Key_Search, 170},
        {Qt::Key_Favorites, 171}, {Qt::Key_HomePage, 172}, {Qt::Key_VolumeMute, 173}, {Qt::Key_VolumeDown, 174},
        {Qt::Key_VolumeUp, 175}, {Qt::Key_MediaNext, 176}, {Qt::Key_MediaPrevious, 177}, {Qt::Key_MediaStop, 178},
        {Qt::Key_MediaTogglePlayPause, 179}, {Qt::Key_MediaPlay, 179}, {Qt::Key_LaunchMail, 180},
        {Qt::Key_Semicolon, 186}, {Qt::Key_Equal, 187},   {Qt::Key_Comma, 188},     {Qt::Key_Minus, 189},
        {Qt::Key_Period, 190},  {Qt::Key_Slash, 191},     {Qt::Key_QuoteLeft, 192}, {Qt::Key_BracketLeft, 219},
        {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
        // Shifted characters of the common keyboard, as the key that types them.
        {Qt::Key_Exclam, 49},   {Qt::Key_At, 50},         {Qt::Key_NumberSign, 51}, {Qt::Key_Dollar, 52},
        {Qt::Key_Percent, 53},  {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55}, {Qt::Key_Asterisk, 56},
        {Qt::Key_ParenLeft, 57}, {Qt::Key_ParenRight, 48}, {Qt::Key_Colon, 186},    {Qt::Key_Plus, 187},
        {Qt::Key_Less, 188},    {Qt::Key_Underscore, 189}, {Qt::Key_Greater, 190},  {Qt::Key_Question, 191},
        {Qt::Key_AsciiTilde, 192}, {Qt::Key_BraceLeft, 219}, {Qt::Key_Bar, 220},    {Qt::Key_BraceRight, 221},
        {Qt::Key_QuoteDbl, 222},
    };
    static constexpr Code keypadCodes[] = {
        {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110}, {Qt::Key_Slash, 111},
    };
    if (keypad) {
        for (const Code& c : keypadCodes) {
            if (c.key == key)
                return c.code;
        }
    }
    for (const Code& c : codes) {
        if (c.key == key)
            return c.code;
    }
    // Other characters (accented letters, other scripts) carry their upper-case character.
    if (key > 0 && key < Qt::Key_Escape)
        return int(QChar::toUpper(char32_t(key)));
    const QList<uint> typed = event->text().toUcs4();
    if (!typed.isEmpty() && typed.front() >= 0x20 && typed.front() != 0x7F)
        return int(QChar::toUpper(char32_t(typed.front())));
    return 255;
}

bool isArrow(int code)
{
    return code >= kKeyLeft && code <= kKeyDown;
}

bool isEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEscape(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
}

}  // namespace

// Watches its window for the Enter and Escape that no control of it took.
class KestaButton::WindowKeys : public QObject {
public:
    explicit WindowKeys(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    QPointer<KestaButton> defaultButton, cancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        KestaButton* target = isEnter(key) ? defaultButton.data() : isEscape(key) ? cancelButton.data() : nullptr;
        if (!target || !target->isEnabled() || !target->isVisible() || key->isAutoRepeat())
            return false;
        target->AccessKeyPress(isEnter(key) ? 13 : 27);
        return true;
    }
};

KestaButton::WindowKeys* KestaButton::windowKeys(bool create)
{
    QWidget* form = parentForm();
    if (!form)
        return nullptr;
    for (QObject* child : form->children()) {
        if (auto* keys = dynamic_cast<WindowKeys*>(child))
            return keys;
    }
    return create ? new WindowKeys(form) : nullptr;
}

void KestaButton::setDefault(bool on)
{
    if (on == default_)
        return;
    default_ = on;
    if (WindowKeys* keys = windowKeys(on)) {
        if (on) {
            // One default button per window.
            KestaButton* previous = keys->defaultButton;
            keys->defaultButton = this;
            if (previous && previous != this) {
                previous->default_ = false;
                previous->refreshDefaultLooks();
            }
        } else if (keys->defaultButton == this) {
            keys->defaultButton = nullptr;
        }
    }
    refreshDefaultLooks();
}

void KestaButton::setCancel(bool on)
{
    if (on == cancel_)
        return;
    cancel_ = on;
    if (WindowKeys* keys = windowKeys(on)) {
        if (on) {
            if (KestaButton* previous = keys->cancelButton; previous && previous != this)
                previous->cancel_ = false;
            keys->cancelButton = this;
        } else if (keys->cancelButton == this) {
            keys->cancelButton = nullptr;
        }
    }
}

void KestaButton::refreshDefaultLooks()
{
    const auto refresh = [](KestaButton* b) {
        bool shows = b->hasFocus();
        if (!shows && b->default_) {
            const QWidget* focus = QApplication::focusWidget();
            shows = !(qobject_cast<const KestaButton*>(focus) && focus->window() == b->window());
        }
        if (shows != b->AmbientDisplayAsDefault) {
            b->AmbientDisplayAsDefault = shows;
            b->AmbientChanged(QStringLiteral("DisplayAsDefault"));
        }
    };
    refresh(this);
    if (WindowKeys* keys = windowKeys(false); keys && keys->defaultButton && keys->defaultButton != this)
        refresh(keys->defaultButton);
}

void KestaButton::AmbientChanged(const QString& name)
{
    if (name.compare(QLatin1String("DisplayAsDefault"), Qt::CaseInsensitive) == 0) {
        if (AmbientDisplayAsDefault && (showFocusRect_ || ButtonHost::designMode()))
            StateFlags |= DefaultLook;
        else
            StateFlags &= ~DefaultLook;
        // Designing, a picture-shaped default button shows the hover look.
        if (ButtonHost::designMode() && buttonShape_ >= 7) {
            HoverTracking = (StateFlags & DefaultLook) != 0;
            RedrawButton();
            HoverTracking = false;
        } else {
            RedrawButton();
        }
    } else if (name.compare(QLatin1String("BackColor"), Qt::CaseInsensitive) == 0) {
        AmbientBackRGB = TranslateColor(container_ ? ButtonHost::backColour(container_) : kButtonFace);
        if (buttonShape_ >= 4 || buttonStyle_ == 5)
            RedrawButton();
    }
}

void KestaButton::HandleClick()
{
    if (LastMouseButton != 1)
        return;
    if (mode_ == 0) {
        emit Click();
        return;
    }
    // A selected option button stays selected and says nothing.
    if (mode_ == 2 && value_)
        return;
    QPointer<KestaButton> alive(this);
    setValue(!value_);
    if (alive)
        emit Click();
}

void KestaButton::click()
{
    if (!isEnabled())
        return;
    LastMouseButton = 1;
    HandleClick();
}

bool KestaButton::hitButton(QPointF at) const
{
    const QPoint p = at.toPoint();
    const QRegion outline = mask();
    return rect().contains(p) && (outline.isEmpty() || outline.contains(p));
}

void KestaButton::MouseDownHandling(int button, int shift, QPointF at)
{
    LastMouseButton = button;
    if (button == 1) {
        // The mouse stays with the button until the release (the press grabs it).
        StateFlags |= Pressed;
        PressedFlag = true;
        DrawingDelayed = false;
        RedrawButton();
    }
    emit MouseDown(button, shift, float(at.x()), float(at.y()));
}

void KestaButton::mousePressEvent(QMouseEvent* event)
{
    const int button = mouseButton(event->button());
    if (button == 1)
        clickArmed_ = true;
    MouseDownHandling(button, ButtonHost::shiftState(event->modifiers()), event->position());
}

void KestaButton::mouseMoveEvent(QMouseEvent* event)
{
    const int buttons = heldButtons(event->buttons());
    const QPointF at = event->position();
    if (!HoverTracking && ButtonHost::windowAt(event->globalPosition().toPoint()) == this) {
        QPointer<KestaButton> alive(this);
        StateFlags |= MouseOver;
        emit MouseOnButton(true);
        if (!alive)
            return;
        StartHoverTimer();
        DrawingDelayed = false;
        if (buttons == 1)
            PressedFlag = true;
        RedrawButton();
    }
    emit MouseMove(buttons, ButtonHost::shiftState(event->modifiers()), float(at.x()), float(at.y()));
}

void KestaButton::mouseReleaseEvent(QMouseEvent* event)
{
    const int button = mouseButton(event->button());
    const QPointF at = event->position();
    // The click of a press that began on the button and ends over it.
    const bool clicks = button == 1 && clickArmed_ && hitButton(at);
    if (button == 1)
        clickArmed_ = false;
    const bool valueBefore = value_;
    PressedFlag = false;
    if (button == 1) {
        StateFlags &= ~Pressed;
        DrawingDelayed = false;
        if (mode_ == 0)
            RedrawButton();
    }
    QPointer<KestaButton> alive(this);
    emit MouseUp(button, ButtonHost::shiftState(event->modifiers()), float(at.x()), float(at.y()));
    if (!alive)
        return;
    LastMouseButton = button;
    if (clicks) {
        HandleClick();
        if (!alive)
            return;
    }
    // A check or option button whose value stayed (a selected option, a release off the
    // button) takes its released look here, as no change of value redraws it.
    if (button == 1 && mode_ > 0 && value_ == valueBefore)
        RedrawButton();
}

void KestaButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a left double click; other buttons' second presses are presses.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    clickArmed_ = false;
    const QPointF at = event->position();
    QPointer<KestaButton> alive(this);
    emit DoubleClick(LastMouseButton);
    if (!alive)
        return;
    if (LastMouseButton == 1) {
        MouseDownHandling(1, 0, at);
        if (alive)
            LastMouseButton = -1;
    } else {
        emit MouseDown(1, 0, float(at.x()), float(at.y()));
    }
}

void KestaButton::keyPressEvent(QKeyEvent* event)
{
    int code = keyCode(event);
    const int shift = ButtonHost::shiftState(event->modifiers());
    const bool enter = isEnter(event);
    // Escape goes on to the window's cancel button once the button has seen it.
    const bool escape = event->key() == Qt::Key_Escape;
    if (isArrow(code)) {
        // The arrow keys belong to the container window, not to the button.
        if (container_)
            QCoreApplication::postEvent(container_, new QKeyEvent(QEvent::KeyPress, event->key(), event->modifiers(),
                                                                  event->text(), event->isAutoRepeat()));
        code = 0;
    } else if (code == kKeySpace && !(StateFlags & Pressed)) {
        // Pressed and hot while Space is held; a repeat of the key draws nothing again.
        StateFlags |= MouseOver | Pressed;
        PressedFlag = true;
        RedrawButton();
        if (!HoverTracking)
            StateFlags &= ~MouseOver;
    }
    QPointer<KestaButton> alive(this);
    if (code != 0) {
        emit KeyDown(code, shift);
        if (!alive)
            return;
        // Every character the key types.
        for (const uint character : event->text().toUcs4()) {
            emit KeyPress(int(character));
            if (!alive)
                return;
        }
    }
    if (escape) {
        event->ignore();
        return;
    }
    // The focused button is the window's default for the moment.
    if (enter && !event->isAutoRepeat())
        AccessKeyPress(13);
}

void KestaButton::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its press only.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    int code = keyCode(event);
    const int shift = ButtonHost::shiftState(event->modifiers());
    PressedFlag = false;
    QPointer<KestaButton> alive(this);
    if (code == kKeySpace) {
        if (StateFlags & Pressed) {
            StateFlags &= ~Pressed;
            clickArmed_ = false;  // a mouse press held meanwhile ends in this one click
            LastMouseButton = 1;
            if (mode_ == 0) {
                RedrawButton();
            } else {
                emit KeyUp(code, shift);
                if (!alive)
                    return;
                code = 0;
            }
            const bool valueBefore = value_;
            HandleClick();
            if (!alive)
                return;
            // A selected option button clicks without a change of value to redraw it.
            if (mode_ > 0 && value_ == valueBefore)
                RedrawButton();
        }
    } else if (isArrow(code)) {
        // The option button an arrow key brought the focus to selects itself.
        code = 0;
        if (mode_ == 2 && !value_) {
            LastMouseButton = 1;
            HandleClick();
            if (!alive)
                return;
        }
    } else if (code == kKeyShift) {
        code = 0;
    }
    if (code != 0)
        emit KeyUp(code, shift);
    if (alive && event->key() == Qt::Key_Escape)
        event->ignore();
}

void KestaButton::AccessKeyPress(int key)
{
    const bool enterOrEscape = key == 13 || key == 27;
    if (enterOrEscape && mode_ >= 1)
        return;
    if (!enterOrEscape && !(StateFlags & DefaultLook))
        RedrawButton();
    LastMouseButton = 1;
    HandleClick();
}

void KestaButton::focusInEvent(QFocusEvent*)
{
    QPointer<KestaButton> alive(this);
    refreshDefaultLooks();
    // The first option button of a group without a selection to get the focus selects itself.
    if (alive && mode_ == 2 && !value_) {
        bool anyChecked = false;
        OptionGroupAction(2, anyChecked);
        if (!anyChecked) {
            LastMouseButton = 1;
            HandleClick();
        }
    }
}

void KestaButton::focusOutEvent(QFocusEvent* event)
{
    // A press whose button loses the focus (a box of another window came up, the
    // operator went elsewhere) ends without a click: its release goes elsewhere or is lost.
    const bool endsPress = event->reason() != Qt::PopupFocusReason && ((StateFlags & Pressed) || PressedFlag);
    if (endsPress) {
        StateFlags &= ~Pressed;
        PressedFlag = false;
        clickArmed_ = false;
    }
    refreshDefaultLooks();
    if (endsPress)
        RedrawButton();
}

bool KestaButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut && shortcutId_ != 0 &&
        static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_) {
        if (isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
            AccessKeyPress(parts_.accessKey.unicode());
        }
        return true;
    }
    return QWidget::event(e);
}
