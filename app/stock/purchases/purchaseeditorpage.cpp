/*
 * Builds the purchase voucher form, loads its data through the database worker, and sends the
 * result back to be saved. The line list m_entries is the source of what the table shows: adding,
 * removing or re-dating a line changes the list, marks it changed and rebuilds the cells with
 * showLines, while typing in a line's price or quantity stores the text and refreshes the totals
 * alone. Pickers report positions, which index m_suppliers and m_products, so lists and options
 * are replaced together in showLoaded. Saving works on a copy of the lines and is refused while a
 * load or another save is running.
 */
#include "stock/purchases/purchaseeditorpage.h"

#include "common/consultation.h"
#include "common/datatablecard.h"
#include "common/datetimepick.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "common/markfreefield.h"
#include "common/searchpicker.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/quantity.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>

namespace inv {

namespace {

// Same order as the titles given to setHeaders in retranslate. ActionsColumn stays last, because
// ActionsColumn + 1 serves as the number of cells in a row.
enum Column { ProductColumn, PriceColumn, QuantityColumn, ExpiryColumn, SubtotalColumn, ActionsColumn };

constexpr int kRowHeight = 48;
constexpr int kHeaderHeight = 44;
constexpr int kLineFieldWidth = 110;

// The key is translated, the detail is appended exactly as given.
void showError(QWidget *page, const QString &key, const QString &detail = QString())
{
    showMessage(page, inv::tr(key) + detail, false);
}

// Names come from the database, so the text format is fixed to plain: a product called "<b>X"
// shows those characters instead of turning bold, which a label's automatic detection could do.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// A cell widget of the lines table: its content centred in the row height.
QWidget *cellHolder(QWidget *content)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    content->setParent(cell);
    return cell;
}

} // namespace

