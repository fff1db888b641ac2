/*
 * Draws a solid-filled bar whose width is kept in twips and read back as set.
 */
#include "phone/TwipsBar.h"

#include "forms/WindowParts.h"

TwipsBar::TwipsBar(QWidget* parent, const QColor& fill, int left, int top, int widthTwips, int heightTwips)
    : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, fill);
    setPalette(colours);
    setGeometry(ui::twips(left, top, widthTwips, heightTwips));
    width_ = widthTwips;
}

void TwipsBar::setWidth(int twips)
{
    width_ = twips;
    // A negative width is stored as given but drawn as zero pixels.
    resize(ui::tw(qMax(0, twips)), height());
}
