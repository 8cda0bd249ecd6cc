#include "backup/recoverypanel.h"

#include "backup/backuppage.h"
#include "common/busyindicator.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

namespace {

constexpr int kListHeight = 180;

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
    setStyleSheet(QStringLiteral("QFrame#sauv_recuperation { background: #FFF8E1; border: 1px solid #FFE08A;"
                                 " border-radius: 8px; margin-bottom: 14px; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(8);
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
    setBusy(true);
    fileCall(this, [](HeldConnection &) { return inspectDatabaseFile(); },
             [this](const DbOutcome<DamagedDatabase> &outcome) {
                 setBusy(false);
                 m_state = outcome.ok() ? outcome.value() : DamagedDatabase{};
                 m_doneKey.clear();
                 m_doneDetail.clear();
                 m_doneOk = false;
                 showState();
             });
}

void RecoveryPanel::showState()
{
    setVisible(m_state.damaged);
    if (!m_state.damaged)
        return;
    m_file->setText(QDir::toNativeSeparators(m_state.databasePath));
    m_folder->setText(QDir::toNativeSeparators(m_state.backupFolder));
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool offered = !m_doneOk;
    int listHeight = 0;
    m_details->setVisible(offered);
    for (const BackupFile &file : std::as_const(m_state.usableBackups)) {
        auto *row = new QWidget(m_list);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = wrappedLabel(row);
        name->setText(file.name);
        auto *details = wrappedLabel(row);
        details->setProperty("role", QStringLiteral("muet"));
        details->setText(backupDateText(file) + QStringLiteral(" · ") + backupSizeText(file));
        texts->addWidget(name);
        texts->addWidget(details);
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
        listHeight += (listHeight ? m_rows->spacing() : 0) + row->sizeHint().height();
    }
    // As high as its rows, up to a few of them; the rest scrolls.
    m_scroll->setFixedHeight(qMin(listHeight, kListHeight));
    m_scroll->setVisible(!m_state.usableBackups.isEmpty());
    m_offer->setVisible(!m_state.usableBackups.isEmpty());
    m_none->setVisible(m_state.usableBackups.isEmpty());
    retranslate();
}

void RecoveryPanel::retranslate()
{
    m_title->setText(inv::tr(u"sauv_base_illisible"));
    m_fileLabel->setText(inv::tr(u"sauv_fichier_base"));
    m_folderLabel->setText(inv::tr(u"sauv_dossier"));
    m_offer->setText(inv::tr(u"sauv_proposer"));
    m_none->setText(inv::tr(u"sauv_aucune_utilisable"));
    for (QPushButton *button : m_list->findChildren<QPushButton *>())
        button->setText(inv::tr(u"sauv_restaurer").toUpper());
    m_outcome->setVisible(!m_doneKey.isEmpty());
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
    QPointer<RecoveryPanel> self(this);
    confirmRestore(this, u"sauv_confirmer_remplacement", file.name, [self, file](bool confirmed) {
        if (confirmed && self)
            self->replace(file);
    });
}

void RecoveryPanel::replace(const BackupFile &file)
{
    if (m_busy)
        return;
    setBusy(true);
    const QString path = file.path;
    fileCall(this, [path](HeldConnection &held) { return replaceDamagedDatabase(held, path); },
             [this](const DbOutcome<QString> &outcome) {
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
                 showState();
                 if (m_doneOk)
                     Q_EMIT replaced();
             });
}

} // namespace inv
