/*
 * Lets the user compose a new stock voucher and saves it; the kind decides whether the header asks
 * for an office or for a write-off motif. The constructor builds the form, then one database job
 * reads the proposed number, the offices and the products, and loaded() fills the fields. The
 * entry row selects a product, addLine() merges it into m_rows, and refreshLines() redraws the
 * table from those rows. save() turns the rows into a voucher, hands it to the database worker
 * and, on success, opens its detail page. Request counters discard answers overtaken by a newer
 * choice.
 */
#include "stock/movements/movementeditorpage.h"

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
#include "stock/movements/availability.h"
#include "stock/vouchers/vouchernumbers.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>

namespace inv {

namespace {

// Fields of a group stand side by side from this window width.
constexpr int kWideWindow = 1100;
// Width of a line's quantity field; refreshLines() keeps the column at least 24 wider.
constexpr int kQuantityWidth = 110;
// Height of a table row. refreshLines() also computes the table's fixed height from it.
constexpr int kLineHeight = 64;

} // namespace

// What the opening reads in one job.
struct MovementEditorPage::Loaded
{
    QString number;
    TextRows offices;
    // By product id. load() fills it only for a hand-over, so the nearest expiry shows in the
    // product list of that kind alone.
    QHash<qint64, StockLot> nearest;
    QList<MovementProduct> products;
};

namespace {

QLabel *fieldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600; color: #495057;"));
    return label;
}

} // namespace

