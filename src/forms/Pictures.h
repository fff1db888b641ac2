#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's own pictures, drawn rather than shipped.
namespace Pictures {
QPixmap splash(const QSize& size);
QPixmap background(const QSize& size);
QPixmap statusIcon(int side);
// On the title bar of every window and every box.
QIcon programIcon();
// Button pictures by name and edge in pixels ("envelope-24"): a figure on a plain
// background, whose colour (the top-left pixel's) the button leaves out. Null when unknown.
QImage buttonPicture(const QString& name);
// Pictures that stand in windows by name ("alarm-clock", "document" ...): a
// figure on a transparent square of `side` pixels. Null when unknown.
QPixmap windowPicture(const QString& name, int side);
}  // namespace Pictures
