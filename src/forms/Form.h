#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QMdiSubWindow;

// One window of the program. Each window class has one instance at most, made
// on first use and destroyed on unload; the registry (Forms) does both.
class Form : public QWidget {
    Q_OBJECT
public:
    // Child windows live inside the main window, shown maximised; the others are top-level.
    enum class Kind { Child, TopLevel };

    explicit Form(Kind kind, QWidget* parent = nullptr);
    ~Form() override;

    Kind kind() const { return kind_; }
    QMdiSubWindow* subWindow() const { return subWindow_; }
    bool isUnloaded() const { return unloaded_; }

    virtual void Form_Load() {}
    virtual void Form_Unload() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}

    // A window that keeps itself in front takes the focus back whenever another
    // window of the program takes it; boxes and other programs keep what they
    // took. Of several such windows the one shown last is in front.
    void setKeepsFocus(bool on);
    bool keepsFocus() const { return keepsFocus_; }
    // The open window that keeps the focus and was shown last, if any.
    static Form* keeperInFront();

    // The control that takes the focus when the window is given it: the one
    // that had it last, else the first the Tab key reaches; the window itself
    // when it has none.
    QWidget* focusTarget() const;

    // A handler of this window is running. Handlers let events run (a box, a
    // send, a port scan), and whatever those events unload (this window, its
    // parent, any other) is destroyed only once no handler of any window runs.
    // Handlers connected with handle() hold one by themselves.
    class BusyScope {
    public:
        explicit BusyScope(Form* form);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Form* form_;
    };
    bool isBusy() const { return busy_ > 0; }

    // Runs a handler of this window as handle() does; nothing runs once the
    // window is unloaded.
    void guardedCall(const std::function<void()>& call);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // Connects a signal to a handler method; an error the handler does not
    // handle itself is shown in a box and leaves the window usable.
    template <class Sender, class Signal, class Derived>
    void handle(Sender* sender, Signal signal, void (Derived::*handler)())
    {
        connect(sender, signal, this, [this, handler] { guardedCall([&] { (static_cast<Derived*>(this)->*handler)(); }); });
    }

private:
    friend class Forms;
    void takeFocusBack();
    void cameToFront();
    void destroyLater();

    Kind kind_;
    QMdiSubWindow* subWindow_ = nullptr;
    bool unloaded_ = false;
    bool keepsFocus_ = false;
    bool active_ = false;
    int busy_ = 0;
    QPointer<QWidget> lastFocus_;
};

// Runs a handler and turns an error it lets escape into a critical box.
// Returns false when it did so.
bool runGuarded(const std::function<void()>& call);