// The order matters: buildForm() needs m_form, and retranslate() writes to the labels and buttons
// that buildForm() creates. load() comes last, when the load area it reports to exists.
MovementEditorPage::MovementEditorPage(const MovementKind &kind, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_argument(argument), m_date(appNow())
{
    setObjectName(QStringLiteral("editeur_mouvement"));
    m_form = new QWidget;
    buildForm();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page_fond"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_form);
    m_area = new LoadArea(scroll, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    // Leaving with lines not saved asks first (the lines would be lost).
    setLeaveCheck(this, [this](std::function<void()> leave) {
        // An empty voucher or a saved one can be left without a question. save() sets m_saved
        // before it navigates, so its own departure passes here.
        if (m_rows.isEmpty() || m_saved) {
            leave();
            return;
        }
        confirmAction(this, inv::tr(u"achats_quitter_question").toHtmlEscaped(), inv::tr(u"achats_quitter"),
                      [leave = std::move(leave)](bool confirmed) {
                          if (confirmed)
                              leave();
                      },
                      QStringLiteral("mvt_quitter_confirmer"), QStringLiteral("logout"));
    });
    connect(&AppState::instance(), &AppState::languageChanged, this, &MovementEditorPage::retranslate);
    retranslate();
    load();
}

QWidget *MovementEditorPage::create(const MovementKind &kind, const QVariant &argument)
{
    // m_frame is set after the page is constructed, so neither the constructor nor what it calls
    // directly may rely on it.
    auto *page = new MovementEditorPage(kind, argument);
    const QString key = kind.voucherPage.toString();
    auto *frame = new PageFrame(QStringLiteral("menu_") + key, key, page);
    page->m_frame = frame;
    return frame;
}

bool MovementEditorPage::isWriteOff() const
{
    return m_kind.kind == u"reforme";
}

bool MovementEditorPage::isReturn() const
{
    return m_kind.kind == u"retour";
}

QString MovementEditorPage::motif() const
{
    // A write-off's motif is the key stored as item data, not the translated text, so it does not
    // change with the language; with nothing chosen it is empty. Otherwise it is the free text of
    // a return, and a hand-over, which has no motif field, gives an empty string.
    if (!isWriteOff())
        return m_returnMotif ? m_returnMotif->text() : QString();
    return m_writeOffMotif->currentIndex() < 0 ? QString() : m_writeOffMotif->currentData().toString();
}

// --- Building -------------------------------------------------------------------

void MovementEditorPage::buildForm()
{
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 8, 16);
    column->setSpacing(14);
    const bool modifiable = canModify(m_kind.voucherPage);
    if (!modifiable)
        column->addWidget(consultationBanner(m_form));

    // A row of labelled fields; `shares` is each field's stretch.
    const auto group = [this, column](const QList<std::tuple<QString, QWidget *, int>> &fields) {
        auto *row = new QWidget(m_form);
        // relayoutGroups() casts this layout back to QBoxLayout to turn its direction, so a
        // group's row has to keep a box layout.
        auto *rowLayout = new QBoxLayout(QBoxLayout::LeftToRight, row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(16);
        for (const auto &[key, widget, shares] : fields) {
            auto *field = new QWidget(row);
            auto *fl = new QVBoxLayout(field);
            fl->setContentsMargins(0, 0, 0, 0);
            fl->setSpacing(4);
            QLabel *label = fieldLabel(field);
            // The label stays without text here; retranslate() writes it from the key, now and at
            // each change of language.
            m_labels.append({label, key});
            fl->addWidget(label);
            widget->setParent(field);
            fl->addWidget(widget);
            fl->addStretch(1);
            rowLayout->addWidget(field, shares);
            // Keeps the whole field, label included, so that reloadLots() can hide both together.
            // This works only if m_lot is assigned before its group is built.
            if (widget == m_lot)
                m_lotField = field;
        }
        column->addWidget(row);
        m_groups.append(row);
        return row;
    };

    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("mvt_num"));
    keepFreeOfInvisibleMarks(m_number);
    m_dateField = new QLineEdit;
    m_dateField->setObjectName(QStringLiteral("mvt_date"));
    m_dateField->setReadOnly(true);
    m_dateField->setCursor(Qt::PointingHandCursor);
    // The field is read-only, so a click in it opens the date picker through eventFilter(), as the
    // calendar icon does.
    m_dateField->installEventFilter(this);
    QAction *calendar = m_dateField->addAction(materialIcon(QStringLiteral("calendar_today"), theme::kAccent),
                                               QLineEdit::TrailingPosition);
    connect(calendar, &QAction::triggered, this, &MovementEditorPage::pickDate);

    QList<std::tuple<QString, QWidget *, int>> header{{QStringLiteral("mvt_numero"), m_number, 2},
                                                      {QStringLiteral("col_date"), m_dateField, 2}};
    if (isWriteOff()) {
        m_writeOffMotif = new QComboBox;
        m_writeOffMotif->setObjectName(QStringLiteral("mvt_motif_reforme"));
        // The items carry their key as data and no text yet; retranslate() derives the text from
        // the key.
        for (const QString &motif : writeOffMotifs())
            m_writeOffMotif->addItem(QString(), motif);
        // No motif is preselected, so motif() stays empty until the user or the prefilled argument
        // picks one.
        m_writeOffMotif->setCurrentIndex(-1);
        header.append({QStringLiteral("mvt_motif"), m_writeOffMotif, 3});
    } else {
        SearchPickerConfig office;
        office.key = QStringLiteral("mvt_bureau");
        office.hintKey = QStringLiteral("mvt_recherche_bureau");
        office.optionText = [this](int i) { return PickerOptionText{officeLabel(m_offices.value(i)), {}}; };
        office.chosenText = [this](int i) { return officeLabel(m_offices.value(i)); };
        // Matches nothing until loaded() has the offices and installs the real rule with
        // setMatchRule(). The product picker below starts the same way and gets its rule in
        // setProducts().
        office.matches = [](int, const QString &) { return false; };
        m_office = new SearchPicker(office);
        connect(m_office, &SearchPicker::optionChosen, this, &MovementEditorPage::chooseOffice);
        header.append({QStringLiteral("mvt_bureau"), m_office, 4});
    }
    group(header);

    if (isReturn()) {
        m_returnMotif = new QLineEdit;
        m_returnMotif->setObjectName(QStringLiteral("mvt_motif"));
        group({{QStringLiteral("mvt_motif"), m_returnMotif, 1}});
    }
    if (isWriteOff()) {
        m_pv = new QLineEdit;
        m_pv->setObjectName(QStringLiteral("mvt_pv"));
        keepFreeOfInvisibleMarks(m_pv);
        m_observations = new QLineEdit;
        m_observations->setObjectName(QStringLiteral("mvt_observations"));
        group({{QStringLiteral("mvt_num_pv"), m_pv, 2}, {QStringLiteral("mvt_observations"), m_observations, 4}});
    }

    auto *section = new QLabel(m_form);
    section->setProperty("role", QStringLiteral("titre_section"));
    m_labels.append({section, QStringLiteral("achats_produits")});
    column->addSpacing(6);
    column->addWidget(section);

    QList<std::tuple<QString, QWidget *, int>> entry;
    if (isWriteOff()) {
        m_provenanceBox = new QComboBox;
        m_provenanceBox->setObjectName(QStringLiteral("mvt_provenance"));
        connect(m_provenanceBox, &QComboBox::activated, this, &MovementEditorPage::chooseProvenance);
        entry.append({QStringLiteral("mvt_provenance"), m_provenanceBox, 3});
    }
    SearchPickerConfig product;
    product.key = QStringLiteral("mvt_produit");
    product.hintKey = QStringLiteral("achats_recherche_produit");
    product.optionText = [this](int i) {
        const MovementProduct &p = m_products[i];
        QString detail = inv::tr(u"mvt_disponible") + QStringLiteral(" : ") + formatQuantity(p.available) + u' '
                         + p.unit;
        if (const auto nearest = m_nearest.constFind(p.id); nearest != m_nearest.constEnd())
            detail += QStringLiteral("   ") + inv::tr(u"mvt_peremption_proche") + QStringLiteral(" : ")
                      + displayDate(nearest->expiry);
        return PickerOptionText{isolateLtr(p.code) + QStringLiteral("  ") + p.name, detail};
    };
    product.chosenText = [this](int i) { return m_products[i].code + QStringLiteral(" - ") + m_products[i].name; };
    product.matches = [](int, const QString &) { return false; };
    product.onEnter = [this](const QString &text) { return addExactCode(text); };
    m_product = new SearchPicker(product);
    connect(m_product, &SearchPicker::optionChosen, this, &MovementEditorPage::chooseProduct);
    // Typing withdraws the earlier choice; otherwise the field could show one product while
    // addLine() still took another. The signal reports the user's edits only, so text put in with
    // setText() does not reset the choice.
    connect(m_product, &QLineEdit::textEdited, this, [this] {
        m_selected.reset();
        reloadLots();
    });
    entry.append({QStringLiteral("achats_produit"), m_product, 6});
    if (isWriteOff()) {
        m_lot = new QComboBox;
        m_lot->setObjectName(QStringLiteral("mvt_lot"));
        // The signal comes from a user's choice only, so refilling the box in reloadLots() does
        // not pass here. The first entry has no data and therefore gives nullopt, meaning no
        // particular lot.
        connect(m_lot, &QComboBox::activated, this, [this](int index) {
            const QVariant lot = m_lot->itemData(index);
            m_pendingLot = lot.isValid() ? std::optional<qint64>(lot.toLongLong()) : std::nullopt;
        });
        entry.append({QStringLiteral("mvt_lot_choix"), m_lot, 4});
    }
    m_quantity = new QLineEdit(QStringLiteral("1"));
    m_quantity->setObjectName(QStringLiteral("mvt_quantite"));
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { addLine(); });
    entry.append({QStringLiteral("col_quantite"), m_quantity, 2});
    QWidget *entryRow = group(entry);
    m_add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white), QString());
    m_add->setObjectName(QStringLiteral("mvt_ajouter"));
    m_add->setProperty("variant", QStringLiteral("filled"));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, [this] { addLine(); });
    auto *addBox = new QWidget(entryRow);
    auto *al = new QVBoxLayout(addBox);
    al->setContentsMargins(0, 0, 0, 0);
    al->addStretch(1);
    al->addWidget(m_add, 0, Qt::AlignLeading);
    static_cast<QBoxLayout *>(entryRow->layout())->addWidget(addBox, 0);
    // Hidden until reloadLots() finds a product selected from the store.
    if (m_lotField)
        m_lotField->setVisible(false);

    m_table = new DataTableCard(m_form);
    m_table->setObjectName(QStringLiteral("mvt_lignes"));
    m_table->view()->setObjectName(QStringLiteral("tableau_vue"));
    column->addWidget(m_table);

    m_valider = new QPushButton(materialIcon(QStringLiteral("check"), Qt::white), QString());
    m_valider->setObjectName(QStringLiteral("mvt_valider"));
    m_valider->setProperty("variant", QStringLiteral("success"));
    m_valider->setCursor(Qt::PointingHandCursor);
    m_valider->setMinimumHeight(40);
    connect(m_valider, &QPushButton::clicked, this, &MovementEditorPage::save);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_valider);
    column->addLayout(bottom);
    column->addStretch(1);
    // Done at the end so that the whole form exists when it is made read-only. The quantity fields
    // of the lines are created later, and refreshLines() treats them itself.
    m_add->setEnabled(modifiable);
    if (!modifiable)
        setInputsReadOnly(m_form);
    updateValider();
}

