#pragma once

// What the printed documents are made of: the context of one document
// (language, establishment, time of printing, fonts), the blocks of its
// body, and the data records each layout receives from its reader. Plain
// values; any thread.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inv {

// The establishment printed at the top of every page.
struct Establishment
{
    QString nom;
    QString tutel;
    QString adresse;
    QString lieu = {}; // the place of signature of the vouchers, "" when none
};

// Made once per document, discarded after printing.
struct DocumentContext
{
    QString language = QStringLiteral("fr"); // "fr" or "ar"
    std::optional<Establishment> establishment;
    QDateTime printedAt;      // application time when the document was laid out
    QString regularFamily;    // font families registered from the assets
    QString boldFamily;
    QList<QByteArray> fontFiles; // the bytes of both faces' files


    bool rightToLeft() const { return language == u"ar"; }
};

// Where the texts of a table column may go on to a new line.
enum class LineBreaks
{
    Words,  // between words: free text (names, captions)
    Value,  // nowhere: one value (a number, a code, a date, a quantity, an amount)
    Values, // only after the ", " between values, never inside one (lists of inventory numbers)
};

// A part of a text, from `start` for `length` characters.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// One block of a document body, in reading order.
struct DocumentBlock
{
    // Closing: a line on the end side above the signatures (where and when
    // the document is signed).
    enum class Kind { Title, Information, Space, Table, Details, Total, Signatures, Closing };
    Kind kind = Kind::Space;
    QString text;                 // Title, Information, Total, Closing
    QList<TextSpan> unbroken;     // Information, Total, Closing: the values of `text` that stay on one line
    double points = 0;            // Space: its height
    QStringList headers;          // Table: header row (logical order)
    QList<QStringList> rows;      // Table and Details: cells (logical order)
    QList<double> fixedWidths;    // Table: width in points per column, 0 when free
    QList<LineBreaks> columnBreaks; // Table: per column, Words when missing
    QStringList captions;         // Signatures: translated captions
};

using DocumentBlocks = QList<DocumentBlock>;

// Purchase voucher: header, lines, total and whether any line has an expiry.
struct PurchaseVoucherHeader
{
    QString number;
    QString date;
    QString supplier;
    QString address;
    QString telephone;
};

struct PurchaseVoucherLine
{
    QString code;
    QString name;
    QString unit;
    QString quantity;  // as stored
    QString unitPrice; // as stored
    QString amount;    // quantity × price, as computed by the reader
    QString expiry;    // "" when none
};

// Movement voucher (hand-over, return, write-off).
struct MovementVoucherHeader
{
    QString number;
    QString date;
    QString office;       // hand-over and return
    QString service;
    QString motif;        // return: as typed; write-off: its code
    QString reportNumber; // write-off: num_pv
    QString observations; // write-off
};

struct MovementVoucherLine
{
    QString code;
    QString name;
    QString type; // "consommable" or "inventoree"
    QString unit;
    QString quantity;
    std::optional<QString> officeLabel; // write-off: none when taken from the store
};

// Office inventory: the office and one row per product it holds.
struct OfficeHolding
{
    QString code;
    QString name;
    QString unit;
    QString quantity;
    QString numbers; // labels of the items in the office, "" when none
    int itemCount = 0; // numbered items in the office
};

struct OfficeInventory
{
    QString office;
    QString service;
    QList<OfficeHolding> holdings;
};

// One line of a product sheet.
struct ProductMovement
{
    QString type; // stock_initial, achat, decharge, retour, reforme
    std::optional<qint64> voucherId;
    QString number;
    QString date;
    double quantity = 0;
    QString detail;
    double signedQuantity = 0;
    double balance = 0;
    // What the line is worth at the price of the lots it enters or leaves;
    // none when it neither enters nor leaves the store (a write-off from an
    // office).
    std::optional<double> value = {};

    friend bool operator==(const ProductMovement &, const ProductMovement &) = default;
};

struct ProductSheet
{
    QString titleKey = QStringLiteral("fiche_produit_titre");
    QString code;
    QString name;
    QString type;
    QString category;
    QString unit;     // "" when none
    QString price;    // as stored
    QList<ProductMovement> movements;
    double finalBalance = 0;
};

} // namespace inv
