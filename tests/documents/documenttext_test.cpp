// Every document gives its words back to a text reader (pdftotext): the
// Arabic words joined on the page, the ligatures of the French words, the
// numbers, in reading order, for each document in both languages.

#include "support/pdfreading.h"
#include "support/pdftotext.h"
#include "support/scopedclock.h"

#include "documents/documentbuilder.h"
#include "documents/labelsheet.h"
#include "documents/layouts.h"
#include "documents/pdftextmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace inv;

namespace {

// The data of each document, in the document's language.
struct Words
{
    // Added by the test to the expected phrases of every document, so each one has to print it,
    // the label sheet included.
    QString establishment;
    QString authority;
    QString product;
    QString office;
    QString service;
    // On a write-off this text reaches the voucher only through the last header field, as the
    // reason there is a fixed key. Finding it in that PDF shows that the last field is printed.
    QString motif;
    QString place; // of signature
};

// The braces fill Words in the order its fields are declared. All of them are QString, so
// reordering the fields would compile and silently put words in the wrong places.
Words wordsIn(bool arabic)
{
    if (arabic)
        return {QStringLiteral("إدارة الوسائل العامة"), QStringLiteral("وزارة المالية والتخطيط"),
                QStringLiteral("حاسوب محمول للمكتب"), QStringLiteral("مكتب الاستقبال"), QStringLiteral("مصلحة الإعلام الآلي"),
                QStringLiteral("انتهاء التكليف"), QStringLiteral("وهران")};
    // "finances", "Fichier", "officiel" and "financier" all hold an "fi" or "ffi" that a font may
    // draw as one glyph. Words without such letters would pass without testing the ligatures.
    return {QStringLiteral("Direction des finances"), QStringLiteral("Ministère de l'Intérieur"),
            QStringLiteral("Fichier officiel"), QStringLiteral("Bureau 12"), QStringLiteral("Service financier"),
            QStringLiteral("Affectation terminée"), QStringLiteral("Oran")};
}

using Build = std::function<QByteArray(const DocumentContext &, const Words &)>;

// One line of 2.0 at 150.5 makes 301.0, and the same 301 is handed over as the total. The French
// case expects it in words: "trois cent un dinars algériens et 0 centime".
QByteArray purchase(const DocumentContext &context, const Words &words)
{
    // The supplier and the last field are expected back joined by a dash, as "Papeterie El Nour -
    // 021 45 67".
    const PurchaseVoucherHeader header{QStringLiteral("BA-00012"), QStringLiteral("2025-03-04 09:15:00"),
                                       QStringLiteral("Papeterie El Nour"), {}, QStringLiteral("021 45 67")};
    const QList<PurchaseVoucherLine> lines{{QStringLiteral("P-7"), words.product, QStringLiteral("Pièce"),
                                            QStringLiteral("2.0"), QStringLiteral("150.5"), QStringLiteral("301.0"),
                                            {}}};
    return DocumentBuilder::buildDocument(context, [&](const DocumentContext &document) {
        return purchaseVoucherContent(document, header, lines, 301, false);
    });
}

// Builds the three movement vouchers from the same data. The kind selects the layout, the
// signatures, the form of the reason and whether the lines carry an origin.
QByteArray movement(const DocumentContext &context, const Words &words, QStringView kind)
{
    // A write-off gives its reason as the key "vetuste", which the French PDF must show as
    // "Vétusté". The other kinds give free text, which must come back as written.
    const MovementVoucherHeader header{QStringLiteral("MV-00031"), QStringLiteral("2025-03-04 09:15:00"), words.office,
                                       words.service, kind == u"reforme" ? QStringLiteral("vetuste") : words.motif,
                                       QStringLiteral("PV-17"), words.motif};
    // Only a write-off names where each article comes from, for example "Bureau 12 - Service
    // financier". The explicit optional type is needed because a plain QString and std::nullopt
    // have no common type for the conditional.
    const std::optional<QString> from =
        kind == u"reforme" ? std::optional<QString>(words.office + QStringLiteral(" - ") + words.service) : std::nullopt;
    // The two quantities, 1.0 and 2.5, add up to the "3,5" units expected in both languages, and
    // the two entries give "Nombre de lignes : 2". Changing a line here means changing those
    // phrases too.
    const QList<MovementVoucherLine> lines{{QStringLiteral("INF-4"), words.product, QStringLiteral("inventoree"),
                                            QStringLiteral("Pièce"), QStringLiteral("1.0"), from},
                                           {QStringLiteral("PAP-2"), words.service, QStringLiteral("consommable"),
                                            QStringLiteral("Rame"), QStringLiteral("2.5"), from}};
    return DocumentBuilder::buildDocument(context, [&](const DocumentContext &document) {
        return movementVoucherContent(document, kind, header, lines, {QStringLiteral("7/INF/2025 (SN XK-2291)")},
                                      movementSignatureKeys(kind));
    });
}

// The document of `build` for an establishment that has no place of
// signature.
Build withoutPlace(Build build)
{
    // The builder is captured by value because the wrapper outlives this call: it is stored in the
    // list of cases and run later by the test.
    return [build](const DocumentContext &context, const Words &words) {
        DocumentContext placeless = context;
        // The context comes in as const, so the place is cleared on a copy. The arrow needs a
        // context that has an establishment, which the test always gives to prepareDocument.
        placeless.establishment->lieu.clear();
        return build(placeless, words);
    };
}

QByteArray officeInventory(const DocumentContext &context, const Words &words)
{
    // The last number of each line counts its numbered articles: 2 + 0 + 1 gives the "Nombre
    // d'articles numérotés : 3" expected. The middle line covers a product with no numbers, as an
    // empty text and a zero. No date is given here, so the one expected on the document is that of
    // the test clock.
    const OfficeInventory inventory{words.office, words.service,
                                    {{QStringLiteral("INF-4"), words.product, QStringLiteral("Pièce"),
                                      QStringLiteral("2.0"), QStringLiteral("7/INF/2025, 8/INF/2025"), 2},
                                     {QStringLiteral("PAP-2"), words.service, QStringLiteral("Rame"),
                                      QStringLiteral("4.0"), {}, 0},
                                     {QStringLiteral("INF-9"), words.motif, QStringLiteral("Pièce"),
                                      QStringLiteral("1.0"), QStringLiteral("3/INF/2024 (SN Q-1)"), 1}}};
    return DocumentBuilder::buildDocument(
        context, [&](const DocumentContext &document) { return officeInventoryContent(document, inventory); });
}

QByteArray productSheet(const DocumentContext &context, const Words &words)
{
    // The figures follow each other: 5 come in, 2 go out, and the balance of 3 after the second
    // movement is also the final balance.
    ProductSheet sheet;
    sheet.code = QStringLiteral("INF-4");
    sheet.name = words.product;
    sheet.type = QStringLiteral("inventoree");
    sheet.category = words.service;
    sheet.unit = QStringLiteral("Pièce");
    sheet.price = QStringLiteral("1200");
    // The first value, 6000, is 5 at the price of 1200. The second, 2450.5, is not 2 × 1200 =
    // 2400, so finding "2 450,50" shows that the sheet prints the value given with the movement
    // and does not work it out from the price. It also covers a value with decimals.
    sheet.movements = {{QStringLiteral("achat"), 1, QStringLiteral("BA-00012"), QStringLiteral("2025-01-02 10:00:00"), 5,
                        QStringLiteral("Papeterie El Nour"), 5, 5, 6000},
                       {QStringLiteral("decharge"), 2, QStringLiteral("MV-00031"), QStringLiteral("2025-01-03 10:00:00"),
                        2, words.office + QStringLiteral(" - ") + words.service, -2, 3, 2450.5}};
    sheet.finalBalance = 3;
    return DocumentBuilder::buildDocument(
        context, [&](const DocumentContext &document) { return productSheetContent(document, sheet); });
}

QByteArray labels(const DocumentContext &context, const Words &words)
{
    // The second label has no serial number and takes the office as its product name. In French
    // that name is "Bureau 12", which is why the phrase that must be absent is "SN Bureau".
    return buildLabelSheet(context, labelGrids().front(),
                           {{QStringLiteral("7/INF/2025"), words.product, QStringLiteral("XK-2291")},
                            {QStringLiteral("8/INF/2025"), words.office, {}}});
}

struct TextCase
{
    // Shown when a case is printed and also used to form the test name, so it must be unique among
    // the cases.
    const char *document;
    Build build;
    // Phrases read back, in French then in Arabic.
    QStringList french;
    // Phrases can be shorter than in French where only part of the text is checked, as with "(SN
    // XK-2291", whose closing bracket is left out.
    QStringList arabic;
    // Phrases that must not be there.
    QStringList frenchAbsent = {};
    // Empty by default, like the French list, so a case with nothing to exclude can leave both
    // out.
    QStringList arabicAbsent = {};
};

// GoogleTest uses this operator to print the parameter of a test. Without it a TextCase would be
// shown as raw bytes. It has to stay in the namespace of TextCase to be found.
std::ostream &operator<<(std::ostream &out, const TextCase &c)
{
    return out << c.document;
}

// The list is built on the first call and then shared, so it does not depend on the order in which
// static objects of other files are initialised.
const QList<TextCase> &textCases()
{
    using namespace std::placeholders;
    // Builders with the common signature are stored directly. For movement, std::bind fixes the
    // kind and leaves the context and the words open. It keeps a pointer to the literal, which
    // lives as long as the program, so the view made at each call stays valid.
    static const QList<TextCase> cases{
        {"purchase", purchase,
         {QStringLiteral("Bon d'achat N° BA-00012"), QStringLiteral("Fichier officiel"), QStringLiteral("Prix unitaire"),
          QStringLiteral("Papeterie El Nour - 021 45 67"),
          QStringLiteral("Arrêté le présent bon à la somme de : trois cent un dinars algériens et 0 centime")},
         {QStringLiteral("وصل شراء رقم"), QStringLiteral("حاسوب محمول للمكتب"), QStringLiteral("سعر الوحدة"),
          QStringLiteral("المجموع"), QStringLiteral("BA-00012"), QStringLiteral("أوقف هذا الوصل على مبلغ"),
          QStringLiteral("ثلاثة مائة وواحد دينار جزائري")}},
        {"hand-over", std::bind(movement, _1, _2, u"decharge"),
         {QStringLiteral("Décharge N° MV-00031"), QStringLiteral("Le bénéficiaire"), QStringLiteral("Le magasinier"),
          QStringLiteral("Bureau 12 - Service financier"), QStringLiteral("7/INF/2025 (SN XK-2291)"),
          QStringLiteral("Nombre de lignes : 2"), QStringLiteral("Nombre d'unités : 3,5"),
          QStringLiteral("Fait à Oran, le 04/03/2025")},
         {QStringLiteral("وصل تسليم رقم"), QStringLiteral("المستفيد"), QStringLiteral("أمين المخزن"),
          QStringLiteral("مكتب الاستقبال"), QStringLiteral("مصلحة الإعلام الآلي"), QStringLiteral("7/INF/2025"),
          QStringLiteral("(SN XK-2291"), QStringLiteral("عدد الأسطر"), QStringLiteral("عدد الوحدات"),
          QStringLiteral("3,5"), QStringLiteral("حرر في وهران بتاريخ")}},
        // No place of signature: no line for it, the rest as before.
        {"hand-over without place", withoutPlace(std::bind(movement, _1, _2, u"decharge")),
         {QStringLiteral("Le bénéficiaire"), QStringLiteral("Nombre d'unités : 3,5")},
         {QStringLiteral("المستفيد"), QStringLiteral("عدد الوحدات")},
         {QStringLiteral("Fait à"), QStringLiteral("Oran")},
         {QStringLiteral("حرر في"), QStringLiteral("وهران")}},
        {"return", std::bind(movement, _1, _2, u"retour"),
         {QStringLiteral("Bon de retour N° MV-00031"), QStringLiteral("Affectation terminée"),
          QStringLiteral("Le service"), QStringLiteral("Nombre de lignes : 2"), QStringLiteral("Nombre d'unités : 3,5"),
          QStringLiteral("Fait à Oran, le 04/03/2025")},
         {QStringLiteral("وصل إرجاع رقم"), QStringLiteral("انتهاء التكليف"), QStringLiteral("المصلحة"),
          QStringLiteral("عدد الأسطر"), QStringLiteral("حرر في وهران بتاريخ")}},
        {"write-off", std::bind(movement, _1, _2, u"reforme"),
         {QStringLiteral("PV de réforme N° MV-00031"), QStringLiteral("La commission de réforme"),
          QStringLiteral("Vétusté"), QStringLiteral("PV-17"), QStringLiteral("Affectation terminée"),
          QStringLiteral("Nombre de lignes : 2"), QStringLiteral("Nombre d'unités : 3,5"),
          QStringLiteral("Fait à Oran, le 04/03/2025")},
         {QStringLiteral("محضر إصلاح رقم"), QStringLiteral("لجنة الإصلاح"), QStringLiteral("مكتب الاستقبال"),
          QStringLiteral("PV-17"), QStringLiteral("ملاحظات"), QStringLiteral("وزارة المالية والتخطيط"),
          QStringLiteral("عدد الوحدات"), QStringLiteral("حرر في وهران بتاريخ")}},
        {"office inventory", officeInventory,
         {QStringLiteral("État des biens du bureau : Bureau 12 - Service financier"),
          QStringLiteral("7/INF/2025, 8/INF/2025"), QStringLiteral("Fichier officiel"),
          QStringLiteral("Nombre de produits : 3"), QStringLiteral("Nombre d'articles numérotés : 3"),
          QStringLiteral("Fait à Oran, le 15/03/2026")},
         {QStringLiteral("بيان ممتلكات المكتب"), QStringLiteral("حاسوب محمول للمكتب"),
          QStringLiteral("7/INF/2025, 8/INF/2025"), QStringLiteral("عدد المنتجات"), QStringLiteral("عدد المواد المرقمة"),
          QStringLiteral("حرر في وهران بتاريخ")}},
        {"office inventory without place", withoutPlace(officeInventory),
         {QStringLiteral("Nombre de produits : 3"), QStringLiteral("Le magasinier")},
         {QStringLiteral("عدد المنتجات"), QStringLiteral("أمين المخزن")},
         {QStringLiteral("Fait à")},
         {QStringLiteral("حرر في")}},
        {"product sheet", productSheet,
         {QStringLiteral("Fiche produit : Fichier officiel"), QStringLiteral("Service financier"),
          QStringLiteral("Bureau 12 - Service financier"), QStringLiteral("Entrées"), QStringLiteral("Sorties"),
          QStringLiteral("Valeur"), QStringLiteral("6 000,00 DA"), QStringLiteral("2 450,50 DA")},
         {QStringLiteral("بطاقة المنتج"), QStringLiteral("مصلحة الإعلام الآلي"), QStringLiteral("BA-00012"),
          QStringLiteral("المدخلات"), QStringLiteral("المخرجات"), QStringLiteral("القيمة"), QStringLiteral("6 000,00"),
          QStringLiteral("2 450,50")}},
        {"label sheet", labels,
         {QStringLiteral("7/INF/2025"), QStringLiteral("Fichier officiel"), QStringLiteral("Direction des finances"),
          QStringLiteral("SN XK-2291")},
         {QStringLiteral("7/INF/2025"), QStringLiteral("حاسوب محمول للمكتب"), QStringLiteral("إدارة الوسائل العامة"),
          QStringLiteral("SN XK-2291")},
         // The label without a serial number prints no "SN" of its own.
         {QStringLiteral("SN Bureau")}},
    };
    return cases;
}

class DocumentTextTest : public testing::TestWithParam<TextCase>
{
protected:
    // GoogleTest makes a new fixture for each test, so the clock is set before the body prepares
    // its context. The office inventory depends on it for "le 15/03/2026", while the vouchers
    // expect 04/03/2025, the date in their own header.
    invtest::ScopedClock clock{QDate(2026, 3, 15), QTime(10, 30)};
};

TEST_P(DocumentTextTest, EveryPhraseComesBackOutOfThePdf)
{
    // Both languages run inside one test. A failed ASSERT or a skip in the French pass ends the
    // test before the Arabic one, while a failed EXPECT lets it go on.
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "fr");
        const Words words = wordsIn(arabic);
        QString error;
        const auto context = DocumentBuilder::prepareDocument(arabic ? QStringLiteral("ar") : QStringLiteral("fr"),
                                                              Establishment{words.establishment, words.authority, {},
                                                                            words.place},
                                                              &error);
        // Must come before the context is dereferenced below. The error text filled by
        // prepareDocument is the only explanation shown on failure.
        ASSERT_TRUE(context.has_value()) << error.toStdString();
        const std::optional<QString> text = invtest::pdfToText(GetParam().build(*context, words));
        // No text at all is taken as a missing tool, so the test is skipped and not failed.
        if (!text)
            GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
        const QString read = invtest::plainWords(*text);
        // The parentheses matter: + binds tighter than the conditional, so without them the
        // establishment would be added to the French phrases only.
        const QStringList expected = (arabic ? GetParam().arabic : GetParam().french)
                                     + QStringList{words.establishment};
        // Each phrase is searched for on its own. The order of words inside a phrase is therefore
        // checked, but not the order of the phrases on the page.
        for (const QString &phrase : expected)
            EXPECT_TRUE(read.contains(phrase)) << phrase.toStdString() << "\n in: " << read.toStdString();
        for (const QString &phrase : arabic ? GetParam().arabicAbsent : GetParam().frenchAbsent)
            EXPECT_FALSE(read.contains(phrase)) << phrase.toStdString() << "\n in: " << read.toStdString();
    }
}

