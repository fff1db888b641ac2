// One redraw of the button: the painter of its style composes it off-screen with the
// shared steps here (the face, shaped faces, the three border rings, the focus mark,
// the caption and the picture), and the result reaches the screen in one copy.
#include "controls/button/KestaButton.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

using namespace ButtonColors;

void KestaButton::RedrawButton()
{
    if (DrawingDelayed)
        return;
    // Only a look that differs from the one shown is painted again.
    if (ComposeButton())
        update();
}

bool KestaButton::ComposeButton()
{
    if (!OffscreenDC || OffscreenDC->bitmap().isNull())
        return false;
    RingPointList points{};
    RingColourList colours{};
    int look = 0;
    int shaped = 0;
    switch (buttonStyle_) {
    case 0: PaintButtonStyle0(points, colours, look, shaped); break;
    case 1: PaintButtonStyle1(points, colours, look, shaped); break;
    case 2: PaintButtonStyle2(points, colours, look, shaped); break;
    case 3: PaintButtonStyle3(points, colours, look, shaped); break;
    case 4: PaintButtonStyle4(points, colours, look, shaped); break;
    case 5: PaintButtonStyle5(points, colours, look, shaped); break;
    case 6: PaintButtonStyle6(points, colours, look, shaped); break;
    case 7: PaintButtonStyle7(points, colours, look, shaped); break;
    default: break;
    }
    OleColor frame = colours[12];
    // The custom-click nudge has just moved the window and shown the buffer as it was;
    // the paint request the move brings composes the pressed look.
    if (shaped == 0) {
        composeOwed_ = true;
        return false;
    }

    if (composing_.bitmap().size() != OffscreenDC->bitmap().size())
        composing_.selectBitmap(QImage(OffscreenDC->bitmap().size(), QImage::Format_RGB32));
    composing_.copyFrom(*OffscreenDC, width(), height());

    std::optional<QRegion> frameRegion;
    if (shaped > 1) {
        switch (buttonShape_) {
        case 4:
        case 5:
        case 6:
            if (buttonStyle_ == 2 && !pressedOver())
                frameRegion = InnerRegion1;
            else if (buttonShape_ == 6)
                frameRegion = mask();
            break;
        case 7:
        case 8:
            if (!HoverTracking || pressedOver()) {
                if (StateFlags & DefaultLook)
                    frameRegion = buttonShape_ == 8 ? InnerRegion2 : InnerRegion1;
                if (value_ && buttonStyle_ != 2)
                    frame = ShiftColor(ShadeRGB, -32);
            } else {
                if (buttonStyle_ != 2)
                    frame = HoverFaceRGB;
                if (frame != TranslateColor(backColor_) || buttonStyle_ == 2)
                    frameRegion = mask();
            }
            break;
        default: break;
        }
    }
    if (frameRegion)
        composing_.frameRegion(*frameRegion, frame, 1, 1);

    if (composing_.bitmap() == controlSurface_.bitmap())
        return false;
    controlSurface_.swapBitmap(composing_);
    return true;
}

void KestaButton::paintEvent(QPaintEvent* event)
{
    // A paint request ends a delay: what was held back is composed now.
    if (DrawingDelayed || composeOwed_) {
        DrawingDelayed = false;
        composeOwed_ = false;
        ComposeButton();
    }
    QPainter p(this);
    p.drawImage(event->rect(), controlSurface_.bitmap(), event->rect());
}

void KestaButton::DrawButtonFace(OleColor face, int& state, int& shaped, OleColor gradient, OleColor hover)
{
    PrepareShapedFace(shaped);
    if (shaped == 0)
        return;
    state = pressedOver() ? 2 : (StateFlags & DefaultLook) ? 1 : 0;
    if (hover < 0)
        hover = face;
    // A ticked check or option button and a pressed command button never show the hover face.
    const bool hovered = HoverTracking && ((!pressedOver() && mode_ == 0) || (mode_ > 0 && !value_));
    const OleColor fill = hovered ? hover : face;
    const int W = width(), H = height();
    if (gradientMode_ != 0 && !value_ && buttonShape_ < 7) {
        if (HoverTracking && !pressedOver() && gradientColor_ != hoverBackColor_) {
            DrawRect(*OffscreenDC, 0, 0, W, H, hover, -1, 0, 0);
        } else {
            if (gradient < 0)
                gradient = face;
            DrawGradient(face, gradient);
        }
    } else if (buttonStyle_ == 2 && (isEnabled() || mode_ > 0)) {
        // The face darkens evenly row by row to a shift of -25 at the bottom.
        for (int i = 0; H > 0 && i <= H; ++i) {
            const int shift = int(std::nearbyint(-(25.0 / H) * i));
            DrawRect(*OffscreenDC, 0, i, W, i + 1, ShiftColor(fill, shift, true), -1, 0, 0);
        }
    } else {
        DrawRect(*OffscreenDC, 0, 0, W, H, fill, -1, 0, 0);
    }
}

