#pragma once

// The application root mounted into the host window: rebuilds the interface
// when the language changes. Interface thread.

#include <QWidget>

class QLabel;

namespace inv {

class AppRoot : public QWidget
{
    Q_OBJECT
public:
    explicit AppRoot(QWidget *parent = nullptr);

private:
    void applyLanguage(const QString &language);

    QLabel *m_title;
};

} // namespace inv
