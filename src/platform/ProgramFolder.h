#pragma once

#include <QString>

namespace platform {

// The folder the program runs from: the database, the sample message files and
// the ports/ links live beside the executable. Tests point it at a folder of their own.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty = the executable's folder again

}  // namespace platform
