#include "app/Module1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KestaSMS"));
    // The program ends when its main window is unloaded, not when some window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    if (const auto code = Module1::Main())
        return *code;
    return QApplication::exec();
}
