// bcrypt interoperability and limits: hashes made by another implementation
// (Apache's htpasswd, "$2y$") verify under every accepted prefix, malformed
// or short stored texts never match, the 72-byte limit, and the
// asynchronous forms that deliver on the interface thread.

#include "core/passwords.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Made with `htpasswd -nbB -C 10 user <password>` (apache2-utils).
struct HtpasswdFixture
{
    const char16_t *password;
    const char16_t *hash;
};
const HtpasswdFixture kHtpasswd[] = {
    {u"Secret-7 \u00FC", u"$2y$10$82qaArmfVcfwEBukjyPW3ufoIhRaEZ8TeP3mUN0QZhcKWqZh/uF6C"},
    {u"abc", u"$2y$10$qPWO0mkINAPbQglE9P.rGuE/.Qz0iTfR5wAcaRZrzTCJOCarx6nDq"},
};

QString withPrefix(const QString &hash, QStringView prefix)
{
    return prefix.toString() + hash.mid(4);
}

TEST(Passwords, ForeignHashesVerifyUnderEveryAcceptedPrefix)
{
    for (const HtpasswdFixture &f : kHtpasswd) {
        const QString password = QString::fromUtf16(f.password);
        const QString hash = QString::fromUtf16(f.hash);
        SCOPED_TRACE(hash.toStdString());
        for (QStringView prefix : {u"$2y$", u"$2b$", u"$2a$"}) {
            const QString stored = withPrefix(hash, prefix);
            EXPECT_TRUE(checkPasswordSync(password, stored)) << stored.toStdString();
            EXPECT_FALSE(checkPasswordSync(password + u' ', stored));
            EXPECT_FALSE(checkPasswordSync(password.toUpper(), stored));
        }
        // Other prefixes are not bcrypt as this system stores it.
        EXPECT_FALSE(checkPasswordSync(password, withPrefix(hash, u"$2x$")));
        EXPECT_FALSE(checkPasswordSync(password, withPrefix(hash, u"$2$1")));
        // A cut or altered hash never matches.
        EXPECT_FALSE(checkPasswordSync(password, hash.left(59)));
        EXPECT_FALSE(checkPasswordSync(password, hash.left(59) + u'A' + u'A'));
    }
}

TEST(Passwords, ShortOrForeignStoredTextsNeverMatch)
{
    // Fewer than 7 characters, even equal to the password (a DES-style
    // crypt of a two-letter salt must not be reached either).
    for (const QString &stored : {QString(), QStringLiteral("$2a$"), QStringLiteral("abcdef"),
                                 QStringLiteral("$2a$10")}) {
        EXPECT_FALSE(checkPasswordSync(stored, stored)) << stored.toStdString();
        EXPECT_FALSE(checkPasswordSync(QStringLiteral("abc"), stored)) << stored.toStdString();
    }
    const QString des = QStringLiteral("abJnggxhB/yWI"); // crypt("password", "ab"), DES
    EXPECT_FALSE(checkPasswordSync(QStringLiteral("password"), des));
    EXPECT_FALSE(checkPasswordSync(QStringLiteral("x"), QStringLiteral("mot de passe en clair")));
}

TEST(Passwords, WrittenHashesAreCostTenWithFreshSalt)
{
    const QString password = QStringLiteral("n\u00E9ant \u0643\u0644\u0645\u0629");
    const std::optional<QString> first = hashPasswordSync(password);
    const std::optional<QString> second = hashPasswordSync(password);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->startsWith(u"$2a$10$"));
    EXPECT_EQ(first->size(), 60);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(checkPasswordSync(password, *first));
    EXPECT_TRUE(checkPasswordSync(password, withPrefix(*first, u"$2y$")));
    EXPECT_FALSE(checkPasswordSync(password.left(password.size() - 1), *first));
}

TEST(Passwords, SeventyTwoUtf8BytesIsTheLimit)
{
    const QString ascii72(72, u'x');
    const QString accented36(36, u'\u00E9'); // 72 bytes in UTF-8
    for (const QString &fits : {ascii72, accented36}) {
        EXPECT_FALSE(passwordTooLong(fits));
        const std::optional<QString> hash = hashPasswordSync(fits);
        ASSERT_TRUE(hash);
        EXPECT_TRUE(checkPasswordSync(fits, *hash));
        // Beyond the limit: refused, not truncated to a matching prefix.
        const QString longer = fits + fits.back();
        EXPECT_TRUE(passwordTooLong(longer));
        EXPECT_FALSE(hashPasswordSync(longer));
        EXPECT_FALSE(checkPasswordSync(longer, *hash));
    }
}

TEST(Passwords, AsyncFormsAnswerOnTheInterfaceThread)
{
    const QString hash = QString::fromUtf16(kHtpasswd[1].hash);
    QObject context;
    std::optional<bool> right, wrong;
    Qt::HANDLE thread = nullptr;
    checkPassword(&context, QStringLiteral("abc"), hash, [&](bool ok) {
        right = ok;
        thread = QThread::currentThreadId();
    });
    checkPassword(&context, QStringLiteral("abd"), hash, [&](bool ok) { wrong = ok; });
    std::optional<std::optional<QString>> hashed, refused;
    hashPassword(&context, QStringLiteral("neuf"), [&](std::optional<QString> h) { hashed = h; });
    hashPassword(&context, QString(73, u'x'), [&](std::optional<QString> h) { refused = h; });

    QTRY_VERIFY_WITH_TIMEOUT(right && wrong && hashed && refused, 20000);
    EXPECT_TRUE(*right);
    EXPECT_FALSE(*wrong);
    EXPECT_EQ(thread, QThread::currentThreadId());
    ASSERT_TRUE(*hashed);
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("neuf"), **hashed));
    EXPECT_FALSE(*refused);
}

TEST(Passwords, AsyncAnswerIsDroppedWhenTheContextIsGone)
{
    auto *context = new QObject;
    bool called = false;
    checkPassword(context, QStringLiteral("abc"), QString::fromUtf16(kHtpasswd[1].hash),
                  [&](bool) { called = true; });
    hashPassword(context, QStringLiteral("abcd"), [&](std::optional<QString>) { called = true; });
    delete context;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
