/*
 * Keeps the rules of the expiry page apart from its widgets. The lots and the delay are loaded
 * together, because a lot's state is worked out from both, and saving the delay calls for a new
 * load. The filter, search and write-off helpers work on a single lot or state and touch no
 * database.
 */
#include "stock/monitoring/expiryalerts.h"

#include "core/quantity.h"

#include <QRegularExpression>

namespace inv {

namespace {

constexpr QStringView kFilters[] = {u"alertes", u"perime", u"bientot", u"tous"};

} // namespace

ExpiryPageData loadExpiryPage(AppDatabase &db)
{
    ExpiryPageData data;
    data.lots = datedLotsInStock(db);
    data.delay = alertDelayDays(db);
    return data;
}

ActionResult saveAlertDelay(AppDatabase &db, int days)
{
    // The setting belongs to no page: only an administrator changes it.
    if (!db.session().isAdmin())
        return ActionResult::failure(QStringLiteral("acces_refuse"));
    if (days < 0)
        return ActionResult::failure(QStringLiteral("err_db"));
    return runAction(QStringLiteral("ok_modifie"), [&] {
        // The first save inserts the setting and later ones overwrite it, so one row per key
        // remains.
        db.execute(u"INSERT INTO parametres (cle, valeur) VALUES ('alerte_peremption_jours', :v) "
                   u"ON CONFLICT (cle) DO UPDATE SET valeur = excluded.valeur",
                   {{QStringLiteral("v"), QString::number(days)}});
    });
}

std::span<const QStringView> expiryFilters()
{
    return kFilters;
}

bool passesExpiryFilter(QStringView filter, QStringView state)
{
    if (filter == u"tous")
        return true;
    if (filter == u"alertes")
        return state != kExpiryValid;
    return state == filter;
}

QString lotSearchText(const StockLot &lot)
{
    return (lot.code + u' ' + lot.name + u' ' + lot.voucherNumber).toLower();
}

std::optional<int> parseAlertDelay(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    // Digits alone do not ensure that the number fits: "99999999999" passes the pattern but
    // overflows int, and gives none.
    bool ok = false;
    const int days = trimmed.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return days;
}

QVariantMap writeOffArguments(const StockLot &lot)
{
    return {{QStringLiteral("produit"), lot.productId},
            {QStringLiteral("quantite"), roundQuantity(lot.remaining)},
            {QStringLiteral("lot"), lot.lineId ? QVariant(*lot.lineId) : QVariant()}};
}

QString writeOffButtonKey(const StockLot &lot)
{
    if (lot.lineId)
        return QStringLiteral("per_reformer_") + QString::number(*lot.lineId);
    return QStringLiteral("per_reformer_initial_") + QString::number(lot.productId);
}

} // namespace inv
