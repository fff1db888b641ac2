// The button's public face: its caption rule, property writers with their range
// tests and refusals, Refresh and DelayDrawing.
#include "controls/button/KestaButton.h"

#include "controls/button/ButtonHost.h"
#include "platform/Dialogs.h"

#include <QFontMetrics>

using namespace ButtonColors;

CaptionParts parseCaption(const QString& caption)
{
    CaptionParts parts;
    QString line;
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        const QChar next = i + 1 < caption.size() ? caption.at(i + 1) : QChar();
        if (c == QLatin1Char('|') && next == QLatin1Char('|')) {
            parts.lines << line;
            line.clear();
            ++i;
        } else if (c == QLatin1Char('&')) {
            if (next == QLatin1Char('&')) {
                line += QLatin1Char('&');
                ++i;
            } else {
                // The last single "&" marks the access key; one that ends the text marks none.
                parts.marked = true;
                parts.accessKey = next.isNull() ? QChar() : next.toUpper();
                parts.accessLine = next.isNull() ? -1 : int(parts.lines.size());
                parts.accessPos = next.isNull() ? -1 : int(line.size());
            }
        } else {
            line += c;
        }
    }
    parts.lines << line;
    return parts;
}

KestaButton::KestaButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves are followed without a button held: the hover starts at the first one.
    setMouseTracking(true);
    // Every pixel inside the outline is the button's own: nothing beneath is repainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitProperties();
}

KestaButton::KestaButton(const QString& caption, QWidget* parent) : KestaButton(parent)
{
    setCaption(caption);
}

void KestaButton::designMessage(const QString& text)
{
    // Refusals and warnings show a message only in design mode; at run time they are silent.
    if (ButtonHost::designMode())
        platform::MsgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Information);
}

void KestaButton::keepCaption(const QString& caption)
{
    caption_ = caption;
    parts_ = parseCaption(caption);
    // The accessible name is the caption without marks, with its lines joined by spaces.
    // updateGeometry is called because sizeHint reads parts_.
    setAccessibleName(parts_.lines.join(QLatin1Char(' ')));
    updateGeometry();
}

void KestaButton::relayout()
{
    bool rescale = false;
    // The flag is passed by reference and is false here; setPicture and setPictureSize pass true.
    CalcCaptionAndPictureRects(rescale);
}

void KestaButton::setButtonStyle(int style)
{
    // Values outside 0 to 7 are ignored. The region is rebuilt for any shape below 4, or when
    // moving into or out of style 5 with a shape below 7: style 2 to 5 with shape 5 rebuilds,
    // while 2 to 3 with shape 5 does not.
    if (style < 0 || style > 7)
        return;
    const int old = buttonStyle_;
    buttonStyle_ = style;
    if (((old == 5 || style == 5) && buttonShape_ < 7) || buttonShape_ < 4)
        BuildButtonRegion();
    relayout();
    RefreshCache(QStringLiteral("BackColor"));
    RedrawButton();
    notify("BackStyle");
}

void KestaButton::setMode(int mode)
{
    // Leaving mode 2 calls OptionGroupAction(-1) and entering it calls OptionGroupAction(1). Going
    // from mode 1 or 2 to 0 clears the value, with its own redraw and notify, before mode_
    // changes.
    if (mode < 0 || mode > 2)
        return;
    bool unused = false;
    if (mode_ == 2 && mode < 2)
        OptionGroupAction(-1, unused);
    else if (mode == 2 && mode_ < 2)
        OptionGroupAction(1, unused);
    if (mode == 0 && (mode_ == 1 || mode_ == 2))
        setValue(false);
    mode_ = mode;
    RedrawButton();
    notify("Mode");
}

void KestaButton::setCaption(const QString& caption)
{
    const CaptionParts parts = parseCaption(caption);
    // A caption without an access mark keeps the key the button had.
    if (parts.marked) {
        if (shortcutId_ != 0)
            releaseShortcut(shortcutId_);
        shortcutId_ = 0;
        if (!parts.accessKey.isNull())
            shortcutId_ = grabShortcut(QKeySequence(Qt::ALT | QKeySequence(QString(parts.accessKey))[0].key()));
    }
    keepCaption(caption);
    relayout();
    RedrawButton();
    notify("Caption");
}

