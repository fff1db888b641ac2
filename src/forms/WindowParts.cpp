#include "forms/WindowParts.h"

#include "controls/button/KestaButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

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

KestaButton* button(QWidget* parent, const QString& caption, const QRect& where)
{
    return place(new KestaButton(caption, parent), where);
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
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            chosen = i;
    }
    return chosen;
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

}  // namespace ui
