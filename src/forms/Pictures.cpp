#include "forms/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kDeep(18, 62, 110);
const QColor kLight(64, 150, 210);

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
    p.setPen(QPen(kDeep, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.22));
    p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.72, s / 2));
}

void drawContact(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawEllipse(QPointF(s * 0.42, s * 0.3), s * 0.18, s * 0.18);
    p.drawChord(QRectF(s * 0.1, s * 0.52, s * 0.64, s * 0.7), 0, 180 * 16);
    p.setBrush(kDeep);
    p.drawRect(QRectF(s * 0.72, s * 0.2, s * 0.08, s * 0.32));
    p.drawRect(QRectF(s * 0.6, s * 0.32, s * 0.32, s * 0.08));
}

void drawMagnifier(QPainter& p, double s)
{
    p.setPen(QPen(kDeep, s / 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
    p.setPen(QPen(kDeep, s / 12));
    p.setBrush(QColor(210, 230, 245));
    p.drawEllipse(QPointF(s * 0.4, s * 0.4), s * 0.28, s * 0.28);
}

}  // namespace

namespace Pictures {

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
    for (const int side : {16, 24, 32, 48, 64})
        icon.addPixmap(statusIcon(side));
    return icon;
}

QImage buttonPicture(const QString& name)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const int side = dash < 0 ? 0 : name.mid(dash + 1).toInt(&ok);
    if (!ok || side < 8 || side > 64)
        return QImage();
    void (*draw)(QPainter&, double) = nullptr;
    const QString figure = name.left(dash);
    if (figure == QLatin1String("envelope"))
        draw = drawEnvelope;
    else if (figure == QLatin1String("clock"))
        draw = drawClock;
    else if (figure == QLatin1String("contact"))
        draw = drawContact;
    else if (figure == QLatin1String("magnifier"))
        draw = drawMagnifier;
    if (!draw)
        return QImage();
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(kPictureBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    return image;
}

}  // namespace Pictures
