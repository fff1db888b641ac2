/*
 * Draws every picture the program uses with QPainter at run time instead of loading files. Each
 * figure function below draws into a square of side s, and every coordinate, pen width and radius
 * in it is a fraction of s, so one function serves any size. figure() finds a function by name.
 * buttonPicture and windowPicture paint that figure on an opaque or a transparent square. splash,
 * background and statusIcon draw their own fixed scenes, and programIcon gathers statusIcon at
 * several sizes.
 */
#include "forms/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// The two blues that most figures use: kDeep for outlines and solid parts, kLight for fills and
// accents.
const QColor kDeep(18, 62, 110);
const QColor kLight(64, 150, 210);

// Takes a rectangle instead of a side because the splash gives it a tall one. The pen width and
// corner radius follow the width, and the screen is inset a sixth of the width at each side, an
// eighth of the height at the top and a third at the bottom, then filled with translucent white
// (alpha 90).
void drawPhone(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Qt::white, r.width() / 14));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.width() / 6, r.width() / 6);
    const QRectF screen = r.adjusted(r.width() / 6, r.height() / 8, -r.width() / 6, -r.height() / 3);
    p.fillRect(screen, QColor(255, 255, 255, 90));
}

// The plain background of button pictures, near the button face.
const QColor kPictureBackground(236, 236, 228);

// The flap is a polyline from the body's top corners down to the middle at 0.55 s. For s = 24 the
// body is 20.16 by 13.92 pixels from (1.92, 5.28), and the pen is 1.5 pixels wide.
void drawEnvelope(QPainter& p, double s)
{
    const QRectF body(s * 0.08, s * 0.22, s * 0.84, s * 0.58);
    p.setPen(QPen(kDeep, s / 16));
    p.setBrush(Qt::white);
    p.drawRect(body);
    p.drawPolyline(QPolygonF({body.topLeft(), QPointF(s / 2, s * 0.55), body.topRight()}));
}

void drawClock(QPainter& p, double s)
{
    p.setPen(QPen(kDeep, s / 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.42, s * 0.42);
    // The hands get a round-capped pen, and both start at the centre, one pointing up and one to
    // the right.
    p.setPen(QPen(kDeep, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.22));
    p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.72, s / 2));
}

void drawContact(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawEllipse(QPointF(s * 0.42, s * 0.3), s * 0.18, s * 0.18);
    // Chord angles are in sixteenths of a degree, so 0 to 180 * 16 keeps the upper half of the
    // ellipse as the shoulders. The two rectangles after it cross at about (0.76 s, 0.36 s) as a
    // plus sign.
    p.drawChord(QRectF(s * 0.1, s * 0.52, s * 0.64, s * 0.7), 0, 180 * 16);
    p.setBrush(kDeep);
    p.drawRect(QRectF(s * 0.72, s * 0.2, s * 0.08, s * 0.32));
    p.drawRect(QRectF(s * 0.6, s * 0.32, s * 0.32, s * 0.08));
}

