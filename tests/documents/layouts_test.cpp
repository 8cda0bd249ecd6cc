// The four layouts as blocks: columns by the data, captions in the
// document's language, the lines and cells each data record gives.

#include "support/testsupport.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "documents/amountwords.h"
#include "documents/layouts.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Only the language is set. A test that needs an establishment or a printing date adds it to the
// result, as the one on the place and date does.
DocumentContext context(const QString &language = QStringLiteral("fr"))
{
    DocumentContext document;
    document.language = language;
    return document;
}

// The pointer leads into the list given, so that list must be kept in a variable for as long as
// the block is used. A null result means that the document has no block of this kind, which the
// purchase voucher test uses to check that it has no signatures.
const DocumentBlock *firstOf(const DocumentBlocks &blocks, DocumentBlock::Kind kind)
{
    for (const DocumentBlock &block : blocks) {
        if (block.kind == kind)
            return &block;
    }
    return nullptr;
}

// Keeps the order of the document and gives an empty list when nothing matches, so one comparison
// checks the number of lines, their order and their wording.
QStringList texts(const DocumentBlocks &blocks, DocumentBlock::Kind kind)
{
    QStringList found;
    for (const DocumentBlock &block : blocks) {
        if (block.kind == kind)
            found.append(block.text);
    }
    return found;
}

// The last argument of purchaseVoucherContent asks for the expiry column. The same two lines are
// laid out without it, then with it once the second line has a date.
TEST(PurchaseVoucherLayout, ExpiryColumnOnlyWhenOneLineHasAnExpiry)
{
    // The three supplier parts are empty, so the line "Fournisseur : " is expected with nothing
    // after its colon.
    const PurchaseVoucherHeader header{QStringLiteral("BA-00012"), QStringLiteral("2025-03-04 09:15:00"), {}, {}, {}};
    // Quantities and prices are text with a decimal point. "2.0" with a unit prints as "2 Boîte",
    // while "1.5" without one prints as "1,5 ", the space before the missing unit being kept.
    QList<PurchaseVoucherLine> lines{
        {QStringLiteral("P1"), QStringLiteral("Stylo"), QStringLiteral("Boîte"), QStringLiteral("2.0"),
         QStringLiteral("150.5"), QStringLiteral("301.0"), {}},
        {QStringLiteral("P2"), QStringLiteral("Encre"), {}, QStringLiteral("1.5"), QStringLiteral("x"),
         QStringLiteral("x"), {}},
    };
    const DocumentBlocks six = purchaseVoucherContent(context(), header, lines, 301, false);
    const DocumentBlock *table = firstOf(six, DocumentBlock::Kind::Table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->headers, (QStringList{QStringLiteral("#"), QStringLiteral("Code"), QStringLiteral("Produit"),
                                           QStringLiteral("Quantité"), QStringLiteral("Prix unitaire"),
                                           QStringLiteral("Sous-total")}));
    // The column of row numbers has a fixed width.
    EXPECT_EQ(table->fixedWidths.value(0), kRowNumberWidth);
    EXPECT_EQ(table->rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("Stylo"),
                                           QStringLiteral("2 Boîte"), formatAmount(150.5), formatAmount(301)}));
    // Unreadable numbers print as 0, never fail.
    EXPECT_EQ(table->rows[1].mid(3), (QStringList{QStringLiteral("1,5 "), formatAmount(0), formatAmount(0)}));
    EXPECT_EQ(texts(six, DocumentBlock::Kind::Title), QStringList{QStringLiteral("Bon d'achat N° BA-00012")});
    // The information lines end with the total written out in words, taken from the amount given
    // (301) and not from the lines, one of which has an unreadable price.
    EXPECT_EQ(texts(six, DocumentBlock::Kind::Information),
              (QStringList{QStringLiteral("Date : 04/03/2025 09:15"), QStringLiteral("Fournisseur : "),
                           amountSentence(u"fr", 301)}));
    EXPECT_EQ(texts(six, DocumentBlock::Kind::Total), QStringList{QStringLiteral("Total : ") + formatAmount(301)});
    EXPECT_EQ(firstOf(six, DocumentBlock::Kind::Signatures), nullptr);

    // Only the second line gets a date, so the new column must deal with one filled and one empty
    // cell.
    lines[1].expiry = QStringLiteral("2026-01-31");
    const DocumentBlocks seven = purchaseVoucherContent(context(), header, lines, 301, true);
    // The pointer now leads into the second document; the first one is not read again.
    table = firstOf(seven, DocumentBlock::Kind::Table);
    // A wrong size stops the test here, before the cells are read by index.
    ASSERT_EQ(table->headers.size(), 7);
    // The new column takes index 4, where the unit price stood in the table of six.
    EXPECT_EQ(table->headers[4], QStringLiteral("Péremption"));
    // A line without an expiry shows a dash instead of an empty cell.
    EXPECT_EQ(table->rows[0][4], QStringLiteral("-"));
    EXPECT_EQ(table->rows[1][4], QStringLiteral("31/01/2026"));
}

