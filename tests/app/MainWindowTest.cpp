/*
 * Checks the main window: its menus' captions, shortcuts and separators in order, the windows its
 * commands open, its title and status-bar panels, and its fixed 800 by 600 place in the centre of
 * the screen. Other tests cover how restored child windows stand inside the MDI area, and the
 * scheduler's and template windows' pictures. Probe windows count their unload and activate calls,
 * so the Exit command and closing the main window are shown to unload every loaded window once and
 * to activate none. A last test shows that Module1::SetListHorizontalExtent gives a list a scroll
 * range that settles.
 */
#include "KestaTest.h"

#include "forms/Forms.h"
#include "app/KestaSMS.h"
#include "app/Module1.h"
#include "messaging/frm_template.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsdul.h"
#include "messaging/frmsupportphones.h"
#include "messaging/sms_counter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

namespace {

class MainWindowTest : public KestaTest {};

// "caption [shortcut]" for each entry, "-" for a separator.
QStringList describe(QMenu* menu)
{
    // Shortcuts are printed with QKeySequence::toString, so "Ctrl+S" is compared as text.
    QStringList entries;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            entries << QStringLiteral("-");
        else
            entries << (a->shortcut().isEmpty() ? a->text()
                                                 : a->text() + " [" + a->shortcut().toString() + "]");
    }
    return entries;
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsShortcutsAndSeparatorsInOrder)
{
    KestaSMS& main = Forms::get<KestaSMS>();
    QStringList titles;
    for (QAction* a : main.menuBar->actions())
        titles << a->text();
    // Five menus, in this order.
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Manage", "Find", "Help"}));
    EXPECT_EQ(describe(main.mnuFile), (QStringList{"Send SMS [Ctrl+S]", "-", "Schedule SMS Sending [Ctrl+G]", "-",
                                                   "Import/Export Phonebook [Ctrl+I]", "-", "Exit [Ctrl+X]"}));
    EXPECT_EQ(describe(main.mnuaddentry), (QStringList{"Manage Mobile Numbers [Ctrl+E]"}));
    EXPECT_EQ(describe(main.mnuView),
              (QStringList{"SMS Template [Ctrl+T]", "-", "SMS Counter / Sent SMS Details [Ctrl+F3]"}));
    EXPECT_EQ(describe(main.mnuSupport),
              (QStringList{"Search Mobile Number", "-", "Find Duplicate Mobile Number [Ctrl+D]"}));
    EXPECT_EQ(describe(main.mnuhelp), (QStringList{"Supported Mobile Phones [Ctrl+M]", "-", "Contact Us [Ctrl+U]"}));
    EXPECT_TRUE(main.mnuExit->isEnabled());
}

// Each command must be enabled and must leave its window loaded and visible.
TEST_F(MainWindowTest, MessagingAndHelpCommandsOpenTheirWindows)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    struct Case {
        QAction* command;
        std::function<Form*()> window;
    };
    for (const Case& c : {Case{main.mnusdul, [] { return Forms::find<frmsdul>(); }},
                          Case{main.mnuViewTemplates, [] { return Forms::find<frm_template>(); }},
                          Case{main.mnuViewMobileNumberDatabase, [] { return Forms::find<sms_counter>(); }},
                          Case{main.mnusp, [] { return Forms::find<frmsupportphones>(); }},
                          Case{main.mnucontact, [] { return Forms::find<frmcontact>(); }}}) {
        SCOPED_TRACE(c.command->text().toStdString());
        EXPECT_TRUE(c.command->isEnabled());
        c.command->trigger();
        ASSERT_NE(c.window(), nullptr);
        EXPECT_TRUE(c.window()->isVisible());
    }
    // The scheduler told how to use it once, as it became the active window.
    EXPECT_EQ(dialogs.texts().filter(QStringLiteral("To use scheduler first follow the steps")).size(), 1);
}

// Panel 0 holds the fixed product text, with the same text as its tooltip. The title is "KestaSMS
// : " followed by panel 1. Panels 2 and 3 hold some text, and panel 4 holds a picture.
TEST_F(MainWindowTest, TitleAndStatusBarPanels)
{
    KestaSMS& main = Forms::get<KestaSMS>();
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("KestaSMS : ")));
    EXPECT_EQ(main.Panels[0]->text(), QStringLiteral("KestaSMS : GSM Bulk SMS Software"));
    EXPECT_EQ(main.Panels[0]->toolTip(), main.Panels[0]->text());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("KestaSMS : ") + main.Panels[1]->text());
    EXPECT_FALSE(main.Panels[2]->text().isEmpty());
    EXPECT_FALSE(main.Panels[3]->text().isEmpty());
    EXPECT_FALSE(main.Panels[4]->pixmap().isNull());
}

