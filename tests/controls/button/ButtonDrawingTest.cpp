// What a redraw puts on the button's surface: the style-2 rings of each look with the
// worked colours of a RGB(212, 208, 200) face, the row shading, where the three rings
// lie, disabled and two-tone captions, gradients, the elliptic frames, and pictures
// with their transparent colour, greyed when disabled.
#include "ButtonProbe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ButtonColors;

namespace {

// Back colour that make gives every button; the worked ring, frame and face colours in
// StyleTwoLookTest are the ones drawn on it.
constexpr OleColor kWorkedBack = rgb(212, 208, 200);

// Formats a colour as "RGB(r, g, b)", with red from the low byte, green from the next and blue
// from the third, and ignores the top byte. For example, 0x808080 gives "RGB(128, 128, 128)". The
// tests compare these strings, so a failure prints readable colours.
std::string text(OleColor c)
{
    return "RGB(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
           std::to_string((c >> 16) & 0xFF) + ")";
}

// Reads one pixel into the same text form as text(), so it can be compared directly with an
// expected colour.
std::string pixel(const QImage& image, int x, int y)
{
    return text(fromQColor(QColor(image.pixel(x, y))));
}

// The smallest rectangle holding every pixel of `colour` inside `area`.
QRect boundsOf(const QImage& image, OleColor colour, const QRect& area)
{
    // A default QRect is null, and a null rect |= a pixel yields that pixel, so the first hit
    // starts the box. If the colour never occurs, the result stays empty, which callers check with
    // isEmpty.
    QRect bounds;
    // Compared as QRgb, so alpha counts too; QColor::rgb gives full alpha, which is what the
    // opaque surfaces hold.
    const QRgb wanted = toQColor(colour).rgb();
    // QRect bottom() and right() are the last pixels inside, so the loops run with <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == wanted)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

class DrawingTest : public ::testing::Test {
protected:
    // Each button is a child of the hidden window and is deleted with the fixture. The caption and
    // size are set before the resize is delivered, and the worked back colour and the style come
    // last.
    KestaButton* make(int w, int h, int style, const QString& caption = QString())
    {
        auto* b = new KestaButton(&window);
        // Captions drawn crisp, so that a colour is found exactly where text was drawn.
        QFont font = b->font();
        font.setStyleStrategy(QFont::NoAntialias);
        b->setFont(font);
        b->setCaption(caption);
        b->resize(w, h);
        KestaButtonProbe::resize(*b);  // the window is not shown: its resize comes now
        b->setBackColor(kWorkedBack);
        b->setButtonStyle(style);
        return b;
    }
    // The surface the button shows, which is the result of a redraw.
    static const QImage& shown(const KestaButton* b) { return b->hDC().bitmap(); }
    // The surface a redraw composes on before it is shown; drawFace and drawRings write here.
    static const QImage& offscreen(const KestaButton* b) { return b->internals().OffscreenDC->bitmap(); }
    static QRect captionArea(const KestaButton* b)
    {
        // The caption box grown by 2 on each side, so shifted copies one pixel off the text still
        // fall inside. It is clipped to the button, so boundsOf never reads outside the image.
        const BoxRect& r = b->internals().CaptionRect;
        return QRect(QPoint(r.Left - 2, r.Top - 2), QPoint(r.Right + 2, r.Bottom + 2)) & b->rect();
    }

    // Never shown; make delivers each resize by hand through the probe.
    QWidget window;
};

// One style-2 look: how to put the button into it, and the colours expected at the ring, frame and
// face probe points.
struct LookCase {
    const char* name;
    std::function<void(KestaButton&)> set;
    std::array<OleColor, 8> rings;  // inner left, top, right, bottom, then the middle ring
    OleColor frame;
    OleColor face;  // the face's first row below the rings
};

// Lets gtest name a parameter by its case name instead of dumping its bytes.
void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleTwoLookTest : public DrawingTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(StyleTwoLookTest, ShowsItsRingsFrameCornersAndFace)
{
    const LookCase& c = GetParam();
    // A 100×30 style-2 button, so the probe points below are fixed.
    KestaButton* b = make(100, 30, 2);
    c.set(*b);
    // Redrawn after set, so the look the state calls for is on the shown surface.
    KestaButtonProbe::redraw(*b);
    const QImage& image = shown(b);

    // Mid-side points of the inner ring at inset 2 (x 2 and 97, y 2 and 27), then of the middle
    // ring at inset 1, in the order left, top, right, bottom that rings uses.
    const QPoint ringSides[8] = {{2, 15}, {50, 2}, {97, 15}, {50, 27}, {1, 15}, {50, 1}, {98, 15}, {50, 28}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pixel(image, ringSides[i].x(), ringSides[i].y()), text(c.rings[std::size_t(i)])) << "ring entry " << i + 1;
    // The outer edges at inset 0, plus the four corners of the middle ring, all expected in the
    // frame colour.
    for (const QPoint& p : {QPoint(0, 15), QPoint(50, 0), QPoint(99, 15), QPoint(50, 29), QPoint(1, 1), QPoint(1, 28),
                            QPoint(98, 1), QPoint(98, 28)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), text(c.frame)) << "frame or corner at " << p.x() << ", " << p.y();
    // Row 3 is the first face row inside the inner ring.
    EXPECT_EQ(pixel(image, 50, 3), text(c.face));
}

constexpr OleColor kRestFace = rgb(253, 253, 248);  // RGB(255, 255, 250) shaded by -2 at row 3 of 30
constexpr OleColor kDisabledFace = rgb(231, 231, 219);
// The at-rest rings, shared with the case where the default look has no focus rectangle.
const std::array<OleColor, 8> kLook0 = {rgb(245, 245, 237), rgb(255, 255, 255), rgb(231, 231, 219),
                                        rgb(223, 223, 209), rgb(250, 250, 244), rgb(255, 255, 255),
                                        rgb(219, 219, 204), rgb(207, 207, 188)};

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, StyleTwoLookTest,
    ::testing::Values(
        LookCase{"at rest", [](KestaButton&) {}, kLook0, rgb(0, 60, 115), kRestFace},
        LookCase{"the default look is blue",
                 [](KestaButton& b) { KestaButtonProbe::setStateFlags(b, KestaButtonState::DefaultLook); },
                 {0xF0D1B5, 0xF7D7BD, 0xF0D1B5, 0xE7AE8C, 0xE7AE8C, 0xFFDFBF, 0xE7AE8C, 0xEF826B},
                 rgb(0, 60, 115),
                 kRestFace},
        LookCase{"without the focus rectangle the default look is the normal one",
                 [](KestaButton& b) {
                     // The focus rectangle is turned off before the default flag is set; the
                     // expected rings are then kLook0 and not the blue ones of the case above.
                     b.setShowFocusRect(false);
                     KestaButtonProbe::setStateFlags(b, KestaButtonState::DefaultLook);
                 },
                 kLook0, rgb(0, 60, 115), kRestFace},
        LookCase{"pressed with the mouse over it, on the shade face",
                 [](KestaButton& b) {
                     // Pressed and MouseOver together. The face below the rings changes here to
                     // rgb(221, 221, 207), unlike the other enabled cases.
                     KestaButtonProbe::setStateFlags(b, KestaButtonState::Pressed | KestaButtonState::MouseOver);
                 },
                 {rgb(233, 233, 222), rgb(231, 231, 219), rgb(255, 255, 250), rgb(255, 255, 255), rgb(223, 223, 209),
                  rgb(223, 223, 209), rgb(255, 255, 255), rgb(255, 255, 255)},
                 rgb(0, 60, 115),
                 rgb(221, 221, 207)},
        LookCase{"hot is orange",
                 [](KestaButton& b) {
                     // Both the flag and the hover tracking are set, as they are on a button the
                     // mouse is over.
                     KestaButtonProbe::setStateFlags(b, KestaButtonState::MouseOver);
                     KestaButtonProbe::setHoverTracking(b, true);
                 },
                 {0x6BCBFF, 0x8CDBFF, 0x6BCBFF, 0x31B2FF, 0x31B2FF, 0xA6E9FF, 0x31B2FF, 0x96E7},
                 rgb(0, 60, 115),
                 kRestFace},
        LookCase{"disabled: a flat face and only the outer ring",
                 [](KestaButton& b) { b.setEnabled(false); },
                 {kDisabledFace, kDisabledFace, kDisabledFace, kDisabledFace, kDisabledFace, kDisabledFace,
                  kDisabledFace, kDisabledFace},
                 rgb(171, 171, 141),
                 kDisabledFace}));

// The same 100×50 button is drawn three times: at rest, pressed, and disabled.
TEST_F(DrawingTest, TheStyleTwoFaceDarkensRowByRowHalvesToEven)
{
    KestaButton* b = make(100, 50, 2);
    const OleColor face = rgb(255, 255, 250);
    struct Row {
        int y, shift;
    };
    // The shift is -y/2 rounded to even. For example, row 1 gives -0.5 → 0, row 3 gives -1.5 → -2,
    // row 5 gives -2.5 → -2, and row 49 gives -24.5 → -24.
    const Row rows[] = {{0, 0}, {1, 0}, {3, -2}, {5, -2}, {10, -5}, {49, -24}};
    // drawFace writes to the offscreen surface, and its return value is checked as well.
    EXPECT_EQ(KestaButtonProbe::drawFace(*b, face), 0);
    for (const Row& r : rows)
        EXPECT_EQ(pixel(offscreen(b), 50, r.y), text(ShiftColor(face, r.shift, true))) << "row " << r.y;

    KestaButtonProbe::setStateFlags(*b, KestaButtonState::Pressed | KestaButtonState::MouseOver);
    EXPECT_EQ(KestaButtonProbe::drawFace(*b, face), 2) << "pressed";
    // The pressed face is shaded on the bottom row by the same -24.
    EXPECT_EQ(pixel(offscreen(b), 50, 49), text(ShiftColor(face, -24, true)));

    // Flags are cleared first, so only the disabled state changes the face.
    KestaButtonProbe::setStateFlags(*b, 0);
    b->setEnabled(false);
    KestaButtonProbe::drawFace(*b, face);
    for (const Row& r : rows)
        EXPECT_EQ(pixel(offscreen(b), 50, r.y), text(face)) << "a disabled command button is flat";
}

TEST_F(DrawingTest, TheThreeRingsLieOneInsideTheOther)
{
    KestaButton* b = make(100, 30, 2);
    constexpr OleColor red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);
    // Each call starts from a white surface, so only what drawRings puts down differs from white.
    const auto ringsOn = [&](const RingColourList& colours) {
        KestaButtonProbe::fillOffscreen(*b, Qt::white);
        KestaButtonProbe::drawRings(*b, colours);
        return offscreen(b);
    };
    // Stops at the first wrong pixel, so a broken ring reports one failure instead of thousands.
    const auto expectPixels = [](const QImage& image, const std::function<OleColor(int, int)>& expected) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (pixel(image, x, y) != text(expected(x, y))) {
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << pixel(image, x, y);
                    return;
                }
            }
        }
    };
    // True on the border of the inclusive rectangle from (l, t) to (r, bt).
    const auto onRect = [](int x, int y, int l, int t, int r, int bt) {
        return ((x == l || x == r) && y >= t && y <= bt) || ((y == t || y == bt) && x >= l && x <= r);
    };

    // Entries 1–4 are the inner ring (left, top, right, bottom), 5–8 the middle ring, and 9–12 the
    // outer ring. Outer is expected at inset 0, middle at 1, inner at 2, and everything else stays
    // white.
    const RingColourList three = {0, red, red, red, red, green, green, green, green, blue, blue, blue, blue};
    expectPixels(ringsOn(three), [&](int x, int y) {
        return onRect(x, y, 0, 0, 99, 29) ? blue : onRect(x, y, 1, 1, 98, 28) ? green
                                               : onRect(x, y, 2, 2, 97, 27) ? red
                                                                             : 0xFFFFFF;
    });

    RingColourList noInnerLeft = three;
    // Entry 1 is the inner left side; only that side is expected to vanish, while the inner top at
    // (50, 2) stays red.
    noInnerLeft[1] = -1;
    const QImage& image = ringsOn(noInnerLeft);
    EXPECT_EQ(pixel(image, 2, 15), text(0xFFFFFF)) << "a side of colour -1 is not drawn";
    EXPECT_EQ(pixel(image, 50, 2), text(red));

    // No side drawn: the outer bottom edge still gets the pen the surface holds.
    RingColourList none;
    none.fill(-1);
    KestaButtonProbe::fillOffscreen(*b, Qt::white);
    // A red pen is put on the surface before drawRings is called with every side skipped.
    KestaButtonProbe::selectPen(*b, red);
    KestaButtonProbe::drawRings(*b, none);
    // The bottom row is red from x 0 to 98 only; the last pixel, x 99, stays white.
    expectPixels(offscreen(b), [](int x, int y) { return y == 29 && x <= 98 ? red : 0xFFFFFF; });
}

