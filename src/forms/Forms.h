#pragma once

#include "forms/Form.h"

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QMdiArea;

// The registry of loaded windows. Using a window that is not loaded loads it
// (its Form_Load runs) without showing it; showing an open window only brings
// it to the front; unloading runs Form_Unload and destroys the instance, so the
// next use loads a fresh one.
class Forms {
public:
    template <class T>
    static T* find()
    {
        return static_cast<T*>(lookup(typeid(T)));
    }

    template <class T>
    static bool isLoaded()
    {
        return find<T>() != nullptr;
    }

    template <class T>
    static T& get()
    {
        if (T* form = find<T>())
            return *form;
        T* form = new T();
        load(typeid(T), form);
        return *form;
    }

    template <class T>
    static T& show()
    {
        T& form = get<T>();
        showForm(&form);
        return form;
    }

    template <class T>
    static void unload()
    {
        if (T* form = find<T>())
            unload(form);
    }

    static void showForm(Form* form);
    static void unload(Form* form);
    // Loaded windows in the order they were loaded.
    static std::vector<Form*> loaded();

    // How many handlers of windows are running (see Form::BusyScope).
    static int handlersRunning();
    // The program's end: from now on ending() holds, so work in progress stops
    // at its next step and starts nothing new; `unloadAll` runs once no handler
    // of any window runs any more (at once when none does).
    static void endWhenIdle(std::function<void()> unloadAll);
    static bool ending();

    // The area that holds child windows; without one (some tests) they show top-level.
    static void setMdiArea(QMdiArea* area);
    static QMdiArea* mdiArea();
    // Puts the focus back into the active child window, or, while that one is
    // disabled, into the main window itself: never into another child.
    static void focusActiveChild();

private:
    static void placeOverMainWindow(Form* form);
    friend class Form;
    static Form* lookup(std::type_index type);
    static void load(std::type_index type, Form* form);
    static void handlerStarted();
    static void handlerEnded();
    // Destroys an unloaded window, once no handler runs.
    static void destroyWhenIdle(Form* form);
};