// The empty part in the middle must leave no double separator: "Papeterie", "" and "021 00 00"
// give "Papeterie - 021 00 00". A date that cannot be read is printed as it stands, and a voucher
// without lines still has its amount in words, for 0.
TEST(PurchaseVoucherLayout, SupplierLineJoinsTheFilledParts)
{
    const PurchaseVoucherHeader header{QStringLiteral("BA-1"), QStringLiteral("pas une date"), QStringLiteral("Papeterie"),
                                       {}, QStringLiteral("021 00 00")};
    const DocumentBlocks blocks = purchaseVoucherContent(context(), header, {}, 0, false);
    EXPECT_EQ(texts(blocks, DocumentBlock::Kind::Information),
              (QStringList{QStringLiteral("Date : pas une date"), QStringLiteral("Fournisseur : Papeterie - 021 00 00"),
                           amountSentence(u"fr", 0)}));
}

// One row of the table below: a kind of movement and what its voucher must show, each list in
// printed order.
struct MovementCase
{
    // Also used as the end of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *kind;
    QStringList information;
    QStringList headers;
    QStringList signatures;
};

// Holds no state; it only hands each case to the test through GetParam().
class MovementVoucherLayout : public testing::TestWithParam<MovementCase>
{
};

// The same three lines go through all the kinds, so the differences between the vouchers come from
// the kind and its header alone.
TEST_P(MovementVoucherLayout, LinesColumnsAndSignaturesByKind)
{
    const MovementCase &c = GetParam();
    const QString kind = QString::fromLatin1(c.kind);
    // The fields are the reference, date, office, service, motif, report number and observations.
    // The last three stay empty here, and a return must then print no motif.
    MovementVoucherHeader header{QStringLiteral("N-7"), QStringLiteral("2025-02-01 10:00:00"), QStringLiteral("B12"),
                                 QStringLiteral("Finances"), {}, {}, {}};
    // A write-off has a motif and a report number instead of an office. The assignment replaces
    // the whole header, so nothing of the office remains.
    if (kind == u"reforme")
        header = {QStringLiteral("N-7"), QStringLiteral("2025-02-01 10:00:00"), {}, {}, QStringLiteral("panne"),
                  QStringLiteral("PV-3"), {}};
    // The last field is where the product comes from. It is read only for a write-off, where a
    // line without one comes from the store and shows "Magasin".
    const QList<MovementVoucherLine> lines{
        {QStringLiteral("C1"), QStringLiteral("Papier"), QStringLiteral("consommable"), QStringLiteral("Rame"),
         QStringLiteral("3.0"), std::nullopt},
        {QStringLiteral("D1"), QStringLiteral("Écran"), QStringLiteral("inventoree"), QStringLiteral("Pièce"),
         QStringLiteral("2.0"), QStringLiteral("B12 - Finances")},
        {QStringLiteral("D2"), QStringLiteral("Clavier"), QStringLiteral("inventoree"), {}, QStringLiteral("1.0"),
         std::nullopt},
    };
    // Entry i belongs to line i. The first goes with a consumable, which has no inventory numbers,
    // so its text must not be printed.
    const QStringList items{QStringLiteral("ignoré"), QStringLiteral("1/INF/2025 (SN X9), 2/INF/2025"), QString()};
    const DocumentBlocks blocks =
        movementVoucherContent(context(), kind, header, lines, items, movementSignatureKeys(kind));

    EXPECT_EQ(texts(blocks, DocumentBlock::Kind::Information), c.information);
    const DocumentBlock *table = firstOf(blocks, DocumentBlock::Kind::Table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->headers, c.headers);
    // A dash marks a product that is not numbered. A numbered product whose numbers are not given
    // has an empty cell instead, as in the third row.
    EXPECT_EQ(table->rows[0].last(), QStringLiteral("-"));
    EXPECT_EQ(table->rows[1].last(), QStringLiteral("1/INF/2025 (SN X9), 2/INF/2025"));
    EXPECT_EQ(table->rows[2].last(), QString());
    // The column is found by its caption because the write-off puts "Provenance" before it, which
    // moves the quantity from index 3 to index 4.
    EXPECT_EQ(table->rows[1][table->headers.indexOf(QStringLiteral("Quantité"))], QStringLiteral("2 Pièce"));
    // Only the write-off has this column, so for the other kinds index 3 would be the quantity.
    if (kind == u"reforme") {
        EXPECT_EQ(table->rows[0][3], QStringLiteral("Magasin"));
        EXPECT_EQ(table->rows[1][3], QStringLiteral("B12 - Finances"));
    }
    // The captions come from the keys that movementSignatureKeys gives for the kind, and their
    // order is the order of signing.
    EXPECT_EQ(firstOf(blocks, DocumentBlock::Kind::Signatures)->captions, c.signatures);
    // The voucher ends with its count of lines and of units (3 + 2 + 1).
    EXPECT_EQ(texts(blocks, DocumentBlock::Kind::Total),
              (QStringList{QStringLiteral("Nombre de lignes : 3"), QStringLiteral("Nombre d'unités : 6")}));
}

