#pragma once

// The dashboard's figures: the constant tile table (each tile shown to the
// users who may see its page), the constant sources of the last operations,
// and the load that reads the visible tiles' values and the eight latest
// operations of the visible sources. Database worker (or synchronously in
// tests).

#include "data/appdatabase.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace inv {

// One figure tile. `countSql` is a counting statement, or empty for the
// expiry tile (the expiry alert count).
struct DashboardTile
{
    QStringView labelKey;
    QStringView pageKey;
    QStringView route;
    QStringView countSql;
    QStringView icon;  // Material icon name
    unsigned color;    // 0xRRGGBB: stripe, value and icon
};

// The seven tiles, in their order on the page.
std::span<const DashboardTile> dashboardTiles();

// One source of the last operations: its kind ("achat", "decharge",
// "retour", "reforme"), the history page whose see right shows it, its
// voucher table and the statement listing its vouchers (type, id, num,
// date, detail).
struct RecentSource
{
    QStringView kind;
    QStringView pageKey;
    QStringView table;
    QStringView statement;
};

std::span<const RecentSource> recentSources();

// The detail route of an operation of that kind
// ("/historique_achat_detail", ...).
QString operationRoute(QStringView kind);

// "YYYY-MM-01 00:00:00" of the month of `now`.
QString monthStart(const QDateTime &now);

// The statement of the last eight operations for `session` (newest date
// first, ties by decreasing id): the sources whose page it may see, joined
// by UNION ALL; "" when it may see none. Each source is read only for its
// table's eight latest vouchers, so the office and supplier names are
// joined to those alone.
QString recentOperationsSql(const Session &session);

struct TileValue
{
    const DashboardTile *tile = nullptr;
    QString value; // as shown (formatQuantity of the count)
};

struct DashboardData
{
    QList<TileValue> tiles;    // the tiles the session may see, in order
    bool showsRecent = false;  // the session may see one of the sources
    TextRows recent;           // type, id, num, date, detail
};

// Reads the visible tiles' values and the last operations with the rights
// of db's session (an administrator sees everything). Without
// `withExpiryCount`, the expiry tile's value (the longest to count) is left
// "" for expiryTileValue to fill. Throws DatabaseError.
DashboardData loadDashboard(AppDatabase &db, bool withExpiryCount = true);

// The expiry tile's value, as shown.
QString expiryTileValue(AppDatabase &db);

} // namespace inv
