/*
 * Lets the user pick an office and shows its holdings in a table, with printing and export. The
 * office list is read once at construction and fills the picker; choosing an office starts a
 * second read whose rows are kept, then turned into cells. Both reads share one load area, and its
 * retry button repeats whichever of them applies. The list of offices and the list of labels run
 * in parallel: the picker's position indexes both. A language change rebuilds the texts from the
 * rows kept, without a new read.
 */
#include "stock/monitoring/officeinventorypage.h"

#include "common/exportbutton.h"
#include "common/datatablecard.h"
#include "common/loadarea.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/pageframe.h"
#include "stock/monitoring/officeholdings.h"
#include "stock/monitoring/officeinventoryprint.h"
#include "stock/movements/availability.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace inv {

namespace {

// Position of the inventory numbers in the headers and cells built by showRows; the two must move
// together.
constexpr int kNumbersColumn = 3;
constexpr int kNumbersWidth = 420;
constexpr int kRowHeight = 48; // the table's own row height

} // namespace

OfficeInventoryPage::OfficeInventoryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page_inventaire_bureau"));
    SearchPickerConfig config;
    config.key = QStringLiteral("ib_bureau");
    config.hintKey = QStringLiteral("mvt_recherche_bureau");
    // value() gives an empty text for a position outside the list, so these callbacks can be
    // called before the offices are read.
    config.optionText = [this](int i) { return PickerOptionText{m_labels.value(i), {}}; };
    config.chosenText = [this](int i) { return m_labels.value(i); };
    config.matches = [](int, const QString &) { return false; }; // replaced once the offices are read
    m_picker = new SearchPicker(std::move(config), this);
    m_picker->setMaximumWidth(520);
    connect(m_picker, &SearchPicker::optionChosen, this, &OfficeInventoryPage::chooseOffice);

    m_chosen = new QWidget(this);
    auto *chosenRow = new QHBoxLayout(m_chosen);
    chosenRow->setContentsMargins(0, 0, 0, 0);
    m_officeCaption = new QLabel(m_chosen);
    m_officeCaption->setObjectName(QStringLiteral("ib_bureau_choisi"));
    m_officeCaption->setTextFormat(Qt::PlainText); // stored names
    QFont semiBold = m_officeCaption->font();
    semiBold.setWeight(QFont::DemiBold);
    m_officeCaption->setFont(semiBold);
    chosenRow->addWidget(m_officeCaption, 1);
    m_print = new QPushButton(materialIcon(QStringLiteral("print"), Qt::white), QString(), m_chosen);
    m_print->setObjectName(QStringLiteral("ib_imprimer"));
    m_print->setProperty("variant", QStringLiteral("success"));
    m_print->setCursor(Qt::PointingHandCursor);
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_officeId)
            printOfficeHoldings(this, *m_officeId);
    });
    chosenRow->addWidget(m_print);
    m_chosen->hide();

    m_table = new DataTableCard;
    m_table->view()->setWordWrap(true);
    m_area = new LoadArea(m_table, this);
    // With no office in the list, the read to repeat is that of the offices. Otherwise it is that
    // of the chosen office, found again by its label; a label not found gives -1, which
    // chooseOffice ignores.
    connect(m_area, &LoadArea::retryRequested, this, [this] {
        if (m_offices.isEmpty())
            loadOffices();
        else if (m_officeId)
            chooseOffice(int(m_labels.indexOf(m_officeLabel)));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_picker);
    layout->addWidget(m_chosen);
    layout->addWidget(m_area, 1);
    // Hidden until an office is chosen or the office list fails to load, as there is nothing to
    // show before.
    m_area->hide();

    connect(&AppState::instance(), &AppState::languageChanged, this, &OfficeInventoryPage::retranslate);
    // Comes after the widgets are built, because it writes to the caption, the button, the table
    // and the load area.
    retranslate();
    loadOffices();
}

QWidget *OfficeInventoryPage::create()
{
    auto *page = new OfficeInventoryPage;
    auto *exporter = new ExportButton(page->table(), QStringLiteral("menu_inventaire_bureau"), page);
    // One kind per column, in the order of the headers set by showRows.
    exporter->setColumnKinds({ExportKind::Text, ExportKind::Text, ExportKind::Quantity, ExportKind::Text});
    return new PageFrame(QStringLiteral("menu_inventaire_bureau"), QStringLiteral("inventaire_bureau"), page,
                         {exporter});
}

