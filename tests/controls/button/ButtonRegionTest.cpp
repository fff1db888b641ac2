// The button's outline for each shape on fixed sizes: how many pixels it covers,
// which corners each style trims, where slanted edges meet, and picture outlines.
#include "ButtonProbe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ButtonColors;

namespace {

// Counts covered pixels by adding width times height for each rectangle the region iterates over;
// QRegion keeps those rectangles from overlapping, so no pixel is counted twice.
long area(const QRegion& region)
{
    long pixels = 0;
    for (const QRect& r : region)
        pixels += long(r.width()) * r.height();
    return pixels;
}

// Compares coverage rather than rectangle lists: the symmetric difference is empty only when every
// pixel of each region is in the other, however the two regions happen to split into rectangles.
bool same(const QRegion& a, const QRegion& b)
{
    return (a ^ b).isEmpty();
}

// The ellipse in a box, pixel by pixel: those whose centres lie inside it.
QRegion ellipseByPixels(int left, int top, int right, int bottom)
{
    QRegion region;
    // a and b are the half-axes and (cx, cy) the centre, in pixel units; they are half-integers
    // when a span is odd.
    const double a = (right - left) / 2.0, b = (bottom - top) / 2.0;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    // Right and bottom are exclusive, so the box spans right - left by bottom - top pixels.
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Tests each pixel's centre, hence the 0.5. For the 4 x 4 box (a = b = 2, centre (2,
            // 2)), pixel (0, 0) gives 0.75² + 0.75² = 1.125 and stays out, while (1, 0) gives
            // 0.0625 + 0.5625 = 0.625 and is in, so the four corners drop and 12 of 16 pixels
            // remain.
            const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
            if (dx * dx + dy * dy <= 1)
                region += QRect(x, y, 1, 1);
        }
    }
    return region;
}

// One row of the outline table: shape and style codes, enabled state, size, the expected pixel
// count, points expected outside (out) and inside (in) the mask, and the expected SlantLeftX and
// SlantRightX.
struct RegionCase {
    const char* name;
    int shape, style;
    bool enabled;
    int w, h;
    long pixels;
    std::vector<QPoint> out, in;
    int slantLeft, slantRight;
};

// Google Test calls this overload to print a parameter, so a failing case is reported by its name
// instead of a dump of its fields.
void PrintTo(const RegionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegionTest : public ::testing::TestWithParam<RegionCase> {
protected:
    // Each button is created with window as parent; the shape is set last, after size, enabled
    // state and style.
    KestaButton* make(int w, int h, int style, int shape, bool enabled = true)
    {
        auto* button = new KestaButton(&window);
        button->resize(w, h);
        button->setEnabled(enabled);
        button->setButtonStyle(style);
        button->setButtonShape(shape);
        return button;
    }

    QWidget window;
};

TEST_P(RegionTest, CoversItsPixelsAndTrimsItsCorners)
{
    const RegionCase& c = GetParam();
    KestaButton* b = make(c.w, c.h, c.style, c.shape, c.enabled);
    const QRegion outline = b->mask();
    // For the 100 x 30 rectangles this is 101 * 31 = 3131 pixels before any trim; style 1 takes
    // away 4 pixels, and styles 2 and 7 take away 12, three at each corner.
    EXPECT_EQ(area(outline), c.pixels);
    for (const QPoint& p : c.out)
        EXPECT_FALSE(outline.contains(p)) << "(" << p.x() << ", " << p.y() << ") is trimmed";
    for (const QPoint& p : c.in)
        EXPECT_TRUE(outline.contains(p)) << "(" << p.x() << ", " << p.y() << ") stays";
    // In the table the slant positions follow the size: at height 20 a left slant sits at 21 and a
    // right slant at width - 21, so a width of 60 gives 39; an unslanted side sits at 0 or at the
    // width.
    EXPECT_EQ(b->internals().SlantLeftX, c.slantLeft);
    EXPECT_EQ(b->internals().SlantRightX, c.slantRight);
    EXPECT_FALSE(b->internals().InnerRegion1) << "only elliptic and picture outlines have inner regions";
}

// A rectangle's outline reaches one pixel past the right and bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionTest,
    ::testing::Values(
        RegionCase{"rectangle, style 0: nothing trimmed", 0, 0, true, 100, 30, 101 * 31, {},
                   {{0, 0}, {99, 29}, {0, 29}, {99, 0}, {100, 30}}, 0, 100},
        RegionCase{"rectangle, style 1: the four corner pixels", 0, 1, true, 100, 30, 101 * 31 - 4,
                   {{0, 0}, {0, 29}, {99, 29}, {99, 0}}, {{1, 0}, {0, 1}, {98, 29}, {99, 28}}, 0, 100},
        RegionCase{"rectangle, style 2: three pixels at each corner", 0, 2, true, 100, 30, 101 * 31 - 12,
                   {{0, 0}, {1, 0}, {0, 1}, {0, 29}, {1, 29}, {0, 28}, {99, 0}, {98, 0}, {99, 1}, {99, 29}, {98, 29},
                    {99, 28}},
                   {{2, 0}, {1, 1}, {0, 2}, {0, 27}, {1, 28}, {2, 29}, {97, 0}, {98, 1}, {99, 2}, {99, 27}, {98, 28},
                    {97, 29}},
                   0, 100},
        RegionCase{"rectangle, style 7 like style 2", 0, 7, true, 100, 30, 101 * 31 - 12, {{0, 0}, {99, 29}},
                   {{1, 1}}, 0, 100},
        RegionCase{"rectangle, style 3: bottom-left and top-right", 0, 3, true, 100, 30, 101 * 31 - 2,
                   {{0, 29}, {99, 0}}, {{0, 0}, {99, 29}}, 0, 100},
        RegionCase{"rectangle, style 3 disabled: nothing trimmed", 0, 3, false, 100, 30, 101 * 31, {},
                   {{0, 29}, {99, 0}}, 0, 100},
        RegionCase{"left edge slanted", 1, 0, true, 60, 20, 1071, {{0, 1}, {19, 20}}, {{0, 0}, {20, 20}, {60, 20}},
                   21, 60},
        RegionCase{"left edge slanted, style 1: its straight side's corners", 1, 1, true, 60, 20, 1069,
                   {{59, 19}, {59, 0}}, {{0, 0}, {60, 0}}, 21, 60},
        RegionCase{"left edge slanted, style 2", 1, 2, true, 60, 20, 1071 - 6, {{59, 0}, {58, 0}, {59, 19}},
                   {{0, 0}}, 21, 60},
        RegionCase{"right edge slanted", 2, 0, true, 60, 20, 1050, {{40, 0}, {60, 19}}, {{39, 0}, {59, 20}, {0, 20}},
                   0, 39},
        RegionCase{"right edge slanted, style 2", 2, 2, true, 60, 20, 1050 - 6, {{0, 0}, {1, 0}, {0, 19}},
                   {{39, 0}}, 0, 39},
        RegionCase{"right edge slanted, style 3: bottom-left only", 2, 3, true, 60, 20, 1049, {{0, 19}},
                   {{0, 0}}, 0, 39},
        RegionCase{"both edges slanted: (0, 0), (21, 21), (61, 21), (40, 0)", 3, 2, true, 60, 20, 840,
                   {{40, 0}, {19, 20}, {0, 1}}, {{0, 0}, {39, 0}, {20, 20}, {59, 20}}, 21, 39}));

