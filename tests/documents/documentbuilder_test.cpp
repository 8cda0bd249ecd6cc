// Documents built to PDF and read back with QtPdf: pages, the header row
// repeated where a table continues, headers and footers on every page,
// captions and direction by language, embedded fonts, unreadable fonts.

#include "support/capturingprintservice.h"
#include "support/pdfreading.h"
#include "support/pdftotext.h"
#include "support/scopedclock.h"
#include "support/testsupport.h"

#include "core/appcontext.h"
#include "core/translations.h"
#include "documents/documentbuilder.h"
#include "documents/layouts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inv;
using invtest::PdfReading;
using invtest::pdfToText;

namespace {

// Stands in for the organisation printed at the top of the documents. It names three fields and
// leaves the rest at their defaults, and it is what build() uses when a test passes no
// establishment.
const Establishment kEstablishment{QStringLiteral("Direction des Moyens"), QStringLiteral("Ministère du Plan"),
                                   QStringLiteral("12 rue des Oliviers")};

// Makes an office inventory whose texts can be predicted from the row index, so that tests can
// search for them. Row 1 is PRD-0001, "Article numéro 1", quantity 2.0 (1 % 7 + 1) and no
// inventory number; rows 0, 3, 6 and so on carry one, such as 3/INF/2025. Zero rows give a named
// office holding nothing.
OfficeInventory longInventory(int rows)
{
    OfficeInventory inventory{QStringLiteral("Bureau 12"), QStringLiteral("Finances"), {}};
    for (int i = 0; i < rows; ++i) {
        // The code is padded to four digits but the product name is not. Tests rely on both forms:
        // padded codes have a fixed width for a pattern, and unpadded names keep "Article numéro
        // 0" from being found inside row 10.
        inventory.holdings.append({QStringLiteral("PRD-%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("Article numéro %1").arg(i), QStringLiteral("Pièce"),
                                   QString::number(i % 7 + 1) + QStringLiteral(".0"),
                                   i % 3 == 0 ? QStringLiteral("%1/INF/2025").arg(i) : QString(), i % 3 == 0 ? 1 : 0});
    }
    return inventory;
}

// Gives each test a fixed clock and one way to turn an inventory into PDF bytes. Tests of other
// kinds of document call DocumentBuilder themselves but still run under this clock.
class DocumentBuilderTest : public testing::Test
{
protected:
    // Runs the two steps a document needs: prepareDocument checks the surroundings and gives a
    // context, then buildDocument calls the content function with it. Omitting the establishment
    // means kEstablishment, so a document without one needs an explicit std::nullopt.
    QByteArray build(const QString &language, const OfficeInventory &inventory,
                     std::optional<Establishment> establishment = kEstablishment)
    {
        QString error;
        const auto context = DocumentBuilder::prepareDocument(language, std::move(establishment), &error);
        EXPECT_TRUE(context.has_value()) << error.toStdString();
        // EXPECT_TRUE records the failure but lets the function go on, so this return keeps the
        // empty optional from being dereferenced. The caller then receives no bytes.
        if (!context)
            return {};
        return DocumentBuilder::buildDocument(
            *context, [&](const DocumentContext &document) { return officeInventoryContent(document, inventory); });
    }

    // The time is in UTC and documents print it on the application clock, one hour ahead: 10:30
    // here is read back as 11:30.
    invtest::ScopedClock clock{QDate(2026, 3, 15), QTime(10, 30)};
};

TEST_F(DocumentBuilderTest, LongTableRepeatsItsHeaderRowAndEveryPageHasHeaderAndFooter)
{
    // 120 rows are enough for at least three pages, so there is a first page, a middle one and a
    // last one to compare.
    PdfReading pdf(build(QStringLiteral("fr"), longInventory(120)));
    ASSERT_TRUE(pdf.ok());
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3);
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        // A4 in points: 210 mm / 25.4 × 72 = 595.28 wide and 297 mm / 25.4 × 72 = 841.89 high. The
        // half point of tolerance absorbs rounding in the page box.
        EXPECT_NEAR(pdf.pageSize(page).width(), 595.28, 0.5);
        EXPECT_NEAR(pdf.pageSize(page).height(), 841.89, 0.5);
        const QString text = pdf.pageText(page);
        EXPECT_TRUE(text.contains(QStringLiteral("Ministère du Plan")));
        EXPECT_TRUE(text.contains(QStringLiteral("Direction des Moyens")));
        EXPECT_TRUE(text.contains(QStringLiteral("Imprimé le 15/03/2026 11:30")));
        // Pages count from 0 here and from 1 in the footer, so page 0 of 3 must read "1 / 3". The
        // total has to be right on the first page too.
        EXPECT_TRUE(text.contains(QStringLiteral("%1 / %2").arg(page + 1).arg(pages)));
        // Every page the table runs onto starts with its header row (the
        // signatures may come alone on a last page).
        if (text.contains(QStringLiteral("Article numéro"))) {
            EXPECT_TRUE(text.contains(QStringLiteral("N° d'inventaire")));
            EXPECT_TRUE(text.contains(QStringLiteral("Quantité")));
        }
    }
    // The rows run on without loss or repetition.
    QString all;
    // The pages are joined before counting because a row lost at a page break would count 0 and a
    // row printed on both sides of it would count 2. Looking at one page at a time would show
    // neither.
    for (int page = 0; page < pages; ++page)
        all += pdf.pageText(page);
    // The last row and the first are the two ends of the table. Neither text is the beginning of
    // another row's name: nothing goes past 119, and no other unpadded number starts with 0.
    EXPECT_EQ(all.count(QStringLiteral("Article numéro 119")), 1);
    EXPECT_EQ(all.count(QStringLiteral("Article numéro 0")), 1);
    EXPECT_TRUE(pdf.pageText(pages - 1).contains(QStringLiteral("Le magasinier")));
}

