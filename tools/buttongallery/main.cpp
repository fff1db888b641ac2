// The button gallery: every style of the button, in every shape and in each look the
// operator meets (at rest, focused, hot, pressed, ticked, disabled), put into that look
// by the same mouse, keyboard and focus events a window gives it, and drawn as a window
// shows it into one picture.
//
//     kesta-button-gallery [picture.png]        (button-gallery.png when none is given)

#include "controls/button/KestaButton.h"
#include "forms/Pictures.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int kButtonW = 120, kButtonH = 34;
constexpr int kCellW = 136, kCellH = 46, kLabelW = 78, kTitleH = 28, kHeaderH = 20, kMargin = 12;
constexpr int kStyles = 8, kShapes = 9;

enum Look { Normal, Focused, Hot, Pressed, Ticked, Disabled, LookCount };
const char* const kLookNames[LookCount] = {"at rest", "focused", "hot", "pressed", "ticked", "disabled"};
const char* const kShapeNames[kShapes] = {"rectangle", "left slant",   "right slant", "both slants", "ellipse 4",
                                          "ellipse 5", "ellipse 6", "picture 7",  "picture 8"};

struct Shot {
    QImage face;
    QRegion outline;
};

void moveMouseOnto(KestaButton* b, Qt::MouseButtons held)
{
    const QPoint local(b->width() / 2, b->height() / 2);
    const QPoint global = b->mapToGlobal(local);
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
}

Shot take(QWidget& window, int style, int shape, Look look)
{
    auto* b = new KestaButton(QStringLiteral("&Send"), &window);
    b->setGeometry(kMargin, kMargin, kButtonW, kButtonH);
    b->show();
    b->setButtonStyle(style);
    if (shape >= 7) {
        // A picture shape takes the figure of its bitmap: a round clock face.
        b->setPicture(ButtonPicture::bitmap(Pictures::buttonPicture(QStringLiteral("clock-64"))));
    } else {
        b->setPicture(ButtonPicture::bitmap(Pictures::buttonPicture(QStringLiteral("envelope-24"))));
        b->setPictureSize(1);
        b->setPictureAlign(1);
    }
    b->setButtonShape(shape);

    switch (look) {
    case Focused: b->setFocus(Qt::TabFocusReason); break;
    case Hot: moveMouseOnto(b, Qt::NoButton); break;
    case Pressed: {
        moveMouseOnto(b, Qt::NoButton);
        const QPoint local(b->width() / 2, b->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, local, b->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        break;
    }
    case Ticked:
        b->setMode(1);
        b->setValue(true);
        break;
    case Disabled: b->setEnabled(false); break;
    default: break;
    }
    Shot shot{b->hDC().bitmap().copy(), b->mask()};
    delete b;
    return shot;
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawn off-screen unless asked otherwise: the looks are reached by moving the mouse
    // pointer, which must not be the operator's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("button-gallery.png");

    // The buttons stand in a window of the program's usual colours that has the focus.
    QWidget window;
    window.resize(kButtonW + 2 * kMargin, kButtonH + 2 * kMargin);
    window.show();
    QApplication::setActiveWindow(&window);
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    const int blockW = kLabelW + LookCount * kCellW;
    const int blockH = kTitleH + kHeaderH + kShapes * kCellH;
    QImage gallery(2 * blockW + 3 * kMargin, (kStyles / 2) * blockH + 2 * kMargin, QImage::Format_RGB32);
    gallery.fill(window.palette().color(QPalette::Window));
    QPainter p(&gallery);
    QFont bold = window.font();
    bold.setBold(true);

    for (int style = 0; style < kStyles; ++style) {
        const int left = kMargin + (style / (kStyles / 2)) * (blockW + kMargin);
        const int top = kMargin + (style % (kStyles / 2)) * blockH;
        p.setPen(window.palette().color(QPalette::WindowText));
        p.setFont(bold);
        p.drawText(QRect(left, top, blockW, kTitleH), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Style %1%2").arg(style).arg(style == 2 ? QStringLiteral(" (every window's buttons)")
                                                                          : QString()));
        p.setFont(window.font());
        for (int look = 0; look < LookCount; ++look)
            p.drawText(QRect(left + kLabelW + look * kCellW, top + kTitleH, kCellW, kHeaderH), Qt::AlignCenter,
                       QString::fromLatin1(kLookNames[look]));
        for (int shape = 0; shape < kShapes; ++shape) {
            const int rowTop = top + kTitleH + kHeaderH + shape * kCellH;
            p.drawText(QRect(left, rowTop, kLabelW, kCellH), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(kShapeNames[shape]));
            for (int look = 0; look < LookCount; ++look) {
                const Shot shot = take(window, style, shape, Look(look));
                const QPoint at(left + kLabelW + look * kCellW + (kCellW - shot.face.width()) / 2,
                                rowTop + (kCellH - shot.face.height()) / 2);
                // Only what lies inside the button's outline is the button.
                p.save();
                if (!shot.outline.isEmpty())
                    p.setClipRegion(shot.outline.translated(at));
                p.drawImage(at, shot.face);
                p.restore();
            }
        }
    }
    p.end();
    if (!gallery.save(file)) {
        std::fprintf(stderr, "kesta-button-gallery: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
