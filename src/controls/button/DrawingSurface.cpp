// The pixel work of the button's surfaces: fills, lines, text, the focus mark and
// picture copies, each cut at the bitmap and the selected clip.
#include "controls/button/DrawingSurface.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

// Maps the surface's style numbers onto Qt's for the steps that draw through QPainter; 5 gives no
// pen, and any unknown number falls back to a solid line.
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

// Red comes from the low byte, green from the next and blue from the third, so 0x00FF8040 gives
// red 0x40, green 0x80 and blue 0xFF; the top byte is dropped and qRgb makes the pixel opaque.
QRgb toRgb(OleColor colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// On and off runs of the pen styles, in pixels.
std::span<const int> penPattern(int style)
{
    // Each array alternates painted and skipped runs, starting with a painted one, and has an even
    // length, so the cycle always comes back to a painted run. Solid, none and unknown styles get
    // an empty span, which polyline reads as an unbroken line.
    static constexpr int dash[] = {6, 3};
    static constexpr int dot[] = {1, 1};
    static constexpr int dashDot[] = {6, 2, 1, 2};
    static constexpr int dashDotDot[] = {6, 2, 1, 2, 1, 2};
    switch (style) {
    case 1: return dash;
    case 2: return dot;
    case 3: return dashDot;
    case 4: return dashDotDot;
    default: return {};
    }
}

// Only 0 and 1 pick a side; every other value centres the text.
int alignmentFlags(int alignment)
{
    switch (alignment) {
    case 0: return Qt::AlignLeft;
    case 1: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

}  // namespace

DrawingSurface::DrawingSurface() = default;

QImage DrawingSurface::selectBitmap(const QImage& bitmap)
{
    QImage previous = bitmap_;
    // Every drawing step writes whole 32-bit pixels.
    const bool wordPixels = bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32;
    // A null bitmap is kept as it is, and every drawing step tests for it and does nothing. Any
    // format other than RGB32 or ARGB32 is converted, so the scan-line writes can treat each pixel
    // as one QRgb.
    bitmap_ = bitmap.isNull() || wordPixels ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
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

// The area is first cut to the bitmap. Without a clip, each row of that rectangle is one span.
// With a clip, each rectangle of the region gives its own spans, and an empty intersection skips
// the row loop. For example, area (0,0)-(9,9) with clip rectangles (0,0,5,10) and (5,0,5,10) gives
// f(0,4,y) and f(5,9,y) for each row.
template <class F>
void DrawingSurface::forEachSpan(const QRect& area, F f)
{
    const QRect inside = area & bitmap_.rect();
    if (inside.isEmpty())
        return;
    if (!clip_) {
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            f(inside.left(), inside.right(), y);
        return;
    }
    for (const QRect& kept : *clip_) {
        const QRect part = inside & kept;
        for (int y = part.top(); y <= part.bottom(); ++y)
            f(part.left(), part.right(), y);
    }
}

// The bounds test here serves the line and pixel steps, which can reach past the bitmap. The
// colour is written as given, so callers pass opaque values from toRgb.
void DrawingSurface::plot(int x, int y, QRgb colour)
{
    if (x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height())
        return;
    if (clip_ && !clip_->contains(QPoint(x, y)))
        return;
    reinterpret_cast<QRgb*>(bitmap_.scanLine(y))[x] = colour;
}

// The rectangle leaves out x2 and y2: rectangle(0, 0, 10, 4) covers columns 0 to 9 and rows 0 to
// 3. An empty or inverted rectangle draws nothing. The fill goes first and the outline is laid
// over its outermost pixels.
void DrawingSurface::rectangle(int x1, int y1, int x2, int y2)
{
    if (bitmap_.isNull() || x2 <= x1 || y2 <= y1)
        return;
    const QRgb fill = toRgb(brush_);
    const auto fillSpans = [this, fill](int left, int right, int y) {
        std::fill_n(reinterpret_cast<QRgb*>(bitmap_.scanLine(y)) + left, right - left + 1, fill);
    };
    // For (0, 0, 10, 4) this fills only columns 0 to 8 and rows 0 to 2.
    if (pen_.style == 5) {
        // Without a pen the right and bottom edges stay unpainted.
        forEachSpan(QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)), fillSpans);
        return;
    }
    forEachSpan(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), fillSpans);
    // Pens wider than one pixel are drawn by QPainter with the matching Qt style and the same
    // clip, so their dash lengths are Qt's rather than penPattern's.
    if (pen_.width > 1) {
        QPainter p(&bitmap_);
        if (clip_)
            p.setClipRegion(*clip_);
        p.setPen(QPen(ButtonColors::toQColor(pen_.colour), pen_.width, qtPenStyle(pen_.style)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)));
        return;
    }
    // A solid pen in the brush colour would only repaint pixels the fill has just set.
    if (pen_.style == 0 && pen_.colour == brush_)
        return;  // the outline is already there: a row of the face shading costs one fill
    // The outline ends back at its first corner because polyline leaves out its last point; this
    // way each corner is painted once, and a dash pattern runs on unbroken around all four sides.
    const QPoint corners[] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1, y1}};
    polyline(corners, 5);
}

