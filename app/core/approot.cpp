#include "core/approot.h"

#include "core/appstate.h"
#include "core/translations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inv {

AppRoot::AppRoot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_root"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("app_titre"));
    m_title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    connect(&AppState::instance(), &AppState::languageChanged, this, &AppRoot::applyLanguage);
    applyLanguage(currentLanguage());
}

void AppRoot::applyLanguage(const QString &language)
{
    setLayoutDirection(textDirectionOf(language));
    m_title->setText(trIn(language, u"app_titre"));
}

} // namespace inv
