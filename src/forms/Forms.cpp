#include "forms/Forms.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

struct Entry {
    std::type_index type;
    Form* form;
};

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

QPointer<QMdiArea>& area()
{
    static QPointer<QMdiArea> current;
    return current;
}

// The child window that was last announced active, so a child is told once
// when it becomes active, not again each time the program regains the focus.
QPointer<QMdiSubWindow>& lastActive()
{
    static QPointer<QMdiSubWindow> current;
    return current;
}

// Child windows, the one last active first: closing the active child brings
// back the one used before it, not the one made first.
std::vector<QPointer<QMdiSubWindow>>& history()
{
    static std::vector<QPointer<QMdiSubWindow>> subs;
    return subs;
}

bool usable(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

// Set while a closing child hands over to the one used before it: the window
// system's own choice in between is not announced.
bool& handingOver()
{
    static bool on = false;
    return on;
}

// Tells the windows that the active child changed: the one left first, then
// the one that became active. A child is told once, not again each time the
// program regains the focus.
void announce(QMdiSubWindow* sub)
{
    if (!sub || sub == lastActive() || handingOver())
        return;
    // While the program ends, the children left as each goes are not activated.
    if (const auto* main = qobject_cast<const Form*>(sub->window()); main && main->isUnloaded())
        return;
    Form* previous = lastActive() ? qobject_cast<Form*>(lastActive()->widget()) : nullptr;
    lastActive() = sub;
    auto& subs = history();
    subs.erase(std::remove_if(subs.begin(), subs.end(),
                              [sub](const QPointer<QMdiSubWindow>& s) { return s.isNull() || s == sub; }),
               subs.end());
    subs.insert(subs.begin(), sub);
    if (previous && !previous->isUnloaded())
        runGuarded([previous] { previous->Form_Deactivate(); });
    if (Form* form = qobject_cast<Form*>(sub->widget()); form && !form->isUnloaded())
        runGuarded([form] { form->Form_Activate(); });
}

// The child used last before `leaving`, still open.
QMdiSubWindow* usedBefore(const QMdiSubWindow* leaving)
{
    for (const QPointer<QMdiSubWindow>& sub : history()) {
        const Form* form = sub ? qobject_cast<const Form*>(sub->widget()) : nullptr;
        if (form && sub != leaving && sub->isVisible() && !form->isUnloaded())
            return sub;
    }
    return nullptr;
}

// Child windows restored from maximised stand inside the area, title bars in
// view: the area placed each at the size it guessed before the window got its
// own, some below or right of its edges.
void keepRestoredInside()
{
    const QMdiArea* mdi = area();
    if (!mdi)
        return;
    const QSize room = mdi->viewport()->size();
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (!sub->isVisible() || (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            continue;
        const QRect now = sub->geometry();
        const QPoint inside(std::clamp(now.x(), 0, std::max(0, room.width() - now.width())),
                            std::clamp(now.y(), 0, std::max(0, room.height() - now.height())));
        if (inside != now.topLeft())
            sub->move(inside);
    }
}

// The main window, as it becomes active again, hands the focus to its active
// child. Left to itself it would hand it to the first child that can take it
// whenever the widget that had it was hidden or disabled meanwhile (a frame
// closed behind a box, a window disabled by its send), and that child would
// come to the front.
class MainWindowActivation final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            Forms::focusActiveChild();
        return false;
    }
};

int& running()
{
    static int handlers = 0;
    return handlers;
}

// Unloaded while a handler ran: destroyed once none does.
std::vector<QPointer<Form>>& awaitingDestruction()
{
    static std::vector<QPointer<Form>> forms;
    return forms;
}

struct Ending {
    bool requested = false;
    std::function<void()> unloadAll;
};

Ending& programEnd()
{
    static Ending end;
    return end;
}

void removeEntry(Form* form)
{
    auto& entries = registry();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [form](const Entry& e) { return e.form == form; }),
                  entries.end());
}

}  // namespace

Form* Forms::lookup(std::type_index type)
{
    for (const Entry& e : registry()) {
        if (e.type == type)
            return e.form;
    }
    return nullptr;
}

void Forms::load(std::type_index type, Form* form)
{
    // Registered before its load handler runs, so the handler (and anything it
    // calls) reaches this same instance.
    registry().push_back(Entry{type, form});
    // Busy while the handler runs: an unload from inside a box it shows only
    // marks the window, which is destroyed once the handler has returned.
    std::optional<Form::BusyScope> loading(std::in_place, form);
    try {
        form->Form_Load();
    } catch (...) {
        // A window unloaded during its load already waits to be destroyed.
        if (!form->unloaded_) {
            removeEntry(form);
            form->unloaded_ = true;
            (form->subWindow_ ? static_cast<QWidget*>(form->subWindow_) : form)->hide();
            destroyWhenIdle(form);
        }
        loading.reset();
        throw;
    }
}

