/*
 * Hashes passwords with bcrypt and checks them against stored hashes, in a blocking form and in
 * one that runs on the global thread pool. Both blocking functions go through the same crypt_r
 * wrapper, and the asynchronous ones merely wrap them, so the two forms give the same answers. A
 * background result returns as an event queued to the application object, and the context is
 * tested there, just before the callback runs.
 */
#include "core/passwords.h"

#include "core/threadannotations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <crypt.h>

#include <cstring>
#include <memory>

namespace inv {

namespace {
constexpr int kCost = 10;

std::optional<QString> bcrypt(const QByteArray &password, const QByteArray &setting)
{
    // This work area is tens of kilobytes, so it goes on the heap rather than on a worker's stack.
    // Having one per call lets several hashes run at once.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *result = crypt_r(password.constData(), setting.constData(), data.get());
    // libxcrypt reports failure as null or as a string starting with '*', which no valid hash
    // does.
    if (!result || result[0] == '*')
        return std::nullopt;
    return QString::fromLatin1(result);
}

// Runs `compute` in the global thread pool and hands its value to `done` on
// the interface thread while `context` lives.
template<class T, class Compute>
void runInBackground(QObject *context, Compute compute, std::function<void(T)> done)
{
    QPointer<QObject> guard(context);
    // The event is addressed to the application object because context may be destroyed while the
    // worker is still computing.
    QObject *relay = QCoreApplication::instance();
    QThreadPool *pool = QThreadPool::globalInstance();
    (void)QtConcurrent::run(pool, handedOver([guard, relay, compute = std::move(compute), done = std::move(done)]() mutable {
        T value = compute();
        invokeHandedOver(relay, [guard, done = std::move(done), value = std::move(value)]() mutable {
            if (guard)
                done(std::move(value));
        });
    }));
}
} // namespace

bool passwordTooLong(const QString &password)
{
    return password.toUtf8().size() > kBcryptMaxPasswordBytes;
}

std::optional<QString> hashPasswordSync(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    // crypt reads a C string, so an embedded NUL would end the password early: "ab\0cd" would hash
    // like "ab".
    if (utf8.size() > kBcryptMaxPasswordBytes || utf8.contains('\0'))
        return std::nullopt;
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random buffer makes libxcrypt draw the salt from the system's
    // secure random source.
    if (!crypt_gensalt_rn("$2a$", kCost, nullptr, 0, salt, int(sizeof salt)))
        return std::nullopt;
    return bcrypt(utf8, QByteArray(salt));
}

bool checkPasswordSync(const QString &password, const QString &hash)
{
    if (hash.size() < 7)
        return false;
    const QByteArray utf8 = password.toUtf8();
    if (utf8.size() > kBcryptMaxPasswordBytes || utf8.contains('\0'))
        return false;
    QString normalised = hash;
    // The result repeats the prefix of its setting, so rewriting the stored prefix first keeps the
    // final comparison like for like.
    if (normalised.startsWith(u"$2y$") || normalised.startsWith(u"$2b$"))
        normalised.replace(0, 4, QStringLiteral("$2a$"));
    if (!normalised.startsWith(u"$2a$"))
        return false;
    // The whole stored hash serves as the setting: bcrypt takes only the prefix, cost and salt
    // from it, so the right password reproduces the full string.
    const std::optional<QString> computed = bcrypt(utf8, normalised.toLatin1());
    return computed && *computed == normalised;
}

void checkPassword(QObject *context, QString password, QString hash, std::function<void(bool)> done)
{
    runInBackground<bool>(
        context,
        [password = std::move(password), hash = std::move(hash)] {
            return checkPasswordSync(password, hash);
        },
        std::move(done));
}

void hashPassword(QObject *context, QString password,
                  std::function<void(std::optional<QString>)> done)
{
    runInBackground<std::optional<QString>>(
        context, [password = std::move(password)] { return hashPasswordSync(password); },
        std::move(done));
}

} // namespace inv
