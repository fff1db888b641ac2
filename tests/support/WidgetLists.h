#pragma once

// What window tests do with lists: pick an entry as the operator does, read
// the entries, tick them.

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

// Picks an entry of a list as a click does, raising its activated signal.
inline void chooseEntry(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline QStringList entriesOf(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

inline QStringList entriesOf(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

inline void tickEntry(QListWidget* list, const QString& text, bool on = true)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    found.front()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Lists shown through a model: the texts of their rows, and ticking one row.
inline QStringList entriesOf(const QListView* list)
{
    QStringList texts;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data(Qt::DisplayRole).toString();
    return texts;
}

inline void tickRow(QListView* list, int row, bool on = true)
{
    QAbstractItemModel* model = list->model();
    ASSERT_LT(row, model->rowCount());
    ASSERT_TRUE(model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}