void Forms::showForm(Form* form)
{
    // Unloaded while it loaded: there is nothing left to show.
    if (form->unloaded_)
        return;
    if (form->kind() == Form::Kind::Child && area()) {
        if (!form->subWindow_) {
            QMdiSubWindow* sub = area()->addSubWindow(form);
            // Restored, it comes back at the size the window was made at, not as a bare title bar.
            sub->resize(form->size().grownBy(sub->contentsMargins()));
            // The registry decides when a window is destroyed (see Form::BusyScope).
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->setWindowTitle(form->windowTitle());
            sub->setWindowIcon(form->windowIcon());
            QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [] { keepRestoredInside(); });
            form->subWindow_ = sub;
        }
        // Chosen before the window shows again: showing it, the area would give
        // the focus back to whatever control hiding it had moved the focus to.
        QWidget* target = form->focusTarget();
        form->subWindow_->showMaximized();
        form->show();
        // The focus goes in first: a window whose activation handler lets events
        // run (a phone asked) must not see it go back to the window it left.
        target->setFocus();
        area()->setActiveSubWindow(form->subWindow_);
        form->focusTarget()->setFocus();
        return;
    }
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Moved))
        placeOverMainWindow(form);
    form->cameToFront();
    form->show();
    form->raise();
    form->activateWindow();
}

void Forms::placeOverMainWindow(Form* form)
{
    // Never left where the window system puts a window it is told nothing
    // about: the screen's top-left corner, over the main window's menus.
    const QWidget* main = area() ? area()->window() : nullptr;
    QPoint centre;
    if (main && main != form && main->isVisible()) {
        centre = main->frameGeometry().center();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        centre = screen->geometry().center();
    } else {
        return;
    }
    form->move(centre - QPoint(form->width() / 2, form->height() / 2));
}

void Forms::unload(Form* form)
{
    if (form->unloaded_ || std::none_of(registry().begin(), registry().end(),
                                        [form](const Entry& e) { return e.form == form; }))
        return;
    form->unloaded_ = true;
    // A failing unload handler still unloads the window; its error is passed on after.
    std::exception_ptr failure;
    try {
        form->Form_Unload();
    } catch (...) {
        failure = std::current_exception();
    }
    removeEntry(form);
    QWidget* main = area() ? area()->window() : nullptr;
    const auto* mainForm = qobject_cast<const Form*>(main);
    // While the program ends, nothing is handed on.
    const bool ending = mainForm && mainForm->isUnloaded();
    QMdiSubWindow* sub = form->subWindow_;
    // Closing the active child brings back the one used before it, maximised
    // as it was, and only then tells it so.
    QMdiSubWindow* next = sub && area() && area()->activeSubWindow() == sub && !ending ? usedBefore(sub) : nullptr;
    const bool hadFocus = !sub && form->isActiveWindow();
    QWidget* outer = sub ? static_cast<QWidget*>(sub) : form;
    {
        const QScopedValueRollback<bool> quiet(handingOver(), next != nullptr);
        outer->hide();
        if (next) {
            area()->setActiveSubWindow(next);
            if (!next->isMaximized())
                next->showMaximized();
        }
    }
    if (next) {
        announce(next);
        focusActiveChild();
    }
    if (hadFocus && !ending) {
        // As a window owned by it would, a closed window leaves the focus to
        // the one below it; without a window manager nothing else would.
        QWidget* below = Form::keeperInFront();
        if (!below && main && main->isVisible())
            below = main;
        if (below)
            below->activateWindow();
    }
    destroyWhenIdle(form);
    if (failure)
        std::rethrow_exception(failure);
}

void Forms::destroyWhenIdle(Form* form)
{
    if (running() > 0)
        awaitingDestruction().emplace_back(form);
    else
        form->destroyLater();
}

int Forms::handlersRunning()
{
    return running();
}

void Forms::handlerStarted()
{
    ++running();
}

void Forms::handlerEnded()
{
    if (--running() > 0)
        return;
    // No handler of any window is on the stack now: nothing unloaded meanwhile
    // is still in use, and no nested event loop of a handler runs.
    for (const QPointer<Form>& form : std::exchange(awaitingDestruction(), {})) {
        if (form)
            form->destroyLater();
    }
    if (std::function<void()> unloadAll = std::exchange(programEnd().unloadAll, {})) {
        unloadAll();
        programEnd().requested = false;
    }
}

void Forms::endWhenIdle(std::function<void()> unloadAll)
{
    Ending& end = programEnd();
    if (end.requested)
        return;
    end.requested = true;
    if (running() > 0) {
        end.unloadAll = std::move(unloadAll);
        return;
    }
    unloadAll();
    end.requested = false;
}

bool Forms::ending()
{
    return programEnd().requested;
}

std::vector<Form*> Forms::loaded()
{
    std::vector<Form*> forms;
    for (const Entry& e : registry())
        forms.push_back(e.form);
    return forms;
}

void Forms::setMdiArea(QMdiArea* mdi)
{
    area() = mdi;
    if (!mdi)
        return;
    mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [](QMdiSubWindow* sub) { announce(sub); });
    mdi->window()->installEventFilter(new MainWindowActivation(mdi));
}

void Forms::focusActiveChild()
{
    QMdiArea* mdi = area();
    if (!mdi)
        return;
    QMdiSubWindow* sub = mdi->activeSubWindow() ? mdi->activeSubWindow() : lastActive().data();
    if (!sub || !sub->isVisible())
        return;
    QWidget* main = mdi->window();
    auto* form = qobject_cast<Form*>(sub->widget());
    if (QWidget* now = main->focusWidget(); usable(now) && now != form && sub->isAncestorOf(now))
        return;
    if (form && !form->isUnloaded() && form->isEnabled())
        form->focusTarget()->setFocus(Qt::ActiveWindowFocusReason);
    else
        // Disabled while its work runs: the focus waits in the main window
        // itself rather than going to another child.
        main->setFocus(Qt::ActiveWindowFocusReason);
}

QMdiArea* Forms::mdiArea()
{
    return area();
}
