// The button's off-screen surface and its tools, and the caches the property
// writers refresh: the colours derived from the face colour, the caption font and
// the picture's size and kind.
#include "controls/button/KestaButton.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using namespace ButtonColors;

namespace {

// Returns the primary screen's logical vertical DPI, or 96 when there is no screen.
double screenDpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Returns the primary screen's height or width in pixels, or 0 when there is no screen. With 0,
// DrawGradient's ratio is 0 and it always uses two-pixel bands.
double screenPixels(bool vertical)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    return vertical ? screen->size().height() : screen->size().width();
}

}  // namespace

// Keys are matched without regard to case, and any other key changes nothing. BackColor derives
// the face, shade, hover and light colours from the back and hover colours, depending on the
// style. Font and Picture refresh the surface's font and the picture's kind and size.
void KestaButton::RefreshCache(const QString& what)
{
    if (what.compare(QLatin1String("BackColor"), Qt::CaseInsensitive) == 0) {
        FaceRGB = ShadeRGB = TranslateColor(backColor_);
        HoverFaceRGB = TranslateColor(hoverBackColor_);
        switch (buttonStyle_) {
        case 7:
            FaceRGB = ShiftColor(FaceRGB, 31);
            ShadeRGB = ShiftColor(0x808080, -16);
            HoverFaceRGB = ShiftColor(HoverFaceRGB, 31);
            LightRGB = ShiftColor(0x808080, 16, true);
            break;
        // Style 2 derives its shade from the face colour after that colour has already been
        // lightened.
        case 2:
            FaceRGB = ShiftColor(FaceRGB, 48, true);
            ShadeRGB = ShiftColor(FaceRGB, -32, true);
            HoverFaceRGB = ShiftColor(HoverFaceRGB, 48, true);
            LightRGB = ShiftColor(0xFFFFFF, -32, true);
            break;
        case 3:
            ShadeRGB = ShiftColor(0x808080, 12);
            LightRGB = ShiftColor(ShadeRGB, 31);
            break;
        default:
            LightRGB = ShiftColor(0xFFFFFF, -32);
            break;
        }
    } else if (what.compare(QLatin1String("Font"), Qt::CaseInsensitive) == 0) {
        // Without a surface there is nothing to select the font into, so BufferDC calls this again
        // once it has created one.
        if (!OffscreenDC)
            return;
        // The caption font is sized in whole pixels from its points, halves to even.
        const QFont surfaceFont = font();
        QFont caption(surfaceFont.family().left(31));
        const double points = surfaceFont.pointSizeF();
        // Fonts given in pixels report no point size and keep their pixel size. For example, 9 pt
        // at 96 DPI gives 12 px, and 7.875 pt gives 10.5, which rounds to 10.
        const int pixels =
            points > 0 ? int(std::nearbyint(points * screenDpiY() / 72.0)) : surfaceFont.pixelSize();
        caption.setPixelSize(std::max(1, pixels));
        caption.setWeight(surfaceFont.weight());
        caption.setItalic(surfaceFont.italic());
        caption.setUnderline(surfaceFont.underline());
        caption.setStrikeOut(surfaceFont.strikeOut());
        caption.setStyleStrategy(surfaceFont.styleStrategy());  // drawn smooth or crisp as the font asks
        // Only the first selection records the surface's original font.
        QFont previous = OffscreenDC->selectFont(caption);
        if (!InitialFont)
            InitialFont = previous;
    } else if (what.compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0) {
        // With no picture, its kind is left as it was.
        if (picture_.isNone()) {
            ScaledPicture = QImage();
            PictureWidth = PictureHeight = 0;
            return;
        }
        PictureKind = picture_.kind() == ButtonPicture::Kind::Icon ? 1 : 0;
        PictureWidth = picture_.size().width();
        PictureHeight = picture_.size().height();
    }
}

