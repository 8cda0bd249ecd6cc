#include "core/appstate.h"

namespace inv {

AppState &AppState::instance()
{
    static AppState state;
    return state;
}

void AppState::setCurrentLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    Q_EMIT languageChanged(m_language);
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
