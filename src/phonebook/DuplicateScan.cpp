#include "phonebook/DuplicateScan.h"

#include <QHash>
#include <QStringView>

namespace {

constexpr qsizetype kKeyLength = 10;

QStringView keyOf(const QString& mobile)
{
    return QStringView(mobile).right(kKeyLength);
}

}  // namespace

QString numberKey(const QString& mobile)
{
    return keyOf(mobile).toString();
}

std::vector<db::Contact> duplicateBlocks(std::vector<db::Contact> contacts)
{
    const std::size_t n = contacts.size();
    constexpr std::size_t kNone = std::size_t(-1);
    // Each contact links to the next one with its number; a contact that is the
    // first with its number starts a block.
    std::vector<std::size_t> next(n, kNone);
    std::vector<bool> first(n, false);
    {
        // The keys are views into the contacts' own numbers: nothing is copied.
        QHash<QStringView, std::size_t> last;
        last.reserve(qsizetype(n));
        for (std::size_t i = 0; i < n; ++i) {
            if (contacts[i].mobile.isNull())
                continue;
            const auto found = last.find(keyOf(contacts[i].mobile));
            if (found == last.end()) {
                first[i] = true;
                last.insert(keyOf(contacts[i].mobile), i);
            } else {
                next[found.value()] = i;
                found.value() = i;
            }
        }
    }

    std::vector<db::Contact> listed;
    for (std::size_t i = 0; i < n; ++i) {
        if (!first[i] || next[i] == kNone)
            continue;
        for (std::size_t j = i; j != kNone; j = next[j])
            listed.push_back(std::move(contacts[j]));
    }
    return listed;
}
