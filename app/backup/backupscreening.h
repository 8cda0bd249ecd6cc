#pragma once

// Backup files checked one after the other (checkDatabaseFile) on the
// database worker, in the order given, one job at a time (the next issued
// when the previous answers), each file reported as soon as it has been
// checked. Stopping, or destroying the object, gives up the files not yet
// checked and interrupts the one under way; nothing is reported after
// that. Created and used on the interface thread.

#include "backup/backup.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>

namespace inv {

class BackupScreening : public QObject
{
    Q_OBJECT
public:
    explicit BackupScreening(QList<BackupFile> files, QObject *parent = nullptr);
    ~BackupScreening() override;

    // Starts checking (once).
    void start();
    // Gives up the remaining checks.
    void stop();

    bool isRunning() const { return m_running; }
    int total() const { return int(m_files.size()); }
    int checkedCount() const { return m_checked; }
    // The files not checked yet, in their order.
    QList<BackupFile> remaining() const { return m_files.mid(m_checked); }

Q_SIGNALS:
    // `file` passed the check a restore makes.
    void passed(const inv::BackupFile &file);
    // What the check of `file` found (before passed, when it passed).
    void checked(const inv::BackupFile &file, inv::DatabaseFileCheck check);
    // One more file checked (passed or not).
    void progressed(int checked, int total);
    // Every file checked, or the checks given up.
    void finished();

private:
    void checkNext();
    void onChecked(int index, DatabaseFileCheck check);
    void onDone();

    QList<BackupFile> m_files;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    int m_checked = 0;
    bool m_started = false;
    bool m_running = false;
};

} // namespace inv