// Every match of `pattern`'s first group, in reading order.
QStringList matchesOf(const QString &text, const QString &pattern)
{
    // The pattern must contain a group, since captured(1) is what is collected. Duplicates are
    // kept and nothing is sorted, so comparing the result with an expected list checks loss,
    // repetition and order at once.
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}

// Builds the list that matchesOf is compared with, counting from 0 with the same four-digit
// padding as longInventory: numbered("PRD-%1", 3) gives PRD-0000, PRD-0001, PRD-0002.
QStringList numbered(const QString &format, int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(format.arg(i, 4, 10, QLatin1Char('0')));
    return all;
}

// Reads the text through pdftotext rather than QtPdf and compares the whole list of codes, in both
// languages, as the mirrored Arabic table must break across pages as cleanly as the French one.
TEST_F(DocumentBuilderTest, LongTableKeepsEveryRowOnceAndInOrderAcrossPages)
{
    for (const char *language : {"fr", "ar"}) {
        SCOPED_TRACE(language);
        const QByteArray bytes = build(QString::fromLatin1(language), longInventory(400));
        const std::optional<QString> text = pdfToText(bytes);
        if (!text)
            GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
        EXPECT_EQ(matchesOf(*text, QStringLiteral("(PRD-\\d{4})")), numbered(QStringLiteral("PRD-%1"), 400));
        // One header row ("#" its first cell) and one page footer per page.
        const int pages = PdfReading(bytes).pageCount();
        EXPECT_GE(pages, 10);
        // This holds because no sample text contains "#", and because the last page still has
        // table rows above the signatures. With another number of rows the signatures could fall
        // on a page of their own, without a header row, and the two counts would differ.
        EXPECT_EQ(text->count(u'#'), pages);
        // The spaces around the slash keep dates and inventory numbers such as 3/INF/2025 from
        // matching. Fixing the total in the pattern means a page announcing a different total is
        // not counted.
        EXPECT_EQ(matchesOf(*text, QStringLiteral("(\\d+ / %1)").arg(pages)).size(), pages);
    }
}