bool MovementEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on to the base class, so the field keeps its normal handling of the
    // mouse.
    if (watched == m_dateField && event->type() == QEvent::MouseButtonRelease && canModify(m_kind.voucherPage))
        pickDate();
    return QWidget::eventFilter(watched, event);
}

void MovementEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutGroups();
}

void MovementEditorPage::relayoutGroups()
{
    // The width of the whole window counts, not that of this page: at 1280 the fields of a group
    // stand side by side, at 1024 they are stacked.
    const bool wide = window()->width() >= kWideWindow;
    for (QWidget *row : std::as_const(m_groups))
        static_cast<QBoxLayout *>(row->layout())->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// --- Loading ----------------------------------------------------------------------

void MovementEditorPage::load()
{
    m_area->showLoading();
    const MovementKind &kind = m_kind;
    // All the opening reads share one job, so the page has a single outcome: everything is shown
    // or one error is. The job captures the kind by reference and not the page, so the kind must
    // outlive it.
    dbRead(
        this,
        [&kind](AppDatabase &db) {
            Loaded data;
            data.number = proposeVoucherNumber(db, kind.table, kind.numberColumn, kind.prefix);
            data.offices = listOffices(db);
            if (kind.kind == u"decharge")
                data.nearest = nearestExpiryByProduct(db);
            data.products = listMovementProducts(db, kind, std::nullopt);
            return data;
        },
        [this](DbOutcome<Loaded> &outcome) {
            if (!outcome.ok()) {
                m_area->showError(outcome.errorText());
                return;
            }
            loaded(std::move(outcome.value()));
        });
    // load() runs again at each retry and passes here every time. Without the unique connection a
    // second retry would start two loads, the next one more still.
    connect(m_area, &LoadArea::retryRequested, this, &MovementEditorPage::load, Qt::UniqueConnection);
}

void MovementEditorPage::loaded(Loaded data)
{
    m_number->setText(data.number);
    m_offices = std::move(data.offices);
    m_nearest = std::move(data.nearest);
    if (m_office) {
        QStringList labels;
        for (const TextRow &office : std::as_const(m_offices))
            labels.append(officeLabel(office));
        // The labels keep the order of m_offices, because the option number reported by the picker
        // is used directly as an index into that list.
        m_office->setMatchRule(SearchPicker::containing(labels));
        m_office->setOptionCount(int(m_offices.size()));
    }
    if (m_provenanceBox) {
        m_provenanceBox->clear();
        // The store comes first and carries no data; chooseProvenance() reads that absence as the
        // store, and retranslate() relies on it being entry 0.
        m_provenanceBox->addItem(inv::tr(u"mvt_magasin"));
        for (const TextRow &office : std::as_const(m_offices))
            m_provenanceBox->addItem(officeLabel(office), office.text(u"id").toLongLong());
    }
    setProducts(std::move(data.products));

    // The expiry alerts' "Réformer": one store line of that product and lot.
    if (isWriteOff() && m_argument.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap entries = m_argument.toMap();
        m_writeOffMotif->setCurrentIndex(int(writeOffMotifs().indexOf(QStringLiteral("peremption"))));
        const QVariant lot = entries.value(QStringLiteral("lot"));
        // Must come after setProducts(), whose call to reloadLots() clears m_pendingLot. addLine()
        // below takes the lot from this member, so setting it earlier would lose it. A null lot
        // counts as none.
        m_pendingLot = lot.isValid() && !lot.isNull() ? std::optional<qint64>(lot.toLongLong()) : std::nullopt;
        const QString product = entries.value(QStringLiteral("produit")).toString();
        // The product is looked up by the text of its id among the products just listed. If it is
        // not there, no line is added; if the argument gives no quantity, the line gets 1.
        for (int i = 0; i < m_products.size(); ++i) {
            if (QString::number(m_products[i].id) == product) {
                const QVariant quantity = entries.value(QStringLiteral("quantite"));
                addLine(i, quantity.isValid() ? roundQuantity(quantity.toDouble()) : 1.0);
                break;
            }
        }
        // addLine() clears the lot once it has added a line. When no product matched, this keeps
        // the leftover lot from being attached to the next line entered by hand.
        m_pendingLot.reset();
    }
    // While this flag is set, save() does nothing and retranslate() leaves the date and the lines
    // alone, so both are drawn right after it falls.
    m_loading = false;
    refreshDate();
    refreshLines();
    m_area->showContent();
    relayoutGroups();
}

void MovementEditorPage::reloadProducts()
{
    // Numbers the reads so that a late answer cannot replace a newer list. After two quick choices
    // the counter stands at 2, and the answer carrying 1 is dropped.
    const int request = ++m_productsRequest;
    const MovementKind &kind = m_kind;
    // Whose stock is listed: for a write-off the provenance, where nullopt stands for the store;
    // otherwise the chosen office, if there is one.
    const std::optional<qint64> office =
        isWriteOff() ? m_provenance
                     : (m_chosenOffice ? std::optional<qint64>(m_offices[*m_chosenOffice].text(u"id").toLongLong())
                                       : std::nullopt);
    dbRead(
        this, QStringLiteral("produits"), [&kind, office](AppDatabase &db) { return listMovementProducts(db, kind, office); },
        [this, request](DbOutcome<QList<MovementProduct>> &outcome) {
            if (request != m_productsRequest)
                return; // another office or provenance was chosen since
            if (!outcome.ok()) {
                showMessage(this, inv::tr(u"erreur_db") + outcome.errorText(), false);
                return;
            }
            setProducts(std::move(outcome.value()));
        });
}

void MovementEditorPage::setProducts(QList<MovementProduct> products)
{
    m_products = std::move(products);
    // The selection is an index into the list just replaced. It must go before reloadLots() runs,
    // which would otherwise look up the lots of whatever product now has that position.
    m_selected.reset();
    QStringList texts;
    texts.reserve(m_products.size());
    // Code and name are joined into one text per product, so a search can find either. The order
    // follows m_products, as option numbers index that list.
    for (const MovementProduct &p : std::as_const(m_products))
        texts.append(p.code + u' ' + p.name);
    m_product->setMatchRule(SearchPicker::containing(texts));
    m_product->setOptionCount(int(m_products.size()));
    reloadLots();
}

// --- Choices ----------------------------------------------------------------------

void MovementEditorPage::chooseOffice(int option)
{
    // For a return the product list depends on the office, so the product entered is cleared and
    // the list read again. A hand-over keeps the list read at the opening, whichever office
    // receives the goods.
    m_chosenOffice = option;
    if (isReturn()) {
        m_product->clear();
        reloadProducts();
    }
}

void MovementEditorPage::chooseProvenance(int index)
{
    const QVariant office = m_provenanceBox->itemData(index);
    m_provenance = office.isValid() ? std::optional<qint64>(office.toLongLong()) : std::nullopt;
    m_selected.reset();
    m_product->clear();
    // The old list goes at once rather than when the answer arrives, so nothing from the former
    // place can be added in the meantime. The option count has to drop with it, because the
    // picker's text callbacks index m_products without a check.
    m_products.clear();
    m_product->setOptionCount(0);
    reloadLots();
    reloadProducts();
}

void MovementEditorPage::chooseProduct(int option)
{
    m_selected = option;
    reloadLots();
}

// The purchase lots a write-off from the store may name, for the selected
// product; the first entry names no particular lot.
void MovementEditorPage::reloadLots()
{
    if (!m_lot)
        return;
    // Counted before the early return below on purpose: when the selection is merely withdrawn, no
    // new read starts, yet the answer still under way for the former product must be ignored.
    const int request = ++m_lotsRequest;
    // A lot belongs to one product, so a changed selection voids the lot chosen before.
    m_pendingLot.reset();
    m_lots.clear();
    m_lot->clear();
    m_lot->addItem(inv::tr(u"mvt_sans_lot"));
    // Lots are offered only for a selected product taken from the store. With an office as
    // provenance the field is hidden and the line names no lot.
    const bool offered = !m_provenance && m_selected;
    m_lotField->setVisible(offered);
    if (!offered)
        return;
    const qint64 product = m_products[*m_selected].id;
    dbRead(
        this, QStringLiteral("lots"), [product](AppDatabase &db) { return productLotsInStore(db, product); },
        [this, request](DbOutcome<QList<StockLot>> &outcome) {
            // A failed read is not reported; the box then keeps its first entry alone, and the
            // line can still be added without a lot.
            if (request != m_lotsRequest || !outcome.ok())
                return;
            m_lots = std::move(outcome.value());
            for (const StockLot &lot : std::as_const(m_lots)) {
                QString text = isolateLtr(lot.voucherNumber);
                if (!lot.expiry.isEmpty())
                    text += QStringLiteral(" — ") + isolateLtr(displayDate(lot.expiry));
                text += QStringLiteral(" — ") + formatQuantity(lot.remaining) + u' ' + lot.unit;
                // The item data is what the user's choice puts into m_pendingLot, and it ends up
                // as the line's lotId.
                m_lot->addItem(text, *lot.lineId);
            }
        });
}

// Adds one unit of the product whose code is exactly the text, ignoring case and surrounding
// blanks: " ab12 " finds "AB12". The quantity field is not consulted. Returns false, with nothing
// added, when the text is blank or no listed product has that code.
bool MovementEditorPage::addExactCode(const QString &text)
{
    const QString code = text.trimmed().toLower();
    if (code.isEmpty())
        return false;
    for (int i = 0; i < m_products.size(); ++i) {
        if (m_products[i].code.toLower() == code) {
            addLine(i, 1.0);
            return true;
        }
    }
    return false;
}

// --- Lines ------------------------------------------------------------------------

void MovementEditorPage::addLine(std::optional<int> product, std::optional<double> quantity)
{
    if (!canModify(m_kind.voucherPage))
        return;
    // An argument takes precedence over the form: the expiry prefill and addExactCode() pass both
    // values, while the button and the Enter key pass none and so use the selection and the
    // quantity field.
    const std::optional<int> index = product ? product : m_selected;
    if (!index || *index < 0 || *index >= m_products.size()) {
        showMessage(this, inv::tr(u"achats_err_produit"), false);
        return;
    }
    const MovementProduct &chosen = m_products[*index];
    const std::optional<double> amount = quantity ? quantity : parseDecimal(m_quantity->text());
    // The rounded amount is tested, so one too small to survive rounding is refused as zero.
    // Writing the test as "not greater than 0" also rejects a NaN, which "less than or equal to 0"
    // would let through.
    if (!amount || !(roundQuantity(*amount) > 0) || !isQuantityWithinLimit(*amount)) {
        showMessage(this, inv::tr(u"achats_err_quantite") + nameDetail(chosen.name), false);
        return;
    }
    const double q = roundQuantity(*amount);
    const std::optional<qint64> office = isWriteOff() ? m_provenance : std::nullopt;
    const std::optional<qint64> lot = isWriteOff() ? m_pendingLot : std::nullopt;
    // Product, office and lot must all agree for two entries to share a row. The same product
    // taken from two lots therefore stays on two rows, and saveMovement() receives them as
    // separate lines.
    auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const LineRow &row) {
        return row.line.productId == chosen.id && row.line.officeId == office && row.line.lotId == lot;
    });
    if (same != m_rows.end()) {
        // A row showing 3 to which 2 are added shows 5. The sum starts from the text, which may
        // have been edited since, and a text that cannot be read counts as 0. Only the text is
        // updated, as save() derives line.quantity from it; parseDecimal() must therefore accept
        // what formatQuantity() writes.
        same->quantityText =
            formatQuantity(roundQuantity(parseDecimal(same->quantityText).value_or(0) + q));
    } else {
        LineRow row;
        row.line.productId = chosen.id;
        row.line.productCode = chosen.code;
        row.line.productName = chosen.name;
        row.line.productType = chosen.type;
        row.line.unitName = chosen.unit;
        row.line.quantity = q;
        row.line.officeId = office;
        row.line.lotId = lot;
        if (isWriteOff())
            row.line.officeLabel = office ? officeText(*office) : inv::tr(u"mvt_magasin");
        // Taken when the row is created; product lists read later do not change it.
        row.available = chosen.available;
        row.quantityText = formatQuantity(q);
        m_rows.append(row);
    }
    // Ready for the next line.
    m_selected.reset();
    m_pendingLot.reset();
    m_product->clear();
    m_quantity->setText(QStringLiteral("1"));
    // With the selection gone, this empties the lot box and hides it until a product is chosen
    // again.
    reloadLots();
    refreshLines();
}