void OfficeInventoryPage::loadOffices()
{
    m_loading = true;
    dbRead(this, [](AppDatabase &db) { return listOffices(db); },
           [this](const DbOutcome<TextRows> &outcome) {
               m_loading = false;
               if (!outcome.ok()) {
                   // The area is still hidden if no office was chosen, so it has to be shown for
                   // the error and its retry button to be seen.
                   m_area->show();
                   m_area->showError(outcome.errorText());
                   return;
               }
               m_offices = outcome.value();
               m_labels.clear();
               for (const TextRow &office : std::as_const(m_offices))
                   m_labels.append(officeLabel(office));
               // The rule is built from the labels just read, so it replaces the one that matched
               // nothing. The count then tells the picker how many positions it may ask for.
               m_picker->setMatchRule(SearchPicker::containing(m_labels));
               m_picker->setOptionCount(int(m_labels.size()));
           });
}

// Keeps the office's id for the read and the print, and its label for the caption and a retry. A
// position outside the list changes nothing.
void OfficeInventoryPage::chooseOffice(int option)
{
    if (option < 0 || option >= m_offices.size())
        return;
    const qint64 officeId = m_offices[option][u"id"].toLongLong();
    m_officeId = officeId;
    m_officeLabel = m_labels[option];
    m_chosen->show();
    // Printing waits for this office's rows; the success callback below enables it again, even
    // when the office holds nothing.
    m_print->setEnabled(false);
    // Writes the new label into the caption, so the label has to be set first.
    retranslate();
    m_area->show();
    m_loading = true;
    // Another office chosen meanwhile replaces this one's answer.
    loadInto(
        m_area, this, QStringLiteral("inventaire_bureau"),
        [officeId](AppDatabase &db) { return officeHoldings(db, officeId); },
        [this](TextRows &rows) {
            m_rows = std::move(rows);
            m_print->setEnabled(true);
            showRows();
        },
        [this] { m_loading = false; });
}

// Rebuilds headers and cells from m_rows, so it serves both a fresh answer and a language change.
void OfficeInventoryPage::showRows()
{
    m_table->setHeaders({inv::tr(u"col_code"), inv::tr(u"achats_produit"), inv::tr(u"col_quantite"),
                         inv::tr(u"impr_numeros")});
    QList<TableRow> cells;
    cells.reserve(m_rows.size());
    for (const TextRow &row : std::as_const(m_rows)) {
        const QString numbers = row[u"numeros"];
        cells.append({TableCell{isolateLtr(row[u"code"]), std::nullopt}, TableCell{row[u"nom"], std::nullopt},
                      TableCell{formatQuantity(toNumber(row.get(u"quantite"))) + u' ' + row[u"unite"], std::nullopt},
                      TableCell{numbers.isEmpty() ? QStringLiteral("-") : isolateLtr(numbers), std::nullopt}});
    }
    m_table->setRows(std::move(cells));
    // The numbers wrap within their column; rows grow to hold them.
    QHeaderView *header = m_table->view()->horizontalHeader();
    // Caps the column without widening it: 700 becomes 420, while 300 stays 300. This precedes the
    // row sizing because the wrapped height depends on the column's width.
    header->resizeSection(kNumbersColumn, qMin(header->sectionSize(kNumbersColumn), kNumbersWidth));
    QTableView *view = m_table->view();
    view->resizeRowsToContents();
    // Sizing to contents can also make a row lower than the usual height. A row measured at 30
    // goes back to 48, one at 90 keeps its 90.
    for (int row = 0; row < m_table->visibleRowCount(); ++row)
        view->setRowHeight(row, qMax(kRowHeight, view->rowHeight(row)));
    m_area->showContent();
}

void OfficeInventoryPage::retranslate()
{
    m_area->retranslate();
    m_officeCaption->setText(inv::tr(u"mvt_bureau") + QStringLiteral(" : ") + m_officeLabel);
    m_print->setText(inv::tr(u"imprimer").toUpper());
    m_table->setEmptyText(inv::tr(u"ib_vide"));
    // During a read the rows are left alone, as the answer will build them in the language then
    // current.
    if (!m_loading && m_officeId && !m_rows.isEmpty())
        showRows();
}

} // namespace inv
