#pragma once

// Building blocks for laying out a window's controls at fixed places. The
// windows were designed in twips; the screen has 15 twips to a pixel.

#include <QRect>
#include <QString>
#include <QStringList>

class KestaButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace ui {

constexpr int tw(int twips)
{
    return twips / 15;
}

inline QRect twips(int left, int top, int width, int height)
{
    return QRect(tw(left), tw(top), tw(width), tw(height));
}

// Puts any widget at a fixed place and hands it back.
template <class W>
W* place(W* widget, const QRect& where)
{
    widget->setGeometry(where);
    return widget;
}
template <class W>
W* place(W* widget, int x, int y, int w, int h)
{
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Plain text, whatever it holds.
QLabel* label(QWidget* parent, const QString& text, const QRect& place);
QLineEdit* textBox(QWidget* parent, const QRect& place, const QString& text = QString());
// An editable list never adds typed text to its entries and never completes it.
QComboBox* comboBox(QWidget* parent, const QRect& place, bool editable = false);
// A button named as its window names it comes with the settings its window stores
// for it (see StoredButtons.h); one without a name, or not listed, looks like the
// program's other buttons.
KestaButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place);
KestaButton* button(QWidget* parent, const QString& caption, const QRect& place);
QCheckBox* checkBox(QWidget* parent, const QString& caption, const QRect& place);
QGroupBox* frame(QWidget* parent, const QString& caption, const QRect& place);
QListWidget* listBox(QWidget* parent, const QRect& place);
// The position of the last selected entry of a list, -1 when none is.
int lastSelected(const QListWidget* list);
// One of the program's window pictures (Pictures::windowPicture), `side` pixels square.
QLabel* picture(QWidget* parent, const QString& name, int x, int y, int side);
// Gives a group list the groups read again, when they differ from what it
// holds. The chosen group stays chosen where it is still listed (letter case
// aside, as group names compare), and an editable list keeps what was typed
// into it. No handler runs. False when the chosen group is no longer listed.
bool refillGroups(QComboBox* list, const QStringList& groups);

// The same in pixels, with the usual heights of one-line controls.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h = 20);
QLineEdit* textBox(QWidget* parent, const QString& text, int x, int y, int w, int h = 22);
QComboBox* comboBox(QWidget* parent, int x, int y, int w, int h = 24);
KestaButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h);
KestaButton* button(QWidget* parent, const QString& caption, int x, int y, int w, int h);
QCheckBox* checkBox(QWidget* parent, const QString& caption, int x, int y, int w, int h = 22);
QGroupBox* frame(QWidget* parent, const QString& caption, int x, int y, int w, int h);
QListWidget* listBox(QWidget* parent, int x, int y, int w, int h);

}  // namespace ui