// A pixel counts as inner only when the region also holds the pixels w to its left and right and h
// above and below; the rest is the frame. For a 10x10 square with w = h = 1, the inner part is the
// middle 8x8 and the frame is a one-pixel ring.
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
    // Filling the bounding box through a clip set to the frame paints only the frame's pixels.
    p.setClipRegion(frame);
    p.fillRect(frame.boundingRect(), ButtonColors::toQColor(colour));
}

void DrawingSurface::copyFrom(const DrawingSurface& source, int w, int h)
{
    if (bitmap_.isNull() || source.bitmap_.isNull())
        return;
    QPainter p(&bitmap_);
    // Source mode copies the pixel values, alpha included, rather than blending them over what is
    // already there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source.bitmap_, QRect(0, 0, w, h));
}

QSize DrawingSurface::measureText(const QString& text, int width, int height) const
{
    QString lines = text;
    // Each "\r\n" becomes "\n" before measuring, as drawText also does, so measuring and drawing
    // break lines alike. A negative width or height is raised to 0, and only the size of the
    // bounds is returned.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QRect bounds = QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(0, width), std::max(0, height)),
                                                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap |
                                                              Qt::TextShowMnemonic,
                                                          lines);
    return bounds.size();
}

void DrawingSurface::setPixel(int x, int y, OleColor colour)
{
    plot(x, y, toRgb(colour));
}

