#pragma once

#include <QString>

#include <functional>

// A program folder with a fresh starter database, opened as the shared
// connection. False (with the reason printed) when it could not be made.
bool openBenchDatabase(const QString& folder);

// Adds `count` members to one group in one transaction; member i gets id
// firstId + i and the name and number of slot order(i).
void addBenchMembers(const QString& group, int count, qint32 firstId, const std::function<int(int)>& order);