void KestaButton::PrepareShapedFace(int& shaped)
{
    bool moved = false;
    ApplyCustomClickOffset(moved);
    if (moved) {
        shaped = 0;
        return;
    }
    shaped = 1;
    DrawingSurface& dc = *OffscreenDC;
    if (buttonStyle_ == 5 && !HoverTracking && !pressedOver() && !value_) {
        dc.selectClip(std::nullopt);
        return;
    }
    const int keptMode = gradientMode_;
    dc.selectClip(std::nullopt);
    // Shapes 6 and 7 get no bevel of their own.
    const bool bevelled = buttonShape_ != 6 && buttonShape_ != 7;
    if (buttonStyle_ == 5 && (value_ || bevelled)) {
        gradientMode_ = 3;
        DrawGradient(0xFFFFFF, 0x808080);
        dc.selectClip(InnerRegion2);
        shaped = 4;
    }
    if ((pressedOver() || value_) && bevelled) {
        // The sunken bevel: grey at the top to white.
        dc.selectClip(InnerRegion1);
        gradientMode_ = 3;
        DrawGradient(0x808080, 0xFFFFFF);
        dc.selectClip(InnerRegion2);
        shaped = 4;
    } else if (bevelled) {
        dc.selectClip(InnerRegion1);
        shaped = 3;
    } else if (buttonShape_ == 7 || HoverTracking) {
        dc.frameRegion(mask(), buttonShape_ == 6 ? 0 : TranslateColor(backColor_), 1, 1);
        dc.selectClip(InnerRegion1);
        shaped = 3;
    }
    gradientMode_ = keptMode;
}

void KestaButton::DrawBorderRings(RingPointList& p, const RingColourList& colours, int outerStyle)
{
    const int W = width(), H = height();
    const int L = buttonShape_ == 1 || buttonShape_ == 3 ? 1 : 0;
    const int R = buttonShape_ == 2 || buttonShape_ == 3 ? 1 : 0;
    const int SL = SlantLeftX, SR = SlantRightX;
    p[0] = {SL + 2 - 4 * L, H - 3};
    p[1] = {2 + 2 * L, 2};
    p[2] = {SR - 3 + 3 * R, 2};
    p[3] = {W - 3 - 3 * R, H - 3};
    p[4] = {SL + 1 - 4 * L, H - 3};
    const QPoint middle[] = {{L - 1, 1}, {-L - 1, -1}, {1 - R, -1}, {R + 1, 1}, {-1, 1}};
    for (int k = 0; k < 5; ++k)
        p[5 + k] = p[k] + middle[k];
    p[10] = {SL - L, H - 1 + L};
    p[11] = {0, 0};
    p[12] = {SR - 1 + R, 0};
    p[13] = {W - 1, H - 1 + R};
    p[14] = {SL - 1 - 2 * L, H - 1};

    // Each ring: left side upward, top rightward, right side downward, bottom leftward.
    // A pen is only replaced when the colour changes.
    bool drawn = false;
    OleColor last = 0;
    for (int i = 0; i <= 13; ++i) {
        if (i == 4 || i == 9)
            continue;
        const OleColor colour = colours[std::size_t(i < 4 ? i + 1 : i < 9 ? i : i - 1)];
        if (colour == -1)
            continue;
        if (!drawn || colour != last) {
            const int style = i >= 10 && outerStyle >= 0 ? outerStyle : 0;
            SelectGdiTool(true, *OffscreenDC, 1, colour, false, 1, 0, style);
            last = colour;
            drawn = true;
        }
        OffscreenDC->polyline(&p[std::size_t(i)], 2);
    }
    if (W != R) {
        // The outer bottom edge once more up to its left end, with whatever pen is selected.
        p[15] = {W - 1, H - 1};
        OffscreenDC->polyline(&p[14], 2);
    }
}

