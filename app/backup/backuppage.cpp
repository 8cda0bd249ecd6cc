/*
 * Shows the backup folder as a table and runs the listing, the checks, the backup and the restore
 * as jobs on the database worker, each answer updating the page. A listing fills m_backups and
 * m_checks, two lists kept in step by index; then the checks run one by one, each answer issuing
 * the next. m_busy keeps a backup and a restore from overlapping and holds the checks back. A
 * successful backup ends with a new listing, a successful restore with a logout.
 */
#include "backup/backuppage.h"

#include "common/busyindicator.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace inv {

namespace {

const QColor kRestoreColor(0xFD, 0x7E, 0x14);

// The message of a failed job: a refusal's own key, else the database
// error with its text.
QString failureText(const DbFailure &failure)
{
    if (failure.kind == DbFailure::Kind::Refused)
        return inv::tr(failure.refusal.messageKey) + failure.refusal.detail;
    return inv::tr(u"erreur_db") + failure.text();
}

} // namespace

QString backupDateText(const BackupFile &file)
{
    return isolateLtr(formatDateTime(file.modified));
}

QString backupSizeText(const BackupFile &file)
{
    // The unit is joined before the isolation, so number and unit keep their order together in a
    // right-to-left text. 1500 bytes give "2 Ko", since sizeInKo rounds up.
    return isolateLtr(QString::number(sizeInKo(file.bytes)) + QStringLiteral(" Ko"));
}

QString backupStateKey(std::optional<DatabaseFileCheck> check)
{
    return check ? checkStateKey(*check) : QStringLiteral("sauv_verification_en_cours");
}

QColor backupStateColor(std::optional<DatabaseFileCheck> check)
{
    if (!check)
        return theme::kMuted;
    return *check == DatabaseFileCheck::Usable ? theme::kSuccess : theme::kError;
}

bool isRefusedBackup(std::optional<DatabaseFileCheck> check)
{
    // A check without an answer is not a refusal, so its file keeps its restore button;
    // Inaccessible counts as one, like every result other than Usable.
    return check && *check != DatabaseFileCheck::Usable;
}

QString restoreButtonName(const BackupFile &file)
{
    return QStringLiteral("sauv_restaurer_") + file.name;
}

void confirmRestore(QWidget *parent, QStringView sentenceKey, const QString &fileName,
                    std::function<void(bool)> done)
{
    // The message is markup, so the sentence and the file name are escaped before they are joined:
    // a file name holding "&" or "<" would otherwise be read as part of it.
    confirmAction(parent,
                  inv::tr(sentenceKey).toHtmlEscaped() + QStringLiteral("<br><b>") + fileName.toHtmlEscaped()
                      + QStringLiteral("</b>"),
                  inv::tr(u"sauv_restaurer"), std::move(done), QStringLiteral("sauv_confirmer"),
                  QStringLiteral("restore"));
}

BackupPage::BackupPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page_sauvegarde"));

    auto *content = new QWidget;
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(12);
    m_help = new QLabel(content);
    m_help->setObjectName(QStringLiteral("sauv_aide"));
    m_help->setProperty("role", QStringLiteral("muet"));
    m_help->setWordWrap(true);
    m_help->setTextFormat(Qt::PlainText);
    cl->addWidget(m_help);

    // Shown while a backup or a restore runs on the database worker.
    m_progress = new QWidget(content);
    m_progress->setObjectName(QStringLiteral("sauv_progression"));
    auto *pl = new QHBoxLayout(m_progress);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(10);
    pl->addWidget(new BusyIndicator(22, theme::kAccent, m_progress));
    m_progressText = new QLabel(m_progress);
    pl->addWidget(m_progressText, 1);
    m_progress->hide();
    cl->addWidget(m_progress);

    m_table = new DataTableCard(content);
    cl->addWidget(m_table, 1);

    m_area = new LoadArea(content, this);
    connect(m_area, &LoadArea::retryRequested, this, &BackupPage::reload);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area, 1);

    // The button is a child of the page but in none of its layouts: create() hands it to the
    // PageFrame.
    m_button = new QPushButton(materialIcon(QStringLiteral("save_alt"), Qt::white), QString(), this);
    m_button->setObjectName(QStringLiteral("sauv_sauvegarder"));
    m_button->setProperty("variant", QStringLiteral("success"));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &BackupPage::makeBackupNow);

    connect(&AppState::instance(), &AppState::languageChanged, this, &BackupPage::retranslate);
    retranslate();
    reload();
}

