// The platform services the client registers when the toolkit starts: the per-user folder
// lookup, the preferences store and the system's link handler. A failing registration is
// reported on the console and does not stop the others or the start.
#pragma once

#include <QList>
#include <QString>
#include <functional>

struct PlatformService {
    QString packageName;
    std::function<void()> registerService;  // throws when the service is not available
};

void registerPlatformServices(const QList<PlatformService>& services);

// The client's own services, in the order they are registered.
QList<PlatformService> systemPlatformServices();