// Each segment is traced with the integer line algorithm for all directions: dx is kept positive
// and dy negative, and each step moves x when 2·err ≥ dy and y when 2·err ≤ dx (both for a
// diagonal step). From (0,0) to (3,1) it plots (0,0), (1,0) and (2,1) and stops on (3,1) without
// painting it. Fewer than two points draw nothing.
void DrawingSurface::polyline(const QPoint* points, int count)
{
    if (bitmap_.isNull() || pen_.style == 5)
        return;
    const QRgb colour = toRgb(pen_.colour);
    const std::span<const int> pattern = penPattern(pen_.style);
    // The style runs on from one segment to the next, as along one line.
    std::size_t run = 0;
    // run is the index into the pattern and left is the number of pixels still left in that run;
    // even runs are painted. With the dash {6, 3}, pixels 0 to 5 are painted, 6 to 8 are skipped,
    // and pixel 9 starts the next dash.
    int left = pattern.empty() ? 0 : pattern[0];
    for (int i = 0; i + 1 < count; ++i) {
        int x = points[i].x(), y = points[i].y();
        const int x1 = points[i + 1].x(), y1 = points[i + 1].y();
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        while (x != x1 || y != y1) {
            if (pattern.empty() || run % 2 == 0)
                plot(x, y, colour);
            if (!pattern.empty() && --left == 0) {
                run = (run + 1) % pattern.size();
                left = pattern[run];
            }
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
}

void DrawingSurface::ellipseOutline(int x1, int y1, int x2, int y2)
{
    // A box less than 2 pixels wide or high draws nothing. The ellipse is drawn inside (x1,
    // y1)-(x2 - 1, y2 - 1), so the right and bottom edges are left out as in rectangle. The
    // cosmetic pen keeps the line one pixel wide.
    if (bitmap_.isNull() || pen_.style == 5 || x2 - x1 < 2 || y2 - y1 < 2)
        return;
    QPainter p(&bitmap_);
    if (clip_)
        p.setClipRegion(*clip_);
    QPen pen(ButtonColors::toQColor(pen_.colour), 1, qtPenStyle(pen_.style));
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

void DrawingSurface::drawText(const QString& text, const QRect& rect, int alignment)
{
    if (bitmap_.isNull() || rect.isEmpty() || text.isEmpty())
        return;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPainter p(&bitmap_);
    // The clip is the selected clip cut to the rectangle, or the rectangle alone, so lines that
    // run past the bottom are cut off rather than moved. Only the glyphs are painted; nothing is
    // filled behind them.
    p.setClipRegion(clip_ ? *clip_ & rect : QRegion(rect));
    p.setFont(font_);
    p.setPen(ButtonColors::toQColor(textColour_));
    p.drawText(rect, alignmentFlags(alignment) | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, lines);
}

void DrawingSurface::focusRect(const QRect& rect)
{
    if (bitmap_.isNull() || rect.isEmpty())
        return;
    const auto invert = [this](int x, int y) {
        // A checkerboard fixed to the surface, as the dotted mark has always been.
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height())
            return;
        if (clip_ && !clip_->contains(QPoint(x, y)))
            return;
        QRgb& pixel = reinterpret_cast<QRgb*>(bitmap_.scanLine(y))[x];
        // XOR with 0x00FFFFFF flips the colour bits and leaves alpha alone, so a second call
        // restores each pixel exactly.
        pixel ^= 0x00FFFFFF;
    };
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    for (int x = l; x <= r; ++x) {
        invert(x, t);
        // A rectangle one pixel high has b == t; inverting that row again would undo it. The side
        // loop below skips the corners and a one-pixel-wide column for the same reason.
        if (b != t)
            invert(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        invert(l, y);
        if (r != l)
            invert(r, y);
    }
}

void DrawingSurface::drawImage(const QImage& image, const QRect& target)
{
    if (bitmap_.isNull() || image.isNull() || target.isEmpty())
        return;
    QPainter p(&bitmap_);
    if (clip_)
        p.setClipRegion(*clip_);
    // The image is drawn in QPainter's default source-over mode, so its transparent pixels leave
    // the surface showing, and smooth transformation filters it when the target size differs from
    // its own.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

void DrawingSurface::copyTransparent(const QImage& source, const QRect& sourceRect, QPoint at, QSize size,
                                     QRgb transparent)
{
    if (bitmap_.isNull() || source.isNull() || size.isEmpty() || sourceRect.isEmpty())
        return;
    const int sw = sourceRect.width(), sh = sourceRect.height();
    const int w = size.width(), h = size.height();
    const QRect within = sourceRect & source.rect();
    // Each target pixel takes the source pixel at the same fraction of the way across, truncated:
    // for a source rectangle 16 wide stretched to 32, x offsets 0 and 1 both read source column 0.
    // Source positions outside the image leave the surface as it was. The source is read as 32-bit
    // pixels, as ButtonPicture's formats give.
    forEachSpan(QRect(at, size), [&](int left, int right, int y) {
        const int sy = sourceRect.top() + (y - at.y()) * sh / h;
        if (sy < within.top() || sy > within.bottom())
            return;
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(bitmap_.scanLine(y));
        for (int x = left; x <= right; ++x) {
            const int sx = sourceRect.left() + (x - at.x()) * sw / w;
            if (sx < within.left() || sx > within.right())
                continue;
            const QRgb c = from[sx];
            // Only the colour bits are compared, so a pixel matching the transparent colour is
            // left out whatever its alpha; every copied pixel is made opaque.
            if ((c & 0xFFFFFF) != (transparent & 0xFFFFFF))
                to[x] = c | 0xFF000000;
        }
    });
}

void DrawingSurface::copyThroughWhite(const QImage& source, QPoint at, OleColor brush)
{
    if (bitmap_.isNull() || source.isNull())
        return;
    const QRgb pattern = toRgb(brush);
    forEachSpan(QRect(at, source.size()), [&](int left, int right, int y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y()));
        auto* to = reinterpret_cast<QRgb*>(bitmap_.scanLine(y));
        for (int x = left; x <= right; ++x)
            to[x] = (((to[x] ^ pattern) & from[x - at.x()]) ^ pattern) | 0xFF000000;
    });
}

QRegion polygonRegion(const QPolygon& points)
{
    // With the winding rule, parts where the polygon overlaps itself stay filled rather than
    // becoming holes.
    return QRegion(points, Qt::WindingFill);
}

// Each row tests its pixel centre y + 0.5, finds the half-width of the ellipse there, and keeps
// columns whose centres x + 0.5 lie within it; this is where the ceil and floor with - 0.5 come
// from. For the box (0,0)-(4,4), row 0 has half-width about 1.32 and keeps columns 1 to 2, and row
// 1 has about 1.94 and keeps 0 to 3. A box with no width or height gives an empty region.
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
