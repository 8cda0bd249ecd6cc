/*
 * Reads the accounts table and carries out the create, edit and delete operations on it. Each of
 * these three follows one path: the session's right to manage accounts, checks on the arguments,
 * checks that need the database, then a single writing statement. The first rule broken ends the
 * call with a message key, so the order of the checks decides what the user is told. A
 * DatabaseError raised on the way becomes a failure result too.
 */
#include "accounts/users.h"

#include "core/formatting.h"
#include "core/passwords.h"

namespace inv {

namespace {

// Counted with QString::size(), in UTF-16 units: "abc" is refused, "abcd" passes. The upper limit
// is separate and belongs to hashForStorage.
constexpr qsizetype kMinPasswordLength = 4;

ActionResult failure(const char16_t *key)
{
    return ActionResult::failure(QString::fromUtf16(key));
}

bool isGrantableRank(const QString &rank)
{
    return rank == u"admin" || rank == u"user";
}

bool isOwnAccount(const AppDatabase &db, qint64 id)
{
    return db.session().userId == id;
}

// The bcrypt hash of `password`, or the key of the failure that prevents
// storing it.
struct HashOutcome
{
    // Set exactly when failureKey is null, so callers test the hash first and pass failureKey on
    // only when it is empty.
    std::optional<QString> hash;
    const char16_t *failureKey = nullptr;
};

HashOutcome hashForStorage(const QString &password)
{
    // Tested before hashing because bcrypt takes in no more than 72 bytes, and so that this case
    // gets its own message; any other hashing failure ends in the general key below.
    if (passwordTooLong(password))
        return {std::nullopt, u"mdp_trop_long"};
    if (std::optional<QString> hash = hashPasswordSync(password))
        return {std::move(hash), nullptr};
    return {std::nullopt, u"users_err_db"};
}

} // namespace

TextRows loadUserRows(AppDatabase &db)
{
    return db.queryAll(u"SELECT id, username, `rank`, changer_mdp, created_at FROM utilisateurs ORDER BY id DESC");
}

QList<UserAccount> loadUsers(AppDatabase &db)
{
    QList<UserAccount> accounts;
    const TextRows rows = loadUserRows(db);
    accounts.reserve(rows.size());
    for (const TextRow &row : rows) {
        accounts.append(UserAccount{row[u"id"].toLongLong(), row[u"username"], row[u"rank"],
                                    row[u"changer_mdp"] == u"1", row[u"created_at"]});
    }
    return accounts;
}

// Zero means that no administrator would remain without account `id`. With administrators 1 and 2,
// asking for 1 gives 1; with 1 alone it gives 0.
int countOtherAdmins(AppDatabase &db, qint64 id)
{
    return db.queryScalar(u"SELECT COUNT(*) FROM utilisateurs WHERE `rank` = 'admin' AND id <> :id",
                          {{QStringLiteral("id"), id}})
        .value_or(QStringLiteral("0"))
        .toInt();
}

// An id of 0 excludes nobody, which suits a new account; an edit passes its own id so that keeping
// its name is no clash.
bool usernameTaken(AppDatabase &db, const QString &username, qint64 id)
{
    return db.queryScalar(u"SELECT COUNT(*) FROM utilisateurs WHERE username = :username AND id <> :id",
                          {{QStringLiteral("username"), username}, {QStringLiteral("id"), id}})
               .value_or(QStringLiteral("0"))
           != u"0";
}

bool mayAdministerAccounts(const Session &session)
{
    return !session.loggedIn() || session.isAdmin();
}

ActionResult createUser(AppDatabase &db, const QString &username, const QString &password,
                        const QString &rank, bool mustChange)
{
    if (!mayAdministerAccounts(db.session()))
        return failure(u"acces_refuse");
    const QString name = username.trimmed();
    if (isBlankText(name) || password.isEmpty())
        return failure(u"users_err_obligatoires");
    if (password.size() < kMinPasswordLength)
        return failure(u"users_err_mdp_court");
    if (!isGrantableRank(rank))
        return failure(u"users_err_rang");
    try {
        // Looked up before the hash is computed, since bcrypt is slow by design and a taken name
        // would waste that work.
        if (usernameTaken(db, name))
            return failure(u"users_err_existe");
        const HashOutcome hashed = hashForStorage(password);
        if (!hashed.hash)
            return failure(hashed.failureKey);
        db.execute(u"INSERT INTO utilisateurs (username, password, `rank`, changer_mdp, created_at) "
                   u"VALUES (:username, :password, :rank, :changer, :creation)",
                   {{QStringLiteral("username"), name},
                    {QStringLiteral("password"), *hashed.hash},
                    {QStringLiteral("rank"), rank},
                    {QStringLiteral("changer"), mustChange},
                    {QStringLiteral("creation"), formatTimestamp(appNow())}});
    } catch (const DatabaseError &error) {
        return databaseFailureResult(error, QStringLiteral("users_err_db"));
    }
    return ActionResult::success(QStringLiteral("users_ok_ajoute"));
}

UserUpdateResult updateUser(AppDatabase &db, qint64 id, const QString &username, const QString &password,
                            const QString &rank, bool mustChange)
{
    if (!mayAdministerAccounts(db.session()))
        return {failure(u"acces_refuse"), std::nullopt};
    const QString name = username.trimmed();
    if (id < 1 || isBlankText(name))
        return {failure(u"users_err_username"), std::nullopt};
    if (!isGrantableRank(rank))
        return {failure(u"users_err_rang"), std::nullopt};
    if (!password.isEmpty() && password.size() < kMinPasswordLength)
        return {failure(u"users_err_mdp_court"), std::nullopt};
    const bool own = isOwnAccount(db, id);
    if (own && rank != u"admin")
        return {failure(u"users_err_propre_rang"), std::nullopt};
    try {
        if (usernameTaken(db, name, id))
            return {failure(u"users_err_existe"), std::nullopt};
        // The account's present rank is not consulted. With 1 as the sole administrator and 2 a
        // plain user, saving 1 as "user" counts 0 others and is refused, while saving 2 as "user"
        // counts 1 and goes on.
        if (rank != u"admin" && countOtherAdmins(db, id) == 0)
            return {failure(u"users_err_dernier_admin"), std::nullopt};

        // The statement is assembled in three parts: these assignments, the password when one was
        // typed, then the WHERE clause, which has to be there before execution because without it
        // every account would be changed.
        QString sql = QStringLiteral("UPDATE utilisateurs SET username = :username, `rank` = :rank, "
                                     "changer_mdp = :changer");
        SqlParams params{{QStringLiteral("username"), name},
                         {QStringLiteral("rank"), rank},
                         {QStringLiteral("changer"), mustChange},
                         {QStringLiteral("id"), id}};
        if (!password.isEmpty()) { // an empty password keeps the stored hash
            const HashOutcome hashed = hashForStorage(password);
            if (!hashed.hash)
                return {failure(hashed.failureKey), std::nullopt};
            sql += QStringLiteral(", password = :password");
            params.insert(QStringLiteral("password"), *hashed.hash);
        }
        sql += QStringLiteral(" WHERE id = :id");
        // SQLite counts the rows matched even when the new values equal the old ones, so 0 means
        // that no account has this id.
        if (db.execute(sql, params).changes == 0)
            return {failure(u"users_err_introuvable"), std::nullopt};
    } catch (const DatabaseError &error) {
        return {databaseFailureResult(error, QStringLiteral("users_err_db")), std::nullopt};
    }
    return {ActionResult::success(QStringLiteral("users_ok_modifie")),
            own ? std::optional<QString>(name) : std::nullopt};
}

ActionResult deleteUser(AppDatabase &db, qint64 id)
{
    if (!mayAdministerAccounts(db.session()))
        return failure(u"acces_refuse");
    if (id < 1)
        return failure(u"users_err_introuvable");
    if (isOwnAccount(db, id))
        return failure(u"users_err_propre_compte");
    try {
        // The rank is read from the table instead of being taken from the caller, and the same
        // query tells a missing account from an existing one.
        const std::optional<TextRow> account =
            db.queryOne(u"SELECT `rank` FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}});
        if (!account)
            return failure(u"users_err_introuvable");
        if ((*account)[u"rank"] == u"admin" && countOtherAdmins(db, id) == 0)
            return failure(u"users_err_dernier_admin");
        db.execute(u"DELETE FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}});
    } catch (const DatabaseError &error) {
        return databaseFailureResult(error, QStringLiteral("users_err_db"));
    }
    return ActionResult::success(QStringLiteral("users_ok_supprime"));
}

} // namespace inv
