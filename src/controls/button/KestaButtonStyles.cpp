// The painters of the eight styles: each chooses the face, caption, ring, frame and
// focus colours of one redraw and runs the shared drawing steps. Style 2 is the look
// of every button of the program's windows; 0, 1, 3, 4, 5 and 6 are one family; 7
// has rounded corners and a light caption while pressed.
#include "controls/button/KestaButton.h"

#include "controls/button/ButtonHost.h"

using namespace ButtonColors;

namespace {

constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kGrey = 0x808080;
// kNone fills colour entries a style leaves without a colour; 0 in these painters is black.
constexpr OleColor kNone = -1;

// Ring sides: 1-4 inner, 5-8 middle, 9-12 outer, each left, top, right, bottom.
void setRing(RingColourList& colours, int ring, OleColor leftTop, OleColor rightBottom)
{
    // Each ring is a block of four entries starting at 1 + 4 × ring, so kOuter (2) fills 9 to 12,
    // left and top taking leftTop, right and bottom rightBottom.
    const std::size_t first = std::size_t(1 + 4 * ring);
    colours[first] = colours[first + 1] = leftTop;
    colours[first + 2] = colours[first + 3] = rightBottom;
}

constexpr int kInner = 0, kMiddle = 1, kOuter = 2;

}  // namespace

// Chooses the face (light for a ticked toggle; for a plain button shaded when pressed without
// gradient, else darkened by 24 when disabled), a black caption or the face darkened by 104 when
// disabled, and, below shape 7 with a gradient, a lighter far colour. If DrawButtonFace leaves
// shaped at 0 nothing more is drawn.
void KestaButton::PaintButtonStyle2(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    const bool enabled = isEnabled();
    const bool ticked = value_;
    const OleColor base = mode_ > 0 && ticked ? LightRGB : FaceRGB;
    OleColor face = base;
    if (mode_ == 0) {
        if (pressedOver() && gradientMode_ == 0)
            face = ShadeRGB;
        else if (!enabled)
            face = ShiftColor(base, -24, true);
    }
    const OleColor captionColour = enabled ? 0 : ShiftColor(face, -104, true);
    OleColor far = face;
    if (buttonShape_ < 7 && gradientMode_ != 0)
        far = ShiftColor(TranslateColor(gradientColor_), 48, true);

    DrawButtonFace(face, look, shaped, far, HoverFaceRGB);
    if (shaped == 0)
        return;
    DrawCaptionAndPicture(face, captionColour, ticked, true);

    if (buttonShape_ >= 4) {
        // No rings: the inset outline is framed blue for the default look, orange while hot.
        if ((StateFlags & DefaultLook) && !HoverTracking)
            colours[12] = 0xEF826B;
        else if (HoverTracking)
            colours[12] = 0x96E7;
        else
            shaped = 1;
        return;
    }

    OleColor frame = 0x733C00;
    // Disabled buttons lose their inner and middle rings and get a frame darker than the base.
    if (!enabled) {
        for (std::size_t i = 1; i <= 8; ++i)
            colours[i] = kNone;
        frame = ShiftColor(base, -84, true);
    } else {
        // A ticked or held toggle looks pressed, or blue when it has DefaultLook; hovering without
        // a press then sets look 3, and a default look without a focus rectangle falls back to 0.
        // A ticked toggle on a default button therefore takes row 1.
        if (ticked || (PressedFlag && mode_ > 0))
            look = (StateFlags & DefaultLook) ? 1 : 2;
        if ((StateFlags & MouseOver) && !(StateFlags & Pressed))
            look = 3;
        else if (look == 1 && !showFocusRect_)
            look = 0;
        // Entries 1 to 8 for looks 0 normal, 1 default (blue), 2 pressed or ticked, 3 hot
        // (orange). Shifts of the base colour are marked; the rest are colours.
        struct Entry {
            bool shifted;
            int value;
        };
        // Rows by look, columns for entries 1 to 8 (inner left, top, right, bottom, then the
        // middle ring); with look 2, entry 3, the inner right side, is the base unshifted.
        static const Entry table[4][8] = {
            {{true, -10}, {true, 10}, {true, -24}, {true, -32}, {true, -5}, {true, 16}, {true, -36}, {true, -48}},
            {{false, 0xF0D1B5},
             {false, 0xF7D7BD},
             {false, 0xF0D1B5},
             {false, 0xE7AE8C},
             {false, 0xE7AE8C},
             {false, 0xFFDFBF},
             {false, 0xE7AE8C},
             {false, 0xEF826B}},
            {{true, -22}, {true, -24}, {true, 0}, {true, 10}, {true, -32}, {true, -32}, {true, 5}, {true, 16}},
            {{false, 0x6BCBFF},
             {false, 0x8CDBFF},
             {false, 0x6BCBFF},
             {false, 0x31B2FF},
             {false, 0x31B2FF},
             {false, 0xA6E9FF},
             {false, 0x31B2FF},
             {false, 0x96E7}},
        };
        for (std::size_t i = 0; i < 8; ++i) {
            const Entry& e = table[look][i];
            colours[i + 1] = e.shifted ? ShiftColor(base, e.value, true) : e.value;
        }
    }
    for (std::size_t i = 9; i <= 12; ++i)
        colours[i] = frame;
    DrawBorderRings(points, colours, -1);

    const int W = width(), H = height();
    // Corner pixels go only on sides the region builder left straight: SlantLeftX stays 0 unless
    // the left side is slanted, and SlantRightX equals the width unless the right side is.
    if (SlantLeftX == 0) {
        OffscreenDC->setPixel(1, H - 2, frame);
        OffscreenDC->setPixel(1, 1, frame);
    }
    if (W == SlantRightX) {
        OffscreenDC->setPixel(W - 2, H - 2, frame);
        OffscreenDC->setPixel(W - 2, 1, frame);
    }
}

