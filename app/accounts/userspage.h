#pragma once

// The administrator's accounts page: search, the accounts table with edit,
// rights (non-administrators) and delete (all but one's own account)
// buttons, the user dialog and the delete confirmation. A self-rename
// updates the session's user name. Interface thread.

#include "accounts/users.h"
#include "common/datatablecard.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class LoadArea;

// The dialog that creates an account or edits one (`entry` set). Saving
// runs createUser / updateUser on the database worker; a failure stays in
// the dialog above the fields, a success closes it with the message key.
// Interface thread.
class UserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UserDialog(std::optional<UserAccount> entry, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void save();

Q_SIGNALS:
    void saved(const QString &messageKey);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setBusy(bool busy);
    void finish(const ActionResult &result);

    std::optional<UserAccount> m_entry;
    QLabel *m_error;
    QLineEdit *m_username;
    QLineEdit *m_password;
    QComboBox *m_rank;
    QCheckBox *m_mustChange;
    QPushButton *m_cancel;
    QPushButton *m_save;
    bool m_busy = false;
};

class UsersPage : public QWidget
{
    Q_OBJECT
public:
    explicit UsersPage(QWidget *parent = nullptr);

    // The page inside its frame, with the add button.
    static QWidget *create();

    void reload();
    bool isLoading() const { return m_loading; }
    const QList<UserAccount> &accounts() const { return m_accounts; }
    DataTableCard *table() const { return m_table; }
    QPushButton *addButton() const { return m_addButton; }

    void openDialog(const std::optional<UserAccount> &entry);
    void startDelete(const UserAccount &account);

private:
    void showRows();
    void applyFilter();
    void retranslate();
    QList<RowAction> actionsFor(int row) const;

    QList<UserAccount> m_accounts;
    QStringList m_searchTexts;
    bool m_loading = true;
    bool m_loaded = false; // rows are shown

    QLineEdit *m_search;
    LoadArea *m_area;
    DataTableCard *m_table;
    QPushButton *m_addButton;
};

} // namespace inv
