#include "platform/link_handler.h"

#include <QDesktopServices>
#include <QStandardPaths>

bool DesktopLinkHandler::canLaunch(const QUrl& url) {
    // Only valid http and https links qualify. On Linux, xdg-open must also be found on PATH; on
    // other systems a launcher is assumed to exist.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        return false;
    }
#if defined(Q_OS_LINUX)
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
#else
    return true;
#endif
}

bool DesktopLinkHandler::launch(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
