// The send window's lists read again when the phonebook or the templates
// change in another window or an import: the group list, the chosen group's
// members with the operator's range and ticks, and the templates. A send works
// on the recipients it built; a change made while it runs is shown once it ends.

#include "messaging/frmMain.h"

#include "db/Changes.h"
#include "db/Statements.h"
#include "forms/WindowParts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

using namespace ui;

namespace {

// A bound of the range as a whole position; nullopt when it holds anything else.
std::optional<int> wholePosition(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool sameMembers(const std::vector<MemberRecord>& shown, int count, const std::vector<db::Contact>& read)
{
    if (read.size() != std::size_t(count) || shown.size() < read.size())
        return false;
    return std::equal(read.begin(), read.end(), shown.begin(), [](const db::Contact& c, const MemberRecord& m) {
        return c.id == m.id && c.name == m.name && c.mobile == m.mobile && c.group == m.group;
    });
}

}  // namespace

void frmMain::connectRefresh()
{
    db::Changes& changes = db::Changes::instance();
    handle(&changes, &db::Changes::contactsChanged, &frmMain::phonebookChanged);
    handle(&changes, &db::Changes::templatesChanged, &frmMain::templatesChanged);
}

void frmMain::phonebookChanged()
{
    if (isUnloaded())
        return;
    if (sending()) {
        changeHeldBack_ = true;
        return;
    }
    readMembersAgain();
}

void frmMain::readHeldBackChange()
{
    if (changeHeldBack_ && !isUnloaded())
        readMembersAgain();
}

void frmMain::sendEnded()
{
    if (!changeHeldBack_ || isUnloaded())
        return;
    // From the event loop: the send's handler is still on its way out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            BusyScope busy(this);
            runGuarded([this] { readHeldBackChange(); });
        },
        Qt::QueuedConnection);
}

void frmMain::readMembersAgain()
{
    changeHeldBack_ = false;
    const bool groupChosen = Combo1->currentIndex() >= 0;
    if (!refillGroups(Combo1, db::groupList())) {
        // Its last member went elsewhere: the group is gone, and no one is left to send to.
        listMembers({}, {});
        frm_txt->setText(QStringLiteral("0"));
        to_txt->setText(QStringLiteral("0"));
        labCount->setText(QStringLiteral("0"));
        return;
    }
    if (!groupChosen)
        return;

    const std::vector<db::Contact> contacts =
        db::contactsOfGroup(Combo1->currentText(), db::ContactOrder::ByName);
    const int before = List2->count();
    if (sameMembers(GroupMembers, before, contacts))
        return;

    // Each member that stays keeps its tick; one new to the group is ticked, as
    // every member is when the group is picked.
    std::unordered_map<qint32, int> oldPosition;
    std::unordered_map<qint32, bool> ticked;
    for (int i = 0; i < before; ++i) {
        const qint32 id = GroupMembers[std::size_t(i)].id;
        oldPosition[id] = i + 1;
        ticked[id] = List2->item(i)->checkState() == Qt::Checked;
    }
    const qint32 currentId = List2->currentRow() >= 0 ? GroupMembers[std::size_t(List2->currentRow())].id : 0;
    const int scrolled = List2->verticalScrollBar()->value();

    listMembers(contacts, [&](qint32 id) {
        const auto it = ticked.find(id);
        return it == ticked.end() || it->second;
    });
    const int count = int(contacts.size());
    labCount->setText(QString::number(count));
    for (int p = 0; p < count && currentId != 0; ++p) {
        if (contacts[std::size_t(p)].id == currentId)
            List2->setCurrentRow(p);
    }
    List2->verticalScrollBar()->setValue(scrolled);

    // The range stays on the members it held: from the first to the last of
    // them still in the group (a range from the first member still starts at
    // the first, one to the last still ends at the last), new members between
    // them included. When it cannot hold the same members (none is left, or a
    // renamed member moved into it from outside) it reads 0 to 0, which a send
    // refuses, rather than reach someone the operator left out. One typed
    // otherwise (not whole positions, or From after To) stays as typed.
    const std::optional<int> from = wholePosition(frm_txt->text());
    const std::optional<int> to = wholePosition(to_txt->text());
    const bool emptyBefore = before == 0 && from == 0 && to == 0;
    if (!from || !to || (!emptyBefore && (*from < 1 || *to < *from)))
        return;
    const auto inRange = [&](int oldPos) { return oldPos >= *from && oldPos <= *to; };
    int first = *from <= 1 ? 1 : std::numeric_limits<int>::max();
    int last = *to >= before ? count : 0;
    for (int p = 0; p < count; ++p) {
        const auto it = oldPosition.find(contacts[std::size_t(p)].id);
        if (it != oldPosition.end() && inRange(it->second)) {
            first = std::min(first, p + 1);
            last = std::max(last, p + 1);
        }
    }
    bool same = count > 0 && first <= last;
    for (int p = first; same && p <= last; ++p) {
        const auto it = oldPosition.find(contacts[std::size_t(p - 1)].id);
        same = it == oldPosition.end() || inRange(it->second);
    }
    frm_txt->setText(QString::number(same ? first : 0));
    to_txt->setText(QString::number(same ? last : 0));
}

void frmMain::templatesChanged()
{
    if (isUnloaded())
        return;
    const QStringList texts = db::templateTexts();
    QStringList shown;
    for (int i = 0; i < List1->count(); ++i)
        shown << List1->item(i)->text();
    if (shown == texts)
        return;
    // The template the operator chose stays chosen while it is stored.
    const int chosen = lastSelected(List1);
    const QString chosenText = chosen >= 0 ? List1->item(chosen)->text() : QString();
    const int scrolled = List1->verticalScrollBar()->value();
    fillTemplateList();
    if (const int again = chosen >= 0 ? int(texts.indexOf(chosenText)) : -1; again >= 0)
        List1->setCurrentRow(again);
    List1->verticalScrollBar()->setValue(scrolled);
}
