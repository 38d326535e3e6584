/*
 * Runs each platform service's registration in list order. When a registration throws, the failure
 * is printed to the console with its package name and the remaining services still run. The system
 * list checks three things: the per-user configuration folder exists or can be created, the
 * preferences store is writable once the organisation and application names are set, and on Linux
 * xdg-open can be found.
 */
#include "app/platform_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/console.h"
#include "services/failures.h"

void registerPlatformServices(const QList<PlatformService>& services) {
    for (const PlatformService& service : services) {
        try {
            service.registerService();
        } catch (const std::exception& e) {
            // Example output: `qt_settings` threw an error: <failure text>. The rest of the
            // message follows.
            consoleLine(QLatin1Char('`') + service.packageName + QStringLiteral("` threw an error: ") +
                        failureText(e) +
                        QStringLiteral(". The app may not function as expected until you remove "
                                       "this plugin from the client's CMakeLists.txt."));
        }
    }
}

QList<PlatformService> systemPlatformServices() {
    return {
        {QStringLiteral("qt_standard_paths"),
         [] {
             const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
             if (config.isEmpty() || !QDir().mkpath(config)) {
                 throw std::runtime_error("the per-user configuration folder cannot be found");
             }
         }},
        {QStringLiteral("qt_settings"),
         [] {
             // The names are set before QSettings() is built, because a default-constructed
             // QSettings uses them to find its store.
             QCoreApplication::setOrganizationName(QStringLiteral("OBRIX"));
             QCoreApplication::setApplicationName(QStringLiteral("obrix-client"));
             if (!QSettings().isWritable()) {
                 throw std::runtime_error("the preferences store is not writable");
             }
         }},
        {QStringLiteral("qt_desktop_services"),
         [] {
#if defined(Q_OS_LINUX)
             if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
                 throw std::runtime_error("no system link handler (xdg-open) is installed");
             }
#endif
         }},
    };
}