// The right checked depends on the use: editing an existing voucher needs the one for
// "historique_achat", a new voucher the one for "bon_achat". The widgets are built first, then
// filled by retranslate and the show methods, and the load starts last, since it already needs
// m_area and the pickers.
PurchaseEditorPage::PurchaseEditorPage(std::optional<qint64> voucherId, QWidget *parent)
    : QWidget(parent), m_voucherId(voucherId),
      m_canModify(canModify(voucherId ? u"historique_achat" : u"bon_achat")), m_date(appNow())
{
    setObjectName(QStringLiteral("editeur_achat"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (!m_canModify)
        column->addWidget(consultationBanner());

    // Puts a caption above a field. The caption stays empty here; its key is kept in m_labels so
    // that retranslate can fill it now and again at each change of language.
    auto labelled = [this](const QString &key, QWidget *field) {
        // A line edit's own minimum follows the widest glyph of the font,
        // which Amiri makes far wider than any number or name typed here.
        field->setMinimumWidth(90);
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *label = new QLabel(box);
        label->setProperty("role", QStringLiteral("muet"));
        layout->addWidget(label);
        layout->addWidget(field);
        m_labels.append({label, key});
        return box;
    };
    // Makes a card whose layout is remembered in m_groups, so that updateLayout can turn it from a
    // row into a column.
    auto group = [this, column] {
        auto *card = new QFrame;
        card->setProperty("role", QStringLiteral("carte"));
        auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, card);
        layout->setContentsMargins(18, 14, 18, 16);
        layout->setSpacing(12);
        m_groups.append(layout);
        column->addWidget(card);
        return layout;
    };

    // Header: number, date, supplier.
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("achat_num"));
    keepFreeOfInvisibleMarks(m_number);
    QToolButton *dateButton = nullptr;
    m_dateField = dateFieldWithButton(QStringLiteral("achat_date"), dateButton);
    dateButton->setIcon(materialIcon(QStringLiteral("calendar_today")));
    connect(dateButton, &QToolButton::clicked, this, &PurchaseEditorPage::pickVoucherDate);
    // A click in the field itself opens the calendar too, by way of eventFilter.
    m_dateField->installEventFilter(this);
    SearchPickerConfig suppliers;
    suppliers.key = QStringLiteral("achat_fournisseur");
    suppliers.hintKey = QStringLiteral("achats_recherche_fournisseur");
    suppliers.optionText = [this](int i) {
        const TextRow &s = m_suppliers.at(i);
        return PickerOptionText{s[u"nom"] + QStringLiteral("  ") + isolateLtr(s[u"telephone"]), QString()};
    };
    // Matches nothing until the data is there; setSupplierOptions then installs the real rule. The
    // products picker below starts the same way.
    suppliers.matches = [](int, const QString &) { return false; };
    suppliers.chosenText = [this](int i) { return m_suppliers.at(i)[u"nom"]; };
    m_supplier = new SearchPicker(std::move(suppliers));
    connect(m_supplier, &SearchPicker::optionChosen, this,
            [this](int option) { m_supplierId = m_suppliers.at(option)[u"id"].toLongLong(); });
    // textEdited comes from the user's typing and not from setText, so showLoaded can write the
    // supplier's name without losing the id it has just set.
    connect(m_supplier, &QLineEdit::textEdited, this, [this] { m_supplierId.reset(); });
    QBoxLayout *header = group();
    header->addWidget(labelled(QStringLiteral("achats_numero"), m_number), 1);
    header->addWidget(labelled(QStringLiteral("col_date"), m_dateField), 1);
    // Has to come after labelled(), which has just set the minimum of this same field to 90.
    m_dateField->setMinimumWidth(190); // the whole date and time, in either font
    header->addWidget(labelled(QStringLiteral("achats_fournisseur"), m_supplier), 4);

    m_section = new QLabel;
    m_section->setProperty("role", QStringLiteral("titre_section"));
    column->addWidget(m_section);

    // Entry of a line.
    SearchPickerConfig products;
    products.key = QStringLiteral("achat_produit");
    products.hintKey = QStringLiteral("achats_recherche_produit");
    products.optionText = [this](int i) {
        const TextRow &p = m_products.at(i);
        const QString detail = inv::tr(u"col_balance") + QStringLiteral(" : ")
                               + isolateLtr(formatQuantity(toNumber(p.get(u"balance")))) + u' ' + p[u"unite"]
                               + QStringLiteral("   ") + inv::tr(u"achats_dernier_prix") + QStringLiteral(" : ")
                               + isolateLtr(formatAmount(toNumber(p.get(u"prix"))));
        return PickerOptionText{isolateLtr(p[u"code"]) + QStringLiteral("  ") + p[u"nom"], detail};
    };
    products.matches = [](int, const QString &) { return false; };
    products.chosenText = [this](int i) { return m_products.at(i)[u"code"] + QStringLiteral(" - ") + m_products.at(i)[u"nom"]; };
    // Lets a typed or scanned code add its line straight from the picker, without a choice in the
    // list.
    products.onEnter = [this](const QString &text) { return addByExactCode(text); };
    m_product = new SearchPicker(std::move(products));
    connect(m_product, &SearchPicker::optionChosen, this, &PurchaseEditorPage::productChosen);
    // Once the text is altered it no longer stands for the chosen product, so addFromEntry asks
    // for a new choice.
    connect(m_product, &QLineEdit::textEdited, this, [this] { m_selected.reset(); });
    m_price = new QLineEdit;
    m_price->setObjectName(QStringLiteral("achat_prix"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_quantity = new QLineEdit(QStringLiteral("1"));
    m_quantity->setObjectName(QStringLiteral("achat_quantite"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_quantity, &QLineEdit::returnPressed, this, &PurchaseEditorPage::addFromEntry);
    m_expiryField = dateFieldWithButton(QStringLiteral("achat_peremption"), m_expiryButton);
    // One button with two roles: without a date it opens the calendar, with one it removes the
    // date. showEntryExpiry changes its icon to match.
    connect(m_expiryButton, &QToolButton::clicked, this, [this] {
        if (m_entryExpiry.isEmpty()) {
            pickEntryExpiry();
        } else {
            m_entryExpiry.clear();
            showEntryExpiry();
        }
    });
    m_expiryField->installEventFilter(this);
    m_add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString());
    m_add->setObjectName(QStringLiteral("achat_ajouter"));
    m_add->setProperty("variant", QStringLiteral("filled"));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, &PurchaseEditorPage::addFromEntry);
    QBoxLayout *entry = group();
    entry->addWidget(labelled(QStringLiteral("achats_produit"), m_product), 6);
    entry->addWidget(labelled(QStringLiteral("col_prix_achat"), m_price), 2);
    entry->addWidget(labelled(QStringLiteral("col_quantite"), m_quantity), 2);
    entry->addWidget(labelled(QStringLiteral("achats_peremption"), m_expiryField), 2);
    entry->addWidget(m_add, 0, Qt::AlignBottom);

    // Lines.
    m_table = new DataTableCard;
    m_table->view()->horizontalHeader()->setStretchLastSection(false);
    // The table is given a height that holds all its rows in showLines, so the page's scroll area
    // does the scrolling.
    m_table->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Called with a table row, which may be the total row under the last line: that one has no
    // entry and gets no action. A line that has numbers keeps its delete button, but greyed,
    // disabled and with a tooltip giving the reason; removeLine refuses it as well.
    m_table->setActionColumn(ActionsColumn, [this](int row) -> QList<RowAction> {
        if (row >= m_entries.size())
            return {};
        const bool numbered = m_entries[row].line.numbers > 0;
        RowAction remove;
        remove.objectName = QStringLiteral("ligne_supprimer_") + QString::number(row);
        remove.icon = QStringLiteral("delete");
        remove.color = numbered ? theme::kMuted : theme::kError;
        remove.tooltip = inv::tr(numbered ? u"achats_err_ligne_numeros" : u"supprimer");
        remove.enabled = !numbered && m_canModify;
        remove.trigger = [this, row] { removeLine(row); };
        return {remove};
    });
    column->addWidget(m_table);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_validate = new QPushButton(materialIcon(QStringLiteral("check"), Qt::white), QString());
    m_validate->setObjectName(QStringLiteral("achat_valider"));
    m_validate->setProperty("variant", QStringLiteral("success"));
    m_validate->setCursor(Qt::PointingHandCursor);
    connect(m_validate, &QPushButton::clicked, this, &PurchaseEditorPage::save);
    m_validate->setEnabled(m_canModify); // seeing the page is not the right to save
    m_add->setEnabled(m_canModify);
    buttons->addWidget(m_validate);
    // A new voucher has no detail page to go back to, so m_cancel stays null and retranslate tests
    // it.
    if (m_voucherId) {
        m_cancel = new QPushButton;
        m_cancel->setObjectName(QStringLiteral("achat_annuler"));
        m_cancel->setCursor(Qt::PointingHandCursor);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            navigateTo(this, QStringLiteral("/historique_achat_detail"), QVariant::fromValue(*m_voucherId));
        });
        buttons->addWidget(m_cancel);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Covers the inputs that exist at this point. The line cells are made anew later, so showLines
    // applies the same setting to the table after each rebuild.
    if (!m_canModify)
        setInputsReadOnly(content);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    m_area = new LoadArea(scroll, this);
    connect(m_area, &LoadArea::retryRequested, this, &PurchaseEditorPage::load);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    // The page hands over its own check: the navigation passes in the step that leaves, and
    // askBeforeLeaving decides whether and when to run it.
    setLeaveCheck(this, [this](std::function<void()> leave) { askBeforeLeaving(std::move(leave)); });
    connect(&AppState::instance(), &AppState::languageChanged, this, &PurchaseEditorPage::retranslate);
    // Needs the widgets built above, including m_area and the table, since it writes to all of
    // them.
    retranslate();
    showDate();
    showEntryExpiry();
    showLines();
    load();
}

