/*
 * Creates Qt controls at fixed places under a parent widget, each through the header's place
 * template, with the pixel overloads forwarding to the QRect forms. Buttons get their look from a
 * property bag: the button's own values, overlaid with what StoredButtons holds for the enclosing
 * Form class and the button's object name (or its standard set), then the caption. lastSelected
 * and refillGroups read and restore the selection of lists already built.
 */
#include "forms/WindowParts.h"

#include "controls/button/KestaButton.h"
#include "db/FoldCase.h"
#include "forms/Form.h"
#include "forms/Pictures.h"
#include "forms/StoredButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace ui {

QLabel* label(QWidget* parent, const QString& text, const QRect& where)
{
    auto* shown = place(new QLabel(parent), where);
    // Labels show names and messages as typed: "<b>" is two brackets and a b, never bold.
    shown->setTextFormat(Qt::PlainText);
    shown->setText(text);
    return shown;
}

QLineEdit* textBox(QWidget* parent, const QRect& where, const QString& text)
{
    return place(new QLineEdit(text, parent), where);
}

QComboBox* comboBox(QWidget* parent, const QRect& where, bool editable)
{
    auto* box = place(new QComboBox(parent), where);
    if (editable) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // What is typed stays what was typed: "Fa" is a new group, not "Family".
        box->setCompleter(nullptr);
    }
    return box;
}

namespace {

// The class name of the window a control is placed on ("frmMain").
QString windowName(QWidget* parent)
{
    // Starts at the parent itself, so a button placed straight on a Form finds it; the nearest
    // Form ancestor's class name wins, and an empty string comes back when none is found.
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (qobject_cast<Form*>(w))
            return QString::fromLatin1(w->metaObject()->className());
    }
    return QString();
}

}  // namespace

KestaButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& where)
{
    auto* made = place(new KestaButton(parent), where);
    // Set before the lookup below, which finds stored settings by this object name.
    made->setObjectName(QString::fromLatin1(name));
    // A new button's settings, with what the window stores for this one on top: the
    // button is read back like any stored button.
    PropertyBag settings;
    // Writing the fresh button into an empty bag gives every property a base value, so keys the
    // stored set lacks keep the button's own.
    made->WriteProperties(settings);
    const std::optional<PropertyBag> stored = StoredButtons::find(windowName(parent), made->objectName());
    settings.merge(stored ? *stored : StoredButtons::standard());
    // Written after the merge so the caller's caption beats any stored Caption.
    settings.WriteProperty(QStringLiteral("Caption"), caption);
    made->ReadProperties(settings);
    return made;
}

KestaButton* button(QWidget* parent, const QString& caption, const QRect& where)
{
    // Forwards an empty name, so the lookup runs with an empty object name.
    return button(parent, "", caption, where);
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, const QRect& where)
{
    return place(new QCheckBox(caption, parent), where);
}

QGroupBox* frame(QWidget* parent, const QString& caption, const QRect& where)
{
    return place(new QGroupBox(caption, parent), where);
}

QListWidget* listBox(QWidget* parent, const QRect& where)
{
    auto* list = place(new QListWidget(parent), where);
    // Lists of members and failed numbers run to tens of thousands of lines.
    list->setUniformItemSizes(true);
    return list;
}

int lastSelected(const QListWidget* list)
{
    int chosen = -1;
    // Scans every entry and keeps the highest selected index: with rows 2 and 5 selected the
    // result is 5.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            chosen = i;
    }
    return chosen;
}

bool refillGroups(QComboBox* list, const QStringList& groups)
{
    QStringList held;
    for (int i = 0; i < list->count(); ++i)
        held << list->itemText(i);
    // Same entries in the same order: nothing is touched, and true is returned even when nothing
    // is chosen.
    if (held == groups)
        return true;
    // Read before clear(), which drops the current index and the edit text.
    const int chosen = list->currentIndex();
    const QString chosenGroup = chosen >= 0 ? list->itemText(chosen) : QString();
    const QString typed = list->currentText();
    // Blocks the list's signals until return, so clearing, refilling and reselecting run no
    // handler.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(groups);
    int again = -1;
    // Skipped when nothing was chosen; the first folded match wins, so a chosen "family" among
    // ["Work", "Family"] gives again = 1.
    for (int i = 0; i < groups.size() && chosen >= 0 && again < 0; ++i) {
        if (db::compareFolded(groups.at(i), chosenGroup) == 0)
            again = i;
    }
    // When again is -1, the list is left with no entry chosen.
    list->setCurrentIndex(again);
    if (list->isEditable())
        list->setEditText(typed);
    // False only when a group was chosen and no entry matches it.
    return chosen < 0 || again >= 0;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    return label(parent, text, QRect(x, y, w, h));
}

QLineEdit* textBox(QWidget* parent, const QString& text, int x, int y, int w, int h)
{
    return textBox(parent, QRect(x, y, w, h), text);
}

QComboBox* comboBox(QWidget* parent, int x, int y, int w, int h)
{
    return comboBox(parent, QRect(x, y, w, h));
}

KestaButton* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h)
{
    return button(parent, name, caption, QRect(x, y, w, h));
}

KestaButton* button(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    return button(parent, caption, QRect(x, y, w, h));
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    return checkBox(parent, caption, QRect(x, y, w, h));
}

QGroupBox* frame(QWidget* parent, const QString& caption, int x, int y, int w, int h)
{
    return frame(parent, caption, QRect(x, y, w, h));
}

QListWidget* listBox(QWidget* parent, int x, int y, int w, int h)
{
    return listBox(parent, QRect(x, y, w, h));
}

QLabel* picture(QWidget* parent, const QString& name, int x, int y, int side)
{
    // The label is side by side pixels, the same size the picture is asked for.
    auto* shown = place(new QLabel(parent), x, y, side, side);
    shown->setPixmap(Pictures::windowPicture(name, side));
    return shown;
}

}  // namespace ui
