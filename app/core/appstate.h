#pragma once

// Process-wide observable state: the current interface language ("fr" at
// every start, never stored) and change notifications for the session.
// Interface thread only.

#include <QObject>
#include <QString>

namespace inv {

class AppState : public QObject
{
    Q_OBJECT
public:
    static AppState &instance();

    QString currentLanguage() const { return m_language; }
    void setCurrentLanguage(const QString &language);
    void notifySessionChanged();

Q_SIGNALS:
    void languageChanged(const QString &language);
    void sessionChanged();

private:
    AppState() = default;
    QString m_language = QStringLiteral("fr");
};

// Convenience reader of AppState::currentLanguage().
QString currentLanguage();

} // namespace inv