TEST_F(MainWindowTest, StaysAtEightHundredBySixHundredCentred)
{
    KestaSMS& main = Forms::get<KestaSMS>();
    // The test screen is 1280 x 1024.
    const QPoint centred(240, 212);
    ASSERT_EQ(KestaSMS::centredPosition(), centred);
    EXPECT_EQ(main.pos(), centred);  // placed on load, before it is shown

    Forms::show<KestaSMS>();
    const auto expectPlaced = [&] {
        EXPECT_EQ(main.windowState(), Qt::WindowNoState);
        EXPECT_EQ(main.frameGeometry().topLeft(), centred);
        EXPECT_EQ(main.frameGeometry().size(), QSize(800, 600));
    };
    expectPlaced();

    // Maximising does not take: the window stays unmaximised, at the same place and size.
    main.showMaximized();
    expectPlaced();

    main.resize(1000, 700);  // dragging the border
    expectPlaced();

    // Moved away and then minimised; restoring puts it back in the centre.
    main.move(10, 10);
    main.showMinimized();
    EXPECT_TRUE(main.windowState() & Qt::WindowMinimized);
    main.showNormal();
    expectPlaced();
}

// A child window larger than the main window.
class LargeWindow : public Form {
public:
    // 1000 by 700, larger than the main window's 800 by 600, so it cannot fit in the MDI area.
    LargeWindow() : Form(Kind::Child) { resize(1000, 700); }
};

TEST_F(MainWindowTest, RestoredChildWindowsStandInsideTheArea)
{
    KestaSMS& main = Forms::show<KestaSMS>();
    // Laid out: the area between the menus and the status bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.rect().contains(main.mdiArea->geometry()); }, 5000));
    Forms::show<frm_template>();
    Forms::show<frmsupportphones>();
    Forms::show<frmcontact>();
    QMdiSubWindow* active = main.mdiArea->activeSubWindow();
    ASSERT_NE(active, nullptr);
    // The active sub-window is restored, as its restore button would, so that the restored
    // geometry is checked.
    active->showNormal();  // its restore button

    // Sub-windows are children of the viewport, so their geometry and this rectangle share one
    // coordinate system.
    const QRect area = main.mdiArea->viewport()->rect();
    for (const QMdiSubWindow* sub : main.mdiArea->subWindowList()) {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        if (sub->isVisible() && !sub->isMaximized()) {
            EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
        }
    }

    // One larger than the area stands at its top-left corner, the rest a scroll away.
    LargeWindow& large = Forms::show<LargeWindow>();
    large.subWindow()->showNormal();
    EXPECT_EQ(large.subWindow()->pos(), QPoint(0, 0));
    // A window of 1000 by 700 overflows the viewport both ways, so both scroll bars get a range.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return main.mdiArea->horizontalScrollBar()->maximum() > 0 &&
                   main.mdiArea->verticalScrollBar()->maximum() > 0;
        },
        5000));
}

TEST_F(MainWindowTest, TheSchedulerAndTemplateWindowsShowTheirPicturesBesideTheirControls)
{
    Forms::show<KestaSMS>();
    struct Case {
        const char* name;
        Form* window;
        int pictures;
    };
    // The scheduler shows six pictures and the template window two.
    for (const Case& c : {Case{"frmsdul", &Forms::show<frmsdul>(), 6},
                          Case{"frm_template", &Forms::show<frm_template>(), 2}}) {
        SCOPED_TRACE(c.name);
        int pictures = 0;
        for (const QLabel* picture : c.window->findChildren<QLabel*>()) {
            if (picture->pixmap().isNull())
                continue;
            ++pictures;
            // Drawn: more than a plain square.
            const QImage image = picture->pixmap().toImage();
            int drawn = 0;
            // Counts the pixels that are not fully transparent; more than a fifth of the image
            // must be drawn.
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
            EXPECT_GT(drawn, image.width() * image.height() / 5);
            // Within its frame, over no control.
            const QRect at = picture->geometry();
            EXPECT_TRUE(picture->parentWidget()->rect().contains(at));
            // Only direct siblings that are visible are checked for overlap with the picture.
            for (const QWidget* other :
                 picture->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != picture && other->isVisible()) {
                    EXPECT_FALSE(other->geometry().intersects(at)) << other->metaObject()->className();
                }
            }
        }
        EXPECT_EQ(pictures, c.pictures);
        // Made narrower for them, the check boxes still show their whole captions.
        for (const QCheckBox* box : c.window->findChildren<QCheckBox*>()) {
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
        }
    }
}