QWidget *BackupPage::create()
{
    auto *page = new BackupPage;
    return new PageFrame(QStringLiteral("menu_sauvegarde"), QStringLiteral("sauvegarde"), page,
                         {page->backupButton()});
}

void BackupPage::retranslate()
{
    m_area->retranslate();
    m_help->setText(inv::tr(u"sauv_aide"));
    m_button->setText(inv::tr(u"sauv_sauvegarder").toUpper());
    m_table->setEmptyText(inv::tr(u"sauv_aucune"));
    if (!m_progressKey.isEmpty())
        m_progressText->setText(inv::tr(m_progressKey));
    // The cells hold translated text, so the rows are built again. Without a list this is skipped:
    // showRows ends by showing the content and would cover the loading or error view.
    if (m_loaded)
        showRows();
}

void BackupPage::reload()
{
    m_loading = true;
    // Until the listing answers, a cleared m_loaded keeps checkNext from issuing checks for the
    // old list, and the raised m_listing makes the answer of one already under way be dropped.
    m_loaded = false;
    ++m_listing;
    m_area->showLoading();
    fileCall(this, [](HeldConnection &) { return listBackups(); },
             [this](const DbOutcome<QList<BackupFile>> &outcome) {
                 m_loading = false;
                 if (!outcome.ok()) {
                     m_area->showError(outcome.errorText());
                     return;
                 }
                 m_loaded = true;
                 // The old lists are kept for the comparison below. m_backups is replaced first,
                 // because the new m_checks takes its size, one empty answer for each file.
                 const QList<BackupFile> before = std::exchange(m_backups, outcome.value());
                 const QList<std::optional<DatabaseFileCheck>> found =
                     std::exchange(m_checks, QList<std::optional<DatabaseFileCheck>>(m_backups.size()));
                 // A file listed again unchanged keeps what its check found
                 // (but one that could not be opened is tried again).
                 for (qsizetype i = 0; i < m_backups.size(); ++i) {
                     // Files are matched by path, time and size, since their places shift. With A
                     // usable and B unchecked, a new backup C gives the list C, A, B and the
                     // checks none, Usable, none: only C and B are left for checkNext.
                     for (qsizetype j = 0; j < before.size() && j < found.size(); ++j) {
                         const BackupFile &a = m_backups[i];
                         const BackupFile &b = before[j];
                         if (a.path == b.path && a.modified == b.modified && a.bytes == b.bytes
                             && found[j] != DatabaseFileCheck::Inaccessible)
                             m_checks[i] = found[j];
                     }
                 }
                 showRows();
                 // When a check of the old list is still under way this returns at once, and that
                 // check's answer starts the new list.
                 checkNext();
             });
}

// The first backup of the list not checked yet, on the worker. A restore
// does not rely on these answers: it checks its file itself.
void BackupPage::checkNext()
{
    // Each condition that stops the chain here has a later call that resumes it: the answer of the
    // running check, setBusy(false), or the answer of a successful listing.
    if (m_checking || m_busy || !m_loaded)
        return;
    const auto next = std::find(m_checks.cbegin(), m_checks.cend(), std::nullopt);
    if (next == m_checks.cend())
        return;
    const qsizetype index = next - m_checks.cbegin();
    const int listing = m_listing;
    const QString path = m_backups[index].path;
    m_checking = true;
    fileCall(this, [path](HeldConnection &) { return checkDatabaseFile(path); },
             [this, listing, index](const DbOutcome<DatabaseFileCheck> &outcome) {
                 m_checking = false;
                 // The index only means something in the list it was taken from: an answer issued
                 // for listing 1 is dropped once m_listing is 2, but checkNext still runs and goes
                 // on with the new list.
                 if (listing == m_listing && m_loaded && index < m_checks.size()) {
                     // A failed job is stored as an answer too. Left empty, the entry would be
                     // found again by checkNext and the same file checked without end.
                     m_checks[index] = outcome.ok() ? outcome.value() : DatabaseFileCheck::Inaccessible;
                     showRows();
                 }
                 checkNext();
             });
}

