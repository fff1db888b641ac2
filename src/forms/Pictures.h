#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's own pictures, drawn rather than shipped.
namespace Pictures {
QPixmap splash(const QSize& size);
QPixmap background(const QSize& size);
QPixmap statusIcon(int side);
// On the title bar of every window and every box.
QIcon programIcon();
}  // namespace Pictures
