// A button's life with its window: a new button's settings, a stored button read
// back and written out, showing, resizing and ending.
#include "controls/button/KestaButton.h"

#include "controls/button/ButtonHost.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include <stdexcept>

using namespace ButtonColors;

namespace {

// A stored value of the wrong kind reaches the window that reads the button.
[[noreturn]] void wrongKind(const QString& key)
{
    throw std::runtime_error("The stored button setting \"" + key.toStdString() +
                             "\" has a value of the wrong kind.");
}

// A missing key yields the default; a stored value must convert to an int, and one that does not
// throws through wrongKind, naming the key.
int readInt(const PropertyBag& bag, const QString& key, int defaultValue)
{
    const QVariant v = bag.ReadProperty(key, defaultValue);
    bool ok = false;
    const int value = v.toInt(&ok);
    if (!ok)
        wrongKind(key);
    return value;
}

// Accepts a bool or anything that converts to an int, then lets QVariant decide its truth, so a
// stored 0 reads false.
bool readBool(const PropertyBag& bag, const QString& key, bool defaultValue)
{
    const QVariant v = bag.ReadProperty(key, defaultValue);
    if (v.typeId() != QMetaType::Bool && !v.canConvert<int>())
        wrongKind(key);
    return v.toBool();
}

// Only a stored string is accepted, with no conversion tried.
QString readText(const PropertyBag& bag, const QString& key, const QString& defaultValue)
{
    const QVariant v = bag.ReadProperty(key, defaultValue);
    if (v.typeId() != QMetaType::QString)
        wrongKind(key);
    return v.toString();
}

// Demands the exact meta type T, so no conversion is tried; the default is wrapped the same way,
// so an absent key always passes.
template <class T>
T readObject(const PropertyBag& bag, const QString& key, const T& defaultValue)
{
    const QVariant v = bag.ReadProperty(key, QVariant::fromValue(defaultValue));
    if (v.metaType() != QMetaType::fromType<T>())
        wrongKind(key);
    return v.value<T>();
}

// The default that the Image entry is compared with when written: an empty ButtonPicture.
QVariant none()
{
    return QVariant::fromValue(ButtonPicture());
}

bool isMdiMainWindow(QWidget* w)
{
    const auto* main = qobject_cast<QMainWindow*>(w);
    return main && qobject_cast<QMdiArea*>(main->centralWidget());
}

}  // namespace

// Climbs from the parent to the first widget that is a top-level window or whose parent is a
// QMdiSubWindow, returning null when the button has no parent.
QWidget* KestaButton::parentForm() const
{
    QWidget* w = parentWidget();
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        w = w->parentWidget();
    return w;
}

// Records the parent as the container and makes Tag the container's address in decimal, so buttons
// in one container share a Tag; without a container AmbientBackRGB comes from kButtonFace.
void KestaButton::takeContainer()
{
    container_ = parentWidget();
    KestaButtonState::Tag = QString::number(reinterpret_cast<quintptr>(container_.data()));
    AmbientBackRGB = TranslateColor(container_ ? ButtonHost::backColour(container_) : kButtonFace);
}

// While quiet_ is above zero changeEvent ignores the font change; a counter rather than a flag
// lets quiet scopes nest.
void KestaButton::setFontQuietly(const QFont& font)
{
    ++quiet_;
    setFont(font);
    --quiet_;
}

// Settings for a new button: the caption starts as the object name and the font follows the form,
// except on an MDI main window. notify runs last, once every value is in place.
void KestaButton::InitProperties()
{
    takeContainer();
    keepCaption(objectName());
    captionAlign_ = 2;
    showFocusRect_ = true;
    hoverForeColor_ = kButtonText;
    hoverBackColor_ = kButtonFace;
    QWidget* form = parentForm();
    if (form && !isMdiMainWindow(form))
        setFontQuietly(form->font());
    backColor_ = kButtonFace;
    RefreshCache(QStringLiteral("BackColor"));
    for (const char* key : {"Caption", "CapAlign", "Focus", "cFHover", "cBHover", "Font"})
        notify(key);
}

