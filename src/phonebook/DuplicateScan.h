#pragma once

// The duplicate finder's list: the contacts that share a number with another.

#include "db/Statements.h"

#include <QString>

#include <vector>

// What two numbers must share to be one number: their last 10 characters (the
// whole number when it is shorter).
QString numberKey(const QString& mobile);

// From every contact, lowest id first: one block per number that two or more
// contacts share, the blocks in the order of their first contact, each block in
// rising id order. A missing number is nobody's duplicate. One pass, however
// many contacts.
std::vector<db::Contact> duplicateBlocks(std::vector<db::Contact> contactsById);