// Shared by the discharge and the return, and by the inventory of an office, whose table has the
// same columns.
const QStringList kVoucherHeaders{QStringLiteral("#"), QStringLiteral("Code"), QStringLiteral("Produit"),
                                  QStringLiteral("Quantité"), QStringLiteral("N° d'inventaire")};

// The order of signatures follows the goods: the store keeper comes first on a discharge and
// second on a return. For the write-off the stored motif "panne" is expected as its caption
// "Panne", while the report number is printed as written.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MovementVoucherLayout,
    testing::Values(
        MovementCase{"decharge",
                     {QStringLiteral("Date : 01/02/2025 10:00"), QStringLiteral("Bureau : B12 - Finances")},
                     kVoucherHeaders,
                     {QStringLiteral("Le magasinier"), QStringLiteral("Le bénéficiaire")}},
        // A return whose motif is empty prints no motif line.
        MovementCase{"retour",
                     {QStringLiteral("Date : 01/02/2025 10:00"), QStringLiteral("Bureau : B12 - Finances")},
                     kVoucherHeaders,
                     {QStringLiteral("Le service"), QStringLiteral("Le magasinier")}},
        MovementCase{"reforme",
                     {QStringLiteral("Date : 01/02/2025 10:00"), QStringLiteral("Motif : Panne"),
                      QStringLiteral("N° du PV de la commission : PV-3")},
                     {QStringLiteral("#"), QStringLiteral("Code"), QStringLiteral("Produit"), QStringLiteral("Provenance"),
                      QStringLiteral("Quantité"), QStringLiteral("N° d'inventaire")},
                     {QStringLiteral("La commission de réforme"), QStringLiteral("Le magasinier")}}),
    [](const testing::TestParamInfo<MovementCase> &info) { return std::string(info.param.kind); });

