#pragma once

// The command button every window uses: its properties and events, its stored
// settings, its colours, where its caption and picture go, its outline, how it is
// drawn in each of its eight styles, and how it answers the mouse and the keyboard.

#include "controls/button/ButtonColors.h"
#include "controls/button/ButtonPicture.h"
#include "controls/button/DrawingSurface.h"
#include "controls/button/PropertyBag.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QMimeData;

// What a caption shows: "&x" makes x the access key (underlined), "&&" shows
// one "&", "||" breaks the line. When several single "&" appear the last one counts.
struct CaptionParts {
    QStringList lines;
    QChar accessKey;      // null when the caption has none
    bool marked = false;  // a single "&" was found (also when it ends the text)
    int accessLine = -1;  // where the underlined letter stands
    int accessPos = -1;
};
CaptionParts parseCaption(const QString& caption);

// A rectangle of the layout; its right and bottom edges are not part of it.
struct BoxRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    friend bool operator==(const BoxRect&, const BoxRect&) = default;
    QRect toQRect() const { return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)); }
    void moveBy(int dx, int dy)
    {
        Left += dx;
        Right += dx;
        Top += dy;
        Bottom += dy;
    }
};

// What one redraw hands from the painter of its style to the shared drawing steps:
// the outline as three nested rings of four sides (and the points of a focus line),
// one colour per ring side, 1 to 12 (-1: side not drawn), the look chosen, and how
// the face of a shaped button was prepared.
using RingPointList = std::array<QPoint, 16>;
using RingColourList = std::array<OleColor, 13>;

// The private state all parts of the button share.
struct KestaButtonState {
    // StateFlags bits.
    static constexpr int DefaultLook = 1;
    static constexpr int Pressed = 2;
    static constexpr int MouseOver = 4;
    static constexpr int Nudged = 0x400;

    std::unique_ptr<DrawingSurface> OffscreenDC;  // every redraw paints here first
    std::optional<QImage> InitialBitmap;          // set while the buffer bitmap is selected
    SurfacePen InitialPen;
    OleColor InitialBrush = 0;
    std::optional<QFont> InitialFont;
    std::optional<QRegion> InnerRegion1, InnerRegion2;  // the outline inset by 1 and 2 pixels
    int SlantLeftX = 0;
    int SlantRightX = 0;
    int StateFlags = 0;
    BoxRect CaptionRect;
    BoxRect PictureRect;
    QImage ScaledPicture;
    int ScaledPictureWidth = 0, ScaledPictureHeight = 0;
    int PicturePixelSize = 0;  // 0 counts as 16
    int PictureWidth = 0, PictureHeight = 0;
    int PictureKind = 0;  // 0 bitmap, 1 icon
    bool DrawingDelayed = false;
    OleColor FaceRGB = 0, ShadeRGB = 0, HoverFaceRGB = 0, LightRGB = 0;
    int LastMouseButton = 0;
    bool HoverTracking = false;
    OleColor AmbientBackRGB = 0;
    bool AmbientDisplayAsDefault = false;  // the window shows this button as its default one
    bool PressedFlag = false;
    QString Tag;  // the container window's handle as decimal text
};

// Runs every 50 ms while the mouse is over a button: finds the button through its
// window's properties and ends the hover once the mouse has left it.
void HoverTimerProc(QWidget* window, int id);

class KestaButton : public QWidget, private KestaButtonState {
    Q_OBJECT
public:
    static constexpr int HoverTimerId = 237;

    // A new button, as when placed on a window.
    explicit KestaButton(QWidget* parent = nullptr);
    KestaButton(const QString& caption, QWidget* parent = nullptr);
    ~KestaButton() override;

