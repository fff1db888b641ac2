#include "forms/Form.h"

#include "forms/Forms.h"
#include "forms/Pictures.h"
#include "db/Database.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>
#include <new>

namespace {

QPointer<Form>& lastActive()
{
    static QPointer<Form> form;
    return form;
}

// Windows that keep the focus, in the order they were last shown.
std::vector<QPointer<Form>>& keepers()
{
    static std::vector<QPointer<Form>> forms;
    return forms;
}

}  // namespace

Form::Form(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    if (kind_ == Kind::TopLevel)
        setWindowFlag(Qt::Window);
    setWindowIcon(Pictures::programIcon());
    // Remembered apart from Qt's own record, which giving the window itself the
    // focus overwrites, and so does hiding it: the focus then moves on to a
    // control that is hidden with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && now->isVisible() && isAncestorOf(now))
            lastFocus_ = now;
    });
}

Form::~Form()
{
    // Its controls go after this part of it: the focus moving among them is no
    // longer its business, and no handler of a window that goes may run (the one
    // with the focus still reports that its edit has ended).
    disconnect(qApp, nullptr, this, nullptr);
    unloaded_ = true;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void Form::setKeepsFocus(bool on)
{
    // Kept in front of the program's own windows only, by taking the focus
    // back; never above other programs.
    keepsFocus_ = on;
}

void Form::cameToFront()
{
    auto& forms = keepers();
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [this](const QPointer<Form>& f) { return f.isNull() || f == this; }),
                forms.end());
    if (keepsFocus_)
        forms.push_back(this);
}

Form* Form::keeperInFront()
{
    const auto& forms = keepers();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        if (*it && !(*it)->unloaded_ && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

QWidget* Form::focusTarget() const
{
    // Asked while the window is hidden too, as it is about to show again.
    const auto usable = [this](const QWidget* w) { return w->isVisibleTo(this) && w->isEnabled(); };
    if (lastFocus_ && usable(lastFocus_) && isAncestorOf(lastFocus_))
        return lastFocus_;
    for (QWidget* w = nextInFocusChain(); w && w != this && isAncestorOf(w); w = w->nextInFocusChain()) {
        if (usable(w) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return const_cast<Form*>(this);
}

void Form::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A child window given the focus hands it to one of its controls, as a
    // window does on Windows: left with the window itself, typing, Space and
    // the arrows would do nothing until Tab.
    if (kind_ != Kind::Child || unloaded_)
        return;
    if (QWidget* target = focusTarget(); target != this)
        target->setFocus(event->reason());
}

Form::BusyScope::BusyScope(Form* form) : form_(form)
{
    ++form_->busy_;
    Forms::handlerStarted();
}

Form::BusyScope::~BusyScope()
{
    --form_->busy_;
    Forms::handlerEnded();
}

void Form::destroyLater()
{
    if (subWindow_)
        subWindow_->deleteLater();  // takes this window with it
    else
        deleteLater();
}

void Form::closeEvent(QCloseEvent* event)
{
    // Closing a window unloads it.
    if (!unloaded_) {
        BusyScope closing(this);
        runGuarded([this] { Forms::unload(this); });
    }
    event->accept();
}

void Form::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && kind_ == Kind::Child && subWindow_ && !unloaded_) {
        // Disabled while its work ran, the window lost the focus; still the
        // active child, it takes it back. Another child the operator chose
        // meanwhile stays in front.
        if (QMdiArea* area = subWindow_->mdiArea(); area && area->activeSubWindow() == subWindow_)
            Forms::focusActiveChild();
        return;
    }
    if (event->type() != QEvent::ActivationChange || kind_ != Kind::TopLevel || unloaded_)
        return;
    if (isActiveWindow() && !active_) {
        active_ = true;
        // The program's last active window is remembered while another program
        // has the focus: coming back to the program in another of its windows
        // takes the focus from that window as a switch between them would.
        Form* previous = lastActive();
        lastActive() = this;
        if (previous && previous != this && previous->keepsFocus_)
            QTimer::singleShot(0, previous, &Form::takeFocusBack);
        runGuarded([this] { Form_Activate(); });
    } else if (!isActiveWindow() && active_) {
        active_ = false;
        runGuarded([this] { Form_Deactivate(); });
        if (keepsFocus_)
            QTimer::singleShot(0, this, &Form::takeFocusBack);
    }
}

void Form::takeFocusBack()
{
    if (unloaded_ || !isVisible() || isActiveWindow())
        return;
    // The focus is taken back only from another window of the program: never
    // from another program (no window of ours is active then) or from a box;
    // and only by the window in front, so a window shown over it stays over it.
    QWidget* now = QApplication::activeWindow();
    if (!now || QApplication::activeModalWidget() || QApplication::activePopupWidget() || keeperInFront() != this)
        return;
    raise();
    activateWindow();
}

void Form::guardedCall(const std::function<void()>& call)
{
    // Its controls still report while the window goes: a port box the focus
    // leaves as the program's windows close says it was edited.
    if (unloaded_)
        return;
    BusyScope busy(this);
    runGuarded(call);
}

bool runGuarded(const std::function<void()>& call)
{
    try {
        call();
        return true;
    } catch (const db::Error& error) {
        platform::MsgBox(QStringLiteral("The database reported an error; nothing was changed by this step.\n\n"
                                        "Error %1: %2")
                             .arg(error.number())
                             .arg(error.description()),
                         platform::MsgButtons::OK, platform::MsgIcon::Critical);
    } catch (const std::bad_alloc&) {
        platform::MsgBox(QStringLiteral("There was not enough memory to finish this step."), platform::MsgButtons::OK,
                         platform::MsgIcon::Critical);
    } catch (const std::exception& error) {
        platform::MsgBox(QString::fromLocal8Bit(error.what()), platform::MsgButtons::OK, platform::MsgIcon::Critical);
    }
    return false;
}
