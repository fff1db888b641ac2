#include "controls/button/KestaButton.h"

#include <QKeyEvent>
#include <QShortcutEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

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
            } else if (!next.isNull() && parts.accessKey.isNull()) {
                parts.accessKey = next.toUpper();
                parts.accessLine = int(parts.lines.size());
                parts.accessPos = int(line.size());
            }
            // A lone "&" before the end or after the access key is already set shows nothing.
        } else {
            line += c;
        }
    }
    parts.lines << line;
    return parts;
}

KestaButton::KestaButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &KestaButton::Click);
}

KestaButton::KestaButton(const QString& caption, QWidget* parent) : KestaButton(parent)
{
    setCaption(caption);
}

void KestaButton::setCaption(const QString& caption)
{
    caption_ = caption;
    parts_ = parseCaption(caption);
    setAccessibleName(parts_.lines.join(QLatin1Char(' ')));
    if (shortcutId_ != 0)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    if (!parts_.accessKey.isNull())
        shortcutId_ = grabShortcut(QKeySequence(Qt::ALT | QKeySequence(QString(parts_.accessKey))[0].key()));
    updateGeometry();
    update();
}

QSize KestaButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = 0;
    for (const QString& line : parts_.lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return QSize(width + 24, int(parts_.lines.size()) * fm.height() + 12);
}

bool KestaButton::event(QEvent* e)
{
    // The access key clicks at once (the base class would animate a delayed click).
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_ &&
        shortcutId_ != 0) {
        if (isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
            click();
        }
        return true;
    }
    return QAbstractButton::event(e);
}

void KestaButton::keyPressEvent(QKeyEvent* event)
{
    // Enter acts like Space on a focused command button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KestaButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPalette& pal = palette();
    const bool down = isDown();

    QLinearGradient face(frame.topLeft(), frame.bottomLeft());
    QColor top = pal.color(QPalette::Button).lighter(down ? 95 : 120);
    QColor bottom = pal.color(QPalette::Button).darker(down ? 115 : 105);
    if (underMouse() && isEnabled() && !down)
        top = top.lighter(106);
    face.setColorAt(0, top);
    face.setColorAt(1, bottom);
    p.setPen(QPen(pal.color(isEnabled() ? QPalette::Shadow : QPalette::Mid), 1));
    p.setBrush(face);
    p.drawRoundedRect(frame, 4, 4);

    const QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const int totalHeight = int(parts_.lines.size()) * lineHeight;
    int y = (height() - totalHeight) / 2 + (down ? 1 : 0);
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (int i = 0; i < parts_.lines.size(); ++i) {
        const QString& line = parts_.lines.at(i);
        const int x = (width() - fm.horizontalAdvance(line)) / 2 + (down ? 1 : 0);
        p.drawText(x, y + fm.ascent(), line);
        if (i == parts_.accessLine && parts_.accessPos < line.size()) {
            const int ux = x + fm.horizontalAdvance(line.left(parts_.accessPos));
            const int uw = fm.horizontalAdvance(line.at(parts_.accessPos));
            const int uy = y + fm.ascent() + fm.underlinePos();
            p.drawLine(ux, uy, ux + uw, uy);
        }
        y += lineHeight;
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}
