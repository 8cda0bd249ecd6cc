/*
 * Turns SQLite result codes into translation keys and builds from them the result and the message
 * of a failed write; a write on failing storage gets a key of its own before the general ones are
 * tried.
 */
#include "data/errors.h"

#include "core/formatting.h"
#include "core/translations.h"

#include <sqlite3.h>

namespace inv {

QString sqliteFailureKey(int sqliteCode)
{
    // The low byte of an extended code is its primary code: 266 (SQLITE_IOERR_READ) & 0xff gives
    // 10, SQLITE_IOERR. Code 0 matches no case and gives an empty key.
    switch (sqliteCode & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("err_base_pas_une_base");
    case SQLITE_CORRUPT:
        return QStringLiteral("err_base_endommagee");
    case SQLITE_READONLY:
        return QStringLiteral("err_base_lecture_seule");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("err_base_occupee");
    case SQLITE_FULL:
        return QStringLiteral("err_disque_plein");
    case SQLITE_IOERR:
        return QStringLiteral("err_disque_lecture_ecriture");
    default:
        return QString();
    }
}

QString databaseFailureDetail(const QString &message)
{
    // Without this, an empty message would show as an empty pair of brackets.
    if (message.isEmpty())
        return QString();
    return QStringLiteral(" (") + isolateText(message) + u')';
}

namespace {

// A write that failed on the storage says what happened and that nothing
// was saved (the transaction was rolled back).
QString writeFailureKey(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral("err_enr_lecture_seule");
    case SQLITE_FULL:
        return QStringLiteral("err_enr_disque_plein");
    case SQLITE_IOERR:
        return QStringLiteral("err_enr_disque");
    default:
        return sqliteFailureKey(sqliteCode);
    }
}

} // namespace

ActionResult databaseFailureResult(const DatabaseError &error, const QString &fallbackKey)
{
    const QString key = writeFailureKey(error.sqliteCode());
    if (key.isEmpty())
        return ActionResult::failure(fallbackKey);
    return ActionResult::failure(key, databaseFailureDetail(error.message()));
}

QString resultMessage(const ActionResult &result, const QWidget *context)
{
    // The detail is appended as it stands, so it brings its own separator, like the leading space
    // of databaseFailureDetail.
    return inv::tr(context, result.messageKey) + result.detail;
}

} // namespace inv
