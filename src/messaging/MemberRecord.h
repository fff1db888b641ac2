#pragma once

#include <QString>

// One member of the group chosen in the send window.
struct MemberRecord {
    qint32 id = 0;
    QString name;
    QString mobile;
    QString group;
};