void KestaButton::setCaptionAlign(int align)
{
    if (align < 0 || align > 2)
        return;
    // Left or right alignment is refused while a picture has some size and pictureAlign_ is 4 or
    // 5. With picture alignment 4 and a 16x16 picture, 0 is refused and 2 is taken.
    if (align == 2 || PictureWidth + PictureHeight < 1 || pictureAlign_ < 4) {
        captionAlign_ = align;
        relayout();
        RedrawButton();
        notify("CapAlign");
    } else {
        designMessage(QStringLiteral("When button images are aligned top/bottom center, \n"
                                     "button captions can only be center aligned"));
    }
}

void KestaButton::setCaptionStyle(int style)
{
    if (style < 0 || style > 2)
        return;
    captionStyle_ = style;
    notify("CapStyle");
    // The style is stored and reported even for an empty caption; only the layout and redraw are
    // skipped.
    if (!caption_.isEmpty()) {
        relayout();
        RedrawButton();
    }
}

void KestaButton::setCustomClick(int direction)
{
    if (direction < 0 || direction > 8)
        return;
    // The value is stored even when the warning shows.
    if (direction >= 1 && buttonShape_ < 7)
        designMessage(QStringLiteral("This property has no effect unless the Button Shape is a custom shape."));
    customClick_ = direction;
    notify("CustomClick");
}

void KestaButton::setButtonShape(int shape)
{
    if (shape < 0 || shape > 8)
        return;
    // Shapes 7 and 8 are refused without a picture or when PictureKind is 1. The picture size is
    // forced to 4 (48 pixels) with drawing held, and the hold is then cleared by assignment, which
    // redraws nothing; the DelayDrawing(false) below gives the refresh. The caption alignment is
    // reset to centre for every shape.
    if (shape >= 7) {
        if (picture_.isNone() || PictureKind == 1) {
            designMessage(
                QStringLiteral("The Picture Property must be assigned first and must be a bitmap or JPEG."));
            return;
        }
        if (PictureSize() != 4) {
            DelayDrawing(true);
            setPictureSize(4);
            DrawingDelayed = false;
        }
    }
    buttonShape_ = shape;
    captionAlign_ = 2;
    HandleResize();
    DelayDrawing(false);
    notify("Shape");
}

void KestaButton::setPicture(const ButtonPicture& picture)
{
    picture_ = picture;
    // A pixel size of 0 becomes 16, which is picture size 0.
    if (PicturePixelSize == 0)
        PicturePixelSize = 16;
    RefreshCache(QStringLiteral("Picture"));
    if (buttonShape_ < 7) {
        bool rescale = true;
        CalcCaptionAndPictureRects(rescale);
        RedrawButton();
    } else {
        // On a custom shape, removing the picture or giving an icon falls back to shape 0 before
        // HandleResize runs.
        if (picture_.isNone()) {
            setButtonShape(0);
        } else if (picture_.kind() == ButtonPicture::Kind::Icon) {
            setButtonShape(0);
            designMessage(QStringLiteral("Icons cannot be used for custom buttons. Only use bitmaps or JPEGs.\n"
                                         "Button was changed to Rectangular shaped."));
        }
        HandleResize();
    }
    notify("Image");
}

void KestaButton::setPictureAlign(int align)
{
    if (align < 0 || align > 5)
        return;
    pictureAlign_ = align;
    // Alignments 4 and 5 force a centred caption through setCaptionAlign(2), which is always taken
    // and itself lays out, redraws and notifies; the layout and redraw below then run a second
    // time.
    if (align >= 4)
        setCaptionAlign(2);
    relayout();
    RedrawButton();
    notify("ImgAlign");
}

void KestaButton::EnabledChanged()
{
    // In this case the region is rebuilt and laid out with drawing held, and DelayDrawing(false)
    // then gives one refresh.
    if (buttonStyle_ == 3 && mode_ == 0 && buttonShape_ < 4) {
        // Style 3 trims its corners only while enabled.
        DelayDrawing(true);
        BuildButtonRegion();
        relayout();
        DelayDrawing(false);
    } else {
        RedrawButton();
    }
    notify("Enabled");
}

void KestaButton::setShowFocusRect(bool show)
{
    showFocusRect_ = show;
    // While the DefaultLook flag is set, run time clears it and redraws; in design mode the flag
    // stays and only the message shows.
    if (StateFlags & DefaultLook) {
        if (!ButtonHost::designMode()) {
            StateFlags &= ~DefaultLook;
            RedrawButton();
        } else {
            designMessage(
                QStringLiteral("The focus rectangle may appear on default buttons ONLY while in design mode, \n"
                               "but will not appear when the form is running."));
        }
    } else {
        RedrawButton();
    }
    notify("Focus");
}