PurchaseEditorPage::~PurchaseEditorPage() = default;

// Title and page key both follow from whether an id is given, in step with the right the
// constructor checks.
QWidget *PurchaseEditorPage::create(std::optional<qint64> voucherId)
{
    return new PageFrame(voucherId ? QStringLiteral("achats_modifier_titre") : QStringLiteral("achats_nouveau_titre"),
                         voucherId ? QStringLiteral("historique_achat") : QStringLiteral("bon_achat"),
                         new PurchaseEditorPage(voucherId));
}

// Also the answer to the retry button after a failed read. m_loading holds back save until the
// result has arrived, and is lowered on failure too.
void PurchaseEditorPage::load()
{
    m_loading = true;
    m_area->showLoading();
    // The id is copied into the query so that the database side does not reach into the page,
    // which belongs to the interface thread.
    dbRead(this, [id = m_voucherId](AppDatabase &db) { return loadPurchaseEditor(db, id); },
           [this](DbOutcome<PurchaseEditorData> outcome) {
               m_loading = false;
               if (!outcome.ok()) {
                   m_area->showError(outcome.errorText());
                   return;
               }
               showLoaded(std::move(outcome.value()));
           });
}

// Fills the page from a finished read. A new voucher takes only the lists and the number: its date
// stays the moment the page was opened and its lines are left alone. An existing voucher also
// replaces date, supplier and lines. Nothing here calls markChanged, so a voucher just opened can
// be left without a question.
void PurchaseEditorPage::showLoaded(PurchaseEditorData loaded)
{
    m_suppliers = std::move(loaded.suppliers);
    m_products = std::move(loaded.products);
    setSupplierOptions();
    setProductOptions();
    m_number->setText(loaded.voucher.number);
    if (m_voucherId) {
        // A stored date that cannot be parsed leaves the one set at construction.
        if (const std::optional<QDateTime> stored = parseDateTime(loaded.voucher.date))
            m_date = *stored;
        QString supplierName;
        m_supplierId.reset();
        // The ids of the list are texts, so the voucher's id is compared in its decimal form. When
        // the supplier is not in the list, both the name and m_supplierId stay empty.
        for (const TextRow &s : m_suppliers) {
            if (loaded.voucher.supplierId && s[u"id"] == QString::number(*loaded.voucher.supplierId)) {
                supplierName = s[u"nom"];
                m_supplierId = loaded.voucher.supplierId;
                break;
            }
        }
        m_supplier->setText(supplierName);
        m_entries.clear();
        // Each entry holds the line and, beside it, the texts of its two fields, so that a
        // half-typed number can stay as typed until save reads it.
        for (const PurchaseLine &line : loaded.voucher.lines)
            m_entries.append(PurchaseEntry{line, formatQuantity(line.price), formatQuantity(line.quantity)});
    }
    showDate();
    showLines();
    m_area->showContent();
    updateLayout();
}

