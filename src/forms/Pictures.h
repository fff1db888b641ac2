#pragma once

#include <QPixmap>
#include <QSize>

// The program's own pictures, drawn rather than shipped.
namespace Pictures {
QPixmap splash(const QSize& size);
QPixmap background(const QSize& size);
QPixmap statusIcon(int side);
}  // namespace Pictures