void KestaButton::setValue(bool value)
{
    // False is always taken. True is refused only in mode 0, and in mode 2 it calls
    // OptionGroupAction(0).
    if (value && mode_ == 0) {
        designMessage(QStringLiteral("This property is not applicable for command button modes."));
        return;
    }
    value_ = value;
    if (value && mode_ == 2) {
        bool unused = false;
        OptionGroupAction(0, unused);
    }
    RedrawButton();
    notify("Value");
}

int KestaButton::PictureSize() const
{
    // 16 pixels are size 0, 48 are size 4.
    const int edge = PicturePixelSize == 0 ? 16 : PicturePixelSize;
    // Integer division means 32 pixels give 2 and 20 pixels give 0.
    return edge / 8 - 2;
}

void KestaButton::setPictureSize(int size)
{
    if (size < 0 || size > 4)
        return;
    if (buttonShape_ >= 7) {
        designMessage(QStringLiteral("The picture size cannot be changed for Shaped buttons"));
        return;
    }
    // This is the inverse of PictureSize: size 3 gives 40 pixels.
    PicturePixelSize = (size + 2) * 8;
    bool rescale = true;
    CalcCaptionAndPictureRects(rescale);
    RedrawButton();
    notify("ImgSize");
}

void KestaButton::setMousePointer(int pointer)
{
    mousePointer_ = static_cast<qint16>(pointer);
    applyCursor();
    notify("mPointer");
}

void KestaButton::setMouseIcon(const ButtonPicture& icon)
{
    // The surface takes only icons and cursors as mouse icons.
    if (!icon.isNone() && icon.kind() != ButtonPicture::Kind::Icon) {
        if (ButtonHost::designMode())
            platform::MsgBox(QStringLiteral("Invalid property value"), platform::MsgButtons::OK,
                             platform::MsgIcon::None, QStringLiteral("Select .ico Or .cur Files Only"));
        return;
    }
    mouseIcon_ = icon;
    applyCursor();
    if (!icon.isNone()) {
        setMousePointer(99);
        notify("mIcon");
    }
}

void KestaButton::applyCursor()
{
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,    Qt::ArrowCursor,     Qt::CrossCursor,    Qt::IBeamCursor,    Qt::ArrowCursor,
        Qt::SizeAllCursor,  Qt::SizeBDiagCursor, Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor,  Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    // Pointer 99 with an icon builds a cursor from the image at its hot spot. Values 1 to 15 index
    // the table, for example 11 gives WaitCursor. Pointer 0, negative values, 16 and above, and 99
    // without an icon unset the cursor.
    if (mousePointer_ == 99 && !mouseIcon_.isNone())
        setCursor(QCursor(QPixmap::fromImage(mouseIcon_.image()), mouseIcon_.hotSpot().x(),
                          mouseIcon_.hotSpot().y()));
    else if (mousePointer_ > 0 && mousePointer_ < int(std::size(shapes)))
        setCursor(shapes[mousePointer_]);
    else
        unsetCursor();
}

void KestaButton::FontChanged()
{
    RefreshCache(QStringLiteral("Font"));
    relayout();
    RedrawButton();
    notify("Font");
}

int KestaButton::FontStyle() const
{
    const QFont f = font();
    // Bold is 2, italic 4 and underline 8, so bold italic reads 6; setFontStyle tests the same
    // bits.
    return 2 * int(f.bold()) + 4 * int(f.italic()) + 8 * int(f.underline());
}

void KestaButton::setFontStyle(int style)
{
    QFont f = font();
    f.setBold((style & 2) != 0);
    f.setItalic((style & 4) != 0);
    f.setUnderline((style & 8) != 0);
    // After the font is set, the same cache refresh and layout as FontChanged follow, with the
    // notify before the redraw.
    setFontQuietly(f);
    RefreshCache(QStringLiteral("Font"));
    relayout();
    notify("Font");
    RedrawButton();
}

void KestaButton::setForeColor(OleColor colour)
{
    if (colour == foreColor_)
        return;
    foreColor_ = colour;
    // hoverColorLocks_ is 0 to 3, where 1 means the hover background has its own colour, 2 the
    // hover caption and 3 both. foreColor_ is assigned first, so setHoverForeColor sees the two
    // colours as equal and does not set a lock.
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 1)
        setHoverForeColor(colour);
    DrawingDelayed = false;
    RedrawButton();
    notify("cFore");
}