// Text i describes m_suppliers[i], and the picker gives back that same i when an option is chosen.
// Keep the order equal and call this again whenever the list is replaced. Phone and address are
// included so that they can be searched too.
void PurchaseEditorPage::setSupplierOptions()
{
    QStringList texts;
    texts.reserve(m_suppliers.size());
    for (const TextRow &s : m_suppliers)
        texts.append(s[u"nom"] + u' ' + s[u"telephone"] + u' ' + s[u"adresse"]);
    m_supplier->setMatchRule(SearchPicker::containing(texts));
    m_supplier->setOptionCount(int(m_suppliers.size()));
}

// Same pairing of positions as for the suppliers; here code and name can be searched.
void PurchaseEditorPage::setProductOptions()
{
    QStringList texts;
    texts.reserve(m_products.size());
    for (const TextRow &p : m_products)
        texts.append(p[u"code"] + u' ' + p[u"nom"]);
    m_product->setMatchRule(SearchPicker::containing(texts));
    m_product->setOptionCount(int(m_products.size()));
}

// Proposes the product's last price and a quantity of one. Both remain editable and are read from
// the fields by addFromEntry.
void PurchaseEditorPage::productChosen(int option)
{
    m_selected = option;
    m_price->setText(formatQuantity(toNumber(m_products.at(option).get(u"prix"))));
    m_quantity->setText(QStringLiteral("1"));
}

// Compares the whole code, ignoring case and outer spaces: " ab12 " finds "AB12", while "ab1"
// finds nothing and returns false. The first match wins. The entry's own price, quantity and
// expiry fields are not read.
bool PurchaseEditorPage::addByExactCode(const QString &text)
{
    const QString code = text.trimmed().toLower();
    if (code.isEmpty() || !m_canModify)
        return false;
    for (int i = 0; i < m_products.size(); ++i) {
        if (m_products[i][u"code"].toLower() == code) {
            addLine(i, 1, toNumber(m_products[i].get(u"prix")), QString());
            return true;
        }
    }
    return false;
}

// Checks product, quantity and price in that order and stops at the first that fails, leaving the
// fields as typed so that they can be corrected.
void PurchaseEditorPage::addFromEntry()
{
    if (!m_canModify)
        return;
    if (!m_selected) {
        showError(this, QStringLiteral("achats_err_produit"));
        return;
    }
    const QString name = m_products.at(*m_selected)[u"nom"];
    const std::optional<double> quantity = parseDecimal(m_quantity->text());
    // Tested after rounding, so a tiny quantity that rounds to zero is refused instead of giving
    // an empty line. Writing it as "not greater than zero" also refuses a value that is not a
    // number.
    if (!quantity || !(roundQuantity(*quantity) > 0) || !isQuantityWithinLimit(*quantity)) {
        showError(this, QStringLiteral("achats_err_quantite"), nameDetail(name));
        return;
    }
    const std::optional<double> price = parseDecimal(m_price->text());
    // Zero is accepted as a price; negative or too large ones are not.
    if (!price || !(*price >= 0) || !isPriceWithinLimit(*price)) {
        showError(this, QStringLiteral("achats_err_prix"), nameDetail(name));
        return;
    }
    addLine(*m_selected, roundQuantity(*quantity), *price, m_entryExpiry);
}

