/*
 * Builds the two kinds of picture: a bitmap is converted to opaque RGB32 with no hot spot, and an
 * icon is converted to ARGB32 so its transparency survives, keeping its hot spot.
 */
#include "controls/button/ButtonPicture.h"

ButtonPicture::ButtonPicture(const QImage& image, Kind kind, QPoint hotSpot)
    : image_(image), kind_(kind), hotSpot_(hotSpot)
{
}

ButtonPicture ButtonPicture::bitmap(const QImage& image)
{
    return ButtonPicture(image.convertToFormat(QImage::Format_RGB32), Kind::Bitmap, QPoint());
}

ButtonPicture ButtonPicture::icon(const QImage& image, QPoint hotSpot)
{
    return ButtonPicture(image.convertToFormat(QImage::Format_ARGB32), Kind::Icon, hotSpot);
}
