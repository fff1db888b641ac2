// Makes the starter database: kesta-makedb [file]. Without a file it makes
// vndlsms.dll beside itself. An existing file is never touched.
#include "db/Database.h"
#include "db/Starter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: kesta-makedb [database file]\n");
        return 2;
    }
    const QString path = args.size() == 2 ? args[1]
                                          : QDir(QCoreApplication::applicationDirPath()).filePath(db::kFileName);
    if (QFileInfo::exists(path)) {
        std::printf("%s already exists; left as it is.\n", qPrintable(path));
        return 0;
    }
    const QString error = db::createStarterDatabase(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Made the starter database %s\n", qPrintable(path));
    return 0;
}
