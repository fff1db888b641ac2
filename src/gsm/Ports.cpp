/*
 * Turns a port name into a device path and tests whether a COM number's device opens. COMn first
 * looks for ports/comN in the program folder, then maps numbers 1 to 128 through the port table.
 * Absolute paths pass unchanged, and a bare name without slashes or blanks goes under /dev.
 */
#include "gsm/Ports.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace gsm {

namespace {

struct Range {
    int first;
    const char* prefix;
};
// Each range maps 32 COM numbers to device indexes counted from 0: COM1 is /dev/ttyS0, COM35 is
// /dev/ttyUSB2 and COM97 is /dev/rfcomm0.
constexpr Range kTable[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}, {97, "/dev/rfcomm"}};
constexpr int kTableEnd = 128;

}  // namespace

ResolvedPort resolvePort(const QString& name, const QString& programFolder)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {{}, "No port is chosen."};
    static const QRegularExpression com("^COM(\\d{1,4})$", QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(n); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        const QString link = QDir(programFolder).filePath(QString("ports/com%1").arg(number));
        if (const QFileInfo fi(link); !programFolder.isEmpty() && (fi.isSymLink() || fi.exists()))
            return {link, {}};
        // Searching from the last range down takes the first range starting at or below the
        // number. COM0 and numbers above 128 match none.
        for (int i = 3; i >= 0; --i)
            if (number >= kTable[i].first && number <= kTableEnd)
                return {QString("%1%2").arg(kTable[i].prefix).arg(number - kTable[i].first), {}};
        return {{}, QString("%1 has no device on this computer: COM1 to COM128 follow the port table, "
                            "other numbers need a link ports/com%2 beside the program.").arg(n.toUpper()).arg(number)};
    }
    if (n.startsWith('/'))
        return {n, {}};
    if (!n.contains('/') && !n.contains(' '))
        return {"/dev/" + n, {}};
    return {{}, QString("\"%1\" is not a port name: give COM and a number, or a device path.").arg(n)};
}

bool portExists(int number, const QString& programFolder)
{
    if (number <= 0)
        return false;
    const ResolvedPort port = resolvePort(QString("COM%1").arg(number), programFolder);
    if (port.device.isEmpty())
        return false;
    // The device opens non-blocking and does not become the controlling terminal, and the
    // descriptor is closed at once; success alone is the answer.
    const int fd = ::open(QFile::encodeName(port.device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace gsm
