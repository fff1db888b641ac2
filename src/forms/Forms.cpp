#include "forms/Forms.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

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
            form->subWindow_ = sub;
        }
        form->subWindow_->showMaximized();
        form->show();
        area()->setActiveSubWindow(form->subWindow_);
        form->setFocus();
        return;
    }
    form->show();
    form->raise();
    form->activateWindow();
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
    QWidget* outer = form->subWindow_ ? static_cast<QWidget*>(form->subWindow_) : form;
    outer->hide();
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
    QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [](QMdiSubWindow* sub) {
        if (!sub || sub == lastActive())
            return;
        Form* previous = lastActive() ? qobject_cast<Form*>(lastActive()->widget()) : nullptr;
        lastActive() = sub;
        if (previous && !previous->isUnloaded())
            runGuarded([previous] { previous->Form_Deactivate(); });
        if (Form* form = qobject_cast<Form*>(sub->widget()); form && !form->isUnloaded())
            runGuarded([form] { form->Form_Activate(); });
    });
}

QMdiArea* Forms::mdiArea()
{
    return area();
}