void MovementEditorPage::removeLine(int row)
{
    // Buttons hold their row number, so the range is checked first. The redraw afterwards
    // renumbers them: once row 0 is removed, the former row 1 answers to 0.
    if (row < 0 || row >= m_rows.size() || !canModify(m_kind.voucherPage))
        return;
    m_rows.removeAt(row);
    refreshLines();
}

QString MovementEditorPage::officeText(qint64 officeId) const
{
    // Gives an empty string for an office that is not in the list.
    for (const TextRow &office : m_offices) {
        if (office.text(u"id").toLongLong() == officeId)
            return officeLabel(office);
    }
    return QString();
}

QString MovementEditorPage::provenanceText(const MovementLine &line) const
{
    QString text = line.officeId ? officeText(*line.officeId) : inv::tr(u"mvt_magasin");
    if (line.lotId)
        text += QStringLiteral("  (") + inv::tr(u"mvt_lot") + u')';
    return text;
}

// Rebuilds the whole table from m_rows, with new quantity fields each time. Call it after any
// change to the rows or the language, and put whatever must survive into m_rows beforehand.
void MovementEditorPage::refreshLines()
{
    // The quantity fields go with the model's rows; they lose their keys at
    // once so that nothing finds a stale one.
    for (QLineEdit *edit : std::as_const(m_quantityEdits)) {
        edit->setObjectName(QString());
        edit->hide();
    }
    m_quantityEdits.clear();

    QStringList headers{inv::tr(u"achats_produit")};
    if (isWriteOff())
        headers.append(inv::tr(u"mvt_provenance"));
    headers << inv::tr(u"mvt_disponible") << inv::tr(u"col_quantite") << inv::tr(u"col_actions");
    for (QString &header : headers)
        header = header.toUpper();
    // Counted from the end, because only a write-off has the provenance column: its five headers
    // give columns 3 and 4, the four headers of the other kinds give 2 and 3.
    const int quantityColumn = int(headers.size()) - 2;
    const int actionColumn = int(headers.size()) - 1;
    m_table->setHeaders(headers);
    m_table->setEmptyText(inv::tr(u"achats_aucune_ligne"));

    QList<TableRow> rows;
    for (const LineRow &row : std::as_const(m_rows)) {
        TableRow cells{{row.line.productName + u'\n' + isolateLtr(row.line.productCode), std::nullopt}};
        if (isWriteOff())
            cells.append({provenanceText(row.line), std::nullopt});
        cells.append({formatQuantity(row.available) + u' ' + row.line.unitName, std::nullopt});
        // The last two cells stay empty: the quantity field and the delete button take their
        // place.
        cells.append({QString(), std::nullopt});
        cells.append({QString(), std::nullopt});
        rows.append(cells);
    }
    const bool modifiable = canModify(m_kind.voucherPage);
    m_table->setActionColumn(actionColumn, [this, modifiable](int row) {
        return QList<RowAction>{{QStringLiteral("mvt_supprimer_") + QString::number(row), QStringLiteral("delete"),
                                 theme::kError, inv::tr(u"supprimer"), [this, row] { removeLine(row); }, modifiable}};
    });
    m_table->setRows(rows);
    QHeaderView *header = m_table->view()->horizontalHeader();
    // The column may be wider but not narrower than its field needs: 90 becomes 134, while 160
    // stays.
    header->resizeSection(quantityColumn, qMax(header->sectionSize(quantityColumn), kQuantityWidth + 24));
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *cell = new QWidget;
        auto *cl = new QHBoxLayout(cell);
        cl->setContentsMargins(4, 0, 4, 0);
        auto *edit = new QLineEdit(m_rows[i].quantityText, cell);
        edit->setObjectName(QStringLiteral("mvt_ligne_quantite_") + QString::number(i));
        edit->setFixedWidth(kQuantityWidth);
        // Each edit goes straight into the row, so a redraw keeps even a half-typed quantity; it
        // is parsed only when needed. The field knows its row by index, and the check covers one
        // that outlives its row.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            if (i < m_rows.size())
                m_rows[i].quantityText = text;
        });
        cl->addWidget(edit);
        cl->addStretch(1);
        // Possible only after setRows(), since the index must exist in the model. The view takes
        // ownership of the cell, and the field in it goes with it.
        m_table->view()->setIndexWidget(m_table->model()->index(i, quantityColumn), cell);
        m_quantityEdits.append(edit);
    }
    if (!modifiable)
        setInputsReadOnly(m_table);
    // Two lines of text (name, code) in every font, Arabic's included.
    m_table->view()->verticalHeader()->setDefaultSectionSize(kLineHeight);
    // The table is given its full height so that the page scrolls instead of the table. There is
    // room for two rows at least: none or two give 44 + 128 + 6 = 178, three give 242.
    m_table->setFixedHeight(44 + kLineHeight * int(qMax<qsizetype>(2, m_rows.size())) + 6);
}

