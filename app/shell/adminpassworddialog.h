#pragma once

// The small modal dialog that asks, once, for the initial administrator
// password before a new database file is created. Interface thread.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace inv {

class AdminPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdminPasswordDialog(QWidget *parent = nullptr);
    QString password() const;

    // Shows the dialog; none when cancelled.
    static std::optional<QString> ask(QWidget *parent);

    static constexpr int kMinimumLength = 4;

private:
    void validate();

    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    QLabel *m_error;
};

} // namespace inv
