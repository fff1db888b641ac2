#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace platform {

// The time of day as the program reads it (the scheduler, dates of new records).
// Tests put a clock of their own in its place; an empty function brings back the system's.
QDateTime now();
QDate today();
void setClock(std::function<QDateTime()> clock);

}  // namespace platform