    // Properties, in the order the control declares them. Writers ignore values out
    // of their range; refusals explain themselves only while windows are designed.
    int ButtonStyle() const { return buttonStyle_; }
    void setButtonStyle(int style);
    int Mode() const { return mode_; }
    void setMode(int mode);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    int CaptionAlign() const { return captionAlign_; }
    void setCaptionAlign(int align);
    int CaptionStyle() const { return captionStyle_; }
    void setCaptionStyle(int style);
    int CustomClick() const { return customClick_; }
    void setCustomClick(int direction);
    int ButtonShape() const { return buttonShape_; }
    void setButtonShape(int shape);
    ButtonPicture Picture() const { return picture_; }
    void setPicture(const ButtonPicture& picture);
    int PictureAlign() const { return pictureAlign_; }
    void setPictureAlign(int align);
    // Enabled and Visible are the widget's own: setEnabled(), setVisible(), isEnabled(), isHidden().
    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool show);
    bool Value() const { return value_; }
    void setValue(bool value);
    int PictureSize() const;
    void setPictureSize(int size);
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    ButtonPicture MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const ButtonPicture& icon);
    // Font is the widget's own: font(), setFont().
    int FontStyle() const;
    void setFontStyle(int style);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor colour);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor colour);
    OleColor GradientColor() const { return gradientColor_; }
    void setGradientColor(OleColor colour);
    int GradientMode() const { return gradientMode_; }
    void setGradientMode(int mode);
    bool ResetDefaultColors() const { return false; }
    void setResetDefaultColors(bool reset);
    int HoverColorLocks() const { return hoverColorLocks_; }
    void setHoverColorLocks(int locks);
    OleColor HoverForeColor() const { return hoverForeColor_; }
    void setHoverForeColor(OleColor colour);
    OleColor HoverBackColor() const { return hoverBackColor_; }
    void setHoverBackColor(OleColor colour);
    const DrawingSurface& hDC() const { return controlSurface_; }
    QWidget* hwnd() { return this; }
    QString Tag() const { return KestaButtonState::Tag; }
    void setTag(const QString& tag) { KestaButtonState::Tag = tag; }

    // The window's own settings of a button, like Visible: Enter anywhere in the window
    // reaches its default button (one per window), Escape its cancel button.
    bool Default() const { return default_; }
    void setDefault(bool on);
    bool Cancel() const { return cancel_; }
    void setCancel(bool on);

    // Clicks the button as a left click on it would; a disabled button does nothing.
    void click();

    // Ends a delay and redraws.
    void Refresh();
    // Batches several changes into one redraw: nothing is painted until it ends.
    void DelayDrawing(bool delay);

    // What the window holding the button asks of it: a new button's settings, a
    // stored button read back, its settings written out (equal-to-default ones left out).
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The shared private state, read by the painters' tests.
    const KestaButtonState& internals() const { return *this; }

    QSize sizeHint() const override;

signals:
    // Events, in the order the control declares them. Arguments given by reference may
    // be changed by the handler; the drag and drop ones then decide what the drop does.
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseOnButton(bool onButton);
    // Raised by a left click, Space while focused, or the access key (Alt+letter, and
    // Enter or Escape on the window's default or cancel button).
    void Click();
    void DoubleClick(int button);
    void OLECompleteDrag(int& effect);
    void OLEDragDrop(const QMimeData* data, int& effect, int button, int shift, float x, float y);
    void OLEDragOver(const QMimeData* data, int& effect, int button, int shift, float x, float y, int state);
    void OLEGiveFeedback(int& effect, bool& defaultCursors);
    void OLESetData(const QMimeData* data, int& dataFormat);
    void OLEStartDrag(const QMimeData* data, int& allowedEffects);

    // A stored setting changed: the window should store the button's settings again.
    void PropertyChanged(const QString& key);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;