TEST(MovementVoucherLayoutLines, ReturnMotifAndWriteOffObservationsWhenFilled)
{
    // The motif of a return is free text and must appear unchanged. The header has no date, which
    // does not matter here since only the presence of the motif line is checked.
    const MovementVoucherHeader giveBack{QStringLiteral("RT-1"), {}, QStringLiteral("B1"), QStringLiteral("S"),
                                         QStringLiteral("Fin de projet"), {}, {}};
    EXPECT_TRUE(texts(movementVoucherContent(context(), u"retour", giveBack, {}, {}, {}), DocumentBlock::Kind::Information)
                    .contains(QStringLiteral("Motif : Fin de projet")));
    // Here the motif is a key, "autre", printed as "Autre". The report number is empty, so its
    // line must be missing.
    const MovementVoucherHeader writeOff{QStringLiteral("RF-1"), {}, {}, {}, QStringLiteral("autre"), {},
                                         QStringLiteral("Cassé")};
    const QStringList lines =
        texts(movementVoucherContent(context(), u"reforme", writeOff, {}, {}, {}), DocumentBlock::Kind::Information);
    // The whole list is compared, to show that no line for the report number is left. An empty
    // date gives a dash, unlike an unreadable one, which the purchase voucher prints as it is.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Date : -"), QStringLiteral("Motif : Autre"),
                                  QStringLiteral("Observations : Cassé")}));
}

