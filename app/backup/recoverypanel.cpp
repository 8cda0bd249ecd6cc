/*
 * Offers the backups that can take the place of a database file SQLite cannot read. inspect fills
 * m_state and, for a damaged file, starts a BackupScreening whose answers go into m_found; rows
 * and buttons are drawn from these two. replace stops the screening, runs the replacement on the
 * database worker and then either emits replaced or goes on checking the files that were left.
 * m_state, m_found and m_checkedBefore live on through such a pause; only a new inspection resets
 * them. updateChecks ends with retranslate, which therefore redraws states as well as texts.
 */
#include "backup/recoverypanel.h"

#include "backup/backuppage.h"
#include "common/busyindicator.h"
#include "common/entityformdialog.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/fittedlabel.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace inv {

namespace {

constexpr int kRowsInView = 3; // rows of the backup list shown at once; more scroll

QLabel *wrappedLabel(QWidget *parent, const QString &objectName = QString())
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A path shown whole in a read-only field that can be scrolled and copied.
QLineEdit *pathField(QWidget *parent, const QString &objectName)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    return field;
}

} // namespace

RecoveryPanel::RecoveryPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sauv_recuperation"));
    // The selector names the panel itself, so its border and background do not spread to the
    // widgets inside; the name must stay the one set above.
    setStyleSheet(QStringLiteral("QFrame#sauv_recuperation { background: #FFF8E1; border: 1px solid #FFE08A;"
                                 " border-radius: 8px; margin-bottom: 14px; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(8);
    // m_details holds what showState hides after a successful replacement. The progress ring and
    // the outcome go straight into the outer layout, so they can show without it.
    m_details = new QWidget(this);
    auto *layout = new QVBoxLayout(m_details);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    outer->addWidget(m_details);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(iconLabel(QStringLiteral("warning"), 24, theme::kError, this), 0, Qt::AlignTop);
    m_title = wrappedLabel(this, QStringLiteral("sauv_base_illisible"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    heading->addWidget(m_title, 1);
    layout->addLayout(heading);

    m_fileLabel = wrappedLabel(this);
    m_file = pathField(this, QStringLiteral("sauv_chemin_base"));
    m_folderLabel = wrappedLabel(this);
    m_folder = pathField(this, QStringLiteral("sauv_chemin_dossier"));
    for (QWidget *w : {static_cast<QWidget *>(m_fileLabel), static_cast<QWidget *>(m_file),
                       static_cast<QWidget *>(m_folderLabel), static_cast<QWidget *>(m_folder)})
        layout->addWidget(w);

    m_offer = wrappedLabel(this, QStringLiteral("sauv_proposer"));
    layout->addWidget(m_offer);

    // The usable backups, newest first, each with its restore button.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sauv_liste_defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("sauv_liste"));
    m_list->setAttribute(Qt::WA_StyledBackground);
    m_list->setStyleSheet(QStringLiteral("QWidget#sauv_liste { background: transparent; }"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    scroll->setWidget(m_list);
    m_scroll = scroll;
    layout->addWidget(scroll);
    m_none = wrappedLabel(this, QStringLiteral("sauv_aucune_utilisable"));
    m_none->setProperty("role", QStringLiteral("erreur"));
    layout->addWidget(m_none);

    m_progress = new QWidget(this);
    auto *pl = new QHBoxLayout(m_progress);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new BusyIndicator(22, theme::kAccent, m_progress), 0, Qt::AlignCenter);
    m_progress->hide();
    outer->addWidget(m_progress);

    m_checks = new QWidget(m_details);
    m_checks->setObjectName(QStringLiteral("sauv_verification"));
    auto *cl = new QHBoxLayout(m_checks);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(8);
    cl->addWidget(new BusyIndicator(18, theme::kAccent, m_checks), 0, Qt::AlignVCenter);
    m_checksText = wrappedLabel(m_checks, QStringLiteral("sauv_verification_texte"));
    m_checksText->setProperty("role", QStringLiteral("muet"));
    cl->addWidget(m_checksText, 1);
    m_checks->hide();
    layout->addWidget(m_checks);

    m_outcome = wrappedLabel(this, QStringLiteral("sauv_resultat"));
    m_outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outcome->hide();
    outer->addWidget(m_outcome);

    connect(&AppState::instance(), &AppState::languageChanged, this, &RecoveryPanel::retranslate);
    hide();
}

void RecoveryPanel::inspect()
{
    if (m_busy)
        return;
    // The check under way is interrupted, so the inspection does not wait for it on the worker and
    // no late answer reaches the state that is about to be replaced.
    stopChecks();
    setBusy(true);
    fileCall(this, [](HeldConnection &) { return inspectDatabaseFileOnly(); },
             [this](const DbOutcome<DamagedDatabase> &outcome) {
                 setBusy(false);
                 // A failed inspection counts as no damage: the default state has damaged false,
                 // and showState hides the panel.
                 m_state = outcome.ok() ? outcome.value() : DamagedDatabase{};
                 m_doneKey.clear();
                 m_doneDetail.clear();
                 m_doneOk = false;
                 // The records of the checks are emptied before showState, because the rows it
                 // builds read m_found. m_toCheck keeps the full count, also when a later
                 // screening takes only the files left.
                 m_checkedBefore = 0;
                 m_found.clear();
                 m_toCheck = int(m_state.candidates.size());
                 showState();
                 if (m_state.damaged)
                     checkBackups(m_state.candidates);
             });
}

bool RecoveryPanel::isChecking() const
{
    // A screening that has ended is kept, since replace asks it for the remaining files; the
    // pointer alone does not tell that checks are running.
    return m_screening && m_screening->isRunning();
}

void RecoveryPanel::checkBackups(QList<BackupFile> files)
{
    // Deletes the previous screening, so this must not be called from a slot of its signals. The
    // pointer is cleared as well: with no files left none is made, and isChecking reads it.
    delete m_screening;
    m_screening = nullptr;
    if (files.isEmpty()) {
        updateChecks();
        return;
    }
    m_screening = new BackupScreening(std::move(files), this);
    // For each file, checked comes before progressed, so m_found already has the answer when the
    // count is redrawn. The connections are made before start, and finished comes once isRunning
    // is false, which lets updateChecks hide the count.
    connect(m_screening, &BackupScreening::checked, this, &RecoveryPanel::onChecked);
    connect(m_screening, &BackupScreening::progressed, this, &RecoveryPanel::updateChecks);
    connect(m_screening, &BackupScreening::finished, this, &RecoveryPanel::updateChecks);
    m_screening->start();
    updateChecks();
}

void RecoveryPanel::stopChecks()
{
    if (!m_screening)
        return;
    m_screening->stop();
    // Read after the stop, the count leaves out the file that was interrupted; it is still among
    // the remaining ones. Of 5 files with 2 checked, m_checkedBefore becomes 2, and the first
    // answer of the next screening shows 3 / 5.
    m_checkedBefore += m_screening->checkedCount();
}

void RecoveryPanel::showState()
{
    setVisible(m_state.damaged);
    if (!m_state.damaged)
        return;
    m_file->setText(QDir::toNativeSeparators(m_state.databasePath));
    m_folder->setText(QDir::toNativeSeparators(m_state.backupFolder));
    // takeAt only detaches the layout item, so row and item are both deleted here. The row goes at
    // once, because retranslate searches the children of m_list and would still find an old one.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_details->setVisible(!m_doneOk);
    for (const BackupFile &file : std::as_const(m_state.candidates))
        addRow(file);
    updateChecks();
}

void RecoveryPanel::onChecked(const BackupFile &file, DatabaseFileCheck check)
{
    m_found.insert(file.path, check);
    if (check == DatabaseFileCheck::Usable)
        m_state.usableBackups.append(file);
    updateChecks();
}

// The state of a row's backup; a refused one loses its restore button.
void RecoveryPanel::showCheck(QWidget *row, const BackupFile &file)
{
    const std::optional<DatabaseFileCheck> check =
        m_found.contains(file.path) ? std::optional(m_found.value(file.path)) : std::nullopt;
    // The label is found by the object name addRow gave it; both must build it the same way.
    if (auto *state = row->findChild<FittedLabel *>(QStringLiteral("sauv_etat_") + file.name)) {
        state->setFullText(inv::tr(backupStateKey(check)));
        state->setStyleSheet(QStringLiteral("color: %1;").arg(backupStateColor(check).name()));
    }
    // The row may be redrawn many times: after the first refusal findChild gives null, and
    // deleting null does nothing.
    if (isRefusedBackup(check))
        delete row->findChild<QPushButton *>(restoreButtonName(file));
}

bool RecoveryPanel::anyOffered() const
{
    // A file without an answer counts as offered, since its row still has a button. Unreadable and
    // unchecked give true, Unreadable and Newer false, and so does an empty list.
    return std::any_of(m_state.candidates.cbegin(), m_state.candidates.cend(), [this](const BackupFile &file) {
        return !m_found.contains(file.path) || m_found.value(file.path) == DatabaseFileCheck::Usable;
    });
}

void RecoveryPanel::addRow(const BackupFile &file)
{
    auto *row = new QWidget(m_list);
    row->setObjectName(QStringLiteral("sauv_ligne"));
    row->setProperty("chemin", file.path);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The texts give way to the button: a name too long for the row is
    // shortened in its middle (its end tells the copies apart), whole in
    // its tool tip.
    auto *name = new FittedLabel(FittedLabel::Wrap, file.name, row);
    name->setElideMode(Qt::ElideMiddle);
    auto *details = new FittedLabel(FittedLabel::Wrap, backupDateText(file) + QStringLiteral(" · ") + backupSizeText(file), row);
    details->setProperty("role", QStringLiteral("muet"));
    auto *state = new FittedLabel(FittedLabel::Wrap, QString(), row);
    state->setObjectName(QStringLiteral("sauv_etat_") + file.name);
    texts->addWidget(name);
    texts->addWidget(details);
    texts->addWidget(state);
    rl->addLayout(texts, 1);
    auto *button = new QPushButton(materialIcon(QStringLiteral("restore"), Qt::white),
                                   inv::tr(u"sauv_restaurer").toUpper(), row);
    button->setObjectName(restoreButtonName(file));
    button->setProperty("variant", QStringLiteral("danger"));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(!m_busy);
    connect(button, &QPushButton::clicked, this, [this, file] { startReplace(file); });
    rl->addWidget(button, 0, Qt::AlignVCenter);
    m_rows->addWidget(row);
    showCheck(row, file);
}

void RecoveryPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A new width changes how the row texts wrap, and with it the height of the list.
    fitListHeight();
}

// The list as high as its first rows at the width they are shown at (their
// texts wrap); the others scroll.
void RecoveryPanel::fitListHeight()
{
    const int width = m_list->width();
    int listHeight = 0;
    for (int i = 0; i < qMin(m_rows->count(), kRowsInView); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        if (!row)
            continue;
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        // The spacing is added before each row but the first. Rows of 40, 40 and 60 with a spacing
        // of 6 give 40 + 46 + 66 = 152; a fourth row is not counted. No rows give 0.
        listHeight += (listHeight ? m_rows->spacing() : 0) + qMax(height, row->minimumSizeHint().height());
    }
    // Setting the height can resize the panel, and resizeEvent calls this again; an unchanged
    // height ends the round.
    if (m_scroll->height() != listHeight)
        m_scroll->setFixedHeight(listHeight);
}

void RecoveryPanel::updateChecks()
{
    fitListHeight();
    const bool offered = anyOffered();
    m_scroll->setVisible(!m_state.candidates.isEmpty());
    m_offer->setVisible(offered);
    // While the last refusal is being reported the screening still counts as running, so this
    // notice waits for finished, which calls updateChecks once more.
    m_none->setVisible(!offered && !isChecking());
    m_checks->setVisible(isChecking());
    retranslate();
}

void RecoveryPanel::retranslate()
{
    m_title->setText(inv::tr(u"sauv_base_illisible"));
    m_fileLabel->setText(inv::tr(u"sauv_fichier_base"));
    m_folderLabel->setText(inv::tr(u"sauv_dossier"));
    m_offer->setText(inv::tr(u"sauv_proposer"));
    m_none->setText(inv::tr(u"sauv_aucune_utilisable"));
    if (isChecking()) {
        const int checked = m_checkedBefore + m_screening->checkedCount();
        // A left-to-right mark first: after an Arabic sentence, Qt would
        // otherwise give the figures of the isolate the sentence's order.
        m_checksText->setText(inv::tr(u"sauv_verification") + u' '
                              + isolateLtr(QChar(0x200E) + QStringLiteral("%1 / %2").arg(checked).arg(m_toCheck)));
    }
    for (QPushButton *button : m_list->findChildren<QPushButton *>())
        button->setText(inv::tr(u"sauv_restaurer").toUpper());
    // showCheck may delete the button of a refused row, so this loop goes over the rows, after the
    // loop over the buttons has ended.
    for (QWidget *row : m_list->findChildren<QWidget *>(QStringLiteral("sauv_ligne"), Qt::FindDirectChildrenOnly)) {
        const QString path = row->property("chemin").toString();
        for (const BackupFile &file : std::as_const(m_state.candidates)) {
            if (file.path == path)
                showCheck(row, file);
        }
    }
    m_outcome->setVisible(!m_doneKey.isEmpty());
    // The detail is isolated so that a path or an error text does not upset the reading order of
    // the sentence before it.
    m_outcome->setText(m_doneKey.isEmpty() ? QString() : inv::tr(m_doneKey) + isolateText(m_doneDetail));
    m_outcome->setProperty("role", m_doneOk ? QStringLiteral("succes") : QStringLiteral("erreur"));
    m_outcome->setStyleSheet(m_doneOk ? QStringLiteral("color: %1;").arg(theme::kSuccess.name()) : QString());
}

void RecoveryPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    for (QPushButton *button : m_list->findChildren<QPushButton *>())
        button->setEnabled(!busy);
}

void RecoveryPanel::startReplace(const BackupFile &file)
{
    if (m_busy)
        return;
    // Nobody is logged in: an administrator of the backup vouches for it.
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(0, 4, 0, 0);
    auto *help = wrappedLabel(fields);
    help->setText(inv::tr(u"sauv_admin_sauvegarde"));
    form->addRow(help);
    auto *username = new QLineEdit(fields);
    username->setObjectName(QStringLiteral("sauv_admin_utilisateur"));
    form->addRow(inv::tr(u"login_username"), username);
    auto *password = new QLineEdit(fields);
    password->setObjectName(QStringLiteral("sauv_admin_mot_de_passe"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(inv::tr(u"login_password"), password);
    username->setFocus();
    QPointer<RecoveryPanel> self(this);
    // The fields are read inside the callback, only after a confirmation, so they have to exist
    // until it has run. The file name is escaped because the message is markup.
    confirmActionWith(this,
                      inv::tr(u"sauv_confirmer_remplacement").toHtmlEscaped() + QStringLiteral("<br><b>")
                          + file.name.toHtmlEscaped() + QStringLiteral("</b>"),
                      fields, inv::tr(u"sauv_restaurer"),
                      [self, file, username, password](bool confirmed) {
                          if (confirmed && self)
                              self->replace(file, BackupAdministrator{username->text(), password->text()});
                      },
                      QStringLiteral("sauv_confirmer"), QStringLiteral("restore"));
}

void RecoveryPanel::replace(const BackupFile &file, const BackupAdministrator &administrator)
{
    // An inspection may have started while the dialog was open.
    if (m_busy)
        return;
    // The chosen file is checked again by the replacement itself: the
    // others are left until it has run.
    stopChecks();
    // Taken after the stop, so the interrupted file is included; the chosen one is too when it had
    // no answer yet.
    const QList<BackupFile> unchecked = m_screening ? m_screening->remaining() : QList<BackupFile>();
    setBusy(true);
    const QString path = file.path;
    fileCall(this,
             [path, administrator](HeldConnection &held) { return replaceDamagedDatabase(held, path, administrator); },
             [this, unchecked](const DbOutcome<QString> &outcome) {
                 // Busy ends before showState, because addRow enables the new buttons according to
                 // m_busy.
                 setBusy(false);
                 m_doneOk = outcome.ok();
                 if (outcome.ok()) {
                     m_doneKey = QStringLiteral("sauv_base_remplacee");
                     m_doneDetail = QDir::toNativeSeparators(outcome.value());
                 } else if (outcome.failure().kind == DbFailure::Kind::Refused) {
                     m_doneKey = outcome.failure().refusal.messageKey;
                     m_doneDetail = outcome.failure().refusal.detail;
                 } else {
                     m_doneKey = QStringLiteral("erreur_db");
                     m_doneDetail = outcome.errorText();
                 }
                 // Builds the rows again from m_found, so refused files stay without a button
                 // after a failure. After a success m_state.damaged is still true: the panel stays
                 // in view with its details hidden and only the outcome shown.
                 showState();
                 // After a failure the checks go on where they stopped: with 2 of 5 answered, the
                 // 3 left are checked.
                 if (m_doneOk)
                     Q_EMIT replaced();
                 else
                     checkBackups(unchecked);
             });
}

} // namespace inv
