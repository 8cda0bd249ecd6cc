#pragma once

// The administrator's backup page: the button that makes a backup now (a
// job on the database worker, with a progress ring while it runs), the
// help text, the table of the backup files with the state of each (checked
// in the background after the table shows) and the restore of one of them
// after a confirmation, which ends with a logout. Also the pieces the login
// page's recovery panel shares with it. Interface thread.

#include "backup/backup.h"
#include "common/datatablecard.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace inv {

class BusyIndicator;
class LoadArea;

// The date and size cells of a backup file: its local modification time
// (DD/MM/YYYY HH:MM) and its size in Ko, both isolated left to right.
QString backupDateText(const BackupFile &file);
QString backupSizeText(const BackupFile &file);

// The translation key of a backup's state: "sauv_verification_en_cours"
// while its check has not answered, else "sauv_etat_" + what the check
// found ("utilisable", "illisible", ...).
QString backupStateKey(std::optional<DatabaseFileCheck> check);
// The colour of that state: grey while checking, green when usable, red
// otherwise.
QColor backupStateColor(std::optional<DatabaseFileCheck> check);
// Whether the check has answered that the file cannot be restored.
bool isRefusedBackup(std::optional<DatabaseFileCheck> check);

// The confirmation of a restore: the red warning, the sentence of
// `sentenceKey`, a line break and the file name; the red "sauv_restaurer"
// button with the element key "sauv_confirmer". Calls `done(true)` only when
// the user confirms.
void confirmRestore(QWidget *parent, QStringView sentenceKey, const QString &fileName,
                    std::function<void(bool)> done);

// The element key of a file's restore button.
QString restoreButtonName(const BackupFile &file);

class BackupPage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupPage(QWidget *parent = nullptr);

    // The page inside its frame, with the backup button.
    static QWidget *create();

    void reload();
    void makeBackupNow();
    void startRestore(const BackupFile &file);

    bool isLoading() const { return m_loading; }
    // Whether a backup's check is on the database worker.
    bool isChecking() const { return m_checking; }
    // What the check of each listed backup found (none until it answers),
    // in the order of backups().
    const QList<std::optional<DatabaseFileCheck>> &checks() const { return m_checks; }
    bool isBusy() const { return m_busy; }
    const QList<BackupFile> &backups() const { return m_backups; }
    DataTableCard *table() const { return m_table; }
    QPushButton *backupButton() const { return m_button; }

private:
    void setBusy(bool busy, QStringView progressKey = {});
    void showRows();
    void retranslate();
    QList<RowAction> actionsFor(int row) const;
    void restore(const BackupFile &file);
    void checkNext();

    QList<BackupFile> m_backups;
    // The backups are listed at once and checked afterwards, one job on the
    // database worker at a time, the next issued when the previous answers
    // (so nothing is left queued once the page has gone), none while a
    // backup or a restore runs.
    QList<std::optional<DatabaseFileCheck>> m_checks;
    int m_listing = 0; // counts the lists read: an answer about an older list is dropped
    bool m_checking = false;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_progressKey;

    LoadArea *m_area;
    QLabel *m_help;
    QWidget *m_progress;
    QLabel *m_progressText;
    DataTableCard *m_table;
    QPushButton *m_button;
};

} // namespace inv
