#include "accounts/userspage.h"

#include "common/busyindicator.h"
#include "common/dialogbuttons.h"
#include "common/entityformdialog.h"
#include "common/entitylist.h"
#include "core/formatting.h"
#include "common/loadarea.h"
#include "frame/messagebar.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inv {

namespace {


constexpr int kDialogContentWidth = 420;
const QColor kRightsColor(0x0D, 0xCA, 0xF0);

QString roleText(const QString &rank)
{
    return inv::tr(QStringLiteral("role_") + rank);
}

QString createdText(const QString &stored)
{
    const std::optional<QDateTime> parsed = parseDateTime(stored);
    return isolateLtr(parsed ? formatDateTime(*parsed) : stored);
}

QLabel *fieldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// UserDialog ------------------------------------------------------------------

UserDialog::UserDialog(std::optional<UserAccount> entry, QWidget *parent)
    : QDialog(parent), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("dialogue_utilisateur"));
    setModal(true);
    const QString title = inv::tr(m_entry ? u"users_modifier_titre" : u"users_ajouter_titre");
    setWindowTitle(title);

    auto *heading = new QLabel(title, this);
    heading->setProperty("role", QStringLiteral("titre_section"));

    auto *content = new QWidget(this);
    content->setFixedWidth(kDialogContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("formulaire_erreur"));
    m_error->setProperty("role", QStringLiteral("erreur"));
    m_error->setWordWrap(true);
    m_error->hide();
    form->addWidget(m_error);

    QLabel *usernameLabel = fieldLabel(content);
    usernameLabel->setText(inv::tr(u"col_username"));
    m_username = new QLineEdit(m_entry ? m_entry->username : QString(), content);
    m_username->setObjectName(QStringLiteral("user_username"));
    usernameLabel->setBuddy(m_username);
    form->addWidget(usernameLabel);
    form->addWidget(m_username);

    QLabel *passwordLabel = fieldLabel(content);
    passwordLabel->setText(inv::tr(m_entry ? u"users_nouveau_mdp" : u"users_mdp"));
    m_password = new QLineEdit(content);
    m_password->setObjectName(QStringLiteral("user_password"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    form->addSpacing(6);
    form->addWidget(passwordLabel);
    form->addWidget(m_password);
    if (m_entry) {
        auto *helper = fieldLabel(content);
        helper->setText(inv::tr(u"users_mdp_aide"));
        helper->setProperty("role", QStringLiteral("muet"));
        form->addWidget(helper);
    }

    QLabel *rankLabel = fieldLabel(content);
    rankLabel->setText(inv::tr(u"col_rang"));
    m_rank = new QComboBox(content);
    m_rank->setObjectName(QStringLiteral("user_rang"));
    m_rank->addItem(roleText(QStringLiteral("admin")), QStringLiteral("admin"));
    m_rank->addItem(roleText(QStringLiteral("user")), QStringLiteral("user"));
    const QString rank = m_entry && (m_entry->rank == u"admin" || m_entry->rank == u"user") ? m_entry->rank
                                                                                             : QStringLiteral("user");
    m_rank->setCurrentIndex(m_rank->findData(rank));
    rankLabel->setBuddy(m_rank);
    form->addSpacing(6);
    form->addWidget(rankLabel);
    form->addWidget(m_rank);

    m_mustChange = new QCheckBox(inv::tr(u"users_changer_mdp"), content);
    m_mustChange->setObjectName(QStringLiteral("user_changer_mdp"));
    m_mustChange->setChecked(m_entry ? m_entry->mustChange : true);
    form->addSpacing(10);
    form->addWidget(m_mustChange);

    const DialogButtons buttonRow = dialogButtons(this, QStringLiteral("user_annuler"),
                                                  QStringLiteral("user_enregistrer"), inv::tr(u"enregistrer"));
    m_cancel = buttonRow.cancel;
    m_save = buttonRow.confirm;
    connect(m_save, &QPushButton::clicked, this, &UserDialog::save);
    connect(m_username, &QLineEdit::returnPressed, this, &UserDialog::save);
    connect(m_password, &QLineEdit::returnPressed, this, &UserDialog::save);
    QHBoxLayout *buttons = buttonRow.row;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(content);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    m_username->setFocus();
}

void UserDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

void UserDialog::save()
{
    if (m_busy)
        return;
    setBusy(true);
    m_error->hide();
    const QString username = m_username->text();
    const QString password = m_password->text(); // as typed: spaces count
    const QString rank = m_rank->currentData().toString();
    const bool mustChange = m_mustChange->isChecked();
    QPointer<UserDialog> self(this);
    // The session's name must follow a self-rename even if the dialog is gone
    // when the answer comes: the answer is tied to the application state.
    QObject *context = &AppState::instance();
    if (!m_entry) {
        dbCall(
            context,
            [username, password, rank, mustChange](AppDatabase &db) { return createUser(db, username, password, rank, mustChange); },
            [self](const DbOutcome<ActionResult> &outcome) {
                if (self)
                    self->finish(outcome.ok() ? outcome.value() : ActionResult::failure(QStringLiteral("users_err_db")));
            });
        return;
    }
    const qint64 id = m_entry->id;
    dbCall(
        context,
        [id, username, password, rank, mustChange](AppDatabase &db) {
            return updateUser(db, id, username, password, rank, mustChange);
        },
        [self](const DbOutcome<UserUpdateResult> &outcome) {
            if (!outcome.ok()) {
                if (self)
                    self->finish(ActionResult::failure(QStringLiteral("users_err_db")));
                return;
            }
            if (outcome.value().sessionUsername)
                setSessionUsername(*outcome.value().sessionUsername);
            if (self)
                self->finish(outcome.value().result);
        });
}

void UserDialog::finish(const ActionResult &result)
{
    setBusy(false);
    if (!result.ok) {
        m_error->setText(inv::tr(result.messageKey) + result.detail);
        m_error->show();
        return;
    }
    Q_EMIT saved(result.messageKey);
    accept();
}

void UserDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter saves from the one-line fields; it never closes the dialog here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

// UsersPage -------------------------------------------------------------------

UsersPage::UsersPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liste_users"));
    m_search = createSearchBox(this);
    connect(m_search, &QLineEdit::textChanged, this, &UsersPage::applyFilter);
    m_table = new DataTableCard;
    m_area = new LoadArea(m_table, this);
    connect(m_area, &LoadArea::retryRequested, this, &UsersPage::reload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_search);
    layout->addWidget(m_area, 1);

    m_addButton = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString(), this);
    m_addButton->setObjectName(QStringLiteral("users_ajouter"));
    m_addButton->setProperty("variant", QStringLiteral("success"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    connect(m_addButton, &QPushButton::clicked, this, [this] { openDialog(std::nullopt); });

    connect(&AppState::instance(), &AppState::languageChanged, this, &UsersPage::retranslate);
    retranslate();
    reload();
}

QWidget *UsersPage::create()
{
    auto *page = new UsersPage;
    return new PageFrame(QStringLiteral("users_titre"), QStringLiteral("users"), page, {page->addButton()});
}

void UsersPage::retranslate()
{
    m_search->setPlaceholderText(inv::tr(u"users_recherche"));
    m_area->retranslate();
    m_addButton->setText(inv::tr(u"users_ajouter").toUpper());
    m_table->setEmptyText(inv::tr(u"users_aucun"));
    if (m_loaded)
        showRows(); // translated ranks and headers
}

void UsersPage::reload()
{
    m_loading = true;
    m_loaded = false;
    m_area->showLoading();
    dbCall(this, [](AppDatabase &db) { return loadUsers(db); },
           [this](const DbOutcome<QList<UserAccount>> &outcome) {
               m_loading = false;
               if (!outcome.ok()) {
                   m_area->showError(outcome.errorText());
                   return;
               }
               m_loaded = true;
               m_accounts = outcome.value();
               showRows();
           });
}

void UsersPage::showRows()
{
    QList<TableRow> rows;
    rows.reserve(m_accounts.size());
    m_searchTexts.clear();
    for (const UserAccount &account : std::as_const(m_accounts)) {
        const QString id = QString::number(account.id);
        rows.append(TableRow{TableCell{id, std::nullopt}, TableCell{account.username, std::nullopt},
                             TableCell{roleText(account.rank), std::nullopt},
                             TableCell{createdText(account.createdAt), std::nullopt}, TableCell{}});
        m_searchTexts.append((id + u' ' + account.username + u' ' + account.rank + u' ' + roleText(account.rank))
                                 .toLower());
    }
    m_table->setHeaders({inv::tr(u"col_id"), inv::tr(u"col_username"), inv::tr(u"col_rang"),
                         inv::tr(u"col_creation"), inv::tr(u"col_actions")});
    m_table->setActionColumn(4, [this](int row) { return actionsFor(row); });
    m_table->setRows(std::move(rows));
    m_area->showContent();
    applyFilter();
}

void UsersPage::applyFilter()
{
    if (!m_loaded)
        return;
    m_table->setVisibleRows(filterRows(m_searchTexts, m_search->text()));
}

QList<RowAction> UsersPage::actionsFor(int index) const
{
    QList<RowAction> actions;
    if (index < 0 || index >= m_accounts.size())
        return actions;
    const UserAccount account = m_accounts[index];
    const QString id = QString::number(account.id);
    auto *page = const_cast<UsersPage *>(this);
    actions.append(RowAction{QStringLiteral("modifier_") + id, QStringLiteral("edit"), theme::kEdit,
                             inv::tr(u"modifier"), [page, account] { page->openDialog(account); }});
    if (account.rank != u"admin") {
        actions.append(RowAction{QStringLiteral("droits_") + id, QStringLiteral("shield"), kRightsColor,
                                 inv::tr(u"users_droits"),
                                 [page, userId = account.id] { openRoute(page, QStringLiteral("/droits"), userId); }});
    }
    if (currentSession().userId != account.id) {
        actions.append(RowAction{QStringLiteral("supprimer_") + id, QStringLiteral("delete"), theme::kError,
                                 inv::tr(u"supprimer"), [page, account] { page->startDelete(account); }});
    }
    return actions;
}

void UsersPage::openDialog(const std::optional<UserAccount> &entry)
{
    auto *dialog = new UserDialog(entry, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &UserDialog::saved, this, [this](const QString &key) {
        showMessage(this, inv::tr(key));
        reload();
    });
    dialog->open();
}

void UsersPage::startDelete(const UserAccount &account)
{
    const qint64 id = account.id;
    QPointer<UsersPage> self(this);
    confirmDelete(
        this, account.username,
        [self, id](bool confirmed) {
            if (!confirmed || !self)
                return;
            dbCall(self, [id](AppDatabase &db) { return deleteUser(db, id); },
                   [self, id](const DbOutcome<ActionResult> &outcome) {
                       const ActionResult result =
                           outcome.ok() ? outcome.value() : ActionResult::failure(QStringLiteral("users_err_db"));
                       showMessage(self, inv::tr(result.messageKey) + result.detail, result.ok);
                       if (!result.ok)
                           return;
                       // The entry leaves the list without reading it again.
                       self->m_accounts.removeIf([id](const UserAccount &a) { return a.id == id; });
                       self->showRows();
                   });
        },
        u"users_confirmer_suppr");
}

} // namespace inv
