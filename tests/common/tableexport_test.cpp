// Spreadsheet export: shown texts read back as numbers, dates and text;
// the .xlsx sheet and the .csv file as a spreadsheet program reads them;
// nothing left under the name when the export fails or stops; and the list
// page exporting its filtered rows and visible columns.

#include "support/pagetesting.h"

#include "common/entitylistpage.h"
#include "common/exportbutton.h"
#include "common/tableexport.h"
#include "core/translations.h"
#include "reference/referencepages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace inv;

namespace {

// Checks the spreadsheet export by writing real files into temporary folders and reading them
// back, the workbook through the external `unzip` program and the .csv as raw bytes. Most tests
// pass the same small sheet to `writeSpreadsheet`, which returns no value on success and an error
// text otherwise, so their expected cells follow from `sampleSheet`. The last test goes through
// the whole path instead: a list page, its search field, its export button and the file chosen.
// Two pieces of process-wide state are changed on the way, the file-creation mask and the button's
// path chooser, and each is put back after use.
QByteArray unzipped(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// Opened without text mode, so the byte order mark and the line ends arrive unchanged. A file that
// cannot be opened reads as empty, like an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `headers`, `kinds` and the cells of each row share one column order. The first row holds the
// readable values and the awkward text: a code with leading zeros between direction marks, a
// semicolon in a name, and an amount with non-breaking spaces. The second holds quotes, a dash
// instead of a quantity and an empty date.
ExportSheet sampleSheet(bool rightToLeft)
{
    ExportSheet sheet;
    sheet.title = QStringLiteral("Produits");
    sheet.establishment = QStringLiteral("Direction des moyens");
    sheet.exportedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    sheet.rightToLeft = rightToLeft;
    sheet.headers = {QStringLiteral("CODE"), QStringLiteral("NOM"), QStringLiteral("QUANTITÉ"),
                     QStringLiteral("PRIX"), QStringLiteral("PÉREMPTION")};
    sheet.kinds = {ExportKind::Text, ExportKind::Text, ExportKind::Quantity, ExportKind::Amount, ExportKind::Date};
    sheet.rows = {
        {QString(QChar(0x2066)) + QStringLiteral("00012") + QChar(0x2069), QStringLiteral("Encre; noire"),
         QStringLiteral("2,5"), QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50") + QChar(0x00A0)
                                   + QStringLiteral("DA"),
         QStringLiteral("16/12/2026")},
        {QStringLiteral("A-7"), QStringLiteral("Papier \"A4\""), QStringLiteral("-"), QStringLiteral("0,00 DA"),
         QString()},
    };
    return sheet;
}

} // namespace

// A text that does not fit its kind comes back as text instead of failing or turning into zero.
TEST(TableExport, ShownTextsReadAsTheirKind)
{
    struct Case
    {
        QString shown;
        ExportKind kind;
        ExportValue expected;
    };
    const QString nbsp(QChar(0x00A0));
    // "-" under Quantity stays a dash, 31/02/2026 stays text because there is no such day, and a
    // date with a time stays text under Date. The reverse is accepted: a plain date under DateTime
    // becomes midnight. Text cells lose their direction marks but keep leading zeros. Expected
    // dates are in UTC, so the machine's time zone cannot shift them.
    const QList<Case> cases{
        {QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89") + nbsp
             + QStringLiteral("DA"),
         ExportKind::Amount, 1234567.89},
        {QStringLiteral("-3,25 DA"), ExportKind::Amount, -3.25},
        {QStringLiteral("0,000001"), ExportKind::Quantity, 0.000001},
        {QStringLiteral("12"), ExportKind::Quantity, 12.0},
        {QStringLiteral("-"), ExportKind::Quantity, QStringLiteral("-")},
        {QString(), ExportKind::Amount, QString()},
        {QStringLiteral("00012"), ExportKind::Text, QStringLiteral("00012")},
        {QString(QChar(0x2066)) + QStringLiteral("INV-1") + QChar(0x2069), ExportKind::Text, QStringLiteral("INV-1")},
        {QStringLiteral("16/12/2026"), ExportKind::Date, QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC)},
        {QStringLiteral("16/12/2026 09:05"), ExportKind::DateTime, QDateTime(QDate(2026, 12, 16), QTime(9, 5), Qt::UTC)},
        {QStringLiteral("31/02/2026"), ExportKind::Date, QStringLiteral("31/02/2026")},
        {QStringLiteral("16/12/2026 09:05"), ExportKind::Date, QStringLiteral("16/12/2026 09:05")},
        {QStringLiteral("16/12/2026"), ExportKind::DateTime, QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exportValue(c.shown, c.kind), c.expected) << c.shown.toStdString();
}

TEST(TableExport, WorkbookHoldsNumbersDatesTextAndDirection)
{
    QTemporaryDir dir;
    for (const bool rightToLeft : {false, true}) {
        // One name ends in capitals: the format must be picked from the suffix whatever its case.
        const QString path = dir.filePath(rightToLeft ? QStringLiteral("ar.xlsx") : QStringLiteral("fr.XLSX"));
        ASSERT_EQ(writeSpreadsheet(sampleSheet(rightToLeft), path), std::nullopt);
        const QString xml = QString::fromUtf8(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        ASSERT_FALSE(xml.isEmpty());
        // Compared with the flag itself, so the attribute must be present for the right-to-left
        // sheet and absent for the other.
        EXPECT_EQ(xml.contains(QStringLiteral("rightToLeft=\"1\"")), rightToLeft);
        // Title row, headers on row 3, data from row 4.
        EXPECT_TRUE(xml.contains(QStringLiteral("Produits — Direction des moyens — 16/12/2026 09:30")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<t>QUANTITÉ</t>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<t>00012</t>"))) << "code kept as text, marks removed";
        EXPECT_TRUE(xml.contains(QStringLiteral("<t>Encre; noire</t>")));
        // C is the quantity column and 4 the first data row. The shown "2,5" is stored with a
        // point, as the file format requires whatever the language.
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<c r=\"C4\"[^>]*><v>2.5</v></c>"))));
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<c r=\"D4\"[^>]*><v>1234.5</v></c>"))));
        // Spreadsheets store a date as a count of days; counted from 1899-12-30, 16/12/2026 is
        // 46372.
        const qint64 serial = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 16));
        // The style number is required here, because without a date format the cell would show the
        // bare day count.
        EXPECT_TRUE(xml.contains(QRegularExpression(
            QStringLiteral("<c r=\"E4\" s=\"\\d+\"><v>%1</v></c>").arg(serial))));
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<c r=\"C5\"[^>]*t=\"inlineStr\"><is><t>-</t>"))))
            << "a dash stays text";
        EXPECT_FALSE(xml.contains(QStringLiteral("r=\"E5\""))) << "no cell for an empty text";
        // The number formats live in a separate part of the archive; cells refer to them by style
        // number.
        const QString styles = QString::fromUtf8(unzipped(path, QStringLiteral("xl/styles.xml")));
        EXPECT_TRUE(styles.contains(QStringLiteral("dd/mm/yyyy")));
        EXPECT_TRUE(styles.contains(QStringLiteral("#,##0.00")));
    }
}