// style, mode and gradient mode describe the button. colour is the disabled caption colour, and
// whiteCopy says whether a white copy one pixel right and down lies under it.
struct DisabledCaptionCase {
    const char* name;
    int style, mode, gradient;
    OleColor colour;
    bool whiteCopy;
};

void PrintTo(const DisabledCaptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisabledCaptionTest : public DrawingTest, public ::testing::WithParamInterface<DisabledCaptionCase> {};

TEST_P(DisabledCaptionTest, IsOneDrawOrGreyOverAWhiteCopy)
{
    const DisabledCaptionCase& c = GetParam();
    KestaButton* b = make(100, 30, c.style, QStringLiteral("Edit"));
    b->setMode(c.mode);
    // A gradient colour is always set; only the gradient mode turns the gradient on.
    b->setGradientColor(rgb(100, 100, 100));
    b->setGradientMode(c.gradient);
    b->setEnabled(false);
    const QImage& image = shown(b);
    const QRect area = captionArea(b);

    // Within this test, text names the caption's bounding box.
    const QRect text = boundsOf(image, c.colour, area);
    ASSERT_FALSE(text.isEmpty()) << "the caption is drawn in its colour";
    const QRect white = boundsOf(image, 0xFFFFFF, area);
    if (c.whiteCopy) {
        // The white copy is the same box moved by (1, 1).
        EXPECT_EQ(white.bottomRight(), text.bottomRight() + QPoint(1, 1));
        EXPECT_EQ(white.topLeft(), text.topLeft() + QPoint(1, 1));
    } else {
        EXPECT_TRUE(white.isEmpty()) << "one draw";
    }
}

// Style 2 uses one draw in its own colour unless a gradient is on. Style 0 puts grey over white
// for a command button but not for a check button (mode 1).
INSTANTIATE_TEST_SUITE_P(
    Looks, DisabledCaptionTest,
    ::testing::Values(DisabledCaptionCase{"style 2 command button", 2, 0, 0, rgb(127, 127, 101), false},
                      DisabledCaptionCase{"style 2 with a gradient", 2, 0, 1, 0x808080, true},
                      DisabledCaptionCase{"style 0 command button", 0, 0, 0, 0x808080, true},
                      DisabledCaptionCase{"style 0 check button", 0, 1, 0, 0x808080, false}));

TEST_F(DrawingTest, TwoToneCaptionsPutTheirTonesAboveLeftAndBelowRight)
{
    struct Tones {
        int captionStyle;
        OleColor aboveLeft, belowRight;
    };
    // Caption style 2 puts the light tone above-left and the dark tone below-right; style 1 swaps
    // them.
    for (const Tones& t : {Tones{2, rgb(240, 240, 240), rgb(160, 160, 160)},
                           Tones{1, rgb(160, 160, 160), rgb(240, 240, 240)}}) {
        SCOPED_TRACE(t.captionStyle);
        KestaButton* b = make(100, 30, 0, QStringLiteral("Edit"));
        // A grey face and black text keep the three tones apart from the face and from each other.
        b->setBackColor(rgb(200, 200, 200));
        b->setForeColor(0);
        b->setCaptionStyle(t.captionStyle);
        const QRect area = captionArea(b);
        const QRect main = boundsOf(shown(b), 0, area);
        ASSERT_FALSE(main.isEmpty());
        // Each tone's box is the black text's box pushed one pixel outward on its own side.
        EXPECT_EQ(boundsOf(shown(b), t.aboveLeft, area).topLeft(), main.topLeft() - QPoint(1, 1));
        EXPECT_EQ(boundsOf(shown(b), t.belowRight, area).bottomRight(), main.bottomRight() + QPoint(1, 1));
    }
}

TEST_F(DrawingTest, ShapesFiveAndSixShowTheirCaptionOnlyWhenTicked)
{
    struct Caption {
        int shape, mode;
        bool ticked, shown;
    };
    // Shape 4 always shows its caption. Shapes 5 and 6 hide it, except shape 6 as a ticked check
    // button (mode 1).
    for (const Caption& c : {Caption{4, 0, false, true}, Caption{5, 0, false, false}, Caption{6, 0, false, false},
                             Caption{6, 1, true, true}}) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << (c.ticked ? ", ticked" : ""));
        KestaButton* b = make(100, 30, 0, QStringLiteral("Edit"));
        b->setForeColor(rgb(255, 0, 0));
        b->setButtonShape(c.shape);
        b->setMode(c.mode);
        b->setValue(c.ticked);
        // The red fore colour is searched for across the whole button.
        EXPECT_EQ(boundsOf(shown(b), rgb(255, 0, 0), b->rect()).isEmpty(), !c.shown);
    }
}