void KestaButton::setBackColor(OleColor colour)
{
    // Unlike setForeColor, an unchanged colour is still written and redrawn. While a gradient is
    // on, the hover background follows the gradient colour.
    backColor_ = colour;
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2)
        setHoverBackColor(gradientMode_ != 0 ? gradientColor_ : colour);
    RefreshCache(QStringLiteral("BackColor"));
    RedrawButton();
    notify("cBack");
}

void KestaButton::setGradientColor(OleColor colour)
{
    // hoverBackColor_ is written directly, bypassing setHoverBackColor, so the locks do not
    // change.
    if ((hoverColorLocks_ == 0 || hoverColorLocks_ == 2) && gradientMode_ > 0)
        hoverBackColor_ = colour;
    gradientColor_ = colour;
    RefreshCache(QStringLiteral("BackColor"));
    if (gradientMode_ != 0)
        RedrawButton();
    notify("cGradient");
}

void KestaButton::setGradientMode(int mode)
{
    if (mode < 0 || mode > 4)
        return;
    gradientMode_ = mode;
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2) {
        // While the hover background follows, it takes the plain background in mode 0 and the
        // gradient colour in any other mode.
        hoverBackColor_ = mode == 0 ? backColor_ : gradientColor_;
        RefreshCache(QStringLiteral("BackColor"));
    }
    RedrawButton();
    notify("Gradient");
}

void KestaButton::setResetDefaultColors(bool reset)
{
    // The reset acts only when true is written in design mode. setHoverColorLocks(0) comes after
    // the colour setters, so the hover colours copy the reset colours.
    if (!reset || !ButtonHost::designMode())
        return;
    DelayDrawing(true);
    backColor_ = kButtonFace;
    setForeColor(kButtonText);
    setGradientColor(kButtonFace);
    setGradientMode(0);
    setHoverColorLocks(0);
    RefreshCache(QStringLiteral("BackColor"));
    DelayDrawing(false);
    notify("cGradient");
    notify("cBack");
}

void KestaButton::setHoverColorLocks(int locks)
{
    // Each part that is not locked copies its base colour, and its notify is sent only then.
    hoverColorLocks_ = locks;
    if (locks == 0 || locks == 2) {
        hoverBackColor_ = gradientMode_ != 0 ? gradientColor_ : backColor_;
        notify("cBHover");
    }
    if (locks == 0 || locks == 1) {
        hoverForeColor_ = foreColor_;
        notify("cFHover");
    }
    RefreshCache(QStringLiteral("BackColor"));
    notify("LockHover");
}

void KestaButton::setHoverForeColor(OleColor colour)
{
    if (colour == hoverForeColor_)
        return;
    hoverForeColor_ = colour;
    notify("cFHover");
    // A hover caption colour of its own stops following the caption colour.
    if (colour != foreColor_) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 2;
        else if (hoverColorLocks_ == 1)
            hoverColorLocks_ = 3;
    }
    notify("cFHover");
}

void KestaButton::setHoverBackColor(OleColor colour)
{
    if (colour == hoverBackColor_)
        return;
    hoverBackColor_ = colour;
    // For example, locks 2 with a new background colour become 3.
    if (colour != backColor_) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 1;
        else if (hoverColorLocks_ == 2)
            hoverColorLocks_ = 3;
    }
    RefreshCache(QStringLiteral("BackColor"));
    notify("cBHover");
}

void KestaButton::Refresh()
{
    // The hold is cleared first, so Refresh draws even after DelayDrawing(true).
    DrawingDelayed = false;
    RedrawButton();
}

void KestaButton::DelayDrawing(bool delay)
{
    // True only sets the hold; false ends it and refreshes at once.
    DrawingDelayed = delay;
    if (!delay)
        Refresh();
}

QSize KestaButton::sizeHint() const
{
    // The width is the widest parsed line plus 24 and the height is the line count times the font
    // height plus 12, with "&" marks not counted: two lines, the widest 60 pixels, at a height of
    // 15 give 84 x 42.
    const QFontMetrics fm(font());
    int width = 0;
    for (const QString& line : parts_.lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return QSize(width + 24, int(parts_.lines.size()) * fm.height() + 12);
}
