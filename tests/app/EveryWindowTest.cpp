// What holds for every window of the program: its own icon, labels that show
// text as typed, editable lists that never complete what is typed, and no
// place above other programs. In child windows the menus' keys come first, and
// a window opened from a menu has a control with the focus.
#include "SendWindowFixture.h"

#include "app/KestaSMS.h"
#include "app/welcome.h"
#include "forms/Pictures.h"
#include "messaging/frmSMSSend.h"
#include "messaging/frm_template.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsdul.h"
#include "messaging/frmsupportphones.h"
#include "messaging/sms_counter.h"
#include "phone/frmModemInfo.h"
#include "phone/frmdetect.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/Search.h"
#include "phonebook/add_entry.h"
#include "phonebook/frm_duplicate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// One parameter of the suites: a name, which gtest prints and uses as the test's name suffix, and
// a function that opens the window and returns it.
struct Window {
    const char* name;
    Form* (*open)();
};

// gtest finds this by argument-dependent lookup, so failure messages print the window's name
// rather than the raw bytes of the struct.
void PrintTo(const Window& w, std::ostream* os)
{
    *os << w.name;
}

// Adapts Forms::show<T>, which returns a reference, to the plain function pointer Window::open
// needs; each instantiation is a capture-free function, so its address converts to Form* (*)().
template <class T>
Form* shown()
{
    return &Forms::show<T>();
}

// Parameterised over Window, on the fixture of SendWindowTest, whose `dialogs` the tests below put
// back after clearing them.
class EveryWindowTest : public SendWindowTest, public ::testing::WithParamInterface<Window> {};

// Icons are compared by their 16 by 16 pictures in one pixel format, since two QIcon objects from
// the same picture need not compare equal as objects; a null icon never counts as the program's.
bool isProgramIcon(const QIcon& icon)
{
    const auto image = [](const QIcon& i) { return i.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    return !icon.isNull() && image(icon) == image(Pictures::programIcon());
}

TEST_P(EveryWindowTest, ShowsTheProgramsIconPlainLabelsAndNoCompletion)
{
    // Child windows open inside the main window, as from its menus.
    Forms::show<KestaSMS>();
    // The main window is already shown, so a child window opens inside its MDI area.
    Form* window = GetParam().open();
    ASSERT_NE(window, nullptr);

    EXPECT_TRUE(isProgramIcon(window->windowIcon()));
    // A child window sits in a QMdiSubWindow whose frame draws an icon of its own, so that icon is
    // checked too.
    if (window->kind() == Form::Kind::Child) {
        ASSERT_NE(window->subWindow(), nullptr);
        EXPECT_TRUE(isProgramIcon(window->subWindow()->windowIcon()));
    }
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    // A label that would read "<b>Sale</b>" as bold shows what the operator typed otherwise.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Labels that hold a picture are skipped; only labels showing text must be plain text.
        if (label->pixmap().isNull()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    // Qt gives an editable combo box a completer of its own, so each window must remove it for
    // this to pass.
    for (const QComboBox* box : window->findChildren<QComboBox*>()) {
        if (box->isEditable()) {
            EXPECT_EQ(box->completer(), nullptr) << box->currentText().toStdString();
        }
    }
}

// The main window's menu commands that have a key. Where a key reaches its
// command it is stopped there: the command itself does not run.
class MenuKeys : public QObject {
public:
    // Walks each menu of the menu bar and each command in it, in order; this assumes every
    // menu-bar action has a menu. Only commands with a shortcut are kept, and each gets this
    // object as its event filter.
    explicit MenuKeys(const KestaSMS& main)
    {
        for (const QAction* menu : main.menuBar->actions()) {
            for (QAction* command : menu->menu()->actions()) {
                if (!command->shortcut().isEmpty()) {
                    commands.push_back(command);
                    command->installEventFilter(this);
                }
            }
        }
    }

    // The commands with a key, in menu order; the main window has ten of them.
    std::vector<QAction*> commands;
    // The last command whose shortcut event came in; the test resets it before each key.
    QAction* reached = nullptr;

protected:
    // A QAction gets a QEvent::Shortcut when its key is pressed. Returning true swallows it, so no
    // command runs (Exit among them). Every other event passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        reached = qobject_cast<QAction*>(watched);
        return true;
    }
};

// Controls mostly have no object names, so a control is named by its class, its position in its
// parent and its parent's class. The control must have a parent widget.
std::string describe(const QWidget* control)
{
    const QRect at = control->geometry();
    return std::string(control->metaObject()->className()) + " at " + std::to_string(at.x()) + "," +
           std::to_string(at.y()) + " in " + control->parentWidget()->metaObject()->className();
}

// Runs on the child windows only: the first test asserts Kind::Child.
class ChildWindowTest : public EveryWindowTest {};

TEST_P(ChildWindowTest, MenuKeysComeBeforeTheKeysOfItsControls)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    Form* window = GetParam().open();
    ASSERT_EQ(window->kind(), Form::Kind::Child);
    MenuKeys keys(main);
    // Ten keys: Ctrl+S, G, I, X, E, T, F3, D, M and U, as MainWindowTest lists them.
    ASSERT_EQ(keys.commands.size(), 10u);

    // Each control that can have the focus; a window without any has it itself.
    std::vector<QWidget*> controls;
    // The candidates are visible, enabled controls that Tab can reach.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            controls.push_back(control);
    }
    if (controls.empty())
        controls.push_back(window);
    for (QWidget* control : controls) {
        // setFocus may land on a focus proxy or on a child, such as the line edit inside a combo
        // box, so each key goes to the widget that really has the focus.
        control->setFocus();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && (focused == control || control->isAncestorOf(focused) ||
                                focused == control->focusProxy()))
            << describe(control);
        for (QAction* command : keys.commands) {
            keys.reached = nullptr;
            // Only the first key combination of each shortcut is pressed; every shortcut here is a
            // single combination.
            const QKeyCombination key = command->shortcut()[0];
            QTest::keyClick(focused, key.key(), key.keyboardModifiers());
            // The menu command must win over the control's own use of the key; a line edit, for
            // one, would otherwise take Ctrl+X as Cut.
            EXPECT_EQ(keys.reached, command)
                << command->shortcut().toString().toStdString() << " in " << describe(control);
        }
    }
}