// Reads every setting inside a quiet scope, so setFont and setEnabled apply without FontChanged or
// EnabledChanged; the guard's destructor lowers quiet_ again, also when a read throws. Order
// matters: cBack defaults to the form's back colour and cBHover to the cBack just read. Only
// afterwards are the caches refreshed, the caption applied, a mode 2 button joined to its option
// group, and the region built once through HandleResize.
void KestaButton::ReadProperties(const PropertyBag& bag)
{
    takeContainer();
    DelayDrawing(true);
    {
        // The reads set the surface's font and enabled state directly, as stored.
        struct Quiet {
            int& depth;
            explicit Quiet(int& d) : depth(d) { ++depth; }
            ~Quiet() { --depth; }
        } quiet(quiet_);
        keepCaption(readText(bag, QStringLiteral("Caption"), QString()));
        captionAlign_ = readInt(bag, QStringLiteral("CapAlign"), 2);
        buttonStyle_ = readInt(bag, QStringLiteral("BackStyle"), 0);
        buttonShape_ = readInt(bag, QStringLiteral("Shape"), 0);
        gradientMode_ = readInt(bag, QStringLiteral("Gradient"), 0);
        gradientColor_ = readInt(bag, QStringLiteral("cGradient"), kButtonFace);
        foreColor_ = readInt(bag, QStringLiteral("cFore"), kButtonText);
        setFont(readObject(bag, QStringLiteral("Font"), font()));
        showFocusRect_ = readBool(bag, QStringLiteral("Focus"), true);
        mode_ = readInt(bag, QStringLiteral("Mode"), 0);
        value_ = readBool(bag, QStringLiteral("Value"), false);
        customClick_ = readInt(bag, QStringLiteral("CustomClick"), 0);
        picture_ = readObject(bag, QStringLiteral("Image"), ButtonPicture());
        PicturePixelSize = readInt(bag, QStringLiteral("ImgSize"), 16);
        pictureAlign_ = readInt(bag, QStringLiteral("ImgAlign"), 0);
        hoverForeColor_ = readInt(bag, QStringLiteral("cFHover"), kButtonText);
        setEnabled(readBool(bag, QStringLiteral("Enabled"), true));
        const QWidget* form = parentForm();
        backColor_ = readInt(bag, QStringLiteral("cBack"), form ? ButtonHost::backColour(form) : kButtonFace);
        hoverBackColor_ = readInt(bag, QStringLiteral("cBHover"), backColor_);
        hoverColorLocks_ = readInt(bag, QStringLiteral("LockHover"), 0);
        captionStyle_ = readInt(bag, QStringLiteral("CapStyle"), 0);
        setMouseIcon(readObject(bag, QStringLiteral("mIcon"), mouseIcon_));
        setMousePointer(readInt(bag, QStringLiteral("mPointer"), 0));
    }
    RefreshCache(QStringLiteral("Picture"));
    RefreshCache(QStringLiteral("BackColor"));
    setCaption(caption_);
    if (mode_ == 2) {
        bool unused = false;
        OptionGroupAction(1, unused);
    }
    DrawingDelayed = false;
    HandleResize();
}

