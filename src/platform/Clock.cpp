/*
 * Keeps one replaceable clock in a static; now() calls it when set, else reads the system clock,
 * and today() takes its date.
 */
#include "platform/Clock.h"

namespace platform {

namespace {
std::function<QDateTime()>& installed()
{
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime now()
{
    return installed() ? installed()() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setClock(std::function<QDateTime()> clock)
{
    installed() = std::move(clock);
}

}  // namespace platform