void KestaButton::DrawFocusIndicator(OleColor colour, bool asPolyline, bool aroundCaption, RingPointList& points)
{
    if (!(StateFlags & DefaultLook) || buttonShape_ >= 7)
        return;
    if (buttonShape_ >= 4) {
        if (buttonStyle_ == 2)
            return;
        aroundCaption = true;
    }
    DrawingSurface& dc = *OffscreenDC;
    const int W = width(), H = height();
    if (buttonShape_ >= 1 && buttonShape_ <= 3) {
        const int a = SlantLeftX != 0 ? 1 : 0;
        const int b = W > SlantRightX ? 1 : 0;
        points[0] = {SlantLeftX + 4 - 6 * a, H - 5};
        points[1] = {4 * a + 4, 4};
        points[2] = {SlantRightX - 5 + 4 * b, 4};
        points[3] = {W - 5 - 6 * b, H - 5};
        points[4] = {SlantLeftX + 3 - 4 * a, H - 5};
        SelectGdiTool(true, dc, 1, colour, false, 1, 0, 0);
        dc.polyline(points.data(), 5);
        return;
    }
    if (colour < 0)
        colour = 0;
    SelectGdiTool(true, dc, 1, colour, false, 1, 0, 0);
    BoxRect rect;
    if (aroundCaption) {
        rect = CaptionRect;
        if (caption_.isEmpty()) {
            rect = PictureRect;
            rect.Bottom = std::min(rect.Bottom, H - 4);
            rect.Right = std::min(rect.Right, W - 4);
        }
        // One pixel around a caption that reaches the edge zone, else two; it follows
        // the pressed caption, growing one more pixel to the right and below.
        const int k1 = CaptionRect.Right >= SlantRightX - 4 || CaptionRect.Left <= SlantLeftX + 4 ? 1 : 2;
        const int k2 = (value_ || pressedOver()) && buttonStyle_ != 3 ? 1 : 0;
        const int s = buttonShape_ < 4 ? 1 : 0;
        rect.moveBy(s * k2 - k1, k2 - k1);
        rect.Right += 2 * k1 + s * k2;
        rect.Bottom += 2 * k1 + k2;
    } else {
        rect = {SlantLeftX + 4, 4, SlantRightX - 4, H - 4};
    }
    if (!asPolyline) {
        dc.focusRect(rect.toQRect());
        return;
    }
    if (aroundCaption) {
        points[0] = {rect.Left, rect.Top};
        points[1] = {rect.Right - 1, rect.Top};
        points[2] = {rect.Right - 1, rect.Bottom - 1};
        points[3] = {rect.Left, rect.Bottom - 1};
    } else {
        points[0] = {rect.Left, rect.Bottom};
        points[1] = {rect.Left, rect.Top};
        points[2] = {rect.Right, rect.Top};
        points[3] = {rect.Right, rect.Bottom};
    }
    points[4] = points[0];
    dc.polyline(points.data(), 5);
}

void KestaButton::DrawCaptionAndPicture(OleColor face, OleColor captionColour, bool down, bool singleDraw)
{
    BoxRect caption = CaptionRect;
    BoxRect picture = PictureRect;
    if ((down || pressedOver()) && buttonStyle_ != 3) {
        const int dx = buttonShape_ <= 3 ? 1 : 0;
        caption.moveBy(dx, 1);
        picture.moveBy(dx, 1);
    }
    if (!(value_ && buttonShape_ >= 7))
        DrawButtonPicture(picture);
    if (caption_.isEmpty() || (buttonShape_ >= 5 && !value_))
        return;

    QString text = caption_;
    text.replace(QLatin1String("||"), QLatin1String("\r\n"));
    DrawingSurface& dc = *OffscreenDC;
    const auto draw = [&](OleColor colour) {
        SelectGdiTool(true, dc, 2, colour);
        dc.drawText(text, caption.toQRect(), captionAlign_);
    };

    if (!isEnabled()) {
        // One draw in the painter's colour, or grey over a white copy one pixel lower right.
        OleColor colour = captionColour;
        if (captionColour < 0 || gradientMode_ != 0) {
            colour = 0xFFFFFF;
            caption.moveBy(1, 1);
            singleDraw = false;
        }
        draw(colour);
        if (!singleDraw) {
            caption.moveBy(-1, -1);
            draw(0x808080);
        }
        return;
    }

    OleColor colour;
    if (HoverTracking && !pressedOver())
        colour = TranslateColor(hoverForeColor_);
    else if (gradientMode_ != 0 && !value_)
        colour = TranslateColor(foreColor_);
    else if (buttonStyle_ == 7)
        colour = captionColour;
    else
        colour = TranslateColor(foreColor_);
    if (captionStyle_ == 1 || captionStyle_ == 2) {
        // Two tones one pixel above-left and below-right of the text, which moves down one.
        const int e = captionStyle_ == 2 ? 40 : -40;
        caption.moveBy(-1, 0);
        draw(ShiftColor(face, e));
        caption.moveBy(2, 2);
        draw(ShiftColor(face, -e));
        caption.moveBy(-1, -1);
    }
    draw(colour);
}