void drawMagnifier(QPainter& p, double s)
{
    // The handle is drawn first so that the filled lens, drawn after it, covers the handle's inner
    // end.
    p.setPen(QPen(kDeep, s / 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
    p.setPen(QPen(kDeep, s / 12));
    p.setBrush(QColor(210, 230, 245));
    p.drawEllipse(QPointF(s * 0.4, s * 0.4), s * 0.28, s * 0.28);
}

void drawAlarmClock(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    // The two bells, then the legs.
    p.drawPie(QRectF(s * 0.06, s * 0.04, s * 0.36, s * 0.36), 45 * 16, 180 * 16);
    // This bell starts at -45 degrees where the left one starts at 45, so with the same 180-degree
    // span the two tilt outwards, away from each other.
    p.drawPie(QRectF(s * 0.58, s * 0.04, s * 0.36, s * 0.36), -45 * 16, 180 * 16);
    p.setPen(QPen(kDeep, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.3, s * 0.8), QPointF(s * 0.18, s * 0.95));
    p.drawLine(QPointF(s * 0.7, s * 0.8), QPointF(s * 0.82, s * 0.95));
    p.setPen(QPen(kDeep, s / 14));
    p.setBrush(Qt::white);
    // The face comes after the bells and legs so it covers their inner ends.
    p.drawEllipse(QPointF(s / 2, s * 0.54), s * 0.36, s * 0.36);
    p.setPen(QPen(kDeep, s / 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s * 0.54), QPointF(s / 2, s * 0.32));
    p.drawLine(QPointF(s / 2, s * 0.54), QPointF(s * 0.66, s * 0.62));
}

void drawHourglass(QPainter& p, double s)
{
    p.setPen(QPen(kDeep, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.2, s * 0.08), QPointF(s * 0.8, s * 0.08));
    p.drawLine(QPointF(s * 0.2, s * 0.92), QPointF(s * 0.8, s * 0.92));
    p.setPen(QPen(kDeep, s / 20));
    p.setBrush(Qt::white);
    // The waist has two points, 0.52 s and 0.48 s across, so the neck is a narrow gap 0.04 s wide
    // and not a single point.
    p.drawPolygon(
        QPolygonF({QPointF(s * 0.26, s * 0.12), QPointF(s * 0.74, s * 0.12), QPointF(s * 0.52, s / 2),
                   QPointF(s * 0.74, s * 0.88), QPointF(s * 0.26, s * 0.88), QPointF(s * 0.48, s / 2)}));
    // The sand: most of it run through.
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawPolygon(
        QPolygonF({QPointF(s * 0.4, s * 0.3), QPointF(s * 0.6, s * 0.3), QPointF(s / 2, s * 0.46)}));
    p.drawPolygon(
        QPolygonF({QPointF(s / 2, s * 0.66), QPointF(s * 0.7, s * 0.86), QPointF(s * 0.3, s * 0.86)}));
}

void drawCalendar(QPainter& p, double s)
{
    const QRectF page(s * 0.1, s * 0.16, s * 0.8, s * 0.76);
    p.setPen(QPen(kDeep, s / 20));
    p.setBrush(Qt::white);
    p.drawRect(page);
    // The header band is 0.18 s tall and is filled over the page's top edge. The two rings drawn
    // next reach up to 0.08 s, above the page.
    p.fillRect(QRectF(page.left(), page.top(), page.width(), s * 0.18), kDeep);
    p.setPen(QPen(kDeep, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.3, s * 0.08), QPointF(s * 0.3, s * 0.24));
    p.drawLine(QPointF(s * 0.7, s * 0.08), QPointF(s * 0.7, s * 0.24));
    // The days, one of them marked.
    p.setPen(Qt::NoPen);
    // Three rows of four cells, stepping 0.17 s across and 0.15 s down, with row 1, column 2 in
    // red. For s = 32 the first cell sits at (5.76, 14.08) and is 3.52 by 2.88 pixels.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            p.setBrush(row == 1 && column == 2 ? QColor(200, 40, 40) : kLight);
            p.drawRect(QRectF(s * (0.18 + column * 0.17), s * (0.44 + row * 0.15), s * 0.11, s * 0.09));
        }
    }
}

void drawPower(QPainter& p, double s)
{
    p.setPen(QPen(kDeep, s / 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A ring open at the top, and the switch's stroke through the gap.
    p.drawArc(QRectF(s * 0.16, s * 0.18, s * 0.68, s * 0.68), 55 * 16, -290 * 16);
    p.drawLine(QPointF(s / 2, s * 0.08), QPointF(s / 2, s * 0.48));
}

void drawLogOff(QPainter& p, double s)
{
    // A door left open, and an arrow going out of it.
    p.setPen(QPen(kDeep, s / 14));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.1, s * 0.08, s * 0.46, s * 0.84));
    p.setBrush(kLight);
    // The leaf hangs from the frame's left edge, and its lower right corner reaches 0.98 s, below
    // the frame's bottom at 0.92 s, so it reads as swung outwards.
    p.drawPolygon(QPolygonF({QPointF(s * 0.1, s * 0.08), QPointF(s * 0.36, s * 0.18),
                             QPointF(s * 0.36, s * 0.98), QPointF(s * 0.1, s * 0.92)}));
    p.setPen(QPen(kDeep, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s * 0.5, s / 2), QPointF(s * 0.9, s / 2));
    p.drawPolyline(
        QPolygonF({QPointF(s * 0.76, s * 0.36), QPointF(s * 0.9, s / 2), QPointF(s * 0.76, s * 0.64)}));
}

void drawPhoneWithMessage(QPainter& p, double s)
{
    p.setPen(QPen(kDeep, s / 20));
    p.setBrush(kDeep);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.2, s * 0.42, s * 0.76), s * 0.07, s * 0.07);
    p.fillRect(QRectF(s * 0.14, s * 0.3, s * 0.3, s * 0.34), kLight);
    // The message going out, as a speech bubble.
    p.setBrush(Qt::white);
    // The bubble is a rounded rectangle plus a tail pointing down-left towards the phone.
    // simplified() merges the two overlapping subpaths into one outline, so the pen outlines them
    // as one shape without the tail's edges showing inside the bubble.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.46, s * 0.04, s * 0.5, s * 0.34), s * 0.08, s * 0.08);
    bubble.moveTo(s * 0.56, s * 0.36);
    bubble.lineTo(s * 0.5, s * 0.48);
    bubble.lineTo(s * 0.66, s * 0.37);
    p.drawPath(bubble.simplified());
    p.setPen(QPen(kDeep, s / 24, Qt::SolidLine, Qt::RoundCap));
    // Two lines of writing inside the bubble, the second shorter.
    p.drawLine(QPointF(s * 0.54, s * 0.15), QPointF(s * 0.88, s * 0.15));
    p.drawLine(QPointF(s * 0.54, s * 0.26), QPointF(s * 0.78, s * 0.26));
}

