#include "backup/backupscreening.h"

#include "data/databaseworker.h"

namespace inv {

BackupScreening::BackupScreening(QList<BackupFile> files, QObject *parent)
    : QObject(parent), m_files(std::move(files))
{
}

BackupScreening::~BackupScreening()
{
    // The check under way gives up; its answer, tied to this object, is
    // dropped, so no other is issued.
    m_stop->store(true);
}

void BackupScreening::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    checkNext();
}

// One file at a time on the database worker, the next issued when the
// previous has answered: nothing is left queued behind a screening that
// stops, and the jobs of the program never wait for more than one check.
void BackupScreening::checkNext()
{
    if (m_stop->load())
        return;
    if (m_checked >= m_files.size()) {
        onDone();
        return;
    }
    const int index = m_checked;
    fileCall(
        this,
        [path = m_files[index].path, stop = m_stop](HeldConnection &) { return checkDatabaseFile(path, *stop); },
        [this, index](const DbOutcome<std::optional<DatabaseFileCheck>> &outcome) {
            if (m_stop->load())
                return;
            if (outcome.ok() && !outcome.value()) { // given up meanwhile
                onDone();
                return;
            }
            onChecked(index, outcome.ok() ? *outcome.value() : DatabaseFileCheck::Inaccessible);
            checkNext();
        });
}

void BackupScreening::stop()
{
    if (m_stop->exchange(true) || !m_running)
        return;
    m_running = false;
    Q_EMIT finished();
}

void BackupScreening::onChecked(int index, DatabaseFileCheck check)
{
    m_checked = index + 1;
    Q_EMIT checked(m_files[index], check);
    if (check == DatabaseFileCheck::Usable)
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