TEST(TableExport, CsvForFrenchSpreadsheets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.csv"));
    ASSERT_EQ(writeSpreadsheet(sampleSheet(false), path), std::nullopt);
    const QByteArray bytes = fileBytes(path);
    // These three bytes are the UTF-8 byte order mark, which lets spreadsheet programs recognise
    // the encoding and show the accents. They are skipped before the lines are compared.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Produits — Direction des moyens — 16/12/2026 09:30"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("CODE;NOM;QUANTITÉ;PRIX;PÉREMPTION"));
    // The name is quoted because it contains the separator. The amount loses its grouping and
    // currency but keeps the decimal comma and both decimals: "1 234,50 DA" becomes 1234,50.
    EXPECT_EQ(lines[3], QStringLiteral("00012;\"Encre; noire\";2,5;1234,50;16/12/2026"));
    // Quotes inside a text are doubled and the whole text quoted. The last semicolon stands before
    // the empty date, so the row still has five fields.
    EXPECT_EQ(lines[4], QStringLiteral("A-7;\"Papier \"\"A4\"\"\";-;0,00;"));
}

// Covers an export stopped part way, which must leave the earlier file intact, and one whose
// folder does not exist.
TEST(TableExport, NothingHalfWrittenUnderTheName)
{
    QTemporaryDir dir;
    ExportSheet sheet = sampleSheet(false);
    // The sheet grows to 12002 rows so that the progress callback is called more than once, and
    // the stop falls in the middle of the work.
    for (int i = 0; i < 12000; ++i)
        sheet.rows.append(sheet.rows.first());
    for (const QString name : {QStringLiteral("old.xlsx"), QStringLiteral("old.csv")}) {
        const QString path = dir.filePath(name);
        QFile previous(path);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous export");
        previous.close();
        int calls = 0;
        // The callback returns true to go on and false to stop: the first call gives 1 < 2, the
        // second 2 < 2, so the export ends there.
        const std::optional<QString> error =
            writeSpreadsheet(sheet, path, [&calls](qsizetype) { return ++calls < 2; });
        EXPECT_TRUE(error.has_value()) << name.toStdString();
        EXPECT_EQ(fileBytes(path), QByteArray("previous export")) << name.toStdString();
    }
    // The two files are old.xlsx and old.csv. Hidden files are listed as well, since a temporary
    // file may have a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
    EXPECT_TRUE(writeSpreadsheet(sheet, dir.filePath(QStringLiteral("missing/folder/x.xlsx"))).has_value());
    EXPECT_TRUE(writeSpreadsheet(sheet, dir.filePath(QStringLiteral("missing/folder/x.csv"))).has_value());
}

