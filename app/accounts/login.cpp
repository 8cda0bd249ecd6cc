#include "accounts/login.h"

namespace inv {

RightsMap loadRights(AppDatabase &db, qint64 userId)
{
    RightsMap rights;
    const TextRows rows = db.queryAll(
        u"SELECT page, voir, modifier FROM droits WHERE id_utilisateur = :id",
        {{QStringLiteral("id"), userId}});
    for (const TextRow &row : rows)
        rights.insert(row[u"page"], PageRights{row[u"voir"] == u"1", row[u"modifier"] == u"1"});
    return rights;
}

} // namespace inv