// The units of a voucher are the sum of its quantities rounded as every
// computed quantity is: tenths that do not add up exactly in binary still
// give their decimal sum, and a line whose quantity cannot be read counts 0.
TEST(MovementVoucherLayoutLines, UnitsAreTheRoundedSumOfTheQuantities)
{
    // The quantities of the lines and the number of units the voucher must end with, as printed
    // with a decimal comma.
    struct Case
    {
        QStringList quantities;
        const char *units;
    };
    // In binary 0.3 + 0.6 gives 0.8999999999999999, which must print as "0,9". In the last case
    // "x" counts 0, so 2.5 + 1.000001 gives 3,500001: the rounding must keep six decimals. No
    // lines at all give 0.
    const Case cases[] = {
        {{}, "0"},
        {{QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.7")}, "1"},
        {{QStringLiteral("0.3"), QStringLiteral("0.6")}, "0,9"},
        {{QStringLiteral("2.5"), QStringLiteral("x"), QStringLiteral("1.000001")}, "3,500001"},
    };
    const MovementVoucherHeader header{QStringLiteral("DCH-1"), {}, QStringLiteral("B1"), QStringLiteral("S"), {}, {}, {}};
    for (const Case &c : cases) {
        QList<MovementVoucherLine> lines;
        // The unit is left empty; the count of units is a bare number in any case.
        for (const QString &quantity : c.quantities)
            lines.append({QStringLiteral("C"), QStringLiteral("Papier"), QStringLiteral("consommable"), {}, quantity,
                          std::nullopt});
        // A line with an unreadable quantity still counts as a line: the last case has 3 lines for
        // 3,500001 units.
        EXPECT_EQ(texts(movementVoucherContent(context(), u"decharge", header, lines, {}, {}), DocumentBlock::Kind::Total),
                  (QStringList{QStringLiteral("Nombre de lignes : ") + QString::number(lines.size()),
                               QStringLiteral("Nombre d'unités : ") + QString::fromUtf8(c.units)}))
            << c.quantities.join(u' ').toStdString();
    }
}

// "Fait à <place>, le <date>" above the signatures: the day of the voucher
// (not of the printing) and the day an office inventory is printed; no
// line when the establishment has no place, or none at all.
TEST(SignaturePlaceAndDate, PrintedOnlyWithAPlace)
{
    // The voucher and the inventory have their own expected text because each takes its date from
    // a different source.
    struct Case
    {
        const char *language;
        std::optional<QString> place; // none: no establishment record
        QString voucher;              // "" when no line is printed
        QString inventory;
    };
    // Spaces around a place are removed, and a place made only of spaces counts as none. The last
    // three cases differ in their data, an empty place, a blank one and no establishment, but all
    // must print nothing.
    const Case cases[] = {
        {"fr", QStringLiteral("Oran"), QStringLiteral("Fait à Oran, le 01/02/2025"),
         QStringLiteral("Fait à Oran, le 15/03/2026")},
        {"ar", QStringLiteral("وهران"), QStringLiteral("حرر في وهران بتاريخ 01/02/2025"),
         QStringLiteral("حرر في وهران بتاريخ 15/03/2026")},
        {"fr", QStringLiteral("  Sidi Bel Abbès "), QStringLiteral("Fait à Sidi Bel Abbès, le 01/02/2025"),
         QStringLiteral("Fait à Sidi Bel Abbès, le 15/03/2026")},
        {"fr", QString(), {}, {}},
        {"ar", QStringLiteral("   "), {}, {}},
        {"fr", std::nullopt, {}, {}},
    };
    // The voucher's day is far from the printing day set below, so using the wrong one of the two
    // would show.
    const MovementVoucherHeader header{QStringLiteral("DCH-1"), QStringLiteral("2025-02-01 10:00:00"), QStringLiteral("B1"),
                                       QStringLiteral("S"), {}, {}, {}};
    for (const Case &c : cases) {
        // Names the place in a failure message, with its own text for the case without an
        // establishment.
        SCOPED_TRACE(c.place.value_or(QStringLiteral("<none>")).toStdString());
        DocumentContext document = context(QString::fromLatin1(c.language));
        // The time of printing must not appear: the line ends with the day.
        document.printedAt = QDateTime(QDate(2026, 3, 15), QTime(10, 30));
        // Without a place in the case, the context keeps no establishment at all, which is not the
        // same as one whose place is empty.
        if (c.place)
            document.establishment = Establishment{QStringLiteral("Lycée"), {}, {}, *c.place};
        const DocumentBlocks voucher = movementVoucherContent(document, u"decharge", header, {}, {},
                                                              movementSignatureKeys(u"decharge"));
        const DocumentBlocks inventory =
            officeInventoryContent(document, {QStringLiteral("B1"), QStringLiteral("S"), {}});
        // Both documents go through the same checks. The pairs hold pointers, so the blocks are
        // not copied.
        for (const auto &[blocks, expected] : {std::pair{&voucher, c.voucher}, std::pair{&inventory, c.inventory}}) {
            const QStringList closing = texts(*blocks, DocumentBlock::Kind::Closing);
            // When no text is expected there must be no closing block at all, not one with an
            // empty text.
            EXPECT_EQ(closing, expected.isEmpty() ? QStringList() : QStringList{expected});
            // Just above the signatures, the date kept on one line.
            qsizetype at = 0;
            // The bound is tested before the block is read, so a document without signatures ends
            // with at equal to the size and fails at the next check.
            while (at < blocks->size() && (*blocks)[at].kind != DocumentBlock::Kind::Signatures)
                ++at;
            ASSERT_LT(at, blocks->size());
            if (!expected.isEmpty()) {
                // The closing line stands two blocks before the signatures, with one block between
                // them; this check keeps the index from going below 0.
                ASSERT_GE(at, 2);
                const DocumentBlock &line = (*blocks)[at - 2];
                EXPECT_EQ(line.kind, DocumentBlock::Kind::Closing);
                // The one range marked as unbroken must cover exactly the date, the last ten
                // characters of the text in both languages, such as "01/02/2025".
                ASSERT_EQ(line.unbroken.size(), 1);
                EXPECT_EQ(line.text.mid(line.unbroken[0].start, line.unbroken[0].length), expected.right(10));
            }
        }
    }
}

// An office with nothing in it still gives a complete document to sign: the table keeps its
// headers and has no rows.
TEST(OfficeInventoryLayout, EmptyOfficeKeepsTitleHeaderRowAndSignatures)
{
    const DocumentBlocks blocks =
        officeInventoryContent(context(), {QStringLiteral("B12"), QStringLiteral("Finances"), {}});
    EXPECT_EQ(texts(blocks, DocumentBlock::Kind::Title),
              QStringList{QStringLiteral("État des biens du bureau : B12 - Finances")});
    const DocumentBlock *table = firstOf(blocks, DocumentBlock::Kind::Table);
    EXPECT_EQ(table->headers, kVoucherHeaders);
    EXPECT_TRUE(table->rows.isEmpty());
    EXPECT_EQ(firstOf(blocks, DocumentBlock::Kind::Signatures)->captions,
              (QStringList{QStringLiteral("Le magasinier"), QStringLiteral("Le service")}));
}

TEST(OfficeInventoryLayout, RowsNumberedWithQuantityUnitAndNumbers)
{
    // The last field of each product is its count of numbered items, left out for the first, which
    // has none. The quantities add up to 6 and the counts to 3, so the total cannot be mistaken
    // for the sum of the quantities.
    const OfficeInventory inventory{QStringLiteral("B1"), QStringLiteral("S"),
                                    {{QStringLiteral("A"), QStringLiteral("Agrafeuse"), QStringLiteral("Pièce"),
                                      QStringLiteral("2.0"), {}},
                                     {QStringLiteral("E"), QStringLiteral("Écran"), {}, QStringLiteral("1.0"),
                                      QStringLiteral("3/INF/2024"), 1},
                                     {QStringLiteral("F"), QStringLiteral("Fauteuil"), QStringLiteral("Pièce"),
                                      QStringLiteral("3.0"), QStringLiteral("4/MOB/2024, 5/MOB/2024 (SN A, B)"), 2}}};
    const DocumentBlocks blocks = officeInventoryContent(context(), inventory);
    const DocumentBlock *table = firstOf(blocks, DocumentBlock::Kind::Table);
    // A product without inventory numbers shows a dash, and one without a unit keeps the space
    // after its quantity. Rows are numbered from 1 in the order of the list.
    EXPECT_EQ(table->rows, (QList<QStringList>{
                               {QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Agrafeuse"),
                                QStringLiteral("2 Pièce"), QStringLiteral("-")},
                               {QStringLiteral("2"), QStringLiteral("E"), QStringLiteral("Écran"), QStringLiteral("1 "),
                                QStringLiteral("3/INF/2024")},
                               {QStringLiteral("3"), QStringLiteral("F"), QStringLiteral("Fauteuil"),
                                QStringLiteral("3 Pièce"), QStringLiteral("4/MOB/2024, 5/MOB/2024 (SN A, B)")}}));
    // The products, and the numbered items as counted by the reader (a
    // serial number may hold a comma).
    EXPECT_EQ(texts(blocks, DocumentBlock::Kind::Total),
              (QStringList{QStringLiteral("Nombre de produits : 3"), QStringLiteral("Nombre d'articles numérotés : 3")}));
}

// One sheet is laid out in French, then in Arabic with another title, to show that the captions
// follow the context while the data stay the same.
TEST(ProductSheetLayout, DetailsMovementsAndBalanceInTheDocumentLanguage)
{
    // The unit is not set. It must still have its row in the details, with an empty value, and it
    // leaves a space at the end of the balance.
    ProductSheet sheet;
    sheet.code = QStringLiteral("PRD-00A1B2");
    sheet.name = QStringLiteral("Écran");
    sheet.type = QStringLiteral("inventoree");
    sheet.category = QStringLiteral("Informatique");
    sheet.price = QStringLiteral("12500.0");
    // Each movement gives its quantity, its effect on the store, the balance after it and its
    // value. The balance runs 3, then 3 - 1 = 2, then 2 + 0.5 = 2.5, and stays at 2.5 for the
    // write-off, whose effect is 0. The values are the quantity times the price: 3 × 12500 = 37500
    // and 0.5 × 12500 = 6250.
    sheet.movements = {
        {QStringLiteral("stock_initial"), std::nullopt, {}, QStringLiteral("2025-01-01 08:00:00"), 3, {}, 3, 3, 37500},
        {QStringLiteral("decharge"), 3, QStringLiteral("DCH-1"), QStringLiteral("2025-02-01 10:00:00"), 1,
         QStringLiteral("B1 - S"), -1, 2, 12500},
        {QStringLiteral("retour"), 5, QStringLiteral("RT-1"), QStringLiteral("2025-02-02 10:00:00"), 0.5,
         QStringLiteral("B1 - S"), 0.5, 2.5, 6250},
        {QStringLiteral("reforme"), 4, QStringLiteral("RF-1"), QStringLiteral("2025-02-03 10:00:00"), 1,
         QStringLiteral("B1 - S"), 0, 2.5},
    };
    // Set by hand to the balance of the last movement, as the total line prints this field.
    sheet.finalBalance = 2.5;

    const DocumentBlocks french = productSheetContent(context(), sheet);
    EXPECT_EQ(texts(french, DocumentBlock::Kind::Title), QStringList{QStringLiteral("Fiche produit : Écran")});
    // The stored type "inventoree" is shown by its caption, and the price as a formatted amount.
    EXPECT_EQ(firstOf(french, DocumentBlock::Kind::Details)->rows,
              (QList<QStringList>{{QStringLiteral("Code"), QStringLiteral("PRD-00A1B2")},
                                  {QStringLiteral("Catégorie"), QStringLiteral("Informatique")},
                                  {QStringLiteral("Type"), QStringLiteral("Inventorié")},
                                  {QStringLiteral("Unité"), QString()},
                                  {QStringLiteral("Prix achat"), formatAmount(12500)}}));
    const DocumentBlock *table = firstOf(french, DocumentBlock::Kind::Table);
    // Only the last five headers are compared; the sign of a movement's effect decides which of
    // "Entrées" and "Sorties" holds its quantity.
    EXPECT_EQ(table->headers.mid(4), (QStringList{QStringLiteral("Fournisseur / bureau"), QStringLiteral("Entrées"),
                                                  QStringLiteral("Sorties"), QStringLiteral("Balance"),
                                                  QStringLiteral("Valeur")}));
    // Entries and exits of the store in their own columns, each line's
    // value last.
    EXPECT_EQ(table->rows, (QList<QStringList>{
                               {QStringLiteral("1"), QStringLiteral("Stock initial"), QStringLiteral("01/01/2025"),
                                QString(), QString(), QStringLiteral("3"), QString(), QStringLiteral("3"),
                                formatAmount(37500)},
                               {QStringLiteral("2"), QStringLiteral("Décharge"), QStringLiteral("01/02/2025 10:00"),
                                QStringLiteral("DCH-1"), QStringLiteral("B1 - S"), QString(), QStringLiteral("1"),
                                QStringLiteral("2"), formatAmount(12500)},
                               {QStringLiteral("3"), QStringLiteral("Retour"), QStringLiteral("02/02/2025 10:00"),
                                QStringLiteral("RT-1"), QStringLiteral("B1 - S"), QStringLiteral("0,5"), QString(),
                                QStringLiteral("2,5"), formatAmount(6250)},
                               // A write-off from an office moves nothing in the
                               // store: its quantity in brackets, no value.
                               {QStringLiteral("4"), QStringLiteral("Réforme"), QStringLiteral("03/02/2025 10:00"),
                                QStringLiteral("RF-1"), QStringLiteral("B1 - S"), QString(), QStringLiteral("(1)"),
                                QStringLiteral("2,5"), QStringLiteral("-")},
                           }));
    // The space at the end stands before the missing unit.
    EXPECT_EQ(texts(french, DocumentBlock::Kind::Total), QStringList{QStringLiteral("Balance : 2,5 ")});

    // A title key replaces the usual caption of the title, and the name of the product still
    // follows it.
    sheet.titleKey = QStringLiteral("menu_fiche_inventaire");
    const DocumentBlocks arabic = productSheetContent(context(QStringLiteral("ar")), sheet);
    EXPECT_EQ(texts(arabic, DocumentBlock::Kind::Title), QStringList{trIn(u"ar", u"menu_fiche_inventaire") +
                                                                     QStringLiteral(" : Écran")});
    // Compared with the translation itself, so a change of wording does not break the test.
    EXPECT_EQ(firstOf(arabic, DocumentBlock::Kind::Table)->headers[1], trIn(u"ar", u"col_type_action"));
}

} // namespace