// Common end of both ways to add. Product is an index into m_products, and the details are copied
// into the line, which then no longer depends on that list.
void PurchaseEditorPage::addLine(int product, double quantity, double price, const QString &expiry)
{
    const TextRow &p = m_products.at(product);
    PurchaseLine line;
    line.productId = p[u"id"].toLongLong();
    line.productCode = p[u"code"];
    line.productName = p[u"nom"];
    line.productType = p[u"type"];
    line.unitName = p[u"unite"];
    line.price = price;
    line.quantity = quantity;
    // The copy has to be made before resetEntry: addFromEntry passes m_entryExpiry by reference,
    // and resetEntry clears it.
    line.expiry = expiry;
    addPurchaseEntry(m_entries, line);
    markChanged();
    showLines();
    resetEntry();
}

// Makes the entry ready for the next product and puts the cursor back there, so several lines can
// be typed in a row. m_selected is reset by hand because clear() does not send textEdited.
void PurchaseEditorPage::resetEntry()
{
    m_selected.reset();
    m_product->clear();
    m_product->hideList();
    m_price->clear();
    m_quantity->setText(QStringLiteral("1"));
    m_entryExpiry.clear();
    showEntryExpiry();
    m_product->setFocus();
}

// Repeats the conditions of the delete button, so a direct call with a wrong row or a line that
// has numbers does nothing.
void PurchaseEditorPage::removeLine(int row)
{
    if (!m_canModify || row < 0 || row >= m_entries.size() || m_entries[row].line.numbers > 0)
        return;
    m_entries.removeAt(row);
    markChanged();
    showLines();
}

// Detaches the page from the current cells before showLines makes new ones.
void PurchaseEditorPage::retireLineWidgets()
{
    // The view deletes its cell widgets later: they lose their keys now.
    for (QWidget *w : std::as_const(m_lineWidgets)) {
        w->hide();
        // Otherwise a search for "ligne_prix_0" could find the old field while the new one has the
        // same name.
        w->setObjectName(QString());
        for (QWidget *child : w->findChildren<QWidget *>())
            child->setObjectName(QString());
    }
    // These pointers lead into cells about to be deleted; emptied, they keep showTotals from
    // writing to them.
    m_lineWidgets.clear();
    m_subtotals.clear();
    m_total = nullptr;
}

// Rebuilds the whole table from m_entries. The order matters: the old cells are retired, the rows
// are set, the widgets are placed in them, and the amounts are written last into the new labels.
// The fields are replaced, so this is not meant to run at each key typed.
void PurchaseEditorPage::showLines()
{
    retireLineWidgets();
    QList<TableRow> rows;
    for (int i = 0; i < m_entries.size(); ++i)
        rows.append(TableRow(ActionsColumn + 1));
    // The total row exists only when there are lines. Its caption sits in the expiry column, just
    // beside the amount in the sub-total column.
    if (!m_entries.isEmpty()) {
        TableRow total(ActionsColumn + 1);
        total[ExpiryColumn] = TableCell{inv::tr(u"achats_total"), CellStyle{true, 0, QColor()}};
        rows.append(total);
    }
    m_table->setRows(std::move(rows));
    QTableView *view = m_table->view();
    QHeaderView *header = view->horizontalHeader();
    header->setSectionResizeMode(ProductColumn, QHeaderView::Stretch);
    // 110 for the field plus 24 gives 134, which leaves room for the 6 pixels cellHolder puts on
    // each side.
    header->resizeSection(PriceColumn, kLineFieldWidth + 24);
    header->resizeSection(QuantityColumn, kLineFieldWidth + 24);
    header->resizeSection(ExpiryColumn, 170);
    header->resizeSection(SubtotalColumn, 170);
    header->resizeSection(ActionsColumn, 90);
    // The rows must already be in the model, as a widget is attached to an index. The view then
    // owns the cell; m_lineWidgets merely remembers it for retireLineWidgets.
    auto place = [this, view](int row, int column, QWidget *cell) {
        view->setIndexWidget(m_table->model()->index(row, column), cell);
        m_lineWidgets.append(cell);
    };
    for (int i = 0; i < m_entries.size(); ++i) {
        place(i, ProductColumn, lineProductCell(m_entries[i]));
        place(i, PriceColumn, lineNumberField(i, true));
        place(i, QuantityColumn, lineNumberField(i, false));
        place(i, ExpiryColumn, lineExpiryCell(i));
        QLabel *subtotal = plainLabel(QString(), nullptr);
        // Appended in row order, as showTotals pairs label i with entry i.
        m_subtotals.append(subtotal);
        place(i, SubtotalColumn, cellHolder(subtotal));
    }
    if (!m_entries.isEmpty()) {
        m_total = plainLabel(QString(), nullptr);
        m_total->setObjectName(QStringLiteral("achat_total"));
        QFont bold = m_total->font();
        bold.setBold(true);
        m_total->setFont(bold);
        place(int(m_entries.size()), SubtotalColumn, cellHolder(m_total));
    }
    if (!m_canModify)
        setInputsReadOnly(m_table);
    // The total counts as a row: two lines give 3 rows and 44 + 4 + 3 × 48 = 192 pixels. An empty
    // table gets 44 + 4 + 90 = 138, with room for its message.
    const int shown = m_entries.isEmpty() ? 0 : int(m_entries.size()) + 1;
    m_table->setFixedHeight(kHeaderHeight + 4 + (shown > 0 ? shown * kRowHeight : 90));
    showTotals();
}

