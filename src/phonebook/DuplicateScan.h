#pragma once

// The duplicate finder's list: the contacts that share a number with another.

#include <QString>

#include <vector>

struct Duplicate {
    qint32 id = 0;
    QString name;
    QString number;  // the last 10 characters, which the contacts of a block share
    QString group;
};

// Every number that two or more contacts share, as one block: the blocks in the
// order of their first contact's id, each block in rising id order. Numbers are
// one number when their last 10 characters (the whole number when shorter) are
// equal; a missing number is nobody's duplicate. Two reads of the contacts,
// however many: the first keeps only ids and number ends, the second only the
// contacts listed.
std::vector<Duplicate> findDuplicates();
