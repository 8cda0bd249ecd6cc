// Inventory label sheets: their QR codes decode (zbarimg) to the exact
// labels in French and Arabic, with or without a serial number beside them, the grids give their page counts, and the
// readers and the remembered grid.

#include "support/scopedclock.h"
#include "support/stockfixture.h"

#include "documents/documentbuilder.h"
#include "documents/labelsheet.h"
#include "stock/inventory/itemlabels.h"
#include "stock/inventory/labelprinting.h"

#include "support/pdfreading.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Numbers run from 1, so label i sits at index i - 1, and a count of 0 gives an empty list. Item 1
// gets SN0001, item 2 no serial, item 3 the long one and item 5 SN0005. The QR test relies on
// SN0001 being printed and SN0002 not existing.
QList<InventoryLabel> sampleLabels(int count)
{
    QList<InventoryLabel> labels;
    // Every other item has a serial number, a long one among them.
    for (int i = 1; i <= count; ++i)
        labels.append({QStringLiteral("%1/INF/2026").arg(i), QStringLiteral("Ordinateur portable modèle %1").arg(i),
                       i % 2 == 0 ? QString() : i == 3 ? QStringLiteral("5CG1234XYZ-LONG-SERIAL-0003")
                                                       : QStringLiteral("SN%1").arg(i, 4, 10, QLatin1Char('0'))});
    return labels;
}

// Gives the bytes of the PDF. A context that cannot be prepared is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value; the caller then receives an empty
// array and stops at its own pdf.ok() check.
QByteArray sheet(const QString &language, const LabelGrid &grid, const QList<InventoryLabel> &labels)
{
    QString error;
    const auto context = DocumentBuilder::prepareDocument(
        language, Establishment{QStringLiteral("Direction des moyens généraux"), {}, {}}, &error);
    EXPECT_TRUE(context.has_value()) << error.toStdString();
    return context ? buildLabelSheet(*context, grid, labels) : QByteArray();
}

// The text zbarimg reads from each label of the page, in the order of the
// labels on the sheet (each label cut out of the page and read alone; ""
// where no code is read).
QStringList decodedLabels(invtest::PdfReading &pdf, int page, const LabelGrid &grid, bool rightToLeft,
                          const QString &folder, const QString &picturePath)
{
    // Page sizes are in points, 72 to the inch, so a width of 595.3 becomes 595.3 × 300 / 72, or
    // 2480 pixels.
    constexpr double kDpi = 300;
    const QSize size = (pdf.pageSize(page) * kDpi / 72).toSize();
    // On white, as printed (the page renders on a transparent background).
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before the drawing.
    image.fill(Qt::white);
    // The temporary painter ends with the statement, so painting is over before the image is saved
    // or cut up.
    QPainter(&image).drawImage(0, 0, pdf.render(page, size));
    if (!picturePath.isEmpty())
        image.save(picturePath);
    // Millimetres to pixels: 70 mm gives 827. Each position is added up in millimetres and rounded
    // once, so rounding errors do not build up from one column to the next.
    auto px = [](double mm) { return int(std::lround(mm * kDpi / 25.4)); };
    QStringList files;
    for (int place = 0; place < grid.perSheet(); ++place) {
        // Places run along a row, then down. With 3 columns, place 5 is row 1, column 2; from
        // right to left it becomes column 0. The list of files thus keeps the order of the labels
        // in both directions.
        int column = place % grid.columns;
        if (rightToLeft)
            column = grid.columns - 1 - column;
        const int row = place / grid.columns;
        const QRect cell(px(grid.left + column * (grid.width + grid.columnGap)),
                         px(grid.top + row * (grid.height + grid.rowGap)), px(grid.width), px(grid.height));
        // The names depend only on the place, so the next grid or language overwrites these
        // pictures in the same folder.
        files.append(QDir(folder).filePath(QStringLiteral("label%1.png").arg(place)));
        EXPECT_TRUE(image.copy(cell).save(files.last()));
    }
    QProcess zbar;
    // The order of the options counts: all code types are turned off first, then QR alone is
    // turned on, so that no other type of code can be reported. One run reads all the pictures.
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--xml"), QStringLiteral("-Sdisable"),
                                                      QStringLiteral("-Sqrcode.enable")} + files);
    EXPECT_TRUE(zbar.waitForFinished(60000));
    const QString xml = QString::fromUtf8(zbar.readAllStandardOutput());
    QStringList decoded;
    for (const QString &file : files) {
        // Each file is looked up by its name instead of by its rank in the output, so a label that
        // was not read leaves "" at its own place and does not shift the others.
        const qsizetype at = xml.indexOf(QStringLiteral("href='") + file + u'\'');
        // The search stops at the end of this file's part; otherwise a label without data would
        // take the text of the next one.
        const qsizetype end = xml.indexOf(QStringLiteral("</source>"), at);
        const QRegularExpressionMatch data = QRegularExpression(QStringLiteral("<data><!\\[CDATA\\[(.*?)\\]\\]></data>"))
                                                 .match(xml.mid(at, end - at));
        decoded.append(at >= 0 && data.hasMatch() ? data.captured(1) : QString());
    }
    return decoded;
}

} // namespace

