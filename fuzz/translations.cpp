// Translation lookups and the texts built around them: the input's fields
// are a language, a key and a value written after the looked-up text (a
// row's name, an error's detail, a write-off reason read from the
// database and looked up as "motif_" + value).

#include "fuzzsupport.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "stock/movements/movementhistory.h"
#include "stock/quantities/movementkinds.h"

#include <QHash>

using namespace inv;

namespace {

// The table's rows by key, read here without the lookup under test.
const TranslationEntry *entryOf(const QString &key)
{
    static const QHash<QString, const TranslationEntry *> byKey = [] {
        QHash<QString, const TranslationEntry *> rows;
        for (const TranslationEntry &e : translationEntries())
            rows.insert(e.key.toString(), &e);
        return rows;
    }();
    return byKey.value(key, nullptr);
}

void checkLookup(const QString &language, const QString &key)
{
    const QString text = trIn(language, key);
    const TranslationEntry *entry = entryOf(key);
    if (entry)
        FUZZ_CHECK(text == (language == u"ar" ? entry->ar : entry->fr));
    else
        FUZZ_CHECK(text == key);
    FUZZ_CHECK(text.isEmpty() == key.isEmpty());
}

void checkIsolation(const QString &value)
{
    const QString isolated = isolateText(value);
    const QString ltr = isolateLtr(value);
    if (value.isEmpty()) {
        FUZZ_CHECK(isolated.isEmpty() && ltr.isEmpty());
        return;
    }
    FUZZ_CHECK(ltr == QChar(0x2066) + value + QChar(0x2069));
    FUZZ_CHECK(isolated.size() == value.size() + 3);
    FUZZ_CHECK(isolated.mid(1, value.size()) == value);
    FUZZ_CHECK(isolated.back() == QChar(0x2069));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> parts = fuzz::fields(data, size);
    const QString language = parts.value(0);
    const QString key = parts.value(1);
    const QString value = parts.value(2);

    checkLookup(language, key);
    checkLookup(QStringLiteral("fr"), key);
    checkLookup(QStringLiteral("ar"), key);
    checkLookup(language, QStringLiteral("motif_") + value);
    textDirectionOf(language);
    interfaceLocale(language);
    checkIsolation(value);

    // A write-off's reason and report number in its history row: the value
    // is looked up, never read as a pattern, and comes out whole.
    const MovementKind *writeOff = movementKindNamed(u"reforme");
    FUZZ_CHECK(writeOff != nullptr);
    MovementHistoryRow row;
    row.number = key;
    row.detail = value;
    row.pvNumber = parts.value(3);
    const QString detail = historyDetailText(*writeOff, row, language);
    FUZZ_CHECK(detail.startsWith(trIn(language, QStringLiteral("motif_") + value)));
    if (!row.pvNumber.isEmpty())
        FUZZ_CHECK(detail.endsWith(isolateLtr(row.pvNumber)));
    const QString search = historySearchText(*writeOff, row, language);
    FUZZ_CHECK(!search.contains(QChar(0x2066)) && !search.contains(QChar(0x2069)));

    // Other kinds show their office label as it is.
    const MovementKind *handOver = movementKindNamed(u"decharge");
    FUZZ_CHECK(handOver != nullptr && historyDetailText(*handOver, row, language) == value);
    return 0;
}
