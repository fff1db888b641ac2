#pragma once

#include <QString>

#include <functional>

// A program folder with a fresh starter database, opened as the shared
// connection. False (with the reason printed) when it could not be made.
bool openBenchDatabase(const QString& folder);

// Adds `count` members to one group in one transaction; member i gets id
// firstId + i and the name and number of slot order(i).
void addBenchMembers(const QString& group, int count, qint32 firstId, const std::function<int(int)>& order);

// The whole of a benchmark program: a headless application, a program folder
// with a fresh database, `prepare` (false ends the program with 1), the
// benchmarks named on the command line, then `finish`.
int runBenchProgram(int argc, char** argv, const std::function<bool()>& prepare = {},
                    const std::function<void()>& finish = {});
