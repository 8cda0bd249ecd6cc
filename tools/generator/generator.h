#pragma once

// A realistic data set for tests and benchmarks, deterministic from a seed.
// The file is created through the application's own schema code
// (inv::openDatabaseFile), then filled with reference data, products of both
// types, purchase vouchers with lots and expiry dates, hand-overs, returns
// and write-offs that never make a store balance or an office quantity
// negative, inventory numbers and item histories, and the journal the
// program would have written of them (an entry per voucher, per numbering
// and per day's login), chained as the program chains it.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace invgen {

enum class DataSetSize { Small, Large };

// What a size produces.
struct Profile
{
    int categories = 0;
    int services = 0;
    int offices = 0;
    int suppliers = 0;
    int products = 0;
    std::int64_t purchaseLines = 0;
    std::int64_t handOverLines = 0;
    std::int64_t returnLines = 0;
    std::int64_t writeOffLines = 0;
    int years = 0; // length of the time line, ending at `until`
};

Profile profileFor(DataSetSize size);

struct GeneratorOptions
{
    DataSetSize size = DataSetSize::Small;
    std::uint64_t seed = 42;
    QString folder;         // database.db is created in it; it must not exist yet
    QString adminPassword;  // the initial administrator password of the file
    QString until = QStringLiteral("2026-11-30"); // last day of the time line (YYYY-MM-DD)
    std::function<void(const QString &)> progress; // optional progress lines
};

// Row counts per table, and the time taken.
struct GeneratorSummary
{
    std::map<QString, std::int64_t> rows;
    double seconds = 0;
};

// Creates and fills folder/database.db. Throws std::runtime_error (bad
// options, existing file) or inv::DatabaseError.
GeneratorSummary generateDataSet(const GeneratorOptions &options);

} // namespace invgen
