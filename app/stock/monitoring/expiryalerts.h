#pragma once

// The expiry alerts: the dated lots still in store with the alert delay,
// which of them a filter and a search show, the delay setting, and the
// write-off a "Réformer" button opens. The load and the save run on the
// database worker; the rest is pure.

#include "data/appdatabase.h"
#include "stock/quantities/stocklots.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>
#include <span>

namespace inv {

struct ExpiryPageData
{
    QList<StockLot> lots; // datedLotsInStock, soonest expiry first
    int delay = kDefaultAlertDelayDays;
};

ExpiryPageData loadExpiryPage(AppDatabase &db);

// Stores the alert delay (administrators only: others get "acces_refuse";
// a negative number changes nothing and gives "err_db").
ActionResult saveAlertDelay(AppDatabase &db, int days);

// The filters, in their order on the page; the first is the initial one.
std::span<const QStringView> expiryFilters();

// Whether a lot in `state` passes `filter`: "alertes" every state but
// "valide", "perime" and "bientot" that state, "tous" every lot.
bool passesExpiryFilter(QStringView filter, QStringView state);

// What the search looks into: code, name and voucher number, lower case.
QString lotSearchText(const StockLot &lot);

// The delay typed in the dialog: its trimmed text when it is a whole number
// written with digits only; none otherwise.
std::optional<int> parseAlertDelay(const QString &text);

// The write-off editor's initial values for an expired lot: "produit",
// "quantite" (what remains) and "lot" (the purchase line; none for the
// initial stock).
QVariantMap writeOffArguments(const StockLot &lot);

// Element key of a lot's "Réformer" button.
QString writeOffButtonKey(const StockLot &lot);

} // namespace inv
