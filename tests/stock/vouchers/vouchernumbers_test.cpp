// The number proposed for a new voucher: a table of stored purchase
// numbers and the proposal they give, then the movement kinds, each on its
// own table and prefix.

#include "support/stockfixture.h"
#include "support/testsupport.h"

#include "stock/quantities/movementkinds.h"
#include "stock/vouchers/vouchernumbers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace inv;

namespace {

struct ProposalCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char *name;
    std::vector<const char *> stored; // num_achat values
    const char *expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in a failure
// report instead of the struct's bytes.
void PrintTo(const ProposalCase &c, std::ostream *os)
{
    *os << c.name;
}

class VoucherNumberProposal : public testing::TestWithParam<ProposalCase>
{
};

TEST_P(VoucherNumberProposal, FromTheStoredPurchaseNumbers)
{
    invtest::TempDatabase temp;
    AppDatabase db = temp.db();
    for (const char *num : GetParam().stored)
        db.execute(u"INSERT INTO achats (num_achat, `date`) VALUES (:n, '2026-01-05 10:00:00')",
                   {{QStringLiteral("n"), QString::fromUtf8(num)}});
    EXPECT_EQ(proposeVoucherNumber(db, u"achats", u"num_achat", u"BA-"), QString::fromUtf8(GetParam().expected));
}

// The proposal is one more than the largest number read after the prefix, padded to at least five
// digits: BA-00009 and BA-12 read as 9 and 12 and give BA-00013. An unreadable rest counts as
// zero, and BA--30 loses to zero, so both lead to BA-00001. The last case expects one more than a
// signed 64-bit integer can hold, so the sum must not be made in that type.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoucherNumberProposal,
    testing::Values(
        ProposalCase{"none_yet", {}, "BA-00001"},
        ProposalCase{"largest_plus_one_padded", {"BA-00009", "BA-12"}, "BA-00013"},
        ProposalCase{"gaps_not_reused", {"BA-00001", "BA-00002", "BA-00010"}, "BA-00011"},
        ProposalCase{"beyond_five_digits", {"BA-123456"}, "BA-123457"},
        ProposalCase{"letters_after_digits_count_as_zero", {"BA-1A"}, "BA-00001"},
        ProposalCase{"other_unreadable_rests", {"BA-", "BA-12.5", "BA-1 2", "BA-0x1F", "BA-٣"}, "BA-00001"},
        ProposalCase{"typed_in_lower_case", {"ba-00007", "BA-00003"}, "BA-00008"},
        ProposalCase{"blanks_and_sign", {"BA- 41 ", "BA-+5"}, "BA-00042"},
        ProposalCase{"negative_counts_below_zero", {"BA--30"}, "BA-00001"},
        ProposalCase{"other_prefixes_ignored", {"XBA-00050", "BA00060", "BAX-70", "DCH-00080"}, "BA-00001"},
        ProposalCase{"beyond_64_bits_counts_as_zero", {"BA-99999999999999999999", "BA-00004"}, "BA-00005"},
        ProposalCase{"largest_64_bit_number", {"BA-9223372036854775807"}, "BA-9223372036854775808"}),
    [](const testing::TestParamInfo<ProposalCase> &param) { return std::string(param.param.name); });

TEST(VoucherNumberProposalKinds, EachKindReadsItsOwnTableAndPrefix)
{
    invtest::StockFixture stock;
    const qint64 office = stock.office(stock.service(), QStringLiteral("Bureau 1"));
    // RT-00040 lies in decharges, so the RT kind, which reads another table, must still propose
    // RT-00001, and the DCH kind must skip it by its prefix. dch-00007 counts despite its lower
    // case.
    stock.db().execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) VALUES "
                       u"('dch-00007', '2026-01-05 10:00:00', :b), ('RT-00040', '2026-01-05 10:00:00', :b)",
                       {{QStringLiteral("b"), office}});
    QStringList proposals;
    for (const MovementKind &kind : movementKinds())
        proposals.append(proposeVoucherNumber(stock.db(), kind.table, kind.numberColumn, kind.prefix));
    EXPECT_EQ(proposals, (QStringList{QStringLiteral("DCH-00008"), QStringLiteral("RT-00001"),
                                      QStringLiteral("RF-00001")}));
}

} // namespace