TEST(LabelSheet, QrCodesDecodeToTheExactLabels)
{
    // Without the tool nothing could be decoded, so the test is skipped instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    const char *folder = std::getenv("INVENTAIRE_SCREENSHOTS");
    // Holds the cut-out labels and is removed with them when the test ends.
    QTemporaryDir scratch;
    for (const QString language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const LabelGrid &grid : labelGrids()) {
            // Exactly one label for each place, so the sheet must be one full page, the only one
            // that is decoded below.
            const QList<InventoryLabel> labels = sampleLabels(grid.perSheet());
            invtest::PdfReading pdf(sheet(language, grid, labels));
            ASSERT_TRUE(pdf.ok());
            ASSERT_EQ(pdf.pageCount(), 1);
            QStringList expected;
            for (const InventoryLabel &label : labels)
                expected.append(label.label);
            const QString picture =
                folder ? QDir(QString::fromLocal8Bit(folder))
                             .filePath(QStringLiteral("etiquettes_%1_%2.png").arg(language, grid.key))
                       : QString();
            // The expected list is the same in both directions: for Arabic it is the cutting that
            // starts from the right.
            EXPECT_EQ(decodedLabels(pdf, 0, grid, language == u"ar", scratch.path(), picture), expected)
                << language.toStdString() << " " << grid.key.toString().toStdString();
            const QString text = pdf.pageText(0);
            EXPECT_TRUE(text.contains(QStringLiteral("Ordinateur portable")));
            // The first SN is the caption printed beside the QR code, the second belongs to the
            // serial number itself.
            EXPECT_TRUE(text.contains(QStringLiteral("SN SN0001"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("SN0002")));
        }
    }
}

// With 24 labels a sheet, 50 labels make 24 + 24 + 2, so 3 pages; with 14 they make 3 × 14 + 8, so
// 4. Label 50 must then be on the last page, which shows that none was dropped.
TEST(LabelSheet, FiftyLabelsFillThePagesOfEachGrid)
{
    struct Case
    {
        QStringView grid;
        int pages;
    };
    for (const Case &c : {Case{u"3x8_70x37", 3}, Case{u"2x7_99x38", 4}}) {
        invtest::PdfReading pdf(sheet(QStringLiteral("fr"), labelGridNamed(c.grid), sampleLabels(50)));
        ASSERT_TRUE(pdf.ok());
        EXPECT_EQ(pdf.pageCount(), c.pages) << c.grid.toString().toStdString();
        // The width of an A4 page: 210 mm / 25.4 × 72 = 595.3 points.
        EXPECT_NEAR(pdf.pageSize(0).width(), 595.3, 0.5);
        EXPECT_TRUE(pdf.pageText(pdf.pageCount() - 1).contains(QStringLiteral("50/INF/2026")));
    }
    // An unknown name falls back to the first grid instead of failing.
    EXPECT_EQ(labelGridNamed(u"unknown").key, labelGrids()[0].key);
    EXPECT_EQ(labelGridText(labelGridNamed(u"2x7_99x38")), QStringLiteral("2 × 7 — 99,1 × 38,1 mm"));
}

TEST(ItemLabels, ReadersAndTheRememberedGrid)
{
    invtest::StockFixture stock;
    const qint64 pc = stock.product(QStringLiteral("PC portable"), QStringLiteral("inventoree"));
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 1, {},
                                       QStringLiteral("2024-05-01 08:00:00"));
    // The result is the id of the purchase line, not of the purchase, hence the query on
    // achats_details further down.
    const qint64 lot = stock.buy(pc, 2, {}, QStringLiteral("2026-02-03 10:00:00"));
    const qint64 first = stock.number(pc, lot);  // 1
    const qint64 second = stock.number(pc, lot); // 2
    const qint64 old = stock.number(chair);      // 3, initial stock of 2024

    stock.db().execute(u"UPDATE inventaire SET sn = 'XK-2291' WHERE id = :id", {{QStringLiteral("id"), second}});

    // Asked out of number order, with an id that does not exist: the result must follow the order
    // of the request.
    const QList<InventoryLabel> chosen = readItemLabels(stock.db(), {old, 999, second});
    ASSERT_EQ(chosen.size(), 2) << "unknown ids left out";
    EXPECT_EQ(chosen[0].label, QStringLiteral("3/GEN/2024"));
    EXPECT_EQ(chosen[0].product, QStringLiteral("Chaise"));
    EXPECT_EQ(chosen[0].serial, QString());
    EXPECT_EQ(chosen[1].label, QStringLiteral("2/GEN/2026"));
    EXPECT_EQ(chosen[1].serial, QStringLiteral("XK-2291"));

    const qint64 purchase = stock.db().queryOne(u"SELECT id_achat FROM achats_details WHERE id = :id",
                                                {{QStringLiteral("id"), lot}})->text(u"id_achat").toLongLong();
    const QList<InventoryLabel> fromPurchase = readPurchaseItemLabels(stock.db(), purchase);
    ASSERT_EQ(fromPurchase.size(), 2);
    EXPECT_EQ(fromPurchase[0].label, QStringLiteral("1/GEN/2026"));
    EXPECT_EQ(fromPurchase[1].serial, QStringLiteral("XK-2291"));
    Q_UNUSED(first);

    // Before any grid is saved the key reads as empty. A key that names no grid is refused, and a
    // second save replaces the first.
    EXPECT_EQ(readLabelGridKey(stock.db()), QString());
    EXPECT_FALSE(saveLabelGridKey(stock.db(), QStringLiteral("'; DROP TABLE parametres; --")).ok);
    EXPECT_TRUE(saveLabelGridKey(stock.db(), QStringLiteral("2x7_99x38")).ok);
    EXPECT_TRUE(saveLabelGridKey(stock.db(), QStringLiteral("3x8_70x37")).ok);
    EXPECT_EQ(readLabelGridKey(stock.db()), QStringLiteral("3x8_70x37"));
}
