#include "data/credentials.h"

#include "core/passwords.h"

namespace inv {

namespace {

// A valid cost-10 hash of a password nobody knows: checked when the user
// name matches no account, so that an unknown user costs the same time as
// a wrong password.
constexpr QStringView kUnknownUserHash =
    u"$2a$10$vPYpQ3UzTWlQgHPJjTdxeO6.dMtG1tZhRzwInX/8TLU1a5GpJl5AG";

} // namespace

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