TEST(TableExport, WorkbookGetsTheModeOfAnyNewFile)
{
    // The user's file-creation mask applies to a new workbook as to a new
    // .csv file; a replaced file keeps its mode, as the .csv keeps it.
    struct Case
    {
        mode_t mask;
        // When set, a file with this mode is created at the path before the export.
        std::optional<QFileDevice::Permissions> previous; // the file replaced, if any
        QFileDevice::Permissions expected;
    };
    using P = QFileDevice;
    // A new file starts from 0666 less the mask: 022 gives 0644, 027 gives 0640 and 002 gives
    // 0664. The last case replaces a 0660 file under mask 022 and expects 0660, not the 0644 a new
    // file would get.
    const QList<Case> cases{
        {022, std::nullopt, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther},
        {027, std::nullopt, P::ReadOwner | P::WriteOwner | P::ReadGroup},
        {002, std::nullopt, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther},
        {022, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup},
    };
    // Qt also reports separate flags for what the current user may do; they are masked off so that
    // the comparison covers owner, group and others alone.
    const QFileDevice::Permissions userBits = P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::WriteGroup
                                              | P::ExeGroup | P::ReadOther | P::WriteOther | P::ExeOther;
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The mask belongs to the whole process, and the call returns the former one, which is
        // restored once both formats have been written.
        const mode_t before = ::umask(c.mask);
        for (const char *suffix : {"xlsx", "csv"}) {
            // The case number in the name gives each case its own path, so the first three really
            // create a file.
            const QString path = dir.filePath(QStringLiteral("liste%1.%2").arg(n).arg(QLatin1String(suffix)));
            if (c.previous) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.close();
                // Set explicitly, because the mask in force would otherwise shape the mode of the
                // file just created.
                ASSERT_TRUE(old.setPermissions(*c.previous));
            }
            EXPECT_EQ(writeSpreadsheet(sampleSheet(false), path), std::nullopt);
            EXPECT_EQ(QFile::permissions(path) & userBits, c.expected) << suffix;
        }
        ::umask(before);
        ++n;
    }
}

// Adds nothing to PageTest; it gives the test below the database, session and window helpers that
// the plain tests above do without.
class ListExportTest : public invtest::PageTest
{
};

TEST_F(ListExportTest, ExportsTheFilteredRowsAndVisibleColumns)
{
    login(invtest::adminSession());
    sync([](AppDatabase &db) {
        return db.execute(u"INSERT INTO categories (nom, code) VALUES ('Papeterie', 'PAP'), ('Encres', 'ENC'), "
                          u"('Mobilier', 'MOB')").lastInsertId;
    });
    QWidget *frame = show(createReferencePage(u"categories"));
    auto *page = frame->findChild<EntityListPage *>();
    // The rows must have been read before the search is typed and the export started.
    ASSERT_TRUE(waitFor([page] { return !page->isLoading(); }));
    // Of the three categories, "enc" occurs in Encres / ENC alone.
    typeInto(QStringLiteral("gestion_recherche"), QStringLiteral("enc"));

    QTemporaryDir dir;
    QString suggested;
    // Takes the place of the file dialog, which would block the test. It records the suggested
    // name but answers with a .csv path, so the format follows the chosen name and not the
    // suggestion.
    ExportButton::setPathChooser([&](QWidget *, const QString &name) {
        suggested = name;
        return dir.filePath(QStringLiteral("categories.csv"));
    });
    auto *button = find<ExportButton>(QStringLiteral("exporter"));
    ASSERT_NE(button, nullptr);
    // Success is reported as an empty text, so the waiting value has to be something else.
    QString finished = QStringLiteral("not yet");
    QObject::connect(button, &ExportButton::exportFinished, button, [&finished](const QString &e) { finished = e; });
    click(QStringLiteral("exporter"));
    ASSERT_TRUE(waitFor([&finished] { return finished != u"not yet"; }));
    // The chooser refers to local variables of this test and is shared by all export buttons, so
    // it is removed before they go out of scope.
    ExportButton::setPathChooser({});
    EXPECT_EQ(finished, QString());
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".xlsx")));

    const QStringList lines =
        QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("categories.csv"))).mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(inv::tr(u"categories_titre")));
    EXPECT_FALSE(lines[2].contains(inv::tr(u"col_actions").toUpper(), Qt::CaseInsensitive)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("ENC")));
    EXPECT_EQ(lines.size(), 5) << "one row kept by the search, then the final line end";
    // Only the start is compared, leaving room for further text after the translated message.
    EXPECT_TRUE(inv::currentMessage().startsWith(inv::tr(u"export_ok")));
}
