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

namespace {

QPointer<Form>& lastActive()
{
    static QPointer<Form> form;
    return form;
}

}  // namespace

Form::Form(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    if (kind_ == Kind::TopLevel)
        setWindowFlag(Qt::Window);
    setWindowIcon(Pictures::programIcon());
}

Form::~Form() = default;

void Form::setKeepsFocus(bool on)
{
    // Kept in front of the program's own windows only, by taking the focus
    // back; never above other programs.
    keepsFocus_ = on;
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
        // Disabled while its work ran, the window lost the focus, and the main
        // window's next activation would hand it to whichever child comes first.
        // The window that started the work comes back to the front instead.
        if (QMdiArea* area = subWindow_->mdiArea())
            area->setActiveSubWindow(subWindow_);
        setFocus();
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
    // from another program (no window of ours is active then), from a box,
    // or from another window that keeps the focus too.
    QWidget* now = QApplication::activeWindow();
    if (!now || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    if (const auto* other = qobject_cast<const Form*>(now); other && other->keepsFocus_)
        return;
    raise();
    activateWindow();
}

void Form::guardedCall(const std::function<void()>& call)
{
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
    } catch (const std::exception& error) {
        platform::MsgBox(QString::fromLocal8Bit(error.what()), platform::MsgButtons::OK, platform::MsgIcon::Critical);
    }
    return false;
}