// --- Date -------------------------------------------------------------------------

void MovementEditorPage::refreshDate()
{
    m_dateField->setText(isolateLtr(formatDateTime(m_date)));
}

void MovementEditorPage::pickDate()
{
    pickDateTime(this, m_date, [this](const QString &stored) {
        // A text that cannot be parsed leaves the date as it was.
        if (const std::optional<QDateTime> chosen = parseDateTime(stored)) {
            m_date = *chosen;
            refreshDate();
        }
    });
}

// --- Saving -----------------------------------------------------------------------

void MovementEditorPage::save()
{
    // A second click while a save is running would otherwise send the same voucher twice.
    if (m_saving || m_loading)
        return;
    // The texts are the true quantities, so line.quantity is brought up to date here. The first
    // unreadable one stops the save with its product named; m_saving is not yet set, so returning
    // needs no cleanup.
    for (LineRow &row : m_rows) {
        const std::optional<double> quantity = parseDecimal(row.quantityText);
        if (!quantity) {
            showMessage(this, inv::tr(u"achats_err_quantite") + nameDetail(row.line.productName),
                        false);
            return;
        }
        row.line.quantity = roundQuantity(*quantity);
    }
    if (m_office) {
        // An office typed in full counts as chosen.
        const QString typed = m_office->text().trimmed().toLower();
        // The chosen index holds only while the field still shows that office's label, ignoring
        // case. If the text was changed, the list is searched for it, and a text that matches no
        // office leaves the voucher without one.
        if (!m_chosenOffice || officeLabel(m_offices[*m_chosenOffice]).toLower() != typed) {
            m_chosenOffice.reset();
            for (int i = 0; i < m_offices.size(); ++i) {
                if (officeLabel(m_offices[i]).toLower() == typed) {
                    m_chosenOffice = i;
                    break;
                }
            }
        }
    }
    m_saving = true;
    updateValider();
    MovementVoucher voucher;
    voucher.number = m_number->text();
    voucher.date = formatTimestamp(m_date);
    if (m_chosenOffice)
        voucher.officeId = m_offices[*m_chosenOffice].text(u"id").toLongLong();
    voucher.motif = motif();
    if (isWriteOff()) {
        voucher.pvNumber = m_pv->text();
        voucher.observations = m_observations->text();
    }
    for (const LineRow &row : std::as_const(m_rows))
        voucher.lines.append(row.line);
    const MovementKind &kind = m_kind;
    // The job works on its own copy of the voucher, so lines edited while it runs do not alter
    // what is being saved.
    dbCall(
        this, [&kind, voucher](AppDatabase &db) { return saveMovement(db, kind, voucher); },
        [this](const DbOutcome<ActionResult> &outcome) {
            m_saving = false;
            updateValider();
            const ActionResult result = actionResultOf(outcome);
            // Success without a value is treated as a failure too, since the id is needed to open
            // the detail page. The rows stay in place, and with m_saving cleared the user can try
            // again.
            if (!result.ok || !result.value) {
                showMessage(this, resultMessage(result), false);
                return;
            }
            showMessage(this, inv::tr(result.messageKey));
            // Set before navigating, or the leave check would ask about lines that are already
            // saved.
            m_saved = true;
            // A return, for example, leads to "/historique_retour_detail", with the new voucher's
            // id as the argument.
            navigateTo(this, QStringLiteral("/historique_") + m_kind.kind.toString() + QStringLiteral("_detail"),
                       QVariant::fromValue<qint64>(*result.value));
        });
}

