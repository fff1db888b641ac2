// The supported-phones window: fixed texts, shown as they were written.

#include "messaging/frmsupportphones.h"

#include "forms/WindowParts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

using namespace ui;

namespace {

// The maker's name as a picture, in place of the frame's caption.
QLabel* makerPicture(QWidget* frame, const QString& maker)
{
    // The picture takes the frame's top-left 120 by 40 pixels; in each frame that has a picture,
    // the text starts at x 140, so the two never overlap.
    QLabel* picture = ui::label(frame, QString(), 10, 15, 120, 40);
    // The pixmap is sized from the label, so the drawing fills exactly what the label shows.
    QPixmap pixmap(picture->size());
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(18, 62, 110), 2));
    // The border is drawn one pixel in from each edge so that the 2-pixel pen is not cut off at
    // the pixmap's edge.
    p.drawRoundedRect(QRectF(pixmap.rect()).adjusted(1, 1, -1, -1), 6, 6);
    QFont font = p.font();
    font.setBold(true);
    // With the 40-pixel label, the name is drawn 13 pixels high (40 / 3 in integer division).
    font.setPixelSize(pixmap.height() / 3);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, maker);
    picture->setPixmap(pixmap);
    return picture;
}

// Long model lists wrap inside the given box and start at its top-left corner. The caption goes
// through shownCaption first, so the "&&" in the closing text shows as one "&".
QLabel* wrapped(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    QLabel* shown = label(parent, frmsupportphones::shownCaption(caption), x, y, w, h);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return shown;
}

}  // namespace

QString frmsupportphones::shownCaption(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    // The caption is walked once, character by character. For example, "A&&B&C" becomes "A&BC",
    // and a lone "&" at the very end adds nothing.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) {
            shown += caption.at(i);
        } else if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
            shown += QLatin1Char('&');
            ++i;
        }
    }
    return shown;
}

frmsupportphones::frmsupportphones() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Supported Mobile Phones"));

    // The child frames below are placed inside this one, so their coordinates are relative to it.
    frmback = frame(this, QStringLiteral("Supported Mobile Phones"), 10, 10, 760, 440);

    Frame2 = frame(frmback, QStringLiteral("Motorola"), 15, 25, 730, 50);
    Label1 = wrapped(Frame2, QStringLiteral("Motorola Razr V3, L6, L6i, Moto Ming"), 10, 22, 710, 22);

    // The empty caption leaves room for the maker's picture, which is drawn where the caption
    // would be.
    Frame1 = frame(frmback, QString(), 15, 82, 730, 120);
    Image1 = makerPicture(Frame1, QStringLiteral("Nokia"));
    lblnokia = wrapped(
        Frame1,
        QStringLiteral("3230 (tested), 3250, 3650, 3660, 5070, 5200, 5310, 5500, 5610, 5700, 6070, 6110, 6111, "
                       "6170, 6230 (tested), 6233 (tested), 6260, 6270 (tested), 6280, 6288, 6300, 6500, "
                       "6600 (tested), 6610 (tested), 6630 (tested), 6670, 6680, 6681, 6708, 7260, 7370, 7500, "
                       "7600, 7610 (tested), 7650, 7710, 9300 (tested), n70 (tested), n72 (tested), n73 (tested), "
                       "n -gage (tested), Most of N & E series"),
        140, 12, 580, 100);

    frmbacksony = frame(frmback, QString(), 15, 208, 730, 110);
    Image2 = makerPicture(frmbacksony, QStringLiteral("Sony Ericsson"));
    lblsony = wrapped(
        frmbacksony,
        QStringLiteral("C702, C902, K310 (tested), K320 (tested), K530 (tested), K550, K610, K630, K660, K770, "
                       "K790, K800, K810, K850, S500, T650, V640, W350, W380, w550  (tested), W580, W610, W660, "
                       "W710,W760, W830, W850, W880, W890, W910,  W980, Z310, Z530 (tested), Z555, Z610, Z710, "
                       "Z750, Z770"),
        140, 12, 580, 90);

    frmbackother = frame(frmback, QStringLiteral("Others"), 15, 324, 730, 105);
    lblother = wrapped(
        frmbackother,
        QStringLiteral("If you can surf internet on pc using your phone. it means your phone has in built modem. "
                       "If your phone modem supports AT-Commands (Most of does), it means KestaSMS supports that "
                       "phone. In Any case we are not responsible for Connectivity between computer && Mobile."),
        10, 22, 710, 75);
}
