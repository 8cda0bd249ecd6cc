// The module's entry point: mounts the application root into the host's
// window. Nothing else happens at start: the database opens with the first
// statement, in the folder named by --data=DIR when the host was given it,
// otherwise in the platform's per-user data folder.

#include "inventaire/app.h"

#include "shell/adminpassworddialog.h"
#include "backup/backup.h"
#include "core/appcontext.h"
#include "core/threadannotations.h"
#include "shell/approot.h"
#include "data/database.h"
#include "data/databaseworker.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The initial administrator password: the installation's setting when
// given, otherwise asked once on the interface thread (the caller is the
// database worker, which waits for the answer).
inv::AdminPasswordSource adminPasswordSource(const inv::AppHost &host)
{
    if (host.initialAdminPassword)
        return [password = *host.initialAdminPassword] { return std::optional<QString>(password); };
    QPointer<QWidget> window(host.window);
    return [window]() -> std::optional<QString> {
        std::optional<QString> answer;
        inv::invokeHandedOver(
            qApp, [&answer, window] { answer = inv::AdminPasswordDialog::ask(window.data()); },
            Qt::BlockingQueuedConnection);
        return answer;
    };
}

// The folder of --data=DIR (made absolute), or empty for the platform's.
QString dataFolderOption(const QStringList &arguments)
{
    const QString option = QStringLiteral("--data=");
    for (const QString &argument : arguments)
        if (argument.startsWith(option) && argument.size() > option.size())
            return QFileInfo(argument.mid(option.size())).absoluteFilePath();
    return QString();
}

} // namespace

extern "C" int inventaireAppEntry(const inv::AppHost *host)
{
    if (!host || !host->window || !qApp)
        return 1;
    inv::appContext().dataDirectory = host->dataDirectory;
    inv::appContext().printService = host->printService;
    inv::configureDatabase({dataFolderOption(host->arguments), adminPasswordSource(*host), [] { return inv::backupFolder(); }});

    auto *root = new inv::AppRoot(host->window);
    auto *layout = new QVBoxLayout(host->window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                     [] { inv::DatabaseWorker::shutdownIfStarted(); });
    return 0;
}