// The counters are static because the window is gone after it unloads; tests reset them before
// use.
class ProbeWindow : public Form {
public:
    ProbeWindow() : Form(Kind::Child) {}
    void Form_Unload() override { ++unloads; }
    void Form_Activate() override { ++activations; }
    static inline int unloads = 0;
    static inline int activations = 0;
};
// A type of its own, so it is shown as a second child window beside ProbeWindow; it shares
// ProbeWindow's counters.
class OtherProbeWindow : public ProbeWindow {};
class ProbeTopWindow : public Form {
public:
    ProbeTopWindow() : Form(Kind::TopLevel) {}
    // Setting StopSending here lets the test see that this handler ran on exit.
    void Form_Unload() override
    {
        ++unloads;
        Module1::StopSending = 1;
    }
    static inline int unloads = 0;
};

TEST_F(MainWindowTest, ExitUnloadsEveryLoadedWindowWithItsUnloadHandler)
{
    // The counters are static and carry over between tests, so they are zeroed first.
    ProbeWindow::unloads = ProbeTopWindow::unloads = 0;
    Forms::show<KestaSMS>();
    Forms::show<ProbeWindow>();
    Forms::show<ProbeTopWindow>();
    Forms::find<KestaSMS>()->mnuExit->trigger();
    EXPECT_EQ(ProbeWindow::unloads, 1);
    EXPECT_EQ(ProbeTopWindow::unloads, 1);
    EXPECT_EQ(Module1::StopSending, 1);
    EXPECT_TRUE(Forms::loaded().empty());
}

TEST_F(MainWindowTest, ExitActivatesNoChildWindowOnItsWay)
{
    Forms::show<KestaSMS>();
    Forms::show<ProbeWindow>();
    Forms::show<OtherProbeWindow>();
    Forms::show<ProbeWindow>();  // unloaded first, while it is the active one
    // Zeroed after the shows, since showing the windows activates them.
    ProbeWindow::activations = 0;
    Forms::find<KestaSMS>()->mnuExit->trigger();
    // Lets any queued activation run before counting, so a late activation is caught.
    QApplication::processEvents();
    EXPECT_EQ(ProbeWindow::activations, 0);
    EXPECT_TRUE(Forms::loaded().empty());
}

TEST_F(MainWindowTest, ClosingTheMainWindowIsLikeExit)
{
    ProbeWindow::unloads = 0;
    Forms::show<KestaSMS>();
    Forms::show<ProbeWindow>();
    // close() is what the title bar's close button does.
    Forms::find<KestaSMS>()->close();
    EXPECT_EQ(ProbeWindow::unloads, 1);
    EXPECT_TRUE(Forms::loaded().empty());
}

TEST_F(MainWindowTest, ListHorizontalExtentGivesAScrollRange)
{
    QListWidget list;
    list.resize(200, 100);
    list.addItem(QStringLiteral("short"));
    list.show();
    // The scroll maximum must reach at least 500 less the viewport width: with a viewport 180
    // wide, at least 320.
    Module1::SetListHorizontalExtent(&list, 500);
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 500 - list.viewport()->width());
    list.addItem(QStringLiteral("another"));  // the view recomputes its range
    // Adding an item makes the view recompute its range; two passes let the posted layout events
    // run.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 500 - list.viewport()->width());

    // The range settles: the bar and the view do not take turns resetting it, which
    // would keep the program busy and its windows unpainted.
    int changes = 0;
    // Counts range changes over 300 ms; a bar and a view taking turns would change it far more
    // than ten times.
    QObject::connect(list.horizontalScrollBar(), &QScrollBar::rangeChanged, [&changes] { ++changes; });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QApplication::processEvents();
    EXPECT_LT(changes, 10);
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 500 - list.viewport()->width());
}

}  // namespace
