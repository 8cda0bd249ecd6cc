/*
 * Finds interface texts through a hash index over the constant table and picks the language
 * settings that go with them. A lookup without a matching row returns its key, so a missing text
 * shows on screen as that key.
 */
#include "core/translations.h"

#include "core/appstate.h"

#include <QHash>

namespace inv {

namespace {

struct Index
{
    // Holds views and pointers into the table, which must therefore stay in place. If a key occurs
    // twice, the later row wins.
    QHash<QStringView, const TranslationEntry *> byKey;
    Index()
    {
        const auto entries = translationEntries();
        byKey.reserve(qsizetype(entries.size()));
        for (const TranslationEntry &e : entries)
            byKey.insert(e.key, &e);
    }
};

const Index &index()
{
    // Built at the first lookup; C++ runs this initialisation once even if several threads arrive
    // together.
    static const Index instance;
    return instance;
}

} // namespace

QString trIn(QStringView language, QStringView key)
{
    const TranslationEntry *entry = index().byKey.value(key, nullptr);
    if (!entry)
        return key.toString();
    if (language == u"ar" && !entry->ar.isEmpty())
        return entry->ar.toString();
    if (!entry->fr.isEmpty())
        return entry->fr.toString();
    return key.toString();
}

QString languageOf(const QWidget *)
{
    return currentLanguage();
}

QString tr(const QWidget *context, QStringView key)
{
    return trIn(languageOf(context), key);
}

QString tr(QStringView key)
{
    return trIn(currentLanguage(), key);
}

Qt::LayoutDirection textDirectionOf(QStringView language)
{
    return language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
}

QLocale interfaceLocale(QStringView language)
{
    return language == u"ar" ? QLocale(QLocale::Arabic, QLocale::Algeria)
                             : QLocale(QLocale::French, QLocale::France);
}

} // namespace inv
