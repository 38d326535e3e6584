#include "platform/connectivity.h"

#include <QNetworkInformation>

bool SystemConnectivity::isConnected() {
    // The backend is loaded once per process. Any reachability other than Disconnected, Unknown
    // included, counts as connected.
    static const bool hasBackend = QNetworkInformation::loadDefaultBackend();
    if (!hasBackend || !QNetworkInformation::instance()) {
        return true;
    }
    return QNetworkInformation::instance()->reachability() !=
           QNetworkInformation::Reachability::Disconnected;
}