private:
    friend void HoverTimerProc(QWidget* window, int id);
    friend struct KestaButtonProbe;  // tests

    // The host's side.
    void notify(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }
    void designMessage(const QString& text);
    QWidget* parentForm() const;
    void takeContainer();
    // Sets the widget's own font without the writer's side effects.
    void setFontQuietly(const QFont& font);
    void applyCursor();
    void keepCaption(const QString& caption);

    // Drawing: one redraw composes the button off-screen through the painter of its
    // style and shows it in one copy.
    void RedrawButton();
    bool ComposeButton();
    void DrawButtonFace(OleColor face, int& state, int& shaped, OleColor gradient, OleColor hover);
    void PrepareShapedFace(int& shaped);
    void DrawBorderRings(RingPointList& points, const RingColourList& colours, int outerStyle);
    void DrawFocusIndicator(OleColor colour, bool asPolyline, bool aroundCaption, RingPointList& points);
    void DrawCaptionAndPicture(OleColor face, OleColor captionColour, bool down, bool singleDraw);
    void PaintButtonStyle0(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle1(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle2(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle3(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle4(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle5(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle6(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintButtonStyle7(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void PaintFamilyStyle(RingPointList& points, RingColourList& colours, int& look, int& shaped);
    void RefreshCache(const QString& what);
    void BufferDC(bool create);
    void SelectGdiTool(bool set, DrawingSurface& dc, int type, OleColor colour, bool penToo = false,
                       int width = 1, int unused = 0, int style = 0);
    void DrawRect(DrawingSurface& dc, int x1, int y1, int x2, int y2, OleColor fillColor,
                  OleColor lineColor, int lineWidth, int penStyle);
    void DrawGradient(OleColor nearColour, OleColor farColour);

    // Layout, outline and pictures.
    void CalcCaptionAndPictureRects(bool& rescale);
    void relayout();
    void ApplyCustomClickOffset(bool& moved);
    void BuildButtonRegion();
    void FitPictureSize(int maxW, int maxH, int& outW, int& outH) const;
    void PrepareScaledPicture(int w, int h, QRegion* outline);
    void DrawTransparentBitmap(DrawingSurface& dc, BoxRect destRect, const QImage& bitmap, BoxRect srcRect, int& w,
                               int& h);
    void DrawButtonPicture(BoxRect& rc);

    // Input: the click that the mouse, Space and the access keys end in, and what the
    // window tells the button (its default look, its back colour).
    void HandleClick();
    void MouseDownHandling(int button, int shift, QPointF at);
    void AccessKeyPress(int key);
    void AmbientChanged(const QString& name);
    bool pressedOver() const { return (StateFlags & Pressed) && (StateFlags & MouseOver); }
    bool hitButton(QPointF at) const;
    // Enter and Escape of the button's window, for its default and cancel buttons.
    class WindowKeys;
    WindowKeys* windowKeys(bool create);
    // The window shows as its default button the one with the focus, or its default
    // button while the focus is on no other button; the looks follow the focus.
    void refreshDefaultLooks();

    // Life cycle, option groups and the hover poll.
    void HandleResize();
    void OptionGroupAction(int action, bool& anyChecked);
    void StartHoverTimer();
    void HoverTimerCheck(int timerId);
    void EnabledChanged();
    void FontChanged();
    void forwardDrag(QDropEvent* event, int state);

    int buttonStyle_ = 0;
    int mode_ = 0;
    QString caption_;
    int captionAlign_ = 0;
    int captionStyle_ = 0;
    int customClick_ = 0;
    int buttonShape_ = 0;
    ButtonPicture picture_;
    int pictureAlign_ = 0;
    bool showFocusRect_ = false;
    bool value_ = false;
    OleColor backColor_ = 0;
    OleColor gradientColor_ = 0;
    int gradientMode_ = 0;
    int hoverColorLocks_ = 0;
    OleColor hoverForeColor_ = 0;
    OleColor hoverBackColor_ = 0;
    // Kept by the control's own surface.
    OleColor foreColor_ = ButtonColors::kButtonText;
    int mousePointer_ = 0;
    ButtonPicture mouseIcon_;
    DrawingSurface controlSurface_;

    QPointer<QWidget> container_;
    CaptionParts parts_;
    int shortcutId_ = 0;
    int quiet_ = 0;  // the control is setting its own surface's font or enabled state
    DrawingSurface composing_;  // the next look of the control's surface, swapped in when it differs
    bool composeOwed_ = false;  // the surface shows a look the next paint must compose again
    bool clickArmed_ = false;   // a left press began on the button; its release over it clicks
    bool default_ = false, cancel_ = false;
};
