// The table card's columns: they keep the width of their title and cells
// while there is room; in a narrower card the titles wider than their cells
// go on two lines and then the widest columns are narrowed, so that every
// column stays in view; a card made wide again gets its widths back.

#include "common/datatablecard.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <numeric>

using namespace inv;

namespace {

int sectionsWidth(const QHeaderView *header)
{
    int sum = 0;
    for (int c = 0; c < header->count(); ++c)
        sum += header->sectionSize(c);
    return sum;
}

QString shownTitle(const DataTableCard &card, int column)
{
    return card.view()->horizontalHeader()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void showAtWidth(DataTableCard &card, int width)
{
    card.resize(width, 400);
    card.show();
    QApplication::processEvents();
}

TEST(DataTableColumns, FitTheCardBeforeItScrollsAndComeBackWhenItWidens)
{
    DataTableCard card;
    card.setHeaders({QStringLiteral("Produit"), QStringLiteral("Jours restants"), QStringLiteral("Quantité restante"),
                     QStringLiteral("État")});
    QList<TableRow> rows;
    for (int i = 0; i < 20; ++i) {
        // Shorter than the widest a column starts at, in any interface font.
        rows.append({TableCell{QStringLiteral("Gel hydroalcoolique, flacon de 500 ml, lot %1").arg(i), {}},
                     TableCell{QString::number(i - 5), {}}, TableCell{QStringLiteral("5 L"), {}},
                     TableCell{QStringLiteral("Périmé"), {}}});
    }
    card.setRows(rows);
    QHeaderView *header = card.view()->horizontalHeader();

    showAtWidth(card, 1600);
    const int wideProduct = header->sectionSize(0);
    EXPECT_FALSE(shownTitle(card, 1).contains(u'\n'));
    EXPECT_LE(sectionsWidth(header), card.view()->viewport()->width());

    const struct
    {
        int width;
        bool titlesWrapped;
        bool productNarrowed;
    } cases[] = {
        {720, true, false}, // the two-word titles on two lines are enough
        {430, true, true},  // the product's text is shortened as well
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        showAtWidth(card, c.width);
        EXPECT_LE(sectionsWidth(header), card.view()->viewport()->width());
        EXPECT_FALSE(card.view()->horizontalScrollBar()->isVisible());
        EXPECT_EQ(shownTitle(card, 1).contains(u'\n'), c.titlesWrapped);
        EXPECT_EQ(shownTitle(card, 2), c.titlesWrapped ? QStringLiteral("QUANTITÉ\nRESTANTE") : QStringLiteral("QUANTITÉ RESTANTE"));
        EXPECT_FALSE(shownTitle(card, 0).contains(u'\n')); // one word
        EXPECT_FALSE(shownTitle(card, 3).contains(u'\n'));
        // What exports and automation read keeps one line.
        EXPECT_EQ(card.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("QUANTITÉ RESTANTE"));
        EXPECT_EQ(header->sectionSize(0) < wideProduct - 1, c.productNarrowed);
        EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0)); // the title stays whole
    }

    // Too narrow for even the shortened columns: the table scrolls, and
    // its texts stay whole.
    showAtWidth(card, 200);
    EXPECT_GT(sectionsWidth(header), card.view()->viewport()->width());
    EXPECT_EQ(header->sectionSize(0), wideProduct);

    showAtWidth(card, 1600);
    EXPECT_FALSE(shownTitle(card, 1).contains(u'\n'));
    EXPECT_EQ(header->sectionSize(0), wideProduct);
}