// The ten child windows that the menus open.
INSTANTIATE_TEST_SUITE_P(
    Windows, ChildWindowTest,
    ::testing::Values(Window{"frmMain", &shown<frmMain>}, Window{"frmsdul", &shown<frmsdul>},
                      Window{"frm_template", &shown<frm_template>},
                      Window{"sms_counter", &shown<sms_counter>},
                      Window{"frmsupportphones", &shown<frmsupportphones>},
                      Window{"frmcontact", &shown<frmcontact>}, Window{"Edit_entry", &shown<Edit_entry>},
                      Window{"add_entry", &shown<add_entry>}, Window{"Search", &shown<Search>},
                      Window{"frm_duplicate", &shown<frm_duplicate>}),
    [](const auto& info) { return std::string(info.param.name); });

// The first control the Tab key reaches in a window: the one Windows focuses
// in a window just shown. A window without any has the focus itself.
QWidget* firstInTabOrder(QWidget* window)
{
    // Follows the focus chain from the window and stops when the chain comes back to the window or
    // leaves its descendants. It returns the first visible, enabled control that takes Tab focus.
    for (QWidget* w = window->nextInFocusChain(); w != window && window->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return window;
}

// The focus arrives through activation events after the command returns, so this processes events
// and polls for up to 5000 ms.
bool focusComesTo(const QWidget* control)
{
    return QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }, 5000);
}

