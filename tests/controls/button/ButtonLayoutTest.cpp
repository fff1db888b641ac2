// Where the button puts its caption and picture: alignments, picture sizes, shapes,
// wrapping and the limits that keep both inside the face.
#include "ButtonProbe.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>

// googletest finds this overload when a BoxRect comparison fails and prints the rectangle as its
// top-left and bottom-right corners, so a mismatch shows the four edges.
void PrintTo(const BoxRect& r, std::ostream* os)
{
    *os << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
}

namespace {

// A plain white square bitmap of the given edge; only its size matters to the layout cases.
ButtonPicture square(int edge)
{
    QImage image(edge, edge, QImage::Format_RGB32);
    image.fill(Qt::white);
    return ButtonPicture::bitmap(image);
}

class LayoutTest : public ::testing::Test {
protected:
    // The button is a child of the fixture's window, so Qt deletes it with the fixture. The font
    // is fixed so the sizes measured below match the button's own. The resize step runs on the
    // final geometry before the caption is set, so the caption is laid out on that size.
    KestaButton* make(int w, int h, const QString& caption)
    {
        auto* button = new KestaButton(&window);
        button->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        button->setGeometry(0, 0, w, h);
        KestaButtonProbe::resize(*button);
        button->setCaption(caption);
        return button;
    }

    // The caption's size as the text layout measures it on the caption font.
    static QSize measured(const KestaButton& b, const QString& text, int width = 1000)
    {
        // Measures with the off-screen surface's font and the same wrap and mnemonic flags, so an
        // "&" mark adds no width. The 1000-pixel height never limits the text, and the default
        // width of 1000 keeps short captions on one line.
        const QFontMetrics fm(b.internals().OffscreenDC->font());
        return fm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap | Qt::TextShowMnemonic, text).size();
    }

    // Parent of every button a test makes.
    QWidget window;
};

// One layout example. The expected caption and picture rectangles are computed from the measured
// caption size, so the cases hold whatever the font's exact metrics are.
struct LayoutCase {
    const char* name;
    int w, h;
    const char* caption;
    int pictureEdge;  // 0: no picture
    // Alignment codes are passed to the setters as plain numbers. The case names show picture
    // codes 1 left, 3 right of the caption, 4 above and 5 below, and caption codes 0 left and 2
    // centred.
    int pictureAlign, captionAlign, captionStyle;
    // Expected rectangles from the caption's measured width and height.
    std::function<BoxRect(int tw, int th)> caption_;
    std::function<BoxRect(int tw, int th)> picture_;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayoutCaseTest : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutCaseTest, PlacesCaptionAndPicture)
{
    const LayoutCase& c = GetParam();
    // The caption is set only after the picture and alignments, so the rectangles compared are
    // those of the finished layout.
    KestaButton* b = make(c.w, c.h, QString());
    if (c.pictureEdge) {
        b->setPicture(square(c.pictureEdge));
        // Turns the edge into a picture size code: 24 / 8 - 2 = 1, and 40 / 8 - 2 = 3, the code
        // the properties test shows as 40 pixels.
        b->setPictureSize(c.pictureEdge / 8 - 2);
    }
    b->setPictureAlign(c.pictureAlign);
    b->setCaptionAlign(c.captionAlign);
    b->setCaptionStyle(c.captionStyle);
    b->setCaption(QString::fromUtf8(c.caption));
    QString text = QString::fromUtf8(c.caption);
    // The button breaks lines at "||", so the text is measured with a real line break in its
    // place.
    text.replace(QLatin1String("||"), QLatin1String("\n"));
    // An empty caption is not measured. QSize() is -1 by -1, but the empty case's expectations
    // ignore the size.
    const QSize size = text.isEmpty() ? QSize() : measured(*b, text);
    // A two-tone caption style makes the caption box 2 pixels wider and taller than the measured
    // text.
    const int grow = c.captionStyle ? 2 : 0;
    EXPECT_EQ(b->internals().CaptionRect, c.caption_(size.width() + grow, size.height() + grow));
    EXPECT_EQ(b->internals().PictureRect, c.picture_(size.width() + grow, size.height() + grow));
}

// The expected picture rectangle when a case has no picture: all edges zero.
BoxRect none(int, int)
{
    return BoxRect{};
}