TEST_F(DrawingTest, AGradientRunsItsWayAndGivesWayToAFlatFace)
{
    struct Gradient {
        const char* name;
        int mode;
        std::function<void(KestaButton&)> set;
        QPoint nearSide, farSide;  // where the face is nearer red, where nearer blue
        OleColor flat;             // or one flat colour at both places
    };
    // A flat value of -1 means a gradient is expected, running from the red back colour on the
    // near side to the blue gradient colour on the far side.
    const Gradient cases[] = {
        {"left to right", 1, {}, {2, 15}, {97, 15}, -1},
        {"right to left", 2, {}, {97, 15}, {2, 15}, -1},
        {"top to bottom", 3, {}, {50, 2}, {50, 27}, -1},
        {"bottom to top", 4, {}, {50, 27}, {50, 2}, -1},
        {"hovered with a hover face of its own", 1,
         [](KestaButton& b) {
             // While hot, the hover back colour replaces the gradient.
             b.setHoverBackColor(rgb(0, 255, 0));
             KestaButtonProbe::setStateFlags(b, KestaButtonState::MouseOver);
             KestaButtonProbe::setHoverTracking(b, true);
         },
         {2, 15}, {97, 15}, rgb(0, 255, 0)},
        {"a ticked check button", 1,
         [](KestaButton& b) {
             b.setMode(1);
             b.setValue(true);
         },
         {2, 15}, {97, 15}, rgb(223, 223, 223)},
    };
    for (const Gradient& g : cases) {
        SCOPED_TRACE(g.name);
        KestaButton* b = make(100, 30, 0);
        b->setBackColor(rgb(255, 0, 0));
        b->setGradientColor(rgb(0, 0, 255));
        b->setGradientMode(g.mode);
        if (g.set)
            g.set(*b);
        KestaButtonProbe::redraw(*b);
        const QColor nearSide(shown(b).pixel(g.nearSide)), farSide(shown(b).pixel(g.farSide));
        // Otherwise the near side is expected to be mostly red and the far side mostly blue, by
        // more than 200 in each case.
        if (g.flat >= 0) {
            EXPECT_EQ(pixel(shown(b), g.nearSide.x(), g.nearSide.y()), text(g.flat));
            EXPECT_EQ(pixel(shown(b), g.farSide.x(), g.farSide.y()), text(g.flat));
        } else {
            EXPECT_GT(nearSide.red() - nearSide.blue(), 200);
            EXPECT_GT(farSide.blue() - farSide.red(), 200);
        }
    }
}

