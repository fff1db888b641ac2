/*
 * Builds the frameless 480 x 300 splash window, a picture above a framed status line, centred on
 * the primary screen. Its load handler gets the main window and hides it. Each one-second tick of
 * Timer1 then moves ticks_ through three status texts, and the fourth tick unloads the splash and
 * shows the main window. Unloading stops the timer, so no further tick follows.
 */
#include "app/welcome.h"

#include "forms/Forms.h"
#include "app/KestaSMS.h"
#include "forms/Pictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

welcome::welcome() : Form(Kind::TopLevel)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(480, 300);

    auto* picture = new QLabel(this);
    picture->setPixmap(Pictures::splash(QSize(480, 230)));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(frame);
    Label1->setTextFormat(Qt::PlainText);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(picture);
    layout->addWidget(frame);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    handle(Timer1, &QTimer::timeout, &welcome::Timer1_Timer);

    // The screen centre minus half the fixed size: on a 1920 x 1080 screen the centres are 959,
    // 539 and 239, 149, so the corner lands at 720, 390.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void welcome::Form_Load()
{
    Label1->setText(QStringLiteral("Initializing application...."));
    // Getting the main window loads it, and that load can throw EndProgram when another copy holds
    // the lock. It stays hidden until the last tick shows it.
    Forms::get<KestaSMS>().hide();
}

void welcome::Form_Unload()
{
    Timer1->stop();
}

void welcome::Timer1_Timer()
{
    switch (ticks_) {
    case 0:
        Label1->setText(QStringLiteral("Initializing Port Settings..."));
        activateWindow();
        ticks_ = 1;
        break;
    case 1:
        Label1->setText(QStringLiteral("Loading Components....."));
        ticks_ = 2;
        activateWindow();
        break;
    case 2:
        Label1->setText(QStringLiteral("Loading Application....."));
        ticks_ = 3;
        activateWindow();
        break;
    default:
        // Unloading first stops Timer1, so this branch runs only once.
        Forms::unload(this);
        Forms::show<KestaSMS>();
        break;
    }
}
