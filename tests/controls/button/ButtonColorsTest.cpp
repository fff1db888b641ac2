// The button's colour arithmetic against the worked values of its looks, and the
// colours each style derives from the face colour.
#include "ButtonProbe.h"

#include "controls/button/ButtonColors.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace ButtonColors;

namespace {

// One ShiftColor call: the colour, the signed shift, the three flags in the call's order, and the
// colour it must give; name labels the case in test output.
struct ShiftCase {
    const char* name;
    OleColor colour;
    int delta;
    bool scaleBlue, retry, invert;
    OleColor expected;
};

void PrintTo(const ShiftCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShiftColorTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftColorTest, GivesTheWorkedValue)
{
    const ShiftCase& c = GetParam();
    const OleColor got = ShiftColor(c.colour, c.delta, c.scaleBlue, c.retry, c.invert);
    // On failure prints the channels, red from the low byte and blue from bits 16 to 23, as
    // OleColor is unpacked here.
    EXPECT_EQ(got, c.expected) << "got RGB(" << (got & 0xFF) << ", " << ((got >> 8) & 0xFF) << ", "
                               << ((got >> 16) & 0xFF) << ")";
}

constexpr OleColor kStyle2Base = rgb(255, 255, 250);  // the style-2 face of RGB(212, 208, 200)

// Examples: white darker by 32 gives 223 on each channel, but with blue scaled blue drops only to
// 213. White by 40 cannot rise, so with retry it goes down to 215, and without retry it stays
// white. Black by 0 with retry moves by 64.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, ShiftColorTest,
    ::testing::Values(
        ShiftCase{"white darker by 32", 0xFFFFFF, -32, false, false, false, rgb(223, 223, 223)},
        ShiftCase{"white darker by 32, blue scaled", 0xFFFFFF, -32, true, false, false, rgb(223, 223, 213)},
        ShiftCase{"grey lighter by 12", 0x808080, 12, false, false, false, rgb(140, 140, 140)},
        ShiftCase{"grey darker by 16", 0x808080, -16, false, false, false, rgb(112, 112, 112)},
        ShiftCase{"grey lighter by 16, blue scaled", 0x808080, 16, true, false, false, rgb(144, 144, 138)},
        ShiftCase{"white by 40 retried the other way", 0xFFFFFF, 40, false, true, false, rgb(215, 215, 215)},
        ShiftCase{"black by 0 retried by 64", 0, 0, false, true, false, rgb(64, 64, 64)},
        ShiftCase{"inverted", rgb(10, 20, 30), 0, false, false, true, rgb(245, 235, 225)},
        ShiftCase{"without retry white stays white", 0xFFFFFF, 40, false, false, false, 0xFFFFFF},
        ShiftCase{"light grey of style 6", 0xDFDFDF, 8, false, false, false, rgb(231, 231, 231)},
        ShiftCase{"two-tone caption, light", rgb(200, 200, 200), 40, false, false, false, rgb(240, 240, 240)},
        ShiftCase{"two-tone caption, dark", rgb(200, 200, 200), -40, false, false, false, rgb(160, 160, 160)},
        ShiftCase{"style 2 ring 1 at rest", kStyle2Base, -10, true, false, false, rgb(245, 245, 237)},
        ShiftCase{"style 2 ring 2 at rest", kStyle2Base, 10, true, false, false, rgb(255, 255, 255)},
        ShiftCase{"style 2 ring 3 at rest", kStyle2Base, -24, true, false, false, rgb(231, 231, 219)},
        ShiftCase{"style 2 ring 4 at rest", kStyle2Base, -32, true, false, false, rgb(223, 223, 209)},
        ShiftCase{"style 2 ring 5 at rest", kStyle2Base, -5, true, false, false, rgb(250, 250, 244)},
        ShiftCase{"style 2 ring 7 at rest", kStyle2Base, -36, true, false, false, rgb(219, 219, 204)},
        ShiftCase{"style 2 ring 8 at rest", kStyle2Base, -48, true, false, false, rgb(207, 207, 188)},
        ShiftCase{"style 2 ring 1 pressed", kStyle2Base, -22, true, false, false, rgb(233, 233, 222)},
        ShiftCase{"style 2 disabled caption", rgb(231, 231, 219), -104, true, false, false, rgb(127, 127, 101)},
        ShiftCase{"style 2 disabled frame", kStyle2Base, -84, true, false, false, rgb(171, 171, 141)},
        // A shift that turns black one way and white the other must still end.
        ShiftCase{"black by 300 retried both ways", 0, 300, false, true, false, 0xFFFFFF}));