void MovementEditorPage::updateValider()
{
    // Without the right to modify the page the save is not offered (the
    // write guard would refuse it anyway).
    m_valider->setEnabled(!m_saving && canModify(m_kind.voucherPage));
}

// --- Language ---------------------------------------------------------------------

void MovementEditorPage::retranslate()
{
    for (const auto &[label, key] : std::as_const(m_labels))
        label->setText(inv::tr(key));
    // The text is built from the stored key, so "peremption" shows the translation of
    // "motif_peremption". Changing the item texts in place keeps the current choice.
    if (m_writeOffMotif) {
        for (int i = 0; i < m_writeOffMotif->count(); ++i)
            m_writeOffMotif->setItemText(i, inv::tr(QStringLiteral("motif_") + m_writeOffMotif->itemData(i).toString()));
        m_writeOffMotif->setPlaceholderText(inv::tr(u"mvt_motif"));
    }
    // Only the first entry is a translated word; the others are office labels and stay as they
    // are.
    if (m_provenanceBox && m_provenanceBox->count() > 0)
        m_provenanceBox->setItemText(0, inv::tr(u"mvt_magasin"));
    if (m_lot && m_lot->count() > 0)
        m_lot->setItemText(0, inv::tr(u"mvt_sans_lot"));
    m_add->setText(inv::tr(u"ajouter").toUpper());
    m_valider->setText(inv::tr(u"achats_valider").toUpper());
    if (!m_loading) {
        // addLine() copied the store's name into the line in the language of that moment, so it is
        // copied again here. Lines from an office keep their label.
        for (LineRow &row : m_rows) {
            if (isWriteOff() && !row.line.officeId)
                row.line.officeLabel = inv::tr(u"mvt_magasin");
        }
        refreshDate();
        // The redraw renews the headers and the provenance texts; quantities typed so far are
        // kept, as they live in m_rows.
        refreshLines();
    }
}

} // namespace inv