void drawDocument(QPainter& p, double s)
{
    // A page with its corner folded, written on.
    const double fold = s * 0.2;
    p.setPen(QPen(kDeep, s / 20, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    // The page's top-right corner is cut off by `fold`, and the triangle drawn next fills that cut
    // as the folded-over flap.
    p.drawPolygon(QPolygonF({QPointF(s * 0.16, s * 0.06), QPointF(s * 0.84 - fold, s * 0.06),
                             QPointF(s * 0.84, s * 0.06 + fold), QPointF(s * 0.84, s * 0.94),
                             QPointF(s * 0.16, s * 0.94)}));
    p.setBrush(kLight);
    p.drawPolygon(QPolygonF({QPointF(s * 0.84 - fold, s * 0.06), QPointF(s * 0.84 - fold, s * 0.06 + fold),
                             QPointF(s * 0.84, s * 0.06 + fold)}));
    p.setPen(QPen(kLight, s / 16, Qt::SolidLine, Qt::RoundCap));
    // Five lines of writing, 0.11 s apart. The last one stops at 0.5 s, like the end of a
    // paragraph.
    for (int line = 0; line < 5; ++line) {
        const double y = s * (0.36 + line * 0.11);
        p.drawLine(QPointF(s * 0.26, y), QPointF(s * (line == 4 ? 0.5 : 0.74), y));
    }
}

using Figure = void (*)(QPainter&, double);

// Every figure by its name.
Figure figure(const QString& name)
{
    // The table is built once. The lookup compares names exactly and case-sensitively, and gives
    // nullptr for a name that is not in it.
    static const std::pair<const char*, Figure> figures[] = {
        {"envelope", drawEnvelope},      {"clock", drawClock},
        {"contact", drawContact},        {"magnifier", drawMagnifier},
        {"alarm-clock", drawAlarmClock}, {"hourglass", drawHourglass},
        {"calendar", drawCalendar},      {"power", drawPower},
        {"log-off", drawLogOff},         {"phone-message", drawPhoneWithMessage},
        {"document", drawDocument},
    };
    for (const auto& [known, draw] : figures) {
        if (name == QLatin1String(known))
            return draw;
    }
    return nullptr;
}

}  // namespace

namespace Pictures {

// The gradient runs diagonally from the top-left corner to the bottom-right. The text column
// starts at 0.32 of the width: the title sits on the line at 0.62 of the height and the subtitle
// hangs from 0.64, so the two meet near the middle.
QPixmap splash(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, kDeep);
    g.setColorAt(1, kLight);
    p.fillRect(pixmap.rect(), g);
    drawPhone(p, QRectF(size.width() * 0.08, size.height() * 0.2, size.height() * 0.35, size.height() * 0.6));
    QFont title = p.font();
    title.setPointSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(size.width() * 0.32, 0, size.width() * 0.66, size.height() * 0.62),
               Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("KestaSMS"));
    QFont sub = p.font();
    sub.setPointSize(11);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRectF(size.width() * 0.32, size.height() * 0.64, size.width() * 0.66, size.height() * 0.2),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("GSM Bulk SMS Software"));
    return pixmap;
}

// A vertical gradient with the program's name centred on it in translucent white, as a watermark.
QPixmap background(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(228, 236, 244));
    g.setColorAt(1, QColor(188, 206, 226));
    p.fillRect(pixmap.rect(), g);
    QFont font = p.font();
    font.setPointSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 150));
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("KestaSMS"));
    return pixmap;
}

QPixmap statusIcon(int side)
{
    QPixmap pixmap(side, side);
    // The pixmap is filled transparent first because a new QPixmap's contents are undefined, and
    // only the phone shape is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kDeep);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(side * 0.2, 0, side * 0.6, side), side * 0.12, side * 0.12);
    p.fillRect(QRectF(side * 0.28, side * 0.12, side * 0.44, side * 0.5), kLight);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    // Several sizes let QIcon pick the nearest one for each place it is shown.
    for (const int side : {16, 24, 32, 48, 64})
        icon.addPixmap(statusIcon(side));
    return icon;
}

QImage buttonPicture(const QString& name)
{
    // The last dash separates the edge, so "alarm-clock-24" gives the figure "alarm-clock" and the
    // edge 24. A name with no dash leaves `ok` false and yields a null image.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const int side = dash < 0 ? 0 : name.mid(dash + 1).toInt(&ok);
    if (!ok || side < 8 || side > 64)
        return QImage();
    const Figure draw = figure(name.left(dash));
    if (!draw)
        return QImage();
    // An opaque format filled with the picture background, unlike windowPicture's transparent
    // square.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kPictureBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    return image;
}

QPixmap windowPicture(const QString& name, int side)
{
    // Here the whole name is the figure name, with no size suffix; a side of zero or less gives a
    // null pixmap.
    const Figure draw = figure(name);
    if (!draw || side <= 0)
        return QPixmap();
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    return pixmap;
}

}  // namespace Pictures
