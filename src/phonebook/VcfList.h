#pragma once

// The entries a vCard folder scan lists: a contact's name and one of its mobile
// numbers, ticked or not. A folder may list millions of numbers, so an entry
// keeps its texts in large shared blocks and costs them and a few bytes more;
// the list shows them through a model, one row made up only while it is drawn.

#include <QAbstractListModel>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class VcfEntries {
public:
    VcfEntries() = default;
    VcfEntries(VcfEntries&&) noexcept = default;
    VcfEntries& operator=(VcfEntries&&) noexcept = default;

    // A new last entry, ticked. A name the entry before it has too is kept once.
    void add(const QString& name, const QString& number);

    qsizetype size() const { return qsizetype(entries_.size()); }
    QString name(qsizetype index) const;
    QString number(qsizetype index) const;
    bool ticked(qsizetype index) const { return entries_[std::size_t(index)].ticked; }
    void setTicked(qsizetype index, bool on) { entries_[std::size_t(index)].ticked = on; }

private:
    struct Text {
        quint64 at = 0;  // in the blocks, as if they were one
        quint32 length = 0;
    };
    struct Entry {
        quint64 number;
        quint32 name;  // index into names_
        quint32 numberLength : 31;
        quint32 ticked : 1;
    };

    Text keep(const QString& text);
    QString textOf(quint64 at, quint32 length) const;

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype used_ = 0;  // in the last block
    std::deque<Text> names_;
    QString lastName_;
    std::deque<Entry> entries_;
};

class VcfListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows these entries in place of the ones shown.
    void replace(VcfEntries entries);
    const VcfEntries& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    VcfEntries entries_;
};