// Name above, code below in small muted text, followed by the count of numbers when the line has
// at least one. That count is also what blocks its removal.
QWidget *PurchaseEditorPage::lineProductCell(const PurchaseEntry &entry) const
{
    auto *cell = new QWidget;
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    QLabel *name = plainLabel(entry.line.productName, cell);
    QString below = isolateLtr(entry.line.productCode);
    if (entry.line.numbers >= 1)
        below += QStringLiteral("  •  ") + inv::tr(u"achats_numeros_attribues") + QStringLiteral(" : ")
                 + isolateLtr(QString::number(entry.line.numbers));
    QLabel *code = plainLabel(below, cell);
    code->setProperty("role", QStringLiteral("muet"));
    code->setProperty("taille", QStringLiteral("petit"));
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addWidget(code);
    layout->addStretch(1);
    return cell;
}

// Serves both the price and the quantity, which differ in text, object name and the flag passed
// on. The row is fixed in the connection; that holds because adding or removing a line rebuilds
// the cells.
QWidget *PurchaseEditorPage::lineNumberField(int row, bool price)
{
    const PurchaseEntry &entry = m_entries[row];
    auto *edit = new QLineEdit(price ? entry.priceText : entry.quantityText);
    edit->setObjectName((price ? QStringLiteral("ligne_prix_") : QStringLiteral("ligne_quantite_")) + QString::number(row));
    edit->setFixedWidth(kLineFieldWidth);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(edit, &QLineEdit::textEdited, this,
            [this, row, price](const QString &text) { lineFieldEdited(row, price, text); });
    return cellHolder(edit);
}

// A button showing the date, or "-" without one, and a second button to remove it that exists only
// when there is a date. Both need a rebuild after a change, hence showLines.
QWidget *PurchaseEditorPage::lineExpiryCell(int row)
{
    const QString &expiry = m_entries[row].line.expiry;
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    auto *pick = new QToolButton(cell);
    pick->setObjectName(QStringLiteral("ligne_peremption_") + QString::number(row));
    pick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pick->setIcon(materialIcon(QStringLiteral("edit_calendar")));
    pick->setText(expiry.isEmpty() ? QStringLiteral("-") : isolateLtr(displayDate(expiry)));
    pick->setCursor(Qt::PointingHandCursor);
    pick->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }"));
    connect(pick, &QToolButton::clicked, this, [this, row] { pickLineExpiry(row); });
    layout->addWidget(pick);
    if (!expiry.isEmpty()) {
        auto *clear = new QToolButton(cell);
        clear->setObjectName(QStringLiteral("ligne_peremption_effacer_") + QString::number(row));
        clear->setIcon(materialIcon(QStringLiteral("clear"), theme::kMuted, 16));
        clear->setIconSize(QSize(16, 16));
        clear->setToolTip(inv::tr(u"achats_effacer_peremption"));
        clear->setCursor(Qt::PointingHandCursor);
        clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px; }"));
        connect(clear, &QToolButton::clicked, this, [this, row] {
            m_entries[row].line.expiry.clear();
            markChanged();
            showLines();
        });
        layout->addWidget(clear);
    }
    layout->addStretch(1);
    return cell;
}

