#include "backup/backupscreening.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace inv {

BackupScreening::BackupScreening(QList<BackupFile> files, QObject *parent)
    : QObject(parent), m_files(std::move(files))
{
}

BackupScreening::~BackupScreening()
{
    m_stop->store(true);
}

void BackupScreening::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    // The thread keeps its own copies and the flag; it answers through the
    // application object, and only while this object lives.
    QPointer<BackupScreening> guard(this);
    QObject *relay = QCoreApplication::instance();
    const auto post = [guard, relay](auto call) {
        QMetaObject::invokeMethod(
            relay,
            [guard, call] {
                if (guard)
                    call(*guard);
            },
            Qt::QueuedConnection);
    };
    (void)QtConcurrent::run([files = m_files, stop = m_stop, post] {
        for (int i = 0; i < files.size() && !stop->load(); ++i) {
            const std::optional<DatabaseFileCheck> check = checkDatabaseFile(files[i].path, *stop);
            if (!check)
                break;
            const bool usable = *check == DatabaseFileCheck::Usable;
            post([i, usable](BackupScreening &self) { self.onChecked(i, usable); });
        }
        post([](BackupScreening &self) { self.onDone(); });
    });
}

void BackupScreening::stop()
{
    if (m_stop->exchange(true) || !m_running)
        return;
    m_running = false;
    Q_EMIT finished();
}

void BackupScreening::onChecked(int index, bool usable)
{
    if (m_stop->load())
        return;
    m_checked = index + 1;
    if (usable)
        Q_EMIT passed(m_files[index]);
    Q_EMIT progressed(m_checked, total());
}

void BackupScreening::onDone()
{
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT finished();
}

} // namespace inv
