#include "controls/button/DrawingSurface.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

Qt::PenStyle qtPenStyle(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

}  // namespace

DrawingSurface::DrawingSurface() = default;

QImage DrawingSurface::selectBitmap(const QImage& bitmap)
{
    QImage previous = bitmap_;
    bitmap_ = bitmap;
    return previous;
}

OleColor DrawingSurface::selectBrush(OleColor colour)
{
    const OleColor previous = brush_;
    brush_ = colour;
    return previous;
}

SurfacePen DrawingSurface::selectPen(const SurfacePen& pen)
{
    const SurfacePen previous = pen_;
    pen_ = pen;
    return previous;
}

QFont DrawingSurface::selectFont(const QFont& font)
{
    QFont previous = font_;
    font_ = font;
    return previous;
}

void DrawingSurface::rectangle(int x1, int y1, int x2, int y2)
{
    if (bitmap_.isNull() || x2 <= x1 || y2 <= y1)
        return;
    QPainter p(&bitmap_);
    if (clip_)
        p.setClipRegion(*clip_);
    const QColor fill = ButtonColors::toQColor(brush_);
    if (pen_.style == 5) {
        // Without a pen the right and bottom edges stay unpainted.
        p.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)), fill);
        return;
    }
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), fill);
    QPen pen(ButtonColors::toQColor(pen_.colour), std::max(1, pen_.width), qtPenStyle(pen_.style));
    if (pen_.width <= 1)
        pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)));
}

void DrawingSurface::frameRegion(const QRegion& region, OleColor colour, int w, int h)
{
    if (bitmap_.isNull() || region.isEmpty())
        return;
    const QRegion inner = region & region.translated(w, 0) & region.translated(-w, 0) &
                          region.translated(0, h) & region.translated(0, -h);
    QRegion frame = region - inner;
    if (clip_)
        frame &= *clip_;
    QPainter p(&bitmap_);
    p.setClipRegion(frame);
    p.fillRect(frame.boundingRect(), ButtonColors::toQColor(colour));
}

void DrawingSurface::copyFrom(const DrawingSurface& source, int w, int h)
{
    if (bitmap_.isNull() || source.bitmap_.isNull())
        return;
    QPainter p(&bitmap_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source.bitmap_, QRect(0, 0, w, h));
}

QSize DrawingSurface::measureText(const QString& text, int width, int height) const
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRect bounds = QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(0, width), std::max(0, height)),
                                                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap |
                                                              Qt::TextShowMnemonic,
                                                          lines);
    return bounds.size();
}

QRegion polygonRegion(const QPolygon& points)
{
    return QRegion(points, Qt::WindingFill);
}

QRegion ellipticRegion(int left, int top, int right, int bottom)
{
    const double a = (right - left) / 2.0;
    const double b = (bottom - top) / 2.0;
    if (a <= 0 || b <= 0)
        return QRegion();
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    std::vector<QRect> rows;
    for (int y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        if (dy * dy > 1)
            continue;
        const double half = a * std::sqrt(1 - dy * dy);
        const int x1 = int(std::ceil(cx - half - 0.5));
        const int x2 = int(std::floor(cx + half - 0.5));
        if (x2 >= x1)
            rows.emplace_back(x1, y, x2 - x1 + 1, 1);
    }
    QRegion region;
    if (!rows.empty())
        region.setRects(rows.data(), int(rows.size()));
    return region;
}