TEST_F(RegionTest, ANarrowSlantedButtonWidensInStepsOfFive)
{
    // A 23-wide left-slanted button grows by 5 to 28 and keeps its slant at 21; the 30-wide
    // right-slanted one keeps its width, with SlantRightX at 30 - 21 = 9.
    KestaButton* narrow = make(23, 20, 0, 1);
    EXPECT_EQ(narrow->width(), 28) << "the straight edge is at least 5 pixels long";
    EXPECT_EQ(narrow->internals().SlantLeftX, 21);
    KestaButton* wide = make(30, 20, 0, 2);
    EXPECT_EQ(wide->width(), 30);
    EXPECT_EQ(wide->internals().SlantRightX, 9);
}

TEST_F(RegionTest, EllipsesHaveTwoInsetEllipsesWithin)
{
    // Shapes 4, 5 and 6 share one outline on a 40 x 20 button: the ellipse filling the box, plus
    // inner ellipses inset by 1 and by 2 pixels on every side.
    for (int shape : {4, 5, 6}) {
        SCOPED_TRACE(shape);
        KestaButton* b = make(40, 20, 0, shape);
        EXPECT_TRUE(same(b->mask(), ellipseByPixels(0, 0, 40, 20)));
        EXPECT_TRUE(same(*b->internals().InnerRegion1, ellipseByPixels(1, 1, 39, 19)));
        EXPECT_TRUE(same(*b->internals().InnerRegion2, ellipseByPixels(2, 2, 38, 18)));
        // The box corner falls outside the ellipse, and the centre (20, 10) falls inside it.
        EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(b->mask().contains(QPoint(20, 10)));
    }
    // Checks the helper itself on the 4 x 4 box traced above: 16 pixels minus the four corners.
    EXPECT_EQ(area(ellipseByPixels(0, 0, 4, 4)), 12);
}