// The expected cached colours for one button style, all derived from the face RGB(212, 208, 200).
struct StyleCase {
    int style;
    OleColor face, shade, hoverFace, light;
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << "style " << c.style;
}

class DerivedColoursTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(DerivedColoursTest, FollowTheStyleTable)
{
    const StyleCase& c = GetParam();
    KestaButton button;
    button.setButtonStyle(c.style);
    button.setBackColor(rgb(212, 208, 200));
    // The hover back colour equals the back colour whatever the style.
    EXPECT_EQ(button.HoverBackColor(), rgb(212, 208, 200));
    const KestaButtonState& s = button.internals();
    EXPECT_EQ(s.FaceRGB, c.face);
    EXPECT_EQ(s.ShadeRGB, c.shade);
    EXPECT_EQ(s.HoverFaceRGB, c.hoverFace);
    EXPECT_EQ(s.LightRGB, c.light);
}

constexpr OleColor kBack = rgb(212, 208, 200);

// Several values equal ShiftColor rows above. Style 2's shade is its ring 4 at rest, and its light
// is white darker by 32 with blue scaled. Style 7's shade is grey darker by 16, and its light is
// grey lighter by 16 with blue scaled. Style 3's shade is grey lighter by 12, and styles 0 and 5
// keep the face as the shade.
INSTANTIATE_TEST_SUITE_P(
    FromRGB212_208_200, DerivedColoursTest,
    ::testing::Values(
        StyleCase{2, rgb(255, 255, 250), rgb(223, 223, 209), rgb(255, 255, 250), rgb(223, 223, 213)},
        StyleCase{7, rgb(243, 239, 231), rgb(112, 112, 112), rgb(243, 239, 231), rgb(144, 144, 138)},
        StyleCase{3, kBack, rgb(140, 140, 140), kBack, rgb(171, 171, 171)},
        StyleCase{0, kBack, kBack, kBack, rgb(223, 223, 223)},
        StyleCase{5, kBack, kBack, kBack, rgb(223, 223, 223)}));

// Saves the application palette before each test and restores it after, because these tests change
// the system button face.
class SystemColourTest : public ::testing::Test {
protected:
    void SetUp() override { saved = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(saved); }

    static void setButtonFace(const QColor& colour)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, colour);
        QApplication::setPalette(palette);
    }

    QPalette saved;
};

// kButtonFace is a system colour, not an RGB value: TranslateColor resolves it through the
// palette's Button colour, while a plain RGB value passes through unchanged.
TEST_F(SystemColourTest, ButtonFaceIsTranslatedBeforeShiftingAndFollowsThePaletteAtTheNextRefresh)
{
    setButtonFace(QColor(212, 208, 200));
    EXPECT_EQ(TranslateColor(kButtonFace), rgb(212, 208, 200));
    EXPECT_EQ(TranslateColor(rgb(1, 2, 3)), rgb(1, 2, 3));

    KestaButton button;  // a new button's face is the system button face
    button.setButtonStyle(2);
    EXPECT_EQ(button.BackColor(), kButtonFace);
    EXPECT_EQ(button.internals().FaceRGB, rgb(255, 255, 250));

    // Changing the palette alone leaves the cached face. Setting the back colour again
    // re-translates kButtonFace, so the face is then derived from grey 100.
    setButtonFace(QColor(100, 100, 100));
    EXPECT_EQ(button.internals().FaceRGB, rgb(255, 255, 250)) << "kept until the cache is refreshed";
    button.setBackColor(kButtonFace);
    EXPECT_EQ(button.internals().FaceRGB, rgb(148, 148, 125));
}

// BuildGradientTable(n, from, to) gives n colours from the first colour to the second. Three from
// black to red give 0, 127 and 255 on red; a count of one gives only the first colour, and zero
// gives none.
TEST(GradientTableTest, RunsEvenlyFromTheNearColour)
{
    EXPECT_EQ(BuildGradientTable(3, 0, rgb(255, 0, 0)), (std::vector<OleColor>{0, rgb(127, 0, 0), rgb(255, 0, 0)}));
    EXPECT_EQ(BuildGradientTable(1, rgb(9, 8, 7), 0xFFFFFF), (std::vector<OleColor>{rgb(9, 8, 7)}));
    EXPECT_TRUE(BuildGradientTable(0, 0, 0xFFFFFF).empty());
    const std::vector<OleColor> fall = BuildGradientTable(5, 0xFFFFFF, 0x808080);
    EXPECT_EQ(fall.front(), 0xFFFFFF);
    EXPECT_EQ(fall.back(), 0x808080);
}

}  // namespace