TEST_F(DrawingTest, AnEllipseIsFramedBlueForTheDefaultLookAndOrangeWhileHot)
{
    struct Frame {
        const char* name;
        int flags;
        bool hover;
        OleColor colour;  // -1: not framed
    };
    for (const Frame& f : {Frame{"at rest", 0, false, -1},
                           Frame{"default", KestaButtonState::DefaultLook, false, rgb(107, 130, 239)},
                           Frame{"hot", KestaButtonState::MouseOver, true, rgb(231, 150, 0)}}) {
        SCOPED_TRACE(f.name);
        KestaButton* b = make(100, 30, 2);
        // Shape 4 is the elliptic button; only its outline colour is checked.
        b->setButtonShape(4);
        KestaButtonProbe::setStateFlags(*b, f.flags);
        KestaButtonProbe::setHoverTracking(*b, f.hover);
        KestaButtonProbe::redraw(*b);
        // The leftmost pixel of the outline inset by 1, at half height.
        const int x = b->internals().InnerRegion1->boundingRect().left();
        // With no frame, the shown pixel equals the composed one, so nothing was drawn over it.
        if (f.colour >= 0)
            EXPECT_EQ(pixel(shown(b), x, 15), text(f.colour));
        else
            EXPECT_EQ(pixel(shown(b), x, 15), pixel(offscreen(b), x, 15)) << "shown as composed";
    }
}