// The main window is shown and active before each test, so that keys and focus reach its child
// windows.
class MenuCommandTest : public SendWindowTest {
protected:
    void SetUp() override
    {
        SendWindowTest::SetUp();
        main = &Forms::show<KestaSMS>();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    KestaSMS* main = nullptr;
};

TEST_F(MenuCommandTest, AWindowOpenedFromTheMenuHasItsFirstControlFocused)
{
    struct Case {
        QAction* command;
        std::function<Form*()> window;
    };
    // Each menu command paired with the window it opens; Forms::find gives null when that window
    // is not loaded.
    const std::vector<Case> cases = {
        {main->mnuNewSMS, [] { return Forms::find<frmMain>(); }},
        {main->mnusdul, [] { return Forms::find<frmsdul>(); }},
        {main->mnuImportData, [] { return Forms::find<add_entry>(); }},
        {main->mnuview_edit, [] { return Forms::find<Edit_entry>(); }},
        {main->mnuViewTemplates, [] { return Forms::find<frm_template>(); }},
        {main->mnuViewMobileNumberDatabase, [] { return Forms::find<sms_counter>(); }},
        {main->mnufind, [] { return Forms::find<Search>(); }},
        {main->mnuEditGroup, [] { return Forms::find<frm_duplicate>(); }},
        {main->mnusp, [] { return Forms::find<frmsupportphones>(); }},
        {main->mnucontact, [] { return Forms::find<frmcontact>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command->text().toStdString());
        // After each trigger, the window just opened or brought forward must give the focus to its
        // first control in tab order.
        c.command->trigger();
        Form* window = c.window();
        ASSERT_NE(window, nullptr);
        QWidget* first = firstInTabOrder(window);
        EXPECT_TRUE(focusComesTo(first))
            << "the focus is on "
            << (QApplication::focusWidget() ? describe(QApplication::focusWidget()) : std::string("nothing"));
    }
}

TEST_F(MenuCommandTest, TheOperatorsKeysReachAWindowJustOpenedAndOneOpenedAgain)
{
    main->mnufind->trigger();
    Search& search = *Forms::find<Search>();
    QWidget* first = firstInTabOrder(&search);
    ASSERT_TRUE(focusComesTo(first));
    // Typed on the keyboard: the keys go where the focus is.
    if (auto* box = qobject_cast<QLineEdit*>(first)) {
        QTest::keyClick(main->windowHandle(), '9');
        QTest::keyClick(main->windowHandle(), '8');
        EXPECT_EQ(box->text(), QStringLiteral("98"));
    }
    // Tab moves the focus on to a second control, still inside Search, so that the focus is no
    // longer where the window put it.
    QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
    QWidget* second = QApplication::focusWidget();
    ASSERT_NE(second, first);
    ASSERT_TRUE(search.isAncestorOf(second));

    // Another window in front, then this one again: the control it had keeps the focus.
    main->mnuViewTemplates->trigger();
    ASSERT_TRUE(focusComesTo(firstInTabOrder(Forms::find<frm_template>())));
    main->mnufind->trigger();
    EXPECT_TRUE(focusComesTo(second))
        << describe(second) << " but the focus is on "
        << (QApplication::focusWidget() ? describe(QApplication::focusWidget()) : std::string("nothing"));
}

TEST_F(MenuCommandTest, TheSchedulersHowToBoxKeepsTheFocusUntilItCloses)
{
    // The installed dialogs are cleared so that the scheduler's notice shows as a modal widget the
    // poll can find; the fixture's dialogs are put back once the command has returned.
    platform::setDialogs(nullptr);
    bool boxHadTheFocus = false;
    // Polled rather than timed: on a busy machine the box may come up late.
    QTimer poll;
    // Every 20 ms until a modal widget is up; the poll stops first, so the box is handled once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        poll.stop();
        // Once the box has the focus, nothing under way takes it from it.
        if (QTest::qWaitForWindowActive(box)) {
            // A zero-delay single shot runs after the events already queued, so waiting for it
            // lets anything that would move the focus run first.
            bool later = false;
            QTimer::singleShot(0, [&later] { later = true; });
            (void)QTest::qWaitFor([&later] { return later; }, 5000);
            boxHadTheFocus = box->isActiveWindow() && box->isAncestorOf(QApplication::focusWidget());
        }
        // Return closes the box whether or not the check passed, so the trigger below can return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(20);
    // The trigger does not return while the modal box is open; the poll timer fires inside the
    // box's event loop.
    main->mnusdul->trigger();
    platform::setDialogs(&dialogs);
    EXPECT_TRUE(boxHadTheFocus);
    frmsdul& scheduler = *Forms::find<frmsdul>();
    // Once the box is closed, the scheduler's first control gets the focus.
    EXPECT_TRUE(focusComesTo(firstInTabOrder(&scheduler)));
}

// All fifteen windows, top-level ones included; welcome is fetched with Forms::get rather than
// shown, and its lambda casts the reference to Form*.
INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowTest,
                         ::testing::Values(Window{"KestaSMS", &shown<KestaSMS>},
                                           Window{"welcome", [] { return static_cast<Form*>(&Forms::get<welcome>()); }},
                                           Window{"frmMain", &shown<frmMain>},
                                           Window{"frmSMSSend", &shown<frmSMSSend>},
                                           Window{"frmsdul", &shown<frmsdul>},
                                           Window{"frm_template", &shown<frm_template>},
                                           Window{"sms_counter", &shown<sms_counter>},
                                           Window{"frmsupportphones", &shown<frmsupportphones>},
                                           Window{"frmcontact", &shown<frmcontact>},
                                           Window{"frmModemInfo", &shown<frmModemInfo>},
                                           Window{"frmdetect", &shown<frmdetect>},
                                           Window{"Edit_entry", &shown<Edit_entry>},
                                           Window{"add_entry", &shown<add_entry>},
                                           Window{"Search", &shown<Search>},
                                           Window{"frm_duplicate", &shown<frm_duplicate>}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