INSTANTIATE_TEST_SUITE_P(
    Examples, LayoutCaseTest,
    ::testing::Values(
        LayoutCase{"empty caption without picture: nothing measured", 160, 40, "", 0, 0, 2, 0,
                   [](int, int) { return BoxRect{0, 20, 0, 20}; }, none},
        LayoutCase{"two lines, centred", 160, 50, "Send||SMS", 0, 0, 2, 0,
                   [](int tw, int th) {
                       // Centred on both axes: a 40-pixel-wide caption on the 160-pixel face
                       // starts at (160 - 40) / 2 = 60.
                       return BoxRect{(160 - tw) / 2, (50 - th) / 2, (160 - tw) / 2 + tw, (50 - th) / 2 + th};
                   },
                   none},
        LayoutCase{"24-pixel picture left of a centred caption: centred together", 160, 40, "Send", 24, 1, 2, 0,
                   [](int tw, int th) {
                       // The picture (24) plus a 4-pixel gap makes a 28-pixel lead that is centred
                       // together with the caption. With tw = 40 the block is 68 wide, starts at
                       // 46, and the caption starts at 46 + 28 = 74.
                       const int x = (160 - (tw + 28)) / 2 + 28;
                       return BoxRect{x, (40 - th) / 2, x + tw, (40 - th) / 2 + th};
                   },
                   [](int tw, int) {
                       // With tw = 40 the picture spans 46 to 70; its top 8 is (40 - 24) / 2.
                       const int x = (160 - (tw + 28)) / 2;
                       return BoxRect{x, 8, x + 24, 32};
                   }},
        LayoutCase{"24-pixel picture left of a left caption: 4 pixels in, caption 4 right of it", 160, 40, "Send",
                   24, 1, 0, 0, [](int tw, int th) { return BoxRect{32, (40 - th) / 2, 32 + tw, (40 - th) / 2 + th}; },
                   [](int, int) { return BoxRect{4, 8, 28, 32}; }},
        LayoutCase{"picture at the right edge, caption right of the middle", 160, 40, "Send", 24, 2, 1, 0,
                   [](int tw, int th) { return BoxRect{128 - tw, (40 - th) / 2, 128, (40 - th) / 2 + th}; },
                   [](int, int) { return BoxRect{132, 8, 156, 32}; }},
        LayoutCase{"picture right of a centred caption: centred together", 160, 40, "Send", 24, 3, 2, 0,
                   [](int tw, int th) {
                       // Here the caption leads the block, followed by the 4-pixel gap and then
                       // the picture.
                       const int x = (160 - (tw + 28)) / 2;
                       return BoxRect{x, (40 - th) / 2, x + tw, (40 - th) / 2 + th};
                   },
                   [](int tw, int) {
                       const int x = (160 - (tw + 28)) / 2 + tw + 4;
                       return BoxRect{x, 8, x + 24, 32};
                   }},
        LayoutCase{"picture above: picture, 2-pixel gap, caption", 160, 70, "Send", 24, 4, 2, 0,
                   [](int tw, int th) {
                       // The caption sits below the 24-pixel picture and a 2-pixel gap, hence the
                       // 26 added to the block's top.
                       const int top = (70 - (th + 24)) / 2 + 26;
                       return BoxRect{(160 - tw) / 2, top, (160 - tw) / 2 + tw, top + th};
                   },
                   [](int, int th) {
                       const int top = (70 - (th + 24)) / 2;
                       // The picture is centred across the face: (160 - 24) / 2 = 68.
                       return BoxRect{68, top, 92, top + 24};
                   }},
        LayoutCase{"picture below: the block 2 pixels lower than with the picture above", 160, 70, "Send", 24, 5, 2,
                   0,
                   [](int tw, int th) {
                       const int top = (70 - (th + 24)) / 2 + 2;
                       return BoxRect{(160 - tw) / 2, top, (160 - tw) / 2 + tw, top + th};
                   },
                   [](int, int th) {
                       // The picture follows the caption after a 2-pixel gap.
                       const int top = (70 - (th + 24)) / 2 + 2 + th + 2;
                       return BoxRect{68, top, 92, top + 24};
                   }},
        LayoutCase{"two-tone caption grows by 2", 160, 40, "Send", 0, 0, 0, 1,
                   [](int tw, int th) { return BoxRect{4, (40 - th) / 2, 4 + tw, (40 - th) / 2 + th}; }, none},
        LayoutCase{"stretched picture covers the face", 100, 40, "Send", 40, 1, 2, 0,
                   [](int tw, int th) {
                       // The caption stays centred, while the 40-pixel picture is stretched to the
                       // face less 3 pixels on each side.
                       return BoxRect{(100 - tw) / 2, (40 - th) / 2, (100 - tw) / 2 + tw, (40 - th) / 2 + th};
                   },
                   [](int, int) { return BoxRect{3, 3, 97, 37}; }}));