void BackupPage::showRows()
{
    QList<TableRow> rows;
    rows.reserve(m_backups.size());
    for (qsizetype i = 0; i < m_backups.size(); ++i) {
        const BackupFile &file = m_backups[i];
        const std::optional<DatabaseFileCheck> check = m_checks.value(i);
        // The last cell is empty because the actions fill it: column 4, counted from 0, under the
        // fifth header.
        rows.append(TableRow{TableCell{file.name, std::nullopt}, TableCell{backupDateText(file), std::nullopt},
                             TableCell{backupSizeText(file), std::nullopt},
                             TableCell{inv::tr(backupStateKey(check)), CellStyle{false, 0, backupStateColor(check)}},
                             TableCell{}});
    }
    m_table->setHeaders({inv::tr(u"sauv_fichier"), inv::tr(u"col_date"), inv::tr(u"sauv_taille"),
                         inv::tr(u"sauv_etat"), inv::tr(u"col_actions")});
    m_table->setActionColumn(4, [this](int row) { return actionsFor(row); });
    m_table->setRows(std::move(rows));
    m_area->showContent();
}

QList<RowAction> BackupPage::actionsFor(int row) const
{
    // A backup its check refused offers no restore (its state says why);
    // one not checked yet does: the restore checks it first.
    if (row < 0 || row >= m_backups.size() || isRefusedBackup(m_checks.value(row)))
        return {};
    // A copy, because the action may be triggered after m_backups has been replaced; a reference
    // or a row number could then point to another file.
    const BackupFile file = m_backups[row];
    auto *page = const_cast<BackupPage *>(this);
    return {RowAction{restoreButtonName(file), QStringLiteral("restore"), kRestoreColor,
                      inv::tr(u"sauv_restaurer"), [page, file] { page->startRestore(file); }}};
}

void BackupPage::setBusy(bool busy, QStringView progressKey)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_progressKey = busy ? progressKey.toString() : QString();
    m_progressText->setText(busy ? inv::tr(progressKey) : QString());
    m_progress->setVisible(busy);
    if (!busy)
        checkNext();
}

void BackupPage::makeBackupNow()
{
    if (m_busy)
        return;
    setBusy(true, u"sauv_en_cours");
    dbCall(this, [](AppDatabase &db) { return makeBackup(db); },
           [this](const DbOutcome<QString> &outcome) {
               if (!outcome.ok()) {
                   setBusy(false);
                   showMessage(this, failureText(outcome.failure()), false);
                   return;
               }
               showMessage(this, inv::tr(u"sauv_ok") + QStringLiteral(" : ")
                                     + QDir::toNativeSeparators(outcome.value()));
               // The checks go on with the new list, not the old one.
               reload();
               // Comes after reload, which has cleared m_loaded: the checkNext inside setBusy then
               // returns, and the listing's answer starts the checks.
               setBusy(false);
           });
}

void BackupPage::startRestore(const BackupFile &file)
{
    if (m_busy)
        return;
    // The page may be gone by the time the dialog is answered; the guarded pointer is then null
    // and nothing is restored.
    QPointer<BackupPage> self(this);
    confirmRestore(this, u"sauv_confirmer", file.name, [self, file](bool confirmed) {
        if (confirmed && self)
            self->restore(file);
    });
}

void BackupPage::restore(const BackupFile &file)
{
    // Asked again, since a backup may have been started while the confirmation was open.
    if (m_busy)
        return;
    setBusy(true, u"sauv_restauration_en_cours");
    const QString path = file.path;
    fileCall(this, [path](HeldConnection &held) { return restoreBackup(held, path); },
             [this](const DbOutcome<QString> &outcome) {
                 if (!outcome.ok()) {
                     reload(); // a safety backup may have been made
                     setBusy(false);
                     showMessage(this, failureText(outcome.failure()), false);
                     return;
                 }
                 // Everything is read again from the restored file after the
                 // next login; the message outlives this page.
                 QPointer<QWidget> window(this->window());
                 // The window is taken before the logout, as the page may not outlast it; nothing
                 // after this line uses the page.
                 logout(this);
                 if (window)
                     showMessage(window, inv::tr(u"sauv_restauree"));
             });
}

} // namespace inv
