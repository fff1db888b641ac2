#pragma once

// The button's drawing surfaces: a bitmap with the tools selected into it (a solid
// brush, a pen, the caption font, a text colour and a clip region), painted without
// antialiasing so that every pixel lands where the button's geometry says. Regions
// follow the same convention: right and bottom edges are not part of them.

#include "controls/button/ButtonColors.h"

#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QRegion>

#include <optional>
#include <utility>

// A pen as the painters ask for one: a style (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none), a width in pixels and a colour.
struct SurfacePen {
    int style = 0;
    int width = 1;
    OleColor colour = 0;
    friend bool operator==(const SurfacePen&, const SurfacePen&) = default;
};

class DrawingSurface {
public:
    DrawingSurface();

    // Each select hands back what the surface held before.
    QImage selectBitmap(const QImage& bitmap);
    OleColor selectBrush(OleColor colour);
    SurfacePen selectPen(const SurfacePen& pen);
    QFont selectFont(const QFont& font);
    void swapBitmap(DrawingSurface& other) { std::swap(bitmap_, other.bitmap_); }
    // No region: nothing is clipped.
    void selectClip(const std::optional<QRegion>& clip) { clip_ = clip; }

    const QImage& bitmap() const { return bitmap_; }
    OleColor brush() const { return brush_; }
    const SurfacePen& pen() const { return pen_; }
    const QFont& font() const { return font_; }
    const std::optional<QRegion>& clip() const { return clip_; }
    OleColor textColour() const { return textColour_; }
    void setTextColour(OleColor colour) { textColour_ = colour; }
    int backgroundMode() const { return backgroundMode_; }
    void setBackgroundMode(int mode) { backgroundMode_ = mode; }

    // Fills (x1, y1)-(x2, y2) with the brush and outlines it with the pen.
    void rectangle(int x1, int y1, int x2, int y2);
    // Paints the inner border of a region, w pixels wide at its sides and h at its top and bottom.
    void frameRegion(const QRegion& region, OleColor colour, int w, int h);
    // Copies w x h pixels from (0, 0) of another surface to (0, 0) of this one.
    void copyFrom(const DrawingSurface& source, int w, int h);
    // Width of the widest line and the height of all lines when the text is broken at
    // words to fit `width`; "&" marks an access key and "&&" stands for one "&".
    QSize measureText(const QString& text, int width, int height) const;

    // One pixel in a colour; outside the bitmap or the clip nothing happens.
    void setPixel(int x, int y, OleColor colour);
    // Lines through the points with the pen; the last point itself is not painted.
    void polyline(const QPoint* points, int count);
    // The outline of the ellipse inside (x1, y1)-(x2, y2) with the pen.
    void ellipseOutline(int x1, int y1, int x2, int y2);
    // Text in the text colour, broken at words to the rectangle's width, each line
    // placed by `alignment` (0 left, 1 right, 2 centre) from the rectangle's top, and
    // cut at the rectangle. Access-key marks as for measureText.
    void drawText(const QString& text, const QRect& rect, int alignment);
    // The dotted focus rectangle: every other pixel of the rectangle's border inverted,
    // so that drawing it twice takes it away.
    void focusRect(const QRect& rect);
    // An image with its own transparency (an icon) stretched over the rectangle.
    void drawImage(const QImage& image, const QRect& target);
    // `source` stretched (nearest pixel) to `size` at `at`, leaving out its pixels of
    // the transparent colour.
    void copyTransparent(const QImage& source, const QRect& sourceRect, QPoint at, QSize size, QRgb transparent);
    // `source` at `at`: bit by bit, where the source is 1 the surface stays and where it
    // is 0 the brush colour shows, so white leaves the surface and black paints the brush.
    void copyThroughWhite(const QImage& source, QPoint at, OleColor brush);

private:
    // Calls f(x1, x2, y) for each run of pixels of `area` inside the bitmap and the clip.
    template <class F>
    void forEachSpan(const QRect& area, F f);
    void plot(int x, int y, QRgb colour);

    QImage bitmap_;
    OleColor brush_ = 0xFFFFFF;  // a fresh surface holds a white brush and a black pen
    SurfacePen pen_;
    QFont font_;
    std::optional<QRegion> clip_;
    OleColor textColour_ = 0;
    int backgroundMode_ = 2;
};

// Region of the polygon through `points`, filled by the winding rule.
QRegion polygonRegion(const QPolygon& points);
// Region of the ellipse inside the box (left, top)-(right, bottom): the pixels whose
// centres lie inside it.
QRegion ellipticRegion(int left, int top, int right, int bottom);
