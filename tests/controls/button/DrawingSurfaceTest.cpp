// The drawing surface the painters use: where a rectangle's fill and outline land,
// what a clip keeps, how a region is framed, and gradient bands.
#include "ButtonProbe.h"

#include "controls/button/DrawingSurface.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace ButtonColors;

namespace {

// QImage::pixel on an RGB32 image returns full alpha, so these constants carry 0xFF in the top
// byte to compare equal.
constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

DrawingSurface whiteSurface(int w, int h)
{
    DrawingSurface surface;
    QImage bitmap(w, h, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // Each surface draws into its own white bitmap of the given size.
    surface.selectBitmap(bitmap);
    return surface;
}

// One character per pixel: '.' white, 'r' red, 'b' blue.
QStringList picture(const QImage& image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // '?' marks any other colour, so a stray blend shows up in the comparison.
            row += c == kWhite ? '.' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
        }
        rows << row;
    }
    return rows;
}

TEST(DrawingSurfaceTest, ARectangleLeavesItsRightAndBottomEdgesOut)
{
    DrawingSurface s = whiteSurface(6, 5);
    s.selectBrush(rgb(0, 0, 255));
    s.selectPen(SurfacePen{0, 1, rgb(255, 0, 0)});
    // rectangle(1, 1, 5, 4) covers x 1..4 and y 1..3: the one-pixel pen rims that block in red,
    // and the brush fills the 2 x 1 inside blue.
    s.rectangle(1, 1, 5, 4);
    EXPECT_EQ(picture(s.bitmap()), (QStringList{"......", ".rrrr.", ".rbbr.", ".rrrr.", "......"}));

    // Without a pen one more row and column stay unpainted.
    DrawingSurface bare = whiteSurface(6, 5);
    bare.selectBrush(rgb(0, 0, 255));
    bare.selectPen(SurfacePen{5, 1, 0});
    // The same call now fills only x 1..3 and y 1..2.
    bare.rectangle(1, 1, 5, 4);
    EXPECT_EQ(picture(bare.bitmap()), (QStringList{"......", ".bbb..", ".bbb..", "......", "......"}));
}

TEST(DrawingSurfaceTest, AClipKeepsPaintInsideItsRegion)
{
    DrawingSurface s = whiteSurface(5, 3);
    s.selectBrush(rgb(255, 0, 0));
    s.selectPen(SurfacePen{0, 1, rgb(255, 0, 0)});
    // The clip keeps only columns 1 and 2 of a rectangle that covers the whole surface.
    s.selectClip(QRegion(1, 0, 2, 3));
    s.rectangle(0, 0, 5, 3);
    EXPECT_EQ(picture(s.bitmap()), (QStringList{".rr..", ".rr..", ".rr.."}));
}

TEST(DrawingSurfaceTest, FramingPaintsTheRegionsInnerBorder)
{
    DrawingSurface s = whiteSurface(6, 5);
    // Frames the inside of the 4 x 4 region at x 1..4, y 0..3. The last two arguments set
    // horizontal and vertical thickness: the wide case paints two columns on each side but one row
    // at top and bottom.
    s.frameRegion(QRegion(1, 0, 4, 4), rgb(0, 0, 255), 1, 1);
    EXPECT_EQ(picture(s.bitmap()), (QStringList{".bbbb.", ".b..b.", ".b..b.", ".bbbb.", "......"}));
    DrawingSurface wide = whiteSurface(6, 5);
    wide.frameRegion(QRegion(0, 0, 6, 5), rgb(255, 0, 0), 2, 1);
    EXPECT_EQ(picture(wide.bitmap()), (QStringList{"rrrrrr", "rr..rr", "rr..rr", "rr..rr", "rrrrrr"}));
}

TEST(DrawingSurfaceTest, AFaceTallerThanAQuarterOfTheScreenGetsGradientBandsOfTwoPixels)
{
    const int screenHeight = QGuiApplication::primaryScreen()->size().height();
    QWidget window;
    // One height above a quarter of the primary screen and one small height, so both cases run.
    for (int h : {screenHeight / 4 + 20, 40}) {
        SCOPED_TRACE(h);
        auto* button = new KestaButton(&window);
        button->resize(20, h);
        button->setButtonShape(4);
        KestaButtonProbe::buildRegion(*button);  // paints a white-to-grey gradient over its face
        const QImage& face = button->internals().OffscreenDC->bitmap();
        EXPECT_EQ(face.pixel(10, 0), kWhite);
        const bool bands = h > screenHeight / 4;
        // Above the threshold rows 0 and 1 share a band; below it they differ. Rows 1 and 2 differ
        // in both cases.
        EXPECT_EQ(face.pixel(10, 0) == face.pixel(10, 1), bands);
        EXPECT_NE(face.pixel(10, 1), face.pixel(10, 2));
        // The last gradient row checked has red 0x80: row h - 2 on the banded face, h - 1
        // otherwise.
        EXPECT_EQ(qRed(face.pixel(10, bands ? h - 2 : h - 1)), 0x80) << "the far colour at the bottom";
    }
}

}  // namespace