TEST_F(LayoutTest, ALongCaptionWrapsAndWhatDoesNotFitIsCut)
{
    // Wrapped at words within the face less 4 pixels each side.
    KestaButton* wide = make(90, 80, QStringLiteral("Import SMS from a text file"));
    // The caption is wrapped within the 90-pixel face less 4 pixels on each side, so the text is
    // measured at 82 to match.
    const BoxRect wrapped = wide->internals().CaptionRect;
    const int line = QFontMetrics(wide->internals().OffscreenDC->font()).height();
    EXPECT_GE(wrapped.height(), 2 * line);
    EXPECT_GE(wrapped.Left, 4);
    EXPECT_LE(wrapped.Right, 86);
    EXPECT_EQ(QSize(wrapped.width(), wrapped.height()), measured(*wide, wide->Caption(), 82));

    // Too tall for the face: the bottom stops 5 pixels above the edge, the top 4 below.
    KestaButton* low = make(90, 24, QStringLiteral("Import SMS from a text file"));
    EXPECT_EQ(low->internals().CaptionRect.Top, 4);
    EXPECT_EQ(low->internals().CaptionRect.Bottom, 19);

    // A word wider than the face keeps its width and is cut at the band's edges.
    KestaButton* narrow = make(50, 30, QStringLiteral("Supercalifragilistic"));
    // The band runs from 4 to 50 - 4 = 46, however wide the word is.
    EXPECT_EQ(narrow->internals().CaptionRect.Left, 4);
    EXPECT_EQ(narrow->internals().CaptionRect.Right, 46);
}

TEST_F(LayoutTest, SlantedEdgesNarrowTheFace)
{
    KestaButton* b = make(60, 20, QStringLiteral("Go"));
    // The shape is set before the alignment because setting a shape resets the caption to centred,
    // as the properties test shows.
    b->setButtonShape(1);
    b->setCaptionAlign(0);
    // The slant is 21 pixels; a third of it stays usable: the band starts at 17.
    EXPECT_EQ(b->internals().CaptionRect.Left, 21);
    b->setButtonShape(2);
    b->setCaptionAlign(1);
    // The band ends a third of the way into the slant, at 39 + 21 / 3 = 46.
    EXPECT_EQ(b->internals().CaptionRect.Right, 42);
}

TEST_F(LayoutTest, AFittedPictureKeepsItsProportions)
{
    KestaButton* b = make(100, 50, QString());
    QImage wide(64, 32, QImage::Format_RGB32);
    wide.fill(Qt::white);
    b->setPicture(ButtonPicture::bitmap(wide));
    b->setPictureSize(4);
    // 64 x 32 fitted into 88 x 38 is 76 x 38, centred.
    EXPECT_EQ(b->internals().PictureRect, (BoxRect{12, 6, 88, 44}));
    EXPECT_EQ(b->internals().ScaledPicture.size(), QSize(76, 38));

    struct Fit {
        QSize picture, box, fitted;
    };
    // The tighter of the two ratios wins, and pictures may grow. 32 by 16 into 48 by 48 is limited
    // by width (48 by 24). Into 20 by 40 it is also limited by width (20 by 10). 64 by 64 into 100
    // by 50 is limited by height (50 by 50).
    for (const Fit& f : {Fit{{32, 16}, {48, 48}, {48, 24}}, Fit{{32, 16}, {20, 40}, {20, 10}},
                         Fit{{64, 64}, {100, 50}, {50, 50}}}) {
        QImage image(f.picture, QImage::Format_RGB32);
        image.fill(Qt::white);
        b->setPicture(ButtonPicture::bitmap(image));
        int w = 0, h = 0;
        KestaButtonProbe::fitPictureSize(*b, f.box.width(), f.box.height(), w, h);
        EXPECT_EQ(QSize(w, h), f.fitted);
    }
}

TEST_F(LayoutTest, APictureShapedButtonIsNudgedWhilePressedWithTheMouseOverIt)
{
    KestaButton* b = make(60, 60, QString());
    b->move(20, 30);
    b->setPicture(square(32));
    // Shape 7 is a picture shape and custom click 4 is the nudge; together they move the button by
    // one pixel right and down while it is pressed with the mouse over it.
    b->setButtonShape(7);
    b->setCustomClick(4);
    const QRect designed = b->geometry();

    // Replaces all state flags at once, standing for a press with the mouse over the button.
    KestaButtonProbe::setStateFlags(*b, KestaButtonState::Pressed | KestaButtonState::MouseOver);
    EXPECT_TRUE(KestaButtonProbe::applyCustomClickOffset(*b));
    EXPECT_EQ(b->geometry(), designed.translated(1, 1));
    EXPECT_FALSE(KestaButtonProbe::applyCustomClickOffset(*b)) << "moved once only";

    // The mouse leaves: back in place, the same size.
    KestaButtonProbe::setStateFlags(*b, KestaButtonState::Pressed | KestaButtonState::Nudged);
    EXPECT_FALSE(KestaButtonProbe::applyCustomClickOffset(*b));
    EXPECT_EQ(b->geometry(), designed);
    EXPECT_EQ(b->internals().StateFlags & KestaButtonState::Nudged, 0);
}

}  // namespace
