// The entry point: starts the toolkit and shows the root of the client.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QStyleFactory>

#include "app/my_app.h"
#include "app/platform_services.h"
#include "services/api_service.h"
#include "theme/theme.h"

namespace {

// Runs when the toolkit starts, before main's own code, as platform registrations do.
void registerSystemPlatformServices() {
    registerPlatformServices(systemPlatformServices());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(registerSystemPlatformServices)

int main(int argc, char** argv) {
    qSetMessagePattern(QStringLiteral("%{message}"));
    QApplication application(argc, argv);
    // The desktop entry and the icon theme know the application by this name.
    QApplication::setDesktopFileName(QStringLiteral("obrix-client"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/obrix-client.svg")));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QString::fromLatin1(kFontFamily)));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    int exitCode = 0;
    {
        MyApp root(MyApp::Platform::system());
        root.show();
        exitCode = QApplication::exec();
    }
    ApiService::resetInstance();
    return exitCode;
}
