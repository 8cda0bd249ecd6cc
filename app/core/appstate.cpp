/*
 * Holds the interface language behind a mutex and announces changes through Qt signals, from a
 * single lazily built instance.
 */
#include "core/appstate.h"

namespace inv {

AppState &AppState::instance()
{
    static AppState state;
    return state;
}

QString AppState::currentLanguage() const
{
    QMutexLocker lock(&m_mutex);
    return m_language;
}

void AppState::setCurrentLanguage(const QString &language)
{
    {
        QMutexLocker lock(&m_mutex);
        if (language == m_language)
            return;
        m_language = language;
    }
    // Emitted after unlocking, because a slot may call currentLanguage(), which takes the same
    // non-recursive mutex.
    Q_EMIT languageChanged(language);
}

void AppState::notifySessionChanged()
{
    Q_EMIT sessionChanged();
}

QString currentLanguage()
{
    return AppState::instance().currentLanguage();
}

} // namespace inv