TEST_F(DrawingTest, APictureLeavesOutItsTransparentColourAndColoursNearIt)
{
    // The fill is the background of the picture, so its top-left pixel is expected to show the
    // face.
    const QRgb background = qRgb(200, 100, 50);
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(background);
    // Each channel is 3 off the background (203−200, 100−97, 53−50), so it is left out like the
    // background.
    picture.setPixel(5, 5, qRgb(203, 97, 53));   // near: left out
    // Red is 4 off (204−200), so the pixel is drawn as it stands.
    picture.setPixel(6, 5, qRgb(204, 100, 50));  // 4 off in red: drawn
    picture.setPixel(12, 12, qRgb(0, 0, 0));
    KestaButton* b = make(100, 34, 0, QStringLiteral("Edit"));
    b->setPicture(ButtonPicture::bitmap(picture));
    b->setPictureSize(1);
    // The picture's top-left corner on the button, used to map picture pixels to button pixels.
    const QPoint at(b->internals().PictureRect.Left, b->internals().PictureRect.Top);
    const std::string face = text(b->internals().FaceRGB);
    EXPECT_EQ(pixel(shown(b), at.x(), at.y()), face);
    EXPECT_EQ(pixel(shown(b), at.x() + 5, at.y() + 5), face);
    EXPECT_EQ(pixel(shown(b), at.x() + 6, at.y() + 5), text(rgb(204, 100, 50)));
    // A colour far from the background is drawn unchanged.
    EXPECT_EQ(pixel(shown(b), at.x() + 12, at.y() + 12), text(0));
}