// The false call copies the composed image onto the control's surface. The true call creates the
// surface once, keeps its first brush and pen for SelectGdiTool to restore, and selects a black
// buffer of the widget's size only the first time. A zero-sized widget gets a null image, so
// nothing is composed.
void KestaButton::BufferDC(bool create)
{
    if (!create) {
        if (OffscreenDC)
            controlSurface_.copyFrom(*OffscreenDC, width(), height());
        return;
    }
    if (!OffscreenDC) {
        OffscreenDC = std::make_unique<DrawingSurface>();
        // The background mode the button has always given its surface.
        OffscreenDC->setBackgroundMode(3);
        InitialBrush = OffscreenDC->selectBrush(0);
        InitialPen = OffscreenDC->selectPen(SurfacePen{0, 1, 0});
    }
    RefreshCache(QStringLiteral("Font"));
    if (!InitialBitmap) {
        QImage buffer;
        if (width() > 0 && height() > 0) {
            buffer = QImage(width(), height(), QImage::Format_RGB32);
            buffer.fill(Qt::black);
        }
        InitialBitmap = OffscreenDC->selectBitmap(buffer);
    }
}

// Whatever `dc` is passed, brushes and pens go to the off-screen surface. Type 0 sets a brush (and
// a pen of the same colour when penToo is set), type 1 sets a pen, and type 2 sets `dc`'s text
// colour. With no surface, even the text colour is left unset.
void KestaButton::SelectGdiTool(bool set, DrawingSurface& dc, int type, OleColor colour, bool penToo, int width,
                                int, int style)
{
    if (!OffscreenDC)
        return;
    // Brushes and pens always go to the off-screen surface; the one replaced is dropped.
    if (!set) {
        OffscreenDC->selectBrush(InitialBrush);
        OffscreenDC->selectPen(InitialPen);
        return;
    }
    switch (type) {
    case 0:
        OffscreenDC->selectBrush(colour);
        if (penToo)
            OffscreenDC->selectPen(SurfacePen{style, width, colour});
        break;
    case 1: OffscreenDC->selectPen(SurfacePen{style, width, colour}); break;
    case 2: dc.setTextColour(TranslateColor(colour)); break;
    default: break;
    }
}

// A line colour of -1 outlines the rectangle with a one-pixel pen in the fill colour. Otherwise
// the pen is set first and the brush alone afterwards.
void KestaButton::DrawRect(DrawingSurface& dc, int x1, int y1, int x2, int y2, OleColor fillColor,
                           OleColor lineColor, int lineWidth, int penStyle)
{
    if (lineColor != -1)
        SelectGdiTool(true, dc, 1, lineColor, false, lineWidth, 0, penStyle);
    SelectGdiTool(true, dc, 0, fillColor, lineColor == -1, 1, 0, 0);
    dc.rectangle(x1, y1, x2, y2);
}

void KestaButton::DrawGradient(OleColor nearColour, OleColor farColour)
{
    if (!OffscreenDC)
        return;
    // Modes 3 and 4 lay strips from top to bottom, and every other mode from left to right.
    const bool vertical = gradientMode_ == 3 || gradientMode_ == 4;
    const int extent = vertical ? height() : width();
    // Faces larger than a quarter of the screen get bands of two pixels.
    int band = 1;
    int n = extent;
    // For example, a 600-pixel face on a 1920-pixel screen gives 1920/600 = 3, which is below 4,
    // so it gets 300 strips of 2 px. A 400-pixel face gives 4 and keeps 400 strips of 1 px.
    if (extent > 0 && int(screenPixels(vertical)) / extent < 4) {
        band = 2;
        n = extent / 2;
    }
    const std::vector<OleColor> table = BuildGradientTable(n, nearColour, farColour);
    // Odd modes start with the near colour at the top or left, and even modes reverse the table.
    const bool forward = gradientMode_ % 2 == 1;
    for (int i = 0; i < n; ++i) {
        const OleColor colour = table[std::size_t(forward ? i : n - 1 - i)];
        if (vertical)
            DrawRect(*OffscreenDC, 0, i * band, width(), i * band + band, colour, -1, 0, 0);
        else
            DrawRect(*OffscreenDC, i * band, 0, i * band + band, height(), colour, -1, 0, 0);
    }
}
