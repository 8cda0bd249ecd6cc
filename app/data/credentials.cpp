#include "data/credentials.h"

#include "core/formatting.h"
#include "core/passwords.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace inv {

namespace {

// A valid cost-10 hash of a password nobody knows: checked when the user
// name matches no account, so that an unknown user costs the same time as
// a wrong password.
constexpr QStringView kUnknownUserHash =
    u"$2a$10$vPYpQ3UzTWlQgHPJjTdxeO6.dMtG1tZhRzwInX/8TLU1a5GpJl5AG";

// The failures that the in-memory count has seen, by user name folded as
// SQLite's NOCASE folds it.
struct CountedFailures
{
    qint64 failures = 0;
    QDateTime until;
};

QMutex g_countedMutex;
QHash<QString, CountedFailures> g_counted;

QString foldedName(const QString &username)
{
    QString folded = username.trimmed();
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

} // namespace

int loginWaitSeconds(qint64 failures)
{
    if (failures < kLoginFreeFailures)
        return 0;
    // 2 after the fifth failure, doubling after each one: the exponent is
    // bounded before the shift, whatever count the file holds.
    const qint64 doublings = std::min<qint64>(failures - kLoginFreeFailures + 1, 16);
    return int(std::min<qint64>(qint64(1) << doublings, kLoginMaxWaitSeconds));
}

int secondsLeft(const QDateTime &until, const QDateTime &now)
{
    if (!until.isValid() || !now.isValid())
        return 0;
    // A part of a second left counts as a second: the countdown never
    // shows 0 while attempts are still refused.
    const qint64 ms = now.msecsTo(until);
    if (ms <= 0)
        return 0;
    return int(std::min<qint64>((ms + 999) / 1000, kLoginMaxWaitSeconds));
}

QString formatWait(int seconds)
{
    seconds = std::max(seconds, 0);
    return QString::number(seconds / 60) + u':' + QString::number(seconds % 60).rightJustified(2, u'0');
}

ThrottledCheck accountForCountedInMemory(AppDatabase &db, const QString &username, const QString &password)
{
    const QString key = foldedName(username);
    {
        QMutexLocker lock(&g_countedMutex);
        const auto it = g_counted.constFind(key);
        if (it != g_counted.constEnd()) {
            const int left = secondsLeft(it->until, appNow());
            if (left > 0)
                return ThrottledCheck{std::nullopt, true, left};
        }
    }
    ThrottledCheck check;
    check.account = accountFor(db, username, password);
    QMutexLocker lock(&g_countedMutex);
    if (check.account) {
        g_counted.remove(key);
        return check;
    }
    CountedFailures &counted = g_counted[key];
    ++counted.failures;
    check.waitSeconds = loginWaitSeconds(counted.failures);
    counted.until = appNow().addSecs(check.waitSeconds);
    return check;
}

std::optional<Account> accountFor(AppDatabase &db, const QString &username, const QString &password)
{
    const std::optional<TextRow> row = db.queryOne(
        u"SELECT id, username, password, `rank`, changer_mdp FROM utilisateurs "
        u"WHERE username = :username LIMIT 1",
        {{QStringLiteral("username"), username.trimmed()}});
    if (!row) {
        checkPasswordSync(password, kUnknownUserHash.toString());
        return std::nullopt;
    }
    if (!checkPasswordSync(password, row->text(u"password")))
        return std::nullopt;
    return Account{row->text(u"id").toLongLong(), row->text(u"username"), row->text(u"rank"),
                   row->text(u"changer_mdp") == u"1"};
}

} // namespace inv
