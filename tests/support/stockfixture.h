#pragma once

// A tiny stock for the product and movement tests: reference rows, products
// and one voucher per movement, written straight into a fresh database.

#include "support/testsupport.h"

#include <QString>

#include <optional>

namespace invtest {

class StockFixture
{
public:
    StockFixture();

    inv::AppDatabase &db() { return m_db; }
    // The temporary folder holding database.db.
    QString folder() const { return m_temp.folder(); }

    qint64 category(const QString &code = QStringLiteral("INF"));
    qint64 unit(const QString &name = QStringLiteral("Pièce"));
    qint64 service(const QString &name = QStringLiteral("Moyens généraux"));
    qint64 office(qint64 serviceId, const QString &name);
    // A product; its created_at is also the date of its initial-stock lot.
    qint64 product(const QString &name, const QString &type = QStringLiteral("consommable"),
                   double initialStock = 0, const QString &initialExpiry = QString(),
                   const QString &createdAt = QStringLiteral("2025-01-01 08:00:00"));

    // One voucher per call; returns the line id (purchases) or the voucher id.
    qint64 buy(qint64 productId, double quantity, const QString &expiry = QString(),
               const QString &date = QStringLiteral("2025-01-10 10:00:00"));
    qint64 handOver(qint64 productId, qint64 officeId, double quantity);
    qint64 giveBack(qint64 productId, qint64 officeId, double quantity);
    // From the store when officeId is 0; naming the purchase line `lotId` when set.
    qint64 writeOff(qint64 productId, double quantity, qint64 officeId = 0, qint64 lotId = 0);
    // An inventory number for a unit of the product (lotId 0: initial stock).
    qint64 number(qint64 productId, qint64 lotId = 0);

    qint64 defaultCategory() const { return m_category; }

private:
    qint64 insert(QStringView sql, const inv::SqlParams &params);
    QString nextNumber(const char *prefix);

    TempDatabase m_temp;
    inv::AppDatabase m_db;
    qint64 m_category = 0;
    int m_vouchers = 0;
    int m_numbers = 0;
};

} // namespace invtest
