// The translation table: lookups with their fall-backs, completeness for
// every key the program uses, and no placeholders in any text.

#include "core/pagetable.h"
#include "core/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace inv;

namespace {

TEST(Translations, LookupAndFallbacks)
{
    EXPECT_EQ(trIn(u"fr", u"accueil"), QStringLiteral("Accueil"));
    EXPECT_EQ(trIn(u"ar", u"accueil"), QStringLiteral("الرئيسية"));
    EXPECT_EQ(trIn(u"de", u"accueil"), QStringLiteral("Accueil"));
    EXPECT_EQ(trIn(u"ar", u"cle_inconnue"), QStringLiteral("cle_inconnue"));
    EXPECT_EQ(trIn(u"fr", u"role_stagiaire"), QStringLiteral("role_stagiaire"));
    EXPECT_EQ(trIn(u"fr", u"erreur_db"), QStringLiteral("Erreur de base de données : "));
    EXPECT_EQ(textDirectionOf(u"ar"), Qt::RightToLeft);
    EXPECT_EQ(textDirectionOf(u"fr"), Qt::LeftToRight);
}

TEST(Translations, EveryTextIsCompleteAndFreeOfPlaceholders)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d|%[sdn]|\\{\\w*\\}|\\$\\w"));
    QSet<QString> seen;
    for (const TranslationEntry &e : translationEntries()) {
        const QString key = e.key.toString();
        EXPECT_FALSE(seen.contains(key)) << "duplicate " << key.toStdString();
        seen.insert(key);
        EXPECT_FALSE(e.fr.isEmpty()) << key.toStdString();
        EXPECT_FALSE(e.ar.isEmpty()) << key.toStdString();
        EXPECT_FALSE(placeholder.match(e.fr.toString()).hasMatch()) << key.toStdString();
        EXPECT_FALSE(placeholder.match(e.ar.toString()).hasMatch()) << key.toStdString();
    }
}

bool hasKey(const QString &key)
{
    for (const TranslationEntry &e : translationEntries())
        if (e.key == key)
            return true;
    return false;
}

// Keys written literally in the program's sources, as arguments of the
// lookups and of the results that carry a message key.
TEST(Translations, EveryKeyUsedInTheCodeExists)
{
    static const QRegularExpression uses(QStringLiteral(
        "(?:\\btr|trIn\\([^,()]+,|translatedLabel|failure|success|ActionResult\\{(?:true|false),)"
        "\\s*\\(?\\s*(?:u\"|QStringLiteral\\(\")([a-z][a-z0-9_]*)\""));
    const QString appDir = QStringLiteral(INVENTAIRE_TEST_SOURCE_DIR "/../app");
    QDirIterator it(appDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int found = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("translationdata.cpp")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        auto matches = uses.globalMatch(text);
        while (matches.hasNext()) {
            const QString key = matches.next().captured(1);
            if (key.endsWith(u'_'))
                continue; // a prefix completed at run time, checked below
            ++found;
            EXPECT_TRUE(hasKey(key)) << key.toStdString() << " used in " << path.toStdString();
        }
    }
    EXPECT_GT(found, 10); // the scan itself works

    // Keys built at run time from the page table and the ranks.
    for (const PageDescriptor &p : pageTable())
        EXPECT_TRUE(hasKey(QStringLiteral("menu_") + p.key.toString())) << p.key.toString().toStdString();
    for (const MenuGroup &g : menuGroups())
        EXPECT_TRUE(hasKey(QStringLiteral("groupe_") + g.key.toString()));
    for (const char *rank : {"admin", "user", "fournisseur"})
        EXPECT_TRUE(hasKey(QStringLiteral("role_") + QString::fromLatin1(rank)));
}

} // namespace
