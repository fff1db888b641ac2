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

}  // namespace Pictures
