#include "app/KestaSMS.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "forms/Pictures.h"
#include "messaging/frmMain.h"
#include "messaging/frm_template.h"
#include "messaging/frmcontact.h"
#include "messaging/frmsdul.h"
#include "messaging/frmsupportphones.h"
#include "messaging/sms_counter.h"
#include "phonebook/Edit_entry.h"
#include "phonebook/add_entry.h"
#include "phonebook/Search.h"
#include "phonebook/frm_duplicate.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPublisher = QStringLiteral("Vindral Software");

QAction* command(QMenu* menu, const QString& caption, const QKeySequence& shortcut = QKeySequence())
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}

// The menus' shortcuts come before the keys of the control that has the focus
// in a child window: Ctrl+U in a one-line box opens "Contact Us" instead of
// erasing the line, as menu keys do on Windows.
class MenuKeysFirst final : public QObject {
public:
    explicit MenuKeysFirst(QMenuBar* menus) : QObject(menus), menus_(menus) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A control claims a key it would use by accepting this event; refused
        // here, the key goes to the menus.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* control = qobject_cast<const QWidget*>(watched);
        if (!control || control->window() != menus_->window())
            return false;
        const QKeySequence pressed(static_cast<const QKeyEvent*>(event)->keyCombination());
        for (const QAction* menu : menus_->actions()) {
            if (!menu->menu())
                continue;
            for (const QAction* entry : menu->menu()->actions()) {
                if (entry->isEnabled() && entry->shortcut() == pressed) {
                    event->ignore();
                    return true;
                }
            }
        }
        return false;
    }

private:
    QMenuBar* menus_;
};

}  // namespace

KestaSMS::KestaSMS() : Form(Kind::TopLevel)
{
    setWindowTitle(QStringLiteral("KestaSMS : ") + kPublisher);

    menuBar = new QMenuBar(this);
    mnuFile = menuBar->addMenu(QStringLiteral("File"));
    mnuNewSMS = command(mnuFile, QStringLiteral("Send SMS"), QKeySequence(Qt::CTRL | Qt::Key_S));
    sep = mnuFile->addSeparator();
    mnusdul = command(mnuFile, QStringLiteral("Schedule SMS Sending"), QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuSep0 = mnuFile->addSeparator();
    mnuImportData = command(mnuFile, QStringLiteral("Import/Export Phonebook"), QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuSep1 = mnuFile->addSeparator();
    mnuExit = command(mnuFile, QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_X));

    mnuaddentry = menuBar->addMenu(QStringLiteral("Edit"));
    mnuview_edit = command(mnuaddentry, QStringLiteral("Manage Mobile Numbers"), QKeySequence(Qt::CTRL | Qt::Key_E));

    mnuView = menuBar->addMenu(QStringLiteral("Manage"));
    mnuViewTemplates = command(mnuView, QStringLiteral("SMS Template"), QKeySequence(Qt::CTRL | Qt::Key_T));
    mnusep3 = mnuView->addSeparator();
    mnuViewMobileNumberDatabase =
        command(mnuView, QStringLiteral("SMS Counter / Sent SMS Details"), QKeySequence(Qt::CTRL | Qt::Key_F3));

    mnuSupport = menuBar->addMenu(QStringLiteral("Find"));
    mnufind = command(mnuSupport, QStringLiteral("Search Mobile Number"));
    sep3 = mnuSupport->addSeparator();
    mnuEditGroup =
        command(mnuSupport, QStringLiteral("Find Duplicate Mobile Number"), QKeySequence(Qt::CTRL | Qt::Key_D));

    mnuhelp = menuBar->addMenu(QStringLiteral("Help"));
    mnusp = command(mnuhelp, QStringLiteral("Supported Mobile Phones"), QKeySequence(Qt::CTRL | Qt::Key_M));
    sep2 = mnuhelp->addSeparator();
    mnucontact = command(mnuhelp, QStringLiteral("Contact Us"), QKeySequence(Qt::CTRL | Qt::Key_U));

    handle(mnuNewSMS, &QAction::triggered, &KestaSMS::mnuNewSMS_Click);
    handle(mnuExit, &QAction::triggered, &KestaSMS::mnuExit_Click);
    handle(mnuview_edit, &QAction::triggered, &KestaSMS::mnuview_edit_Click);
    handle(mnuImportData, &QAction::triggered, &KestaSMS::mnuImportData_Click);
    handle(mnusdul, &QAction::triggered, &KestaSMS::mnusdul_Click);
    handle(mnuViewTemplates, &QAction::triggered, &KestaSMS::mnuViewTemplates_Click);
    handle(mnuViewMobileNumberDatabase, &QAction::triggered, &KestaSMS::mnuViewMobileNumberDatabase_Click);
    handle(mnufind, &QAction::triggered, &KestaSMS::mnufind_Click);
    handle(mnuEditGroup, &QAction::triggered, &KestaSMS::mnuEditGroup_Click);
    handle(mnusp, &QAction::triggered, &KestaSMS::mnusp_Click);
    handle(mnucontact, &QAction::triggered, &KestaSMS::mnucontact_Click);
    qApp->installEventFilter(new MenuKeysFirst(menuBar));

    mdiArea = new QMdiArea(this);
    mdiArea->setBackground(Pictures::background(QSize(kWidth, kHeight)));
    // A restored child larger than the area can still be reached.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Forms::setMdiArea(mdiArea);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (QLabel*& panel : Panels) {
        panel = new QLabel(StatusBar1);
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    Panels[0]->setText(QStringLiteral("KestaSMS : GSM Bulk SMS Software"));
    Panels[0]->setToolTip(Panels[0]->text());
    Panels[1]->setText(kPublisher);
    Panels[4]->setPixmap(Pictures::statusIcon(16));
    StatusBar1->addWidget(Panels[0], 3);
    StatusBar1->addWidget(Panels[1], 2);
    StatusBar1->addWidget(Panels[2], 1);
    StatusBar1->addWidget(Panels[3], 1);
    StatusBar1->addWidget(Panels[4], 0);
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &KestaSMS::showClock);
    showClock();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(mdiArea, 1);
    layout->addWidget(StatusBar1);
}