TEST_F(DrawingTest, ATransparentBitmapTooLargeForItsPlaceShrinksKeepingItsProportions)
{
    QImage bitmap(64, 32, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    bitmap.setPixel(0, 0, qRgb(255, 0, 255));  // the transparent colour
    KestaButton* b = make(40, 40, 0);
    DrawingSurface target;
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    target.selectBitmap(white);
    // w and h go in as the bitmap's size and come back as the size actually drawn.
    int w = 64, h = 32;
    // The place is 32×32 from (4, 4). The 64×32 bitmap halves to 32×16, keeping its 2:1 shape.
    KestaButtonProbe::drawTransparentBitmap(*b, target, BoxRect{4, 4, 36, 36}, bitmap, BoxRect{0, 0, 64, 32}, w, h);
    EXPECT_EQ(QSize(w, h), QSize(32, 16));
    // The red area fills the drawn rectangle from (4, 4) to (35, 19).
    EXPECT_EQ(boundsOf(target.bitmap(), rgb(255, 0, 0), target.bitmap().rect()), QRect(4, 4, 32, 16));
    // The magenta corner is left out, so the white target shows through.
    EXPECT_EQ(pixel(target.bitmap(), 4, 4), text(0xFFFFFF)) << "the transparent corner";
}

TEST_F(DrawingTest, ADisabledPictureIsGreyWhereBlackAndLeavesTheFaceWhereWhite)
{
    QImage figure(24, 24, QImage::Format_ARGB32);
    figure.fill(Qt::white);
    // A black 8×8 square on white for the bitmap.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            figure.setPixel(x, y, qRgb(0, 0, 0));
    QImage icon(24, 24, QImage::Format_ARGB32);
    // The same square on a fully transparent icon.
    icon.fill(Qt::transparent);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            icon.setPixel(x, y, qRgb(0, 0, 0));
    for (const ButtonPicture& p : {ButtonPicture::bitmap(figure), ButtonPicture::icon(icon)}) {
        SCOPED_TRACE(p.kind() == ButtonPicture::Kind::Icon ? "icon" : "bitmap");
        KestaButton* b = make(100, 34, 0, QStringLiteral("Edit"));
        b->setPicture(p);
        b->setPictureSize(1);
        b->setEnabled(false);
        const QPoint at(b->internals().PictureRect.Left, b->internals().PictureRect.Top);
        // The centre of the black square is drawn grey.
        EXPECT_EQ(pixel(shown(b), at.x() + 12, at.y() + 12), text(0x808080));
        // Where the bitmap is white or the icon transparent, the button face shows.
        EXPECT_EQ(pixel(shown(b), at.x() + 2, at.y() + 2), text(b->internals().FaceRGB));
    }
}

}  // namespace