// This and the five wrappers below all hand over to PaintFamilyStyle, which reads buttonStyle_
// itself to choose the rings.
void KestaButton::PaintButtonStyle0(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

void KestaButton::PaintButtonStyle1(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

void KestaButton::PaintButtonStyle3(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

void KestaButton::PaintButtonStyle4(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

void KestaButton::PaintButtonStyle5(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

void KestaButton::PaintButtonStyle6(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    PaintFamilyStyle(points, colours, look, shaped);
}

// Styles 0, 1, 3, 4, 5 and 6 share their colours and steps; each has its own rings.
void KestaButton::PaintFamilyStyle(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    const int style = buttonStyle_;
    const bool enabled = isEnabled();
    const bool ticked = value_;
    // A toggle being held down counts as ticked for the rings and the focus colour.
    const bool tickedOrHeld = ticked || (PressedFlag && mode_ > 0);
    const bool design = ButtonHost::designMode();

    OleColor face = mode_ > 0 && ticked ? LightRGB : FaceRGB;
    // Only a disabled toggle gets a grey caption here; style 3 then overrides face and caption,
    // never draws the caption down and always passes singleDraw as true.
    OleColor captionColour = !enabled && mode_ > 0 ? kGrey : kNone;
    bool down = ticked;
    bool singleDraw = mode_ > 0;
    if (style == 3) {
        face = mode_ == 0 && pressedOver() ? ShadeRGB : face;
        captionColour = enabled ? kGrey : ShiftColor(kGrey, -16);
        down = false;
        singleDraw = true;
    }

    DrawButtonFace(face, look, shaped, TranslateColor(gradientColor_), HoverFaceRGB);
    if (shaped == 0)
        return;
    DrawCaptionAndPicture(face, captionColour, down, singleDraw);

    // Rings exist only for rectangle and slanted shapes; every entry is reset to kNone so each
    // style sets just the rings it uses, and outerStyle stays -1 except for style 5.
    if (buttonShape_ <= 3) {
        int outerStyle = -1;
        colours.fill(kNone);
        switch (style) {
        case 0: {
            // Style 0: look 3 for a ticked or held toggle. Look 1 gets a light and grey inner ring
            // inside a white and black middle ring; other looks only a middle ring. The outer ring
            // is black over white while ticked or held, otherwise black all round for DefaultLook.
            if (tickedOrHeld)
                look = 3;
            const OleColor light = rgb(233, 233, 233);
            if (look == 1) {
                setRing(colours, kInner, light, kGrey);
                setRing(colours, kMiddle, kWhite, 0);
            } else {
                const OleColor middleLeftTop = look == 0 ? light : kNone;
                const OleColor middleRightBottom = look == 3 ? light : kGrey;
                setRing(colours, kMiddle, middleLeftTop, middleRightBottom);
            }
            if (tickedOrHeld)
                setRing(colours, kOuter, 0, kWhite);
            else
                setRing(colours, kOuter, (StateFlags & DefaultLook) ? 0 : kWhite, 0);
            break;
        }
        case 1: {
            // Style 1 is never flat: look 2 sinks it, swapping white and grey on the inner and
            // middle rings, inside a black outer ring.
            if (tickedOrHeld)
                look = 2;
            else if (look == 0)
                look = 1;
            const bool sunken = look == 2;
            setRing(colours, kInner, sunken ? kGrey : kWhite, sunken ? kWhite : kGrey);
            setRing(colours, kMiddle, sunken ? kGrey : kWhite, sunken ? kWhite : kGrey);
            setRing(colours, kOuter, 0, 0);
            break;
        }
        case 3: {
            // A toggle sinks when ticked or pressed and is look 3 otherwise; a disabled plain
            // button is drawn flat in its face colour inside a dark outer ring.
            if (mode_ > 0)
                look = ticked || PressedFlag ? 2 : 3;
            if (look < 2)
                look = 1;
            const OleColor dark = ShiftColor(kGrey, -26);
            if (enabled || mode_ > 0) {
                setRing(colours, kMiddle, look == 2 ? face : kWhite, dark);
                setRing(colours, kOuter, dark, kWhite);
            } else {
                setRing(colours, kInner, face, face);
                setRing(colours, kMiddle, face, face);
                setRing(colours, kOuter, dark, dark);
            }
            break;
        }
        case 4: {
            // Style 4 keeps a single outer ring, raised or sunken.
            if (tickedOrHeld)
                look = 2;
            if (look < 2)
                look = 1;
            const bool sunken = look == 2;
            setRing(colours, kOuter, sunken ? kGrey : kWhite, sunken ? kWhite : kGrey);
            break;
        }
        case 5: {
            // No rings until the mouse is over it or it is ticked; designing, a dotted outline.
            const bool shown = (StateFlags & MouseOver) || ticked;
            if (shown) {
                if (tickedOrHeld)
                    look = 2;
                if (look < 2)
                    look = 1;
                const bool sunken = look == 2;
                setRing(colours, kOuter, sunken ? kGrey : kWhite, sunken ? kWhite : kGrey);
            } else if (design) {
                const OleColor outline = ShiftColor(AmbientBackRGB, -64);
                // If the darkened ambient colour comes out as 0, white is used instead.
                setRing(colours, kOuter, outline == 0 ? kWhite : outline, outline == 0 ? kWhite : outline);
            }
            outerStyle = design ? 2 : 0;
            break;
        }
        case 6: {
            // Style 6 has only two looks: 1 when pressed or ticked, which swaps the light and grey
            // sides.
            look = pressedOver() || tickedOrHeld ? 1 : 0;
            const OleColor light = ShiftColor(0xDFDFDF, 8);
            setRing(colours, kMiddle, look == 0 ? light : kGrey, look == 0 ? kGrey : light);
            setRing(colours, kOuter, look == 0 ? light : kGrey, look == 0 ? kGrey : light);
            break;
        }
        default: break;
        }
        DrawBorderRings(points, colours, outerStyle);
    }

    // Designing a style 5 round button, an ellipse outline in the ambient colour darkened by 32 is
    // drawn with the clip lifted, then the clip returns to InnerRegion1.
    if (style == 5 && design && buttonShape_ >= 4 && buttonShape_ <= 6) {
        OffscreenDC->selectClip(std::nullopt);
        SelectGdiTool(true, *OffscreenDC, 1, ShiftColor(AmbientBackRGB, -32), false, 1, 0, 2);
        OffscreenDC->ellipseOutline(0, 0, width() - 1, height() - 1);
        OffscreenDC->selectClip(InnerRegion1);
    }
    // Picture-shaped outlines, and the round one while hot or pressed, are framed black.
    if (buttonShape_ >= 7 || (buttonShape_ == 6 && (HoverTracking || pressedOver())))
        colours[12] = 0;
    else
        shaped = 1;

    // The focus colour starts as the caption colour; on a rectangle or slant a ticked or held
    // button uses black, except styles 4 and 6 on slanted shapes, and other slanted buttons use
    // the face darkened by 48. Styles 5 and 3 then override it.
    OleColor focus = captionColour;
    if (buttonShape_ <= 3) {
        if (tickedOrHeld && !((style == 4 || style == 6) && buttonShape_ >= 1))
            focus = 0;
        else if (buttonShape_ >= 1)
            focus = ShiftColor(face, -48);
    }
    bool asPolyline = value_;
    bool aroundCaption = false;
    if (style == 5)
        focus = buttonShape_ > 0 && !(mode_ > 0 && ticked) ? ShiftColor(AmbientBackRGB, -32) : 0;
    if (style == 3) {
        focus = 0xCC9999;
        asPolyline = true;
        aroundCaption = true;
    }
    DrawFocusIndicator(focus, asPolyline, aroundCaption, points);
}

// Style 7 shades a pressed plain button and lightens a ticked toggle; a gradient applies only
// while unticked, and pressing then keeps the unshaded face under it. The focus colour is the face
// darkened by 64 on non-rectangular plain buttons, a dark grey on ticked toggles, otherwise black.
void KestaButton::PaintButtonStyle7(RingPointList& points, RingColourList& colours, int& look, int& shaped)
{
    const bool enabled = isEnabled();
    const bool ticked = value_;
    OleColor face = FaceRGB;
    if (mode_ == 0 && pressedOver())
        face = ShadeRGB;
    else if (mode_ > 0 && ticked)
        face = LightRGB;
    OleColor focus = 0;
    if (mode_ == 0 && buttonShape_ > 0)
        focus = ShiftColor(face, -64);
    else if (mode_ > 0 && ticked)
        focus = ShiftColor(kGrey, -32);
    OleColor far = face;
    if (gradientMode_ != 0 && !ticked) {
        far = ShiftColor(TranslateColor(gradientColor_), 31);
        if (pressedOver())
            face = FaceRGB;
    }
    // Pressed or ticked, the caption takes the light face colour over the darker face.
    OleColor captionColour;
    if ((pressedOver() && mode_ == 0) || ticked)
        captionColour = !enabled && ticked ? ShiftColor(face, -32, true) : FaceRGB;
    else if (!enabled && mode_ > 0)
        captionColour = kGrey;
    else
        captionColour = enabled ? TranslateColor(foreColor_) : kNone;

    DrawButtonFace(face, look, shaped, far, HoverFaceRGB);
    if (shaped == 0)
        return;
    // A hovered button keeps that caption colour unless its hover caption colour is its own.
    const OleColor keptHoverFore = hoverForeColor_;
    // The swap is undone right after drawing, so the hover colour that WriteProperties stores is
    // not the one borrowed for painting.
    if (foreColor_ == hoverForeColor_ || ticked)
        hoverForeColor_ = captionColour;
    DrawCaptionAndPicture(face, captionColour, ticked, mode_ > 0);
    hoverForeColor_ = keptHoverFore;

    if (buttonShape_ <= 3) {
        // A ticked button sinks with look 2; a toggle that is only held down is drawn raised with
        // look 0.
        if (ticked || (PressedFlag && mode_ > 0))
            look = ticked ? 2 : 0;
        OleColor innerLeftTop, innerRightBottom, middleLeftTop, middleRightBottom;
        if (look != 2) {
            innerLeftTop = kWhite;
            innerRightBottom = face;
            middleLeftTop = ShiftColor(face, 31, true);
            middleRightBottom = ShiftColor(face, -64, true);
        } else {
            // Sunken colours derive from grey, or from FaceRGB when a gradient is set.
            const OleColor g = gradientMode_ == 0 ? kGrey : FaceRGB;
            innerLeftTop = ShiftColor(g, -32);
            innerRightBottom = g;
            middleLeftTop = ShiftColor(g, -64);
            middleRightBottom = ShiftColor(g, -16);
        }
        setRing(colours, kInner, innerLeftTop, innerRightBottom);
        setRing(colours, kMiddle, middleLeftTop, middleRightBottom);
        setRing(colours, kOuter, 0, 0);
        DrawBorderRings(points, colours, -1);

        // Rounded corners.
        DrawingSurface& dc = *OffscreenDC;
        const int W = width(), H = height();
        // Single pixels round each straight side: inner and middle ring colours soften the bend
        // and the outermost corner pixels turn black.
        if (SlantLeftX == 0) {
            dc.setPixel(3, 3, innerLeftTop);
            dc.setPixel(1, H - 3, innerRightBottom);
            dc.setPixel(2, 2, middleLeftTop);
            dc.setPixel(1, H - 2, 0);
            dc.setPixel(1, 1, 0);
        }
        if (W == SlantRightX) {
            dc.setPixel(W - 4, H - 4, innerRightBottom);
            dc.setPixel(W - 3, 1, innerRightBottom);
            dc.setPixel(W - 3, H - 3, middleRightBottom);
            dc.setPixel(W - 2, H - 2, 0);
            dc.setPixel(W - 2, 1, 0);
        }
    }
    // As in the family painter, entry 12 frames picture outlines, and a hot or pressed round one,
    // in black; otherwise shaped becomes 1.
    if (buttonShape_ >= 7 || (buttonShape_ == 6 && (HoverTracking || pressedOver())))
        colours[12] = 0;
    else
        shaped = 1;
    DrawFocusIndicator(focus, value_, true, points);
}