// Keeps the text as typed, without judging it: "12," on the way to "12,5" must not be an error.
// Only the totals are refreshed, since a rebuild would replace the field under the user's cursor.
void PurchaseEditorPage::lineFieldEdited(int row, bool price, const QString &text)
{
    if (row >= m_entries.size())
        return;
    (price ? m_entries[row].priceText : m_entries[row].quantityText) = text;
    markChanged();
    showTotals();
}

// Computes from the entries each time, so there is no running sum to keep in step. m_total is null
// when the table has no lines.
void PurchaseEditorPage::showTotals()
{
    for (int i = 0; i < m_subtotals.size() && i < m_entries.size(); ++i)
        m_subtotals[i]->setText(isolateLtr(formatAmount(entrySubtotal(m_entries[i]))));
    if (m_total)
        m_total->setText(isolateLtr(formatAmount(entriesTotal(m_entries))));
}

void PurchaseEditorPage::showDate()
{
    m_dateField->setText(isolateLtr(formatDateTime(m_date)));
}

void PurchaseEditorPage::showEntryExpiry()
{
    m_expiryField->setText(m_entryExpiry.isEmpty() ? QString() : isolateLtr(displayDate(m_entryExpiry)));
    const bool set = !m_entryExpiry.isEmpty();
    m_expiryButton->setIcon(materialIcon(set ? QStringLiteral("clear") : QStringLiteral("event")));
    m_expiryButton->setToolTip(set ? inv::tr(u"achats_effacer_peremption") : QString());
}

// The check is needed here because a click in the field arrives through eventFilter whatever the
// right. An answer that cannot be parsed leaves the date unchanged.
void PurchaseEditorPage::pickVoucherDate()
{
    if (!m_canModify)
        return;
    pickDateTime(this, m_date, [this](const QString &stored) {
        if (const std::optional<QDateTime> chosen = parseDateTime(stored)) {
            m_date = *chosen;
            showDate();
        }
    });
}

// Opens on the date already picked, or on the voucher's date when there is none.
void PurchaseEditorPage::pickEntryExpiry()
{
    if (!m_canModify)
        return;
    const std::optional<QDateTime> current = parseDateTime(m_entryExpiry);
    pickDay(this, current ? current->date() : m_date.date(),
            [this](const QString &day) {
                m_entryExpiry = day;
                showEntryExpiry();
            },
            m_date.date());
}

void PurchaseEditorPage::pickLineExpiry(int row)
{
    if (!m_canModify || row < 0 || row >= m_entries.size())
        return;
    const std::optional<QDateTime> current = parseDateTime(m_entries[row].line.expiry);
    // Kept to recognise the line later: if the row has been removed and another product has moved
    // up into its place, the answer is dropped instead of dating the wrong line.
    const qint64 productId = m_entries[row].line.productId;
    pickDay(this, current ? current->date() : m_date.date(),
            [this, row, productId](const QString &day) {
                // The rows may have changed while the calendar was open.
                if (row >= m_entries.size() || m_entries[row].line.productId != productId)
                    return;
                m_entries[row].line.expiry = day;
                markChanged();
                showLines();
            },
            m_date.date());
}

