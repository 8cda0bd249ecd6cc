// The host program: creates the window, loads the application module from
// the "data" folder beside the executable, registers the print service (the
// print plug-in of that folder, loaded at the first document printed) and
// hands the window over. Quits when the window closes.

#include "inventaire/app.h"

#include "checklogin.h"
#include "hostwindow.h"
#include "platform.h"
#include "printplugin.h"
#include "windowicon.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLibrary>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>

#if defined(__linux__)
#include <fontconfig/fontconfig.h>
#endif

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "inventaire: %s\n", message.toLocal8Bit().constData());
}

constexpr const char *kHelp =
    "Usage: inventaire [option]\n"
    "Inventaire NORDAVEL: the material inventory of an administration (products, purchase\n"
    "vouchers, inventory numbers, hand-overs, returns, write-offs, printed vouchers).\n"
    "The database lives in the user's data folder; backups go to Documents.\n"
    "\n"
    "Options:\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "  --check-start    start, wait until the first page (the login page) is shown,\n"
    "                   print its name and exit (0 when it showed within 30 s)\n"
    "  --first-frame    start, exit 0 as soon as the first frame of the login page is painted\n"
    "                   (start-up measurement: inventaire_startup_benchmark)\n"
    "  --check-login    log in through the window with the user name, the password and,\n"
    "                   when the account must choose one, a new password read from\n"
    "                   standard input (one a line); exit 0 once the home page shows\n"
    "  --data=DIR       keep the database in DIR instead of the user's data folder\n";

// --help and --version answer without opening a window.
bool answeredFromCommandLine(int argc, char *argv[], int *status)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            *status = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("inventaire %s\n", INVENTAIRE_VERSION);
            *status = 0;
            return true;
        }
    }
    return false;
}

// --check-start: exits once a page is shown in the window (its element key
// is printed), or with 1 after 30 seconds.
void checkStart(QWidget *window)
{
    auto *timer = new QTimer(window);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, window, [window, clock] {
        for (QWidget *page : window->findChildren<QWidget *>()) {
            if (page->objectName().startsWith(QStringLiteral("page_")) && page->isVisible()) {
                std::printf("shown: %s\n", page->objectName().toUtf8().constData());
                std::fflush(stdout);
                QApplication::exit(0);
                return;
            }
        }
        if (clock->elapsed() > 30000) {
            fail(QStringLiteral("no page shown within 30 s"));
            QApplication::exit(1);
        }
    });
    timer->start(50);
}

// --first-frame: exits as soon as the login page's first frame has been
// painted (the exit is queued behind the painting, so the frame is complete
// and flushed), or with 1 after 30 seconds.
class FirstFrameExit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QMetaObject::invokeMethod(qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};

void quitAfterFirstFrame(QWidget *window)
{
    auto *login = window->findChild<QWidget *>(QStringLiteral("page_login"));
    if (login)
        login->installEventFilter(new FirstFrameExit(login));
    QTimer::singleShot(login ? 30000 : 0, window, [] {
        fail(QStringLiteral("no login page painted within 30 s"));
        QApplication::exit(1);
    });
}

// Fontconfig's configuration and its cache of the system's fonts, read on a
// thread of their own from the program's start: the first text drawn would
// otherwise read them while the window waits, after the module is loaded.
// Joined at the end.
class FontSetupThread
{
public:
    FontSetupThread()
    {
#if defined(__linux__)
        m_thread = std::thread([] { FcInit(); });
#endif
    }
    ~FontSetupThread()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    FontSetupThread(const FontSetupThread &) = delete;
    FontSetupThread &operator=(const FontSetupThread &) = delete;

private:
    std::thread m_thread;
};

} // namespace

int main(int argc, char *argv[])
{
    runner::attachConsole();
    if (int status = 0; answeredFromCommandLine(argc, argv, &status))
        return status;
    const FontSetupThread fontSetup;
    runner::prepareDpiAwareness();
    // The company identifier and product name of the version information.
    QApplication::setOrganizationName(QStringLiteral("com.nordavel"));
    QApplication::setApplicationName(QStringLiteral("inventaire"));
    QApplication application(argc, argv);
    const QStringList all = QApplication::arguments();
    std::optional<runner::LoginScript> loginScript;
    if (all.contains(QStringLiteral("--check-login"))) {
        loginScript = runner::readLoginScript();
        if (!loginScript) {
            fail(QStringLiteral("--check-login reads the user name and the password from standard input, one a line"));
            return 2;
        }
    }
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

    // Print support is loaded with the first document printed.
    runner::PluginPrintService printService(QDir(dataDirectory).filePath(QStringLiteral("printservice")));
    inv::AppHost host;
    host.window = &window;
    host.dataDirectory = dataDirectory;
    host.printService = &printService;
    host.arguments = all.mid(1);
    if (qEnvironmentVariableIsSet("INVENTAIRE_ADMIN_PASSWORD"))
        host.initialAdminPassword = qEnvironmentVariable("INVENTAIRE_ADMIN_PASSWORD");

    if (entry(&host) != 0) {
        fail(QStringLiteral("the application module could not create its window"));
        return 1;
    }
    if (host.arguments.contains(QStringLiteral("--first-frame")))
        quitAfterFirstFrame(&window);
    window.show();
    if (host.arguments.contains(QStringLiteral("--check-start")))
        checkStart(&window);
    if (loginScript)
        runner::checkLogin(&window, *loginScript);
    return application.exec();
}
