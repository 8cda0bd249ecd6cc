#pragma once

// The part of the login page that appears when the database file cannot be
// read: it names the file and the backup folder, lists the backups that a
// restore would accept, and puts the chosen one in place after a
// confirmation (the damaged file is moved aside, never deleted). Hidden
// while the file is readable. Every backup is listed at once, newest first,
// its state "checking" until its check, made off the interface thread one
// after the other, tells whether it can be put in place (a refused one
// loses its button); the progress is shown; choosing one does not wait for
// the others (the replacement checks it itself), and the checks left are
// given up when the panel goes. Interface thread.

#include "backup/backup.h"
#include "backup/backupscreening.h"

#include <QFrame>
#include <QHash>

class QLabel;
class QScrollArea;
class QLineEdit;
class QVBoxLayout;

namespace inv {

class RecoveryPanel : public QFrame
{
    Q_OBJECT
public:
    explicit RecoveryPanel(QWidget *parent = nullptr);

    // Looks at the database file on the worker and shows the panel when it
    // cannot be read (after a login that failed on the database).
    void inspect();
    // Puts `file` in place of the damaged database, after a confirmation
    // that asks for the name and password of an administrator of `file`.
    void startReplace(const BackupFile &file);

    bool isBusy() const { return m_busy; }
    // Whether backups are still being checked.
    bool isChecking() const;
    const DamagedDatabase &state() const { return m_state; }

Q_SIGNALS:
    // The backup is in place; the next login reads it.
    void replaced();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void fitListHeight();
    void addRow(const BackupFile &file);
    void onChecked(const BackupFile &file, DatabaseFileCheck check);
    void showCheck(QWidget *row, const BackupFile &file);
    // Candidates that are usable or not checked yet.
    bool anyOffered() const;
    void checkBackups(QList<BackupFile> files);
    void stopChecks();
    void updateChecks();
    void replace(const BackupFile &file, const BackupAdministrator &administrator);
    void setBusy(bool busy);
    void retranslate();

    DamagedDatabase m_state;
    QHash<QString, DatabaseFileCheck> m_found; // what the checks found, by path
    bool m_busy = false;
    QString m_doneKey;    // the outcome shown once the replacement has run
    QString m_doneDetail;
    bool m_doneOk = false;

    QWidget *m_details; // what is wrong and where: hidden once the backup is in place
    QLabel *m_title;
    QLabel *m_fileLabel;
    QLineEdit *m_file;
    QLabel *m_folderLabel;
    QLineEdit *m_folder;
    QLabel *m_offer;
    QWidget *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QLabel *m_none;
    QWidget *m_progress;
    QWidget *m_checks;      // the checks' progress: a busy indicator and "n / m"
    QLabel *m_checksText;
    BackupScreening *m_screening = nullptr;
    int m_checkedBefore = 0; // files checked by the checks given up for a replacement
    int m_toCheck = 0;       // every candidate
    QLabel *m_outcome;
};

} // namespace inv