// Writes with a default drop the entry when the value equals it, so the bag holds only changed
// settings; Font, Mode, Value and cBack are always written, mIcon only when set. Enabled comes
// from WA_ForceDisabled, the button's own setting rather than one inherited from a disabled
// parent.
void KestaButton::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), caption_, QString());
    bag.WriteProperty(QStringLiteral("CapAlign"), captionAlign_, 2);
    bag.WriteProperty(QStringLiteral("BackStyle"), buttonStyle_, 0);
    bag.WriteProperty(QStringLiteral("Shape"), buttonShape_, 0);
    bag.WriteProperty(QStringLiteral("Font"), font());
    bag.WriteProperty(QStringLiteral("cFore"), foreColor_, kButtonText);
    bag.WriteProperty(QStringLiteral("cFHover"), hoverForeColor_, kButtonText);
    // PropertyBag matches keys regardless of case, so this entry is the one ReadProperties reads
    // as cBHover.
    bag.WriteProperty(QStringLiteral("cBhover"), hoverBackColor_, backColor_);
    bag.WriteProperty(QStringLiteral("Focus"), showFocusRect_, true);
    bag.WriteProperty(QStringLiteral("LockHover"), hoverColorLocks_, 0);
    bag.WriteProperty(QStringLiteral("cGradient"), gradientColor_, kButtonFace);
    bag.WriteProperty(QStringLiteral("Gradient"), gradientMode_, 0);
    bag.WriteProperty(QStringLiteral("CapStyle"), captionStyle_, 0);
    bag.WriteProperty(QStringLiteral("Mode"), mode_);
    bag.WriteProperty(QStringLiteral("Value"), value_);
    bag.WriteProperty(QStringLiteral("CustomClick"), customClick_, 0);
    bag.WriteProperty(QStringLiteral("ImgAlign"), pictureAlign_, 0);
    bag.WriteProperty(QStringLiteral("Image"), QVariant::fromValue(picture_), none());
    bag.WriteProperty(QStringLiteral("ImgSize"), PicturePixelSize, 16);
    bag.WriteProperty(QStringLiteral("Enabled"), !testAttribute(Qt::WA_ForceDisabled), true);
    bag.WriteProperty(QStringLiteral("cBack"), backColor_);
    bag.WriteProperty(QStringLiteral("mPointer"), mousePointer_, 0);
    if (!mouseIcon_.isNone())
        bag.WriteProperty(QStringLiteral("mIcon"), QVariant::fromValue(mouseIcon_));
}

void KestaButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // In design mode, with AmbientDisplayAsDefault set and the focus rectangle on, the button
    // takes DefaultLook, which style 2 paints blue.
    if (ButtonHost::designMode() && AmbientDisplayAsDefault && showFocusRect_) {
        StateFlags |= DefaultLook;
        RedrawButton();
    }
}

void KestaButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    HandleResize();
}

// Replaces the black control surface only when the size changed, hands InitialBitmap to
// OffscreenDC once and releases it, then rebuilds mask and layout and redraws unless drawing is
// delayed; BuildButtonRegion may resize the button and so come back here.
void KestaButton::HandleResize()
{
    if (controlSurface_.bitmap().size() != size()) {
        QImage surface(size(), QImage::Format_RGB32);
        surface.fill(Qt::black);
        controlSurface_.selectBitmap(surface);
    }
    if (OffscreenDC && InitialBitmap) {
        OffscreenDC->selectBitmap(*InitialBitmap);
        InitialBitmap.reset();
    }
    BufferDC(true);
    if (!DrawingDelayed) {
        BuildButtonRegion();
        relayout();
        RedrawButton();
    }
}

void KestaButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Changes made inside a quiet scope still reach QWidget but not the button's own handlers.
    if (quiet_ > 0)
        return;
    if (event->type() == QEvent::EnabledChange)
        EnabledChanged();
    else if (event->type() == QEvent::FontChange)
        FontChanged();
    else if (event->type() == QEvent::PaletteChange)
        AmbientChanged(QStringLiteral("BackColor"));  // the container's colours reach the button so
}

KestaButton::~KestaButton()
{
    // The hover poll must never find a button that is gone.
    if (HoverTracking)
        ButtonHost::killWindowTimer(this, HoverTimerId);
    // Nor may the container's option group keep pointing at it.
    if (mode_ == 2) {
        bool unused = false;
        // Pairs with the OptionGroupAction(1, ...) that ReadProperties makes for a mode 2 button.
        OptionGroupAction(-1, unused);
    }
    // The surfaces, tools, regions and the scaled picture go with the object.
}
