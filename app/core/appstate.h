#pragma once

// Process-wide observable state: the current interface language ("fr" at
// every start, never stored) and change notifications for the session.
// Written on the interface thread; the language may be read from any
// thread (data functions build translated drop-down labels).

#include <QMutex>
#include <QObject>
#include <QString>

namespace inv {

class AppState : public QObject
{
    Q_OBJECT
public:
    static AppState &instance();

    QString currentLanguage() const;
    void setCurrentLanguage(const QString &language);
    void notifySessionChanged();

Q_SIGNALS:
    void languageChanged(const QString &language);
    void sessionChanged();

private:
    AppState() = default;
    mutable QMutex m_mutex;
    QString m_language = QStringLiteral("fr");
};

// Convenience reader of AppState::currentLanguage().
QString currentLanguage();

} // namespace inv
