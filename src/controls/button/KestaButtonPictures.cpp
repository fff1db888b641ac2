// The button's picture: its size fitted to a box, the scaled copy with the colours
// near its transparent one snapped onto it (and the figure it cuts out of a picture
// shape), and its drawing with that colour left out, greyed while disabled.
#include "controls/button/KestaButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace ButtonColors;

void KestaButton::FitPictureSize(int maxW, int maxH, int& outW, int& outH) const
{
    const double rx = double(maxW) / PictureWidth;
    const double ry = double(maxH) / PictureHeight;
    const double r = ry < rx ? ry : rx;
    outW = int(std::nearbyint(PictureWidth * r));
    outH = int(std::nearbyint(PictureHeight * r));
}

void KestaButton::PrepareScaledPicture(int w, int h, QRegion* outline)
{
    if (picture_.isNone())
        return;
    ScaledPicture = QImage();
    if (PictureKind != 0 || w < 1 || h < 1)
        return;
    ScaledPicture = picture_.image()
                        .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = ScaledPicture.pixel(0, 0);
    const auto near = [transparent](QRgb c) {
        return std::abs(qRed(c) - qRed(transparent)) <= 3 && std::abs(qGreen(c) - qGreen(transparent)) <= 3 &&
               std::abs(qBlue(c) - qBlue(transparent)) <= 3;
    };
    // The transparent runs of each row, cut out of the outline at the end; the inner
    // regions lose them grown by 1 and 2 pixels.
    QRegion cut, cut1, cut2;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(ScaledPicture.scanLine(y));
        int start = -1;
        const auto endRun = [&](int end) {
            if (outline) {
                const QRect run(start, y, end - start, 1);
                cut += run;
                cut1 += run.adjusted(-1, -1, 1, 1);
                cut2 += run.adjusted(-2, -2, 2, 2);
            }
            start = -1;
        };
        for (int x = 0; x < w; ++x) {
            if (near(row[x])) {
                row[x] = transparent;
                if (start < 0)
                    start = x;
            } else if (start >= 0) {
                endRun(x);
            }
        }
        if (start >= 0)
            endRun(w);
    }
    if (outline) {
        *outline -= cut;
        InnerRegion1 = QRegion(0, 0, w, h) - cut1;
        InnerRegion2 = QRegion(0, 0, w, h) - cut2;
    }
    ScaledPictureWidth = w;
    ScaledPictureHeight = h;
}

void KestaButton::DrawTransparentBitmap(DrawingSurface& dc, BoxRect destRect, const QImage& bitmap, BoxRect srcRect,
                                        int& w, int& h)
{
    int sw = srcRect.width(), sh = srcRect.height();
    if (srcRect.Right == 0) {
        sw = ScaledPictureWidth;
        srcRect.Right = sw;
    }
    if (srcRect.Bottom == 0) {
        sh = ScaledPictureHeight;
        srcRect.Bottom = sh;
    }
    const int dw = destRect.Right == 0 ? w : destRect.width();
    const int dh = destRect.Bottom == 0 ? h : destRect.height();
    if (bitmap.isNull() || w < 1 || h < 1 || dw < 1 || dh < 1)
        return;
    // Too large for the rectangle: shrunk keeping its proportions, and the caller told.
    if (w > dw || h > dh) {
        const float r = std::min(float(dw) / float(w), float(dh) / float(h));
        w = int(std::nearbyint(float(w) * r));
        h = int(std::nearbyint(float(h) * r));
    }
    // The transparent colour is the picture's top-left pixel.
    dc.copyTransparent(bitmap, QRect(srcRect.Left, srcRect.Top, sw, sh), QPoint(destRect.Left, destRect.Top),
                       QSize(w, h), bitmap.pixel(0, 0));
}

void KestaButton::DrawButtonPicture(BoxRect& rc)
{
    if (PictureWidth + PictureHeight == 0)
        return;
    if (ScaledPicture.isNull())
        PrepareScaledPicture(rc.width(), rc.height(), nullptr);
    if (buttonShape_ >= 7) {
        rc = {0, 0, width(), height()};
        if (pressedOver())
            rc = {1, 1, width() - 1, height() - 1};
    }
    int w = rc.width(), h = rc.height();
    if (w < 1 || h < 1)
        return;

    const auto drawInto = [&](DrawingSurface& target, BoxRect where) {
        if (PictureKind == 0)
            DrawTransparentBitmap(target, where, ScaledPicture, BoxRect{}, w, h);
        else
            target.drawImage(picture_.image(), QRect(where.Left, where.Top, w, h));
    };
    if (isEnabled()) {
        drawInto(*OffscreenDC, rc);
        return;
    }
    // Disabled: the picture on white, then white leaves the face as it is and black turns grey.
    DrawingSurface greyed;
    QImage white(w, h, QImage::Format_RGB32);
    white.fill(Qt::white);
    greyed.selectBitmap(white);
    drawInto(greyed, BoxRect{0, 0, w, h});
    OffscreenDC->copyThroughWhite(greyed.bitmap(), QPoint(rc.Left, rc.Top), 0x808080);
}