QPoint KestaSMS::centredPosition()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, kWidth, kHeight);
    // A screen smaller than the window gives negative edges; nothing clamps them.
    const double left = (area.width() - kWidth) / 2.0;
    const double top = (area.height() - kHeight) / 2.0;
    return QPoint(area.x() + int(left), area.y() + int(top));
}

void KestaSMS::MDIForm_Load()
{
    if (!Module1::acquireInstanceLock()) {
        platform::MsgBox(QStringLiteral("KestaSMS is Already running..."), platform::MsgButtons::OK,
                         platform::MsgIcon::None);
        throw Module1::EndProgram{0};
    }
    move(centredPosition());
}

void KestaSMS::MDIForm_Resize()
{
    if (windowState() & Qt::WindowMinimized)
        return;
    placing_ = true;
    setWindowState(Qt::WindowNoState);
    move(centredPosition());
    // The outer size, frame included, is 800 x 600.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(kWidth - frame.width(), kHeight - frame.height());
    placing_ = false;
}

void KestaSMS::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    if (!placing_)
        MDIForm_Resize();
}

void KestaSMS::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    // The clock runs only once the window is up, not under the start-up boxes.
    showClock();
    clock_->start();
}

void KestaSMS::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !placing_)
        MDIForm_Resize();
}

void KestaSMS::MDIForm_Unload()
{
    for (Form* form : Forms::loaded()) {
        if (form != this)
            Forms::unload(form);
    }
    // A new copy may start at once, while this one still tidies up.
    Module1::releaseInstanceLock();
    // Ends the process's event loop; with none running (tests) it would
    // instead make every later wait in the process return at once. No handler
    // runs by now (see unloadWhenIdle), so no wait of one is cut short. Not
    // quit(): that closes every window once more, and the focus that leaves
    // them as they close reaches windows already unloaded.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void KestaSMS::unloadWhenIdle()
{
    // Work in progress ends first, the way the progress window's Close ends a
    // batch: the message the phone has gets its answer and is recorded, and
    // the batch stops before the next one. Only then do the windows unload.
    Module1::StopSending = 1;
    Forms::endWhenIdle([] {
        if (KestaSMS* main = Forms::find<KestaSMS>())
            runGuarded([main] { Forms::unload(main); });
    });
}

void KestaSMS::closeEvent(QCloseEvent* event)
{
    // The program's end closes what is still open, this window included.
    if (isUnloaded()) {
        event->accept();
        return;
    }
    // Closing the main window is Exit; it goes once nothing runs any more.
    event->ignore();
    unloadWhenIdle();
}

void KestaSMS::mnuNewSMS_Click()
{
    frmMain& form = Forms::show<frmMain>();
    form.setFocus();
    form.repaint();
}

void KestaSMS::mnuExit_Click()
{
    unloadWhenIdle();
}

void KestaSMS::mnuview_edit_Click()
{
    Edit_entry& form = Forms::show<Edit_entry>();
    form.setFocus();
    form.repaint();
}

void KestaSMS::mnuImportData_Click()
{
    Forms::show<add_entry>().setFocus();
}

void KestaSMS::mnusdul_Click()
{
    frmsdul::showAtOperatorsRequest();
}

void KestaSMS::mnuViewTemplates_Click()
{
    Forms::show<frm_template>().setFocus();
}

void KestaSMS::mnuViewMobileNumberDatabase_Click()
{
    Forms::show<sms_counter>().setFocus();
}

void KestaSMS::mnufind_Click()
{
    Forms::show<Search>().setFocus();
}

void KestaSMS::mnuEditGroup_Click()
{
    frm_duplicate& form = Forms::show<frm_duplicate>();
    form.repaint();
    form.setFocus();
}

void KestaSMS::mnusp_Click()
{
    Forms::show<frmsupportphones>().setFocus();
}

void KestaSMS::mnucontact_Click()
{
    Forms::show<frmcontact>().setFocus();
}

void KestaSMS::showClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    Panels[2]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    Panels[3]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}
