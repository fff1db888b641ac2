#include "platform/WebPage.h"

#include <QDesktopServices>

namespace platform {

namespace {
std::function<bool(const QUrl&)>& installed()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
}  // namespace

bool openWebPage(const QString& address)
{
    // "www.example.com" alone is a web address too, not a file beside the program.
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    return installed() ? installed()(url) : QDesktopServices::openUrl(url);
}

void setWebPageOpener(std::function<bool(const QUrl&)> opener)
{
    installed() = std::move(opener);
}

}  // namespace platform