// A text longer than the widest a column starts at takes the room the card
// has to spare, rather than leaving it to the last column (its buttons):
// the whole product name in a wide card, shortened only when room runs out.
TEST(DataTableColumns, ALongTextTakesTheRoomLeftBeforeTheLastColumn)
{
    DataTableCard card;
    card.setHeaders({QStringLiteral("#"), QStringLiteral("Produit"), QStringLiteral("État"), QStringLiteral("Actions")});
    const QString name = QStringLiteral("Ordinateur portable HP ProBook 450 G9, écran 15,6 pouces, Intel Core i7, "
                                        "16 Go de mémoire, SSD 512 Go, avec sacoche");
    card.setActionColumn(3, [](int row) {
        return QList<RowAction>{RowAction{QStringLiteral("details_%1").arg(row), QStringLiteral("visibility"),
                                          QColor(0x6F, 0x5B, 0xD6), QStringLiteral("Détails"), [] {}}};
    });
    card.setRows({{TableCell{QStringLiteral("1"), {}}, TableCell{name, {}}, TableCell{QStringLiteral("En service"), {}}, {}},
                  {TableCell{QStringLiteral("2"), {}}, TableCell{QStringLiteral("Souris"), {}}, TableCell{QStringLiteral("Magasin"), {}}, {}}});
    QHeaderView *header = card.view()->horizontalHeader();
    showAtWidth(card, 1400);
    const int whole = static_cast<QAbstractItemView *>(card.view())->sizeHintForColumn(1);
    ASSERT_GT(whole, 420); // longer than a column starts at
    EXPECT_GE(header->sectionSize(1), whole);
    EXPECT_LE(sectionsWidth(header), card.view()->viewport()->width());

    showAtWidth(card, 500); // no room: shortened, every column in view
    EXPECT_LT(header->sectionSize(1), whole);
    EXPECT_LE(sectionsWidth(header), card.view()->viewport()->width());
}


// Rows given again (a list's first screen, then all of it) with the window
// wide, then narrowed: the action column, last and stretched over the room
// left at the first fit, is measured by its buttons, not by that room, so
// the long texts keep the width the buttons do not need.
TEST(DataTableColumns, ALastActionColumnKeepsNoRoomItWasStretchedOver)
{
    DataTableCard card;
    card.setHeaders({QStringLiteral("#"), QStringLiteral("Produit"), QStringLiteral("Bureau"), QStringLiteral("Actions")});
    card.setActionColumn(3, [](int row) {
        const auto action = [row](const char *key) {
            return RowAction{QString::fromLatin1(key) + QString::number(row), QStringLiteral("visibility"),
                             QColor(0x6F, 0x5B, 0xD6), QStringLiteral("Détails"), [] {}};
        };
        return QList<RowAction>{action("modifier_"), action("supprimer_"), action("details_")};
    });
    const QString product = QStringLiteral("Étagère métallique hêtre cinq niveaux");
    const QString office = QStringLiteral("Bureau du directeur adjoint - Direction des finances");
    const QList<TableRow> rows = {{TableCell{QStringLiteral("1"), {}}, TableCell{product, {}}, TableCell{office, {}}, {}},
                                  {TableCell{QStringLiteral("2"), {}}, TableCell{QStringLiteral("Souris"), {}}, TableCell{QStringLiteral("B2"), {}}, {}}};
    card.setRows(rows);
    showAtWidth(card, 1400);
    card.setRows(rows);
    QHeaderView *header = card.view()->horizontalHeader();
    const auto *view = static_cast<QAbstractItemView *>(card.view());
    const int wholeProduct = view->sizeHintForColumn(1);
    const int wholeOffice = view->sizeHintForColumn(2);
    // Narrowed until the texts no longer fit whole beside the buttons.
    const int width = header->sectionSize(0) + wholeProduct + wholeOffice / 2 + 3 * 38 + 20;
    showAtWidth(card, width);
    EXPECT_LE(sectionsWidth(header), card.view()->viewport()->width());
    EXPECT_LT(header->sectionSize(3), 3 * 38 + 20 + 40); // the buttons and a margin, nothing more
    EXPECT_GT(header->sectionSize(1) + header->sectionSize(2), wholeProduct + wholeOffice / 3);
}

} // namespace
