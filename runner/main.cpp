// The host program: creates the window, loads the application module from
// the "data" folder beside the executable, registers the print service and
// hands the window over. Quits when the window closes.

#include "inventaire/app.h"

#include "hostwindow.h"
#include "platform.h"
#include "qtprintservice.h"
#include "windowicon.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>

#include <cstdio>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "inventaire: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    runner::attachConsole();
    runner::prepareDpiAwareness();
    // The company identifier and product name of the version information.
    QApplication::setOrganizationName(QStringLiteral("com.nordavel"));
    QApplication::setApplicationName(QStringLiteral("inventaire"));
    QApplication application(argc, argv);
    // The name the platform shows for the program; the platform appends it
    // to a window caption that does not already end with it.
    QApplication::setApplicationDisplayName(runner::HostWindow::kCaption);

    const QString dataDirectory = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    QLibrary module(QDir(dataDirectory).filePath(QStringLiteral("app")));
    if (!module.load()) {
        fail(QStringLiteral("cannot load the application module from ") + dataDirectory + QStringLiteral(": ")
             + module.errorString());
        return 1;
    }
    const auto entry = reinterpret_cast<InventaireAppEntryFn>(module.resolve(kInventaireAppEntrySymbol));
    if (!entry) {
        fail(QStringLiteral("the application module has no entry point: ") + module.errorString());
        return 1;
    }

    runner::HostWindow window;
    window.setWindowIcon(runner::applicationIcon(QDir(dataDirectory).filePath(QStringLiteral("assets"))));

    runner::QtPrintService printService;
    inv::AppHost host;
    host.window = &window;
    host.dataDirectory = dataDirectory;
    host.printService = &printService;
    const QStringList all = QApplication::arguments();
    host.arguments = all.mid(1);
    if (qEnvironmentVariableIsSet("INVENTAIRE_ADMIN_PASSWORD"))
        host.initialAdminPassword = qEnvironmentVariable("INVENTAIRE_ADMIN_PASSWORD");

    if (entry(&host) != 0) {
        fail(QStringLiteral("the application module could not create its window"));
        return 1;
    }
    window.show();
    return application.exec();
}
