// Decimal and date parsing as the forms use it: a quantity, a price and a
// date typed by the user (the input's NUL-separated fields, and the whole
// input as one field), read, shown again, and read back.

#include "fuzzsupport.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "stock/purchases/purchases.h"

#include <QRegularExpression>

#include <cmath>

using namespace inv;

namespace {

// 1 234,50 DA: groups of three digits, two decimals, the currency; an
// amount beyond any count of cents (an overflowed total) as infinite.
void checkAmount(double value)
{
    const QString shown = formatAmount(value);
    if (!std::isfinite(std::fabs(value) * 100.0)) {
        FUZZ_CHECK(shown.endsWith(QString(QChar(0x221E)) + QChar(0x00A0) + QStringLiteral("DA")));
        return;
    }
    static const QRegularExpression form(
        QStringLiteral("^-?\\d{1,3}(?:\\x{00A0}\\d{3})*,\\d{2}\\x{00A0}DA$"));
    FUZZ_CHECK(form.match(shown).hasMatch());
    // No "-0,00 DA": a minus sign only before an amount that is not zero.
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    if (shown.startsWith(u'-'))
        FUZZ_CHECK(shown.contains(nonZero));
}

void checkDecimal(const QString &typed)
{
    const double number = toNumber(typed);
    FUZZ_CHECK(std::isfinite(number));
    checkAmount(number);

    const std::optional<double> value = parseDecimal(typed);
    if (!value)
        return;
    FUZZ_CHECK(std::isfinite(*value));
    // What a quantity field shows reads back as the same quantity.
    const double quantity = roundQuantity(*value);
    const QString shown = formatQuantity(*value);
    const std::optional<double> back = parseDecimal(shown);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == quantity);
    FUZZ_CHECK(roundQuantity(quantity) == quantity);
    checkAmount(*value);
}

void checkDate(const QString &typed)
{
    displayDate(typed);
    displayTimestamp(typed);
    const std::optional<QDateTime> parsed = parseDateTime(typed);
    if (!parsed)
        return;
    FUZZ_CHECK(parsed->isValid());
    // The stored forms read back as the same day and second.
    const std::optional<QDateTime> stored = parseDateTime(formatTimestamp(*parsed));
    FUZZ_CHECK(stored.has_value());
    FUZZ_CHECK(stored->date() == parsed->date());
    FUZZ_CHECK(stored->time().toString(u"HH:mm:ss") == parsed->time().toString(u"HH:mm:ss"));
    const std::optional<QDateTime> day = parseDateTime(formatStoredDate(*parsed));
    FUZZ_CHECK(day.has_value() && day->date() == parsed->date());
    FUZZ_CHECK(displayDate(typed) == formatDate(*parsed));
}

// A purchase line typed with this quantity and price: read, totalled, shown.
void checkPurchaseEntry(const QString &quantity, const QString &price)
{
    QList<PurchaseEntry> entries{PurchaseEntry{PurchaseLine{}, price, quantity}};
    const ActionResult read = readPurchaseEntries(entries);
    if (read.ok) {
        FUZZ_CHECK(std::isfinite(entries.first().line.quantity));
        FUZZ_CHECK(std::isfinite(entries.first().line.price));
    }
    checkAmount(entrySubtotal(entries.first()));
    checkAmount(entriesTotal(entries));
    if (const std::optional<double> q = parseDecimal(quantity)) {
        PurchaseLine line;
        line.quantity = roundQuantity(*q);
        QList<PurchaseEntry> list = entries;
        addPurchaseEntry(list, line);
        // The sum shows as a quantity that reads back, unless it overflowed
        // (then the save refuses the line's quantity).
        const double sum = parseDecimal(entries.first().quantityText).value_or(0) + line.quantity;
        if (std::isfinite(sum))
            FUZZ_CHECK(parseDecimal(list.first().quantityText).has_value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString whole = fuzz::text(data, size);
    checkDecimal(whole);
    checkDate(whole);
    const QList<QString> parts = fuzz::fields(data, size);
    if (parts.size() > 1) {
        for (const QString &part : parts) {
            checkDecimal(part);
            checkDate(part);
        }
        checkPurchaseEntry(parts.at(0), parts.at(1));
    } else {
        checkPurchaseEntry(whole, whole);
    }
    return 0;
}