// The maps are completed after the PDF is written: the pages stay as Qt
// drew them, and a PDF with nothing to complete, or no PDF at all, comes
// back as it was.
TEST(DocumentTextMaps, CompletingTheMapsLeavesThePagesAsDrawn)
{
    // This test has no fixture, so it sets its own clock, and both PDFs of each pass are built
    // under it.
    invtest::ScopedClock clock{QDate(2026, 3, 15), QTime(10, 30)};
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "fr");
        const Words words = wordsIn(arabic);
        QString error;
        const auto context = DocumentBuilder::prepareDocument(arabic ? QStringLiteral("ar") : QStringLiteral("fr"),
                                                              Establishment{words.establishment, {}, {}}, &error);
        ASSERT_TRUE(context.has_value()) << error.toStdString();
        // Without the font files nothing is recognised: the PDF as Qt wrote it.
        DocumentContext bare = *context;
        // The font files are the only difference between the two contexts, so any difference
        // between the two PDFs comes from completing the maps.
        bare.fontFiles.clear();
        const QByteArray written = purchase(bare, words);
        const QByteArray completed = purchase(*context, words);
        const std::optional<QString> before = invtest::pdfToText(written);
        const std::optional<QString> after = invtest::pdfToText(completed);
        if (!before || !after)
            GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
        // Shows that there is something to complete: as Qt writes it, the PDF does not give back
        // "Fichier officiel" or its Arabic counterpart. If this fails, the check after it no
        // longer proves anything about the maps.
        EXPECT_FALSE(invtest::plainWords(*before).contains(words.product));
        EXPECT_TRUE(invtest::plainWords(*after).contains(words.product));
        invtest::PdfReading writtenPdf(written);
        invtest::PdfReading completedPdf(completed);
        // An ASSERT, so that pages are not compared between documents of different lengths.
        ASSERT_EQ(completedPdf.pageCount(), writtenPdf.pageCount());
        const QSize size(595, 842);
        // Both are drawn at the same size and compared as images. Only the first page is compared.
        EXPECT_EQ(completedPdf.render(0, size), writtenPdf.render(0, size));
    }
    // Nothing to complete: a text of letters each drawn by its own glyph.
    QString error;
    // With no establishment, the text to account for is just the title and the page number listed
    // in drawn below.
    const auto context = DocumentBuilder::prepareDocument(QStringLiteral("fr"), std::nullopt, &error);
    ASSERT_TRUE(context.has_value()) << error.toStdString();
    DocumentContext bare = *context;
    bare.fontFiles.clear();
    const auto plain = [](const DocumentContext &document) {
        return DocumentBlocks{documentTitle(document, QStringLiteral("Bureau 12"))};
    };
    // Built without font files so that the maps are still untouched when completeTextMaps is
    // called directly below.
    const QByteArray written = DocumentBuilder::buildDocument(bare, plain);
    DrawnTexts drawn;
    drawn.add(QStringList{QStringLiteral("Bureau 12"), QStringLiteral("1 / 1")});
    // The font files are given this time, so the equality comes from the text needing no
    // completion and not from missing fonts. The comparison is byte for byte: even a rewritten PDF
    // that reads the same would fail.
    EXPECT_EQ(completeTextMaps(written, context->fontFiles, drawn), written);
    EXPECT_EQ(completeTextMaps(QByteArrayLiteral("not a PDF"), context->fontFiles, drawn),
              QByteArrayLiteral("not a PDF"));
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentTextTest, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase> &param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "hand-over without place" becomes
                             // "hand_over_without_place". A document name with any other character
                             // needs its own replacement here, and two names that differ only by a
                             // space or a dash would collide.
                             std::string name = param.param.document;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