TEST_F(DocumentBuilderTest, RowTallerThanAPageIsCutBetweenLinesWithoutLoss)
{
    // 900 inventory numbers held by one product: one row of many lines.
    OfficeInventory inventory = longInventory(3);
    // The middle row of three is the tall one, so there is a row before the cut and a row after
    // it. Its cell reads "INV0000, INV0001, …" up to INV0899.
    inventory.holdings[1].numbers = numbered(QStringLiteral("INV%1"), 900).join(QStringLiteral(", "));
    const QByteArray bytes = build(QStringLiteral("fr"), inventory);
    const std::optional<QString> text = pdfToText(bytes);
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    EXPECT_EQ(matchesOf(*text, QStringLiteral("(INV\\d{4})")), numbered(QStringLiteral("INV%1"), 900));
    // The ordinary rows around the tall one must appear once each and in order. A code printed
    // again on the page where the tall row continues would make this list too long.
    EXPECT_EQ(matchesOf(*text, QStringLiteral("(PRD-\\d{4})")), numbered(QStringLiteral("PRD-%1"), 3));
    PdfReading pdf(bytes);
    ASSERT_GE(pdf.pageCount(), 2);
    EXPECT_TRUE(pdf.pageText(pdf.pageCount() - 1).contains(QStringLiteral("Le magasinier")));
}

// Whether `text` is in the document, all of it on one line (a line of
// 12 pt text is about 21 pt high; its digits and capitals about 9 pt).
bool onOneLine(PdfReading &pdf, const QString &text)
{
    // The first page where the text is found decides. The limit of 16 lies between the two
    // possible heights: about 9 pt on one line, and about 21 + 9 = 30 pt when the text wraps onto
    // a second.
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QRectF bounds = pdf.boundsOf(page, text);
        if (!bounds.isEmpty())
            return bounds.height() < 16;
    }
    // Text found on no page counts as a failure, so a missing value cannot pass for an unbroken
    // one.
    return false;
}

TEST_F(DocumentBuilderTest, ValuesBreakOnlyBetweenValues)
{
    // Lists of inventory numbers long enough to take several lines of
    // their cell (fourteen numbers, each over 100 pt wide, on a 531 pt
    // page), their lengths varied so that the lines end at many places:
    // every number, with its serial, stays on one line.
    QString error;
    // The context is prepared once and serves the movement voucher and the sixty purchase vouchers
    // below; buildDocument can be called on it repeatedly.
    const auto context = DocumentBuilder::prepareDocument(QStringLiteral("fr"), kEstablishment, &error);
    ASSERT_TRUE(context.has_value()) << error.toStdString();
    QList<MovementVoucherLine> lines;
    QStringList itemTexts;
    QStringList labels;
    for (int line = 0; line < 4; ++line) {
        lines.append({QStringLiteral("INF-%1").arg(line), QStringLiteral("Ordinateur portable"),
                      QStringLiteral("inventoree"), QStringLiteral("Pièce"), QStringLiteral("14.0"),
                      QStringLiteral("Bureau %1 - Finances").arg(line)});
        QStringList items;
        for (int i = 0; i < 14; ++i) {
            // Numbers run 75–88, 95–108, 115–128 and 135–148 for the four lines, so no label
            // occurs twice. None is the tail of another either (75 would be found inside 175),
            // which matters because onOneLine searches by text.
            const int n = line * 20 + i + 75;
            // The serial grows from one A to five and starts over: i = 0 on the first line gives
            // "75/RES/2025 (SN SN20EA3)", i = 4 gives "79/RES/2025 (SN SN20EAAAAA3)". The label
            // contains spaces, so ordinary wrapping could split it.
            const QString label = QStringLiteral("%1/RES/2025 (SN SN20E%2)").arg(n).arg(QString(i % 5 + 1, u'A') + u'3');
            items.append(label);
        }
        // The labels are kept one by one for searching, while itemTexts gets one joined text per
        // voucher line, in the same order as `lines`.
        labels += items;
        itemTexts.append(items.join(QStringLiteral(", ")));
    }
    const MovementVoucherHeader header{QStringLiteral("RF-00003"), QStringLiteral("2025-03-04 09:15:00"), {}, {},
                                       QStringLiteral("vetuste"), QStringLiteral("PV/2025/7"), {}};
    PdfReading voucher(DocumentBuilder::buildDocument(*context, [&](const DocumentContext &document) {
        return movementVoucherContent(document, u"reforme", header, lines, itemTexts, movementSignatureKeys(u"reforme"));
    }));
    ASSERT_TRUE(voucher.ok());
    for (const QString &label : std::as_const(labels))
        EXPECT_TRUE(onOneLine(voucher, label)) << label.toStdString();

    // A supplier's telephone number at the end of a line that fills up
    // one character more each time: it never breaks inside.
    const QString telephone = QStringLiteral("05 77 76 25 37");
    // The address grows from 5 to 64 letters n, pushing the telephone number one letter further
    // each time. Somewhere in that range the line is full in the middle of the number, whose
    // spaces would be places to break.
    for (int k = 0; k < 60; ++k) {
        const PurchaseVoucherHeader purchase{QStringLiteral("BA-00012"), QStringLiteral("2025-03-04 09:15:00"),
                                             QStringLiteral("Papeterie Générale du Centre"),
                                             QStringLiteral("Zone d'activités ") + QString(k + 5, u'n')
                                                 + QStringLiteral(" Alger"),
                                             telephone};
        // The voucher has no purchase lines and a zero amount: only the supplier's details matter
        // here, and an empty table must still build.
        PdfReading pdf(DocumentBuilder::buildDocument(*context, [&](const DocumentContext &document) {
            return purchaseVoucherContent(document, purchase, {}, 0, false);
        }));
        ASSERT_TRUE(pdf.ok());
        // The value of k in the message tells which address length broke the number, so that one
        // voucher can be built again alone.
        EXPECT_TRUE(onOneLine(pdf, telephone)) << k;
    }
}

