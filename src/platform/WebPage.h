#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// Shows a web page in the desktop's default browser without waiting for it;
// false when the desktop could not hand it over.
bool openWebPage(const QString& address);

// Tests put a recorder in place of the browser; an empty function brings back the desktop's.
void setWebPageOpener(std::function<bool(const QUrl&)> opener);

}  // namespace platform