// Reads the typed texts, builds the voucher, and hands it to the database worker. The first test
// keeps a second click from saving twice and a save from starting before the data is loaded.
void PurchaseEditorPage::save()
{
    if (m_busy || m_loading || !m_canModify)
        return;
    // Reading works on a copy, so when a line is refused the page still holds what the user typed.
    QList<PurchaseEntry> entries = m_entries;
    const ActionResult read = readPurchaseEntries(entries);
    if (!read.ok) {
        showError(this, read.messageKey, read.detail);
        return;
    }
    PurchaseVoucher voucher;
    voucher.id = m_voucherId;
    voucher.number = m_number->text();
    voucher.date = formatTimestamp(m_date);
    // Only a supplier of the list: the one chosen (or loaded), else the
    // first whose name is the text typed, whatever the case.
    voucher.supplierId = m_supplierId;
    const QString supplier = m_supplier->text().trimmed().toLower();
    // Runs only for a name typed without choosing from the list: "dupont" takes the first supplier
    // named "Dupont". Without a match the voucher goes out with no supplier id.
    for (const TextRow &s : std::as_const(m_suppliers)) {
        if (voucher.supplierId)
            break;
        if (s[u"nom"].toLower() == supplier)
            voucher.supplierId = s[u"id"].toLongLong();
    }
    // Taken from the copy that readPurchaseEntries has gone through, not from m_entries.
    for (const PurchaseEntry &entry : std::as_const(entries))
        voucher.lines.append(entry.line);
    setBusy(true);
    // The voucher is captured by value, so the worker has its own and the page can go on being
    // used.
    dbCall(this, [voucher](AppDatabase &db) { return savePurchase(db, voucher); },
           [this](const DbOutcome<ActionResult> &outcome) {
               setBusy(false);
               const ActionResult result = actionResultOf(outcome);
               // A success must also bring the voucher's id, as the detail page is opened with it.
               // On failure the page stays as it is and can be saved again.
               if (!result.ok || !result.value) {
                   showMessage(this, resultMessage(result), false);
                   return;
               }
               // Before navigateTo, so that askBeforeLeaving does not ask about lines that have
               // just been saved.
               m_linesChanged = false;
               showMessage(this, inv::tr(result.messageKey), true);
               navigateTo(this, QStringLiteral("/historique_achat_detail"), QVariant::fromValue(*result.value));
           });
}

// Must be lowered again on each outcome, or save stays refused. The button comes back only for a
// user who may modify.
void PurchaseEditorPage::setBusy(bool busy)
{
    m_busy = busy;
    m_validate->setEnabled(!busy && m_canModify);
}

void PurchaseEditorPage::markChanged()
{
    m_linesChanged = true;
}

// Without changes the step runs at once. Otherwise it is kept until the dialog is answered, and a
// refusal simply drops it, which leaves the page open.
void PurchaseEditorPage::askBeforeLeaving(std::function<void()> leave)
{
    if (!m_linesChanged) {
        leave();
        return;
    }
    confirmAction(this, inv::tr(u"achats_quitter_question").toHtmlEscaped(), inv::tr(u"achats_quitter"),
                  [leave = std::move(leave)](bool confirmed) {
                      if (confirmed)
                          leave();
                  },
                  QStringLiteral("achat_quitter_confirmer"), QStringLiteral("logout"));
}

// The type is tested before the cast, which is valid only for a mouse event. The event is passed
// on afterwards, so the field still gets its click.
bool PurchaseEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_dateField)
            pickVoucherDate();
        else if (watched == m_expiryField)
            pickEntryExpiry();
    }
    return QWidget::eventFilter(watched, event);
}

void PurchaseEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

// A new parent can mean another window, and so another width to judge by; the page is built before
// it is put into its frame.
void PurchaseEditorPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        updateLayout();
}

// Measures the whole window and not the page, so a side panel does not change the result. A window
// of exactly kWideWindow counts as wide.
void PurchaseEditorPage::updateLayout()
{
    m_wide = window()->width() >= kWideWindow;
    for (QBoxLayout *group : std::as_const(m_groups))
        group->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Runs once at construction and again at each change of language.
void PurchaseEditorPage::retranslate()
{
    for (const auto &[label, key] : std::as_const(m_labels))
        label->setText(inv::tr(key));
    m_section->setText(inv::tr(u"achats_produits"));
    m_add->setText(inv::tr(u"ajouter").toUpper());
    m_validate->setText(inv::tr(u"achats_valider").toUpper());
    if (m_cancel)
        m_cancel->setText(inv::tr(u"annuler").toUpper());
    m_table->setHeaders({inv::tr(u"achats_produit"), inv::tr(u"col_prix_achat"), inv::tr(u"col_quantite"),
                         inv::tr(u"achats_peremption"), inv::tr(u"achats_sous_total"), inv::tr(u"col_actions")});
    m_table->setEmptyText(inv::tr(u"achats_aucune_ligne"));
    m_area->retranslate();
    showEntryExpiry();
    // The total's caption, the tooltips and the text about numbers are translated when the cells
    // are built, so the lines are rebuilt. During a load this is left to showLoaded, which
    // rebuilds them anyway.
    if (!m_loading)
        showLines();
}

} // namespace inv