TEST_F(DocumentBuilderTest, ArabicMirrorsTheHeaderAndTheColumns)
{
    // The address is left empty, so the heading must also cope with a missing part.
    const Establishment arabic{QStringLiteral("مديرية الوسائل"), QStringLiteral("وزارة"), QString()};
    PdfReading pdf(build(QStringLiteral("ar"), longInventory(3), arabic));
    ASSERT_TRUE(pdf.ok());
    const QString text = pdf.pageText(0);
    // Words of unjoined letters, codes, labels and dates read back as
    // written (Qt's PDF writer maps joined letter forms to no character,
    // so joined Arabic words do not come back from the text layer).
    for (const QString &expected : {QStringLiteral("وزارة"), QStringLiteral("PRD-0001"), QStringLiteral("0/INF/2025"),
                                    QStringLiteral("15/03/2026"), QStringLiteral("1 / 1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The French captions must be gone, not merely joined by Arabic ones. The sample rows contain
    // neither text, so a match could come only from a caption.
    EXPECT_FALSE(text.contains(QStringLiteral("Quantité")));
    EXPECT_FALSE(text.contains(QStringLiteral("Imprimé le")));

    // Establishment on the right, printed-on date on the left; the columns
    // from right to left: code, product, quantity.
    EXPECT_GT(pdf.centreOf(0, QStringLiteral("وزارة")), pdf.centreOf(0, QStringLiteral("15/03/2026")));
    // The product name is the middle reference: the code must lie to its right and the quantity to
    // its left. The three texts belong to row 1, whose quantity 1 % 7 + 1 is printed as "2 Pièce",
    // without its ".0". With three rows, "Article numéro 1" cannot match row 10.
    const double product = pdf.centreOf(0, QStringLiteral("Article numéro 1"));
    EXPECT_GT(pdf.centreOf(0, QStringLiteral("PRD-0001")), product);
    EXPECT_GT(product, pdf.centreOf(0, QStringLiteral("2 Pièce")));

    // The same comparisons on a French document go the other way, which shows that the direction
    // follows the language and is not fixed in the layout.
    PdfReading french(build(QStringLiteral("fr"), longInventory(3)));
    EXPECT_LT(french.centreOf(0, QStringLiteral("Direction des Moyens")), french.centreOf(0, QStringLiteral("Imprimé le")));
    EXPECT_LT(french.centreOf(0, QStringLiteral("#")), french.centreOf(0, QStringLiteral("Code")));
    EXPECT_LT(french.centreOf(0, QStringLiteral("Code")), french.centreOf(0, QStringLiteral("Produit")));
}

TEST_F(DocumentBuilderTest, NoEstablishmentStillProducesTheDocument)
{
    // Combines the two empty cases, no establishment and no rows. The page number and the closing
    // captions do not depend on either.
    PdfReading pdf(build(QStringLiteral("fr"), longInventory(0), std::nullopt));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.pageText(0).contains(QStringLiteral("1 / 1")));
    EXPECT_TRUE(pdf.pageText(0).contains(QStringLiteral("Le service")));
}

TEST_F(DocumentBuilderTest, FontsAreEmbeddedAndNoMetadataIsWritten)
{
    const QByteArray bytes = build(QStringLiteral("ar"), longInventory(2));
    // /FontFile2 is the PDF key under which a TrueType font program is embedded. Without it a
    // reader would substitute a font of its own, which for Arabic could change the letters'
    // shapes.
    EXPECT_TRUE(bytes.contains("/FontFile2"));
    // Passes when there is no title entry or when it is empty. "/Title ()" makes the second half
    // false, while "/Title (Bureau)" makes both halves true and fails.
    EXPECT_FALSE(bytes.contains("/Title (") && !bytes.contains("/Title ()"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    // The checks on the raw bytes have already run at this point, so they count even where
    // pdffonts is not installed.
    if (pdffonts.isEmpty())
        GTEST_SKIP() << "pdffonts (poppler-utils) not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is still buffered; pdffonts, a separate process, would otherwise see
    // an incomplete file.
    file.close();
    QProcess process;
    process.start(pdffonts, {file.fileName()});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // pdffonts prints two heading lines before the fonts, so three lines mean at least one font.
    // The loop skips those two with mid(2).
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
    int amiri = 0;
    for (const QString &line : lines.mid(2)) {
        // Columns are counted from the end because the type can be two words, as in "CID
        // TrueType". The object ID takes the last two fields, then come uni, sub and emb
        // backwards, which puts emb at size - 5.
        const QStringList fields = line.simplified().split(u' ');
        // A single glyph missing from Amiri would bring in a fallback font, which would show up
        // here as a line with another name.
        EXPECT_TRUE(line.contains(QStringLiteral("Amiri"))) << line.toStdString();
        // name type encoding emb sub uni object ID
        EXPECT_EQ(fields.value(fields.size() - 5), QStringLiteral("yes")) << line.toStdString();
        amiri += line.contains(QStringLiteral("Amiri")) ? 1 : 0;
    }
    EXPECT_GE(amiri, 2); // regular and bold
}

// Points the application at a temporary data folder whose fonts are wrong, first with a regular
// face that is not a font, then with a good regular face and no bold one. Each time
// prepareDocument must return no context and name the file at fault.
TEST_F(DocumentBuilderTest, UnreadableFontIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("assets/polices")));
    QFile broken(dir.filePath(QStringLiteral("assets/polices/Amiri-Regular.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("pas une police");
    broken.close();
    // The data directory is shared by the whole process. It is put back right after each call,
    // before any check, so that the other tests find the real fonts again.
    const QString previous = appContext().dataDirectory;
    appContext().dataDirectory = dir.path();
    QString error;
    const auto context = DocumentBuilder::prepareDocument(QStringLiteral("fr"), std::nullopt, &error);
    appContext().dataDirectory = previous;
    EXPECT_FALSE(context.has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("Amiri-Regular.ttf"))) << error.toStdString();

    // A missing bold face fails the same way.
    broken.remove();
    // QFile::copy does not overwrite an existing file, which is why the broken one is removed
    // first. With a readable regular face in place, the bold face is the only thing left to fail
    // on.
    QFile::copy(previous + QStringLiteral("/assets/polices/Amiri-Regular.ttf"),
                dir.filePath(QStringLiteral("assets/polices/Amiri-Regular.ttf")));
    appContext().dataDirectory = dir.path();
    const auto withoutBold = DocumentBuilder::prepareDocument(QStringLiteral("fr"), std::nullopt, &error);
    appContext().dataDirectory = previous;
    EXPECT_FALSE(withoutBold.has_value());
    // `error` still held the first message before this call, so finding the bold file's name shows
    // that the fonts were looked at again and a new message was given.
    EXPECT_TRUE(error.contains(QStringLiteral("Amiri-Bold.ttf"))) << error.toStdString();
}

TEST_F(DocumentBuilderTest, PrintingHandsTheBytesWithA4AndTwoCentimetreMargins)
{
    // printDocument is not handed a service; creating this object is what makes it receive the
    // jobs.
    invtest::CapturingPrintService service;
    const QByteArray bytes = build(QStringLiteral("fr"), longInventory(1));
    QString error;
    EXPECT_TRUE(DocumentBuilder::printDocument(bytes, QStringLiteral("Bureau 12 - Finances"), &error));
    // An ASSERT, because the next lines index jobs[0].
    ASSERT_EQ(service.jobs.size(), 1);
    EXPECT_EQ(service.jobs[0].pdf, bytes);
    EXPECT_EQ(service.jobs[0].name, QStringLiteral("Bureau 12 - Finances"));
    const QPageLayout layout = service.jobs[0].layout;
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    // Two centimetres in points: 20 mm / 25.4 × 72 = 56.6929.
    EXPECT_NEAR(layout.margins(QPageLayout::Point).left(), 56.6929, 0.01);
    EXPECT_NEAR(layout.margins(QPageLayout::Point).bottom(), 56.6929, 0.01);

    // Created while the first service still exists, so the newest one has to take over. A failed
    // job returns false and leaves a message to show.
    invtest::CapturingPrintService failing(PrintStatus::Failed);
    EXPECT_FALSE(DocumentBuilder::printDocument(bytes, QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Giving up in the print dialog is the user's choice, not an error, so it returns true like a
    // completed job.
    invtest::CapturingPrintService cancelled(PrintStatus::Cancelled);
    EXPECT_TRUE(DocumentBuilder::printDocument(bytes, QStringLiteral("x"), &error));
}

} // namespace

namespace {

// The four documents in French and Arabic, written as PDF files (to be
// turned into pictures with pdftoppm) when INVENTAIRE_SCREENSHOTS names a
// folder.
TEST_F(DocumentBuilderTest, Screenshots)
{
    // An unset variable and an empty one read the same, so both skip the test and nothing is
    // written.
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the documents";
    QDir().mkpath(folder);
    const PurchaseVoucherHeader purchase{QStringLiteral("BA-00012"), QStringLiteral("2026-03-04 09:15:00"),
                                         QStringLiteral("Papeterie El Nour"), QStringLiteral("5 rue Didouche"),
                                         QStringLiteral("021 45 67 89")};
    // The figures agree with each other: 25 × 650 = 16250 and 2 × 32500.5 = 65001, together the
    // 81251 passed as the voucher's amount below. Changing a line means changing that total too.
    const QList<PurchaseVoucherLine> purchaseLines{
        {QStringLiteral("PRD-00A1B2"), QStringLiteral("Ramette papier A4 80 g"), QStringLiteral("Rame"),
         QStringLiteral("25.0"), QStringLiteral("650.0"), QStringLiteral("16250.0"), QStringLiteral("2027-01-31")},
        {QStringLiteral("PRD-00C3D4"), QStringLiteral("Écran 24 pouces"), QStringLiteral("Pièce"),
         QStringLiteral("2.0"), QStringLiteral("32500.5"), QStringLiteral("65001.0"), {}}};
    const MovementVoucherHeader writeOff{QStringLiteral("RF-00003"), QStringLiteral("2026-03-05 14:00:00"), {}, {},
                                         QStringLiteral("panne"), QStringLiteral("PV-2026-07"),
                                         QStringLiteral("Écrans hors d'usage après l'orage")};
    const QList<MovementVoucherLine> writeOffLines{
        {QStringLiteral("PRD-00C3D4"), QStringLiteral("Écran 24 pouces"), QStringLiteral("inventoree"),
         QStringLiteral("Pièce"), QStringLiteral("2.0"), QStringLiteral("Bureau 12 - Finances")},
        {QStringLiteral("PRD-00A1B2"), QStringLiteral("Ramette papier A4 80 g"), QStringLiteral("consommable"),
         QStringLiteral("Rame"), QStringLiteral("3.0"), std::nullopt}};
    ProductSheet sheet;
    sheet.code = QStringLiteral("PRD-00C3D4");
    sheet.name = QStringLiteral("Écran 24 pouces");
    sheet.type = QStringLiteral("inventoree");
    sheet.category = QStringLiteral("Informatique");
    sheet.unit = QStringLiteral("Pièce");
    sheet.price = QStringLiteral("32500.5");
    // Follows the stock through the movements, starting from the initial 4. Each row stores the
    // balance after it, so it must be updated before the row is appended.
    double balance = 4;
    sheet.movements.append({QStringLiteral("stock_initial"), std::nullopt, {}, QStringLiteral("2024-01-02 08:00:00"),
                            4, {}, 4, 4, 4 * 32500.5});
    for (int i = 0; i < 60; ++i) {
        // One movement in three brings in 5 and the other two take out 2 each, a gain of 1 per
        // group. The balance never drops below 4 and ends at 4 + 20 × 5 - 40 × 2 = 24.
        const bool in = i % 3 == 0;
        balance += in ? 5 : -2;
        sheet.movements.append({in ? QStringLiteral("achat") : QStringLiteral("decharge"), i,
                                QStringLiteral("%1-%2").arg(in ? u"BA" : u"DCH").arg(i, 5, 10, QLatin1Char('0')),
                                QStringLiteral("2025-%1-10 10:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                                in ? 5.0 : 2.0, in ? QStringLiteral("Papeterie El Nour") : QStringLiteral("Bureau 12 - Finances"),
                                in ? 5.0 : -2.0, balance, (in ? 5.0 : 2.0) * 32500.5});
    }
    // A write-off with a change of 0: the balance stays at 24 although the quantity is 1. Its
    // value is left at the default.
    sheet.movements.append({QStringLiteral("reforme"), 99, QStringLiteral("RF-00004"), QStringLiteral("2025-12-20 10:00:00"),
                            1, QStringLiteral("Bureau 12 - Finances"), 0, balance});
    sheet.finalBalance = balance;

    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        // Both languages fill the fourth field, which kEstablishment leaves at its default, so the
        // French one is rebuilt from its parts.
        const Establishment establishment =
            language == u"ar" ? Establishment{QStringLiteral("مديرية الإدارة والوسائل"), QStringLiteral("وزارة المالية"),
                                              QStringLiteral("شارع الاستقلال، الجزائر"), QStringLiteral("الجزائر")}
                              : Establishment{kEstablishment.nom, kEstablishment.tutel, kEstablishment.adresse,
                                              QStringLiteral("Oran")};
        QString error;
        const auto context = DocumentBuilder::prepareDocument(language, establishment, &error);
        ASSERT_TRUE(context) << error.toStdString();
        // Pairs a file name with the function that fills the document. The functions capture by
        // reference and run in the loop below, while the sample data is still alive.
        const QList<std::pair<QString, DocumentContent>> documents{
            {QStringLiteral("bon_achat"),
             [&](const DocumentContext &c) { return purchaseVoucherContent(c, purchase, purchaseLines, 81251, true); }},
            {QStringLiteral("reforme"),
             [&](const DocumentContext &c) {
                 // A list of numbers over several lines of its cell.
                QStringList numbers;
                // Gives 18 numbers, 12 to 29, those divisible by 3 with a serial: "12/INF/2024 (SN
                // CN-8812)", then "13/INF/2024".
                for (int n = 12; n < 30; ++n)
                    numbers.append(n % 3 == 0 ? QStringLiteral("%1/INF/2024 (SN CN-88%2)").arg(n).arg(n)
                                              : QStringLiteral("%1/INF/2024").arg(n));
                // The texts go with writeOffLines by position: the numbered screens get the list,
                // the consumable paper an empty text.
                return movementVoucherContent(c, u"reforme", writeOff, writeOffLines,
                                               {numbers.join(QStringLiteral(", ")), QString()},
                                               movementSignatureKeys(u"reforme"));
             }},
            {QStringLiteral("inventaire_bureau"),
             [&](const DocumentContext &c) { return officeInventoryContent(c, longInventory(70)); }},
            {QStringLiteral("fiche_produit"), [&](const DocumentContext &c) { return productSheetContent(c, sheet); }},
        };
        for (const auto &[name, content] : documents) {
            // The three values go in with one arg() call, so a "%1" within the folder's path is
            // not taken for a place to fill. The result is a name such as
            // document_bon_achat_fr.pdf, and an existing file is replaced.
            QFile file(QStringLiteral("%1/document_%2_%3.pdf").arg(folder, name, language));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(DocumentBuilder::buildDocument(*context, content));
        }
    }
}

} // namespace
