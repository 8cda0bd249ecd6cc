/*
 * Turns two constant tables into what one session may see: a figure per tile and a single
 * statement for the latest operations. loadDashboard walks kTiles, skips the pages the session
 * cannot see, runs the counts one after the other, then runs the text built by
 * recentOperationsSql. The loaded values point back into kTiles, which has static storage, so they
 * stay valid when the data is handed to another thread. The expiry count can be skipped there and
 * read later through expiryTileValue.
 */
#include "stock/monitoring/dashboard.h"

#include "core/formatting.h"
#include "stock/quantities/stocklots.h"

namespace inv {

namespace {

// An empty countSql marks the expiry tile and selects countExpiryAlerts instead of a statement.
// The stat_a_inventorier figure adds up units, not products, and clamps each product before the
// sum: 2 initial + 5 bought - 4 numbered gives 3, while 1 initial - 3 numbered gives 0 rather than
// taking 2 away from the total.
constexpr DashboardTile kTiles[] = {
    {u"stat_peremptions", u"peremptions", u"/peremptions", u"", u"event_busy", 0xDC3545},
    {u"stat_produits", u"produits", u"/produits", u"SELECT COUNT(*) FROM produits", u"inventory_2", 0x667EEA},
    {u"stat_achats_mois", u"historique_achat", u"/historique_achat",
     u"SELECT COUNT(*) FROM achats WHERE `date` >= :debut_mois", u"receipt_long", 0x28A745},
    {u"stat_decharges_mois", u"historique_decharge", u"/historique_decharge",
     u"SELECT COUNT(*) FROM decharges WHERE `date` >= :debut_mois", u"outbox", 0x17A2B8},
    {u"stat_a_inventorier", u"produits_non_inventories", u"/produits_non_inventories",
     u"SELECT COALESCE(SUM(MAX(0, p.stock_initial + COALESCE((SELECT SUM(ad.quantite) FROM achats_details ad WHERE "
     u"ad.id_produit = p.id), 0) - (SELECT COUNT(*) FROM inventaire i WHERE i.id_produit = p.id))), 0) FROM produits p "
     u"WHERE p.type = 'inventoree'",
     u"qr_code_2", 0xFD7E14},
    {u"stat_retours_mois", u"historique_retour", u"/historique_retour",
     u"SELECT COUNT(*) FROM retours WHERE `date` >= :debut_mois", u"move_to_inbox", 0x6F42C1},
    {u"stat_reformes_mois", u"historique_reforme", u"/historique_reforme",
     u"SELECT COUNT(*) FROM reformes WHERE `date` >= :debut_mois", u"delete_sweep", 0x6C757D},
};

constexpr RecentSource kSources[] = {
    {u"achat", u"historique_achat", u"achats",
     u"SELECT 'achat' AS type, a.id, a.num_achat AS num, a.`date`, COALESCE(f.nom, '') AS detail FROM achats a "
     u"LEFT JOIN fournisseurs f ON f.id = a.id_fournisseur"},
    {u"decharge", u"historique_decharge", u"decharges",
     u"SELECT 'decharge' AS type, d.id, d.num_decharge AS num, d.`date`, b.bureau || ' - ' || s.nom AS detail FROM "
     u"decharges d JOIN bureaux b ON b.id = d.id_bureau JOIN services s ON s.id = b.id_service"},
    {u"retour", u"historique_retour", u"retours",
     u"SELECT 'retour' AS type, r.id, r.num_retour AS num, r.`date`, b.bureau || ' - ' || s.nom AS detail FROM "
     u"retours r JOIN bureaux b ON b.id = r.id_bureau JOIN services s ON s.id = b.id_service"},
    {u"reforme", u"historique_reforme", u"reformes",
     u"SELECT 'reforme' AS type, id, num_reforme AS num, `date`, num_pv AS detail FROM reformes"},
};

constexpr QStringView kMonthParameter = u":debut_mois";

} // namespace

std::span<const DashboardTile> dashboardTiles()
{
    return kTiles;
}

std::span<const RecentSource> recentSources()
{
    return kSources;
}

QString operationRoute(QStringView kind)
{
    // The kind goes into the route unchecked, so it must be one of those the sources write in
    // their type column.
    return QStringLiteral("/historique_") + kind.toString() + QStringLiteral("_detail");
}

QString monthStart(const QDateTime &now)
{
    const QDate day = now.date();
    return formatStoredDate(QDate(day.year(), day.month(), 1)) + QStringLiteral(" 00:00:00");
}

QString recentOperationsSql(const Session &session)
{
    // The eight latest operations of all the sources are among the eight
    // latest vouchers of each table (by date, then id): each source is
    // narrowed to those before the office and supplier names are joined,
    // which spares joining every voucher of the tables.
    QStringList parts;
    for (const RecentSource &source : kSources) {
        if (!session.canSee(source.pageKey))
            continue;
        // The outer SELECT lets one filter fit every source: inside the joined statements a bare
        // id would be ambiguous. The ORDER BY and LIMIT sit in a subquery because a member of a
        // UNION ALL cannot carry its own.
        parts.append(QStringLiteral("SELECT * FROM (") + source.statement.toString()
                     + QStringLiteral(") WHERE id IN (SELECT id FROM ") + source.table.toString()
                     + QStringLiteral(" ORDER BY `date` DESC, id DESC LIMIT 8)"));
    }
    if (parts.isEmpty())
        return QString();
    // Columns 4 and 2 are the date and the id, so every source must list its columns in the same
    // order. Four visible sources give at most 32 rows, cut here to 8.
    return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 4 DESC, 2 DESC LIMIT 8");
}

QString expiryTileValue(AppDatabase &db)
{
    return QString::number(countExpiryAlerts(db));
}

DashboardData loadDashboard(AppDatabase &db, bool withExpiryCount)
{
    const Session &session = db.session();
    DashboardData data;
    const SqlParams month{{QStringLiteral("debut_mois"), monthStart(appNow())}};
    for (const DashboardTile &tile : kTiles) {
        if (!session.canSee(tile.pageKey))
            continue;
        if (tile.countSql.isEmpty()) {
            data.tiles.append({&tile, withExpiryCount ? expiryTileValue(db) : QString()});
            continue;
        }
        // The month is bound only to statements that name the parameter; the plain product count
        // runs with no parameters.
        const std::optional<QString> text =
            db.queryScalar(tile.countSql, tile.countSql.contains(kMonthParameter) ? month : SqlParams());
        // A missing or unreadable result is shown as the figure for 0, so the value does not pass
        // for the tile still being counted.
        data.tiles.append({&tile, formatQuantity(parseDecimal(text.value_or(QStringLiteral("0"))).value_or(0))});
    }
    const QString recent = recentOperationsSql(session);
    data.showsRecent = !recent.isEmpty();
    if (data.showsRecent)
        data.recent = db.queryAll(recent);
    return data;
}

} // namespace inv
