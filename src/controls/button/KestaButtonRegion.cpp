// The button's outline: rectangle, slanted, elliptic or the figure of its picture,
// with the corners each style trims, given to the widget as its mask.
#include "controls/button/KestaButton.h"

using namespace ButtonColors;

namespace {

QRegion pixel(int x, int y)
{
    return QRegion(x, y, 1, 1);
}

QRegion triangle(QPoint a, QPoint b, QPoint c)
{
    return polygonRegion(QPolygon({a, b, c}));
}

}  // namespace

// Sets the widget mask by buttonShape_: 1 to 3 slanted, 4 to 6 elliptic, 7 and 8 the picture's
// figure, any other value a rectangle, with corners trimmed by buttonStyle_. It records SlantLeftX
// and SlantRightX, which the style painters compare with 0 and the width to know whether a side is
// straight and gets corner pixels.
void KestaButton::BuildButtonRegion()
{
    int W = width();
    int H = height();
    SlantLeftX = 0;
    SlantRightX = W;
    if (OffscreenDC)
        OffscreenDC->selectClip(std::nullopt);
    // Only the elliptic shapes fill these here; shapes 7 and 8 stop early unless both are set
    // after PrepareScaledPicture.
    InnerRegion1.reset();
    InnerRegion2.reset();

    // Captured by reference, so corners trimmed after a widening use the new width; top corners
    // lose legs of 2 pixels, bottom corners legs of 3.
    const auto TL = [&] { return triangle({0, 0}, {2, 0}, {0, 2}); };
    const auto BL = [&] { return triangle({0, H}, {3, H}, {0, H - 3}); };
    const auto TR = [&] { return triangle({W, 0}, {W - 2, 0}, {W, 2}); };
    const auto BR = [&] { return triangle({W, H}, {W - 3, H}, {W, H - 3}); };
    const auto gradientFace = [this] {
        const int kept = gradientMode_;
        gradientMode_ = 3;
        DrawGradient(0xFFFFFF, 0x808080);
        gradientMode_ = kept;
    };

    QRegion outline;
    switch (buttonShape_) {
    case 1:
    case 2:
    case 3: {
        // Works out to H + 1, so the slant spans as many columns as rows; H = 23 gives s = 24.
        const int s = int(std::nearbyint(4.0f * float(H + 1) / 4.0f));
        // The straight part of the top or bottom edge is at least 5 pixels long.
        int c = W;
        // With W = 20 and s = 24 the width goes 20, 25, 30 and stops there, leaving 6.
        while (c - s < 5)
            c += 5;
        // The resize reaches HandleResize through resizeEvent, which rebuilds only while
        // DrawingDelayed is false, hence DelayDrawing(true) before it and the reset once W is
        // reread; the height is unchanged.
        if (c != W) {
            DelayDrawing(true);
            resize(c, height());
            W = width();
            SlantRightX = W;
            DrawingDelayed = false;
        }
        // The defaults give a rectangle reaching one pixel past each far edge; shape 1 pulls the
        // bottom-left corner in by s, shape 2 the top-right corner, shape 3 both.
        QPoint p1(0, H + 1), p3(W + 1, 0);
        if (buttonShape_ == 1 || buttonShape_ == 3) {
            p1 = QPoint(s, H + 1);
            SlantLeftX = s;
        }
        if (buttonShape_ == 2 || buttonShape_ == 3) {
            p3 = QPoint(W - s + 1, 0);
            SlantRightX = W - s;
        }
        outline = polygonRegion(QPolygon({QPoint(0, 0), p1, QPoint(W + 1, H + 1), p3}));
        // Only the straight side of a slanted button has corners to trim.
        if (buttonShape_ == 2) {
            if (buttonStyle_ == 1)
                outline -= pixel(0, 0) + pixel(0, H - 1);
            else if (buttonStyle_ == 2 || buttonStyle_ == 7)
                outline -= TL() + BL();
            else if (buttonStyle_ == 3 && isEnabled())
                outline -= pixel(0, H - 1);
        } else if (buttonShape_ == 1) {
            if (buttonStyle_ == 1)
                outline -= pixel(W - 1, H - 1) + pixel(W - 1, 0);
            else if (buttonStyle_ == 2 || buttonStyle_ == 7)
                outline -= TR() + BR();
            else if (buttonStyle_ == 3 && isEnabled())
                outline -= pixel(W - 1, 0);
        }
        break;
    }
    case 4:
    case 5:
    case 6:
        // Style 5 gets no face here; shape 6 is framed with colour 0, while shapes 4 and 5 get the
        // white to grey gradient.
        outline = ellipticRegion(0, 0, W, H);
        if (buttonStyle_ != 5) {
            if (buttonShape_ == 6) {
                if (OffscreenDC)
                    OffscreenDC->frameRegion(outline, 0, 1, 1);
            } else {
                gradientFace();
            }
        }
        InnerRegion1 = ellipticRegion(1, 1, W - 1, H - 1);
        InnerRegion2 = ellipticRegion(2, 2, W - 2, H - 2);
        break;
    case 7:
    case 8: {
        // Without a picture size the window keeps the outline it had.
        if (PictureWidth == 0 || PictureHeight == 0)
            return;
        DelayDrawing(true);
        int fittedW = 0, fittedH = 0;
        FitPictureSize(W, H, fittedW, fittedH);
        if (fittedW < 1 || fittedH < 1) {
            DrawingDelayed = false;
            return;
        }
        resize(fittedW, fittedH);
        W = width();
        H = height();
        SlantRightX = W;
        DrawingDelayed = false;
        outline = QRegion(0, 0, W, H);
        PrepareScaledPicture(W, H, &outline);
        if (!InnerRegion1 || !InnerRegion2)
            return;
        // Places each inner region's bounding box one or two pixels inside the outline's: with the
        // outline's box starting at x 0 and InnerRegion1's at 5, InnerRegion1 moves by -4 to start
        // at 1.
        const QRect B = outline.boundingRect();
        const QRect B1 = InnerRegion1->boundingRect();
        InnerRegion1->translate(B.left() - B1.left() + 1, B.top() - B1.top() + 1);
        const QRect B2 = InnerRegion2->boundingRect();
        InnerRegion2->translate(B.left() - B2.left() + 2, B.top() - B2.top() + 2);
        if (buttonShape_ == 8)
            gradientFace();
        else if (OffscreenDC)
            OffscreenDC->frameRegion(outline, TranslateColor(backColor_), 1, 1);
        if (OffscreenDC)
            OffscreenDC->selectClip(InnerRegion1);
        break;
    }
    default:
        outline = QRegion(0, 0, W + 1, H + 1);
        if (buttonStyle_ == 1)
            outline -= pixel(0, 0) + pixel(0, H - 1) + pixel(W - 1, H - 1) + pixel(W - 1, 0);
        else if (buttonStyle_ == 2 || buttonStyle_ == 7)
            outline -= TL() + BL() + TR() + BR();
        else if (buttonStyle_ == 3 && isEnabled())
            outline -= pixel(0, H - 1) + pixel(W - 1, 0);
        break;
    }

    setMask(outline);
    if (SlantRightX == 0)
        SlantRightX = W;
}