TEST_F(RegionTest, StyleFiveLeavesAnEllipticFaceUnpainted)
{
    // Expected pixels of the off-screen face for one pair of style and shape.
    struct Paint {
        int style, shape;
        QRgb top, edge;  // the face's top middle pixel, and its left edge at half height
                         // (under a gradient: anything but black)
    };
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(200, 200, 200), black = qRgb(0, 0, 0);
    for (const Paint& p : {Paint{0, 4, white, grey}, Paint{0, 5, white, grey}, Paint{0, 6, black, black},
                           Paint{5, 4, grey, grey}, Paint{5, 6, grey, grey}}) {
        SCOPED_TRACE(QStringLiteral("style %1, shape %2").arg(p.style).arg(p.shape).toStdString());
        KestaButton* b = make(40, 20, p.style, p.shape);
        // Pre-fills the face with grey, so a pixel that building the region leaves unpainted still
        // reads grey afterwards.
        KestaButtonProbe::fillOffscreen(*b, QColor(grey));
        KestaButtonProbe::buildRegion(*b);
        const QImage& face = b->internals().OffscreenDC->bitmap();
        // With style 0, shapes 4 and 5 paint the top white and shape 6 paints it black; with style
        // 5 the top stays grey.
        EXPECT_EQ(face.pixel(20, 0), p.top);
        // A grey edge value selects the loose check: for those rows only a non-black left edge is
        // required, not an exact colour.
        if (p.edge != grey)
            EXPECT_EQ(face.pixel(0, 10), p.edge);
        else
            EXPECT_NE(face.pixel(0, 10), black);
        // Even with its face left unpainted, style 5 still builds the second inner region.
        EXPECT_TRUE(b->internals().InnerRegion2);
    }
}

TEST_F(RegionTest, APictureShapedButtonTakesTheFigureOfItsPicture)
{
    // A plain background with a square figure; near the background by 3 is background,
    // by 4 is figure.
    const QRgb background = qRgb(200, 100, 50);
    // The figure is the black 30 x 30 square covering 10..39 on a 50 x 50 background.
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(background);
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    // Every channel of (2, 2) and (45, 30) is 3 away from the background, so both count as
    // background; (45, 20) is 4 away in red only and becomes a lone figure pixel.
    picture.setPixel(2, 2, qRgb(203, 97, 53));
    picture.setPixel(45, 30, qRgb(197, 103, 47));
    picture.setPixel(45, 20, qRgb(204, 100, 50));

    auto* b = new KestaButton(&window);
    b->resize(100, 50);
    b->setBackColor(rgb(0, 0, 255));
    b->setPicture(ButtonPicture::bitmap(picture));
    b->setButtonShape(7);
    EXPECT_EQ(b->size(), QSize(50, 50)) << "the picture's proportions fitted into 100 x 50";

    const QRegion outline = b->mask();
    // The 900-pixel square plus the lone pixel at (45, 20).
    EXPECT_EQ(area(outline), 30 * 30 + 1);
    EXPECT_TRUE(outline.contains(QPoint(45, 20)));
    // (9, 10) lies just left of the square, and (40, 39) just right of its bottom row.
    for (const QPoint& p : {QPoint(0, 0), QPoint(2, 2), QPoint(45, 30), QPoint(9, 10), QPoint(40, 39)})
        EXPECT_FALSE(outline.contains(p));
    EXPECT_EQ(b->internals().ScaledPicture.pixel(2, 2), background) << "near colours become the transparent one";
    EXPECT_EQ(b->internals().ScaledPicture.pixel(45, 20), qRgb(204, 100, 50));

    // The figure shrunk by 1 and 2 away from the background; a lone pixel does not survive.
    EXPECT_TRUE(same(*b->internals().InnerRegion1, QRegion(11, 11, 28, 28)));
    // Inset by 2, the square spans 12..37; the lone pixel is in neither inner region.
    EXPECT_TRUE(same(*b->internals().InnerRegion2, QRegion(12, 12, 26, 26)));
    // The face is clipped to the first inner region; an unset clip reads as an empty region and
    // would fail this comparison.
    EXPECT_TRUE(same(b->internals().OffscreenDC->clip().value_or(QRegion()), QRegion(11, 11, 28, 28)));
    // (10, 10) is the square's corner: inside the outline but outside the clip, so it holds the
    // blue set as the back colour.
    EXPECT_EQ(b->internals().OffscreenDC->bitmap().pixel(10, 10), qRgb(0, 0, 255)) << "outline framed in the face colour";
}

TEST_F(RegionTest, APictureShapeWithoutAPictureKeepsTheOutlineItHad)
{
    // A 60 x 20 style-2 rectangle whose outline is kept for the comparison below.
    KestaButton* b = make(60, 20, 2, 0);
    const QRegion before = b->mask();
    PropertyBag stored;  // a picture shape stored without its picture
    stored.WriteProperty(QStringLiteral("BackStyle"), 2);
    stored.WriteProperty(QStringLiteral("Shape"), 8);
    b->ReadProperties(stored);
    // The stored shape is taken as it is, but with no picture the outline, size and inner regions
    // stay those of the rectangle.
    EXPECT_EQ(b->ButtonShape(), 8);
    EXPECT_TRUE(same(b->mask(), before));
    EXPECT_EQ(b->size(), QSize(60, 20));
    EXPECT_FALSE(b->internals().InnerRegion1);
}

}  // namespace
