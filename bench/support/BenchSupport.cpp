#include "BenchSupport.h"

#include "db/Database.h"
#include "db/Starter.h"
#include "db/Statements.h"
#include "platform/ProgramFolder.h"

#include <QDate>
#include <QDir>

#include <cstdio>

bool openBenchDatabase(const QString& folder)
{
    platform::setProgramFolder(folder);
    const QString path = QDir(folder).filePath(QLatin1String(db::kFileName));
    if (const QString error = db::createStarterDatabase(path, QDate::currentDate()); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (const auto error = db::open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(error->description));
        return false;
    }
    return true;
}

void addBenchMembers(const QString& group, int count, qint32 firstId, const std::function<int(int)>& order)
{
    db::connection().transaction();
    for (int i = 0; i < count; ++i) {
        const int n = order(i);
        db::addContact(db::Contact{firstId + i, QStringLiteral("Contact %1").arg(n, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("+4477009%1").arg(n, 5, 10, QLatin1Char('0')), group});
    }
    db::connection().commit();
}
