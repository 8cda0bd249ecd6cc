/*
 * Shows the lots that still lack inventory numbers, takes a serial text for each unit and has the
 * numbers written. reload() fetches lots and counters; show() splits the lots into those to number
 * and those complete, and buildSlice() makes the cards over one or more turns of the event loop.
 * m_lots and m_views run in step by index, m_views being the shorter until the last slice is
 * built. A tick changes only m_lots, after which refreshProposals() and updateActions() bring
 * fields and button in line. attribute() sends a copy of the choices and reloads the page once
 * they are written.
 */
#include "stock/inventory/attributionpage.h"

#include "common/consultation.h"

#include "common/loadarea.h"
#include "common/markfreefield.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "stock/inventory/inventorywidgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace inv {

namespace {

// Unit rows built per turn of the event loop on long lists.
constexpr int kUnitsPerSlice = 150;
// One fixed width for the proposed labels lines up the serial fields beside them.
constexpr int kLabelWidth = 170;

// Text that reads as a whole number is accepted too: "12" gives 12, while "abc" or a missing key
// gives none.
std::optional<qint64> mapId(const QVariantMap &entries, const QString &key)
{
    const QVariant value = entries.value(key);
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return value.isValid() && ok ? std::optional<qint64>(id) : std::nullopt;
}

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Product names come from the database. In QLabel's default format, a name that looks like
    // markup would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The right to modify is read once, here, and holds for the life of the page. The labels are
// created empty and get their texts from retranslate(). The area and the layouts have to exist
// before the reload() that ends the constructor, since the load and show() use them.
AttributionPage::AttributionPage(std::optional<qint64> purchaseId, std::optional<qint64> productId, QWidget *parent)
    : QWidget(parent), m_purchaseId(purchaseId), m_productId(productId),
      m_canModify(canModify(u"inventorier"))
{
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("page_fond"));
    // Proposed labels in the accent colour, "-" in grey; disabled serial fields greyed.
    m_content->setStyleSheet(QStringLiteral("QLabel[proposition=\"oui\"] { color: %1; font-weight: bold; }"
                                            "QLabel[proposition=\"non\"] { color: %2; }"
                                            "QLineEdit:disabled { background: %3; color: %2; }")
                                 .arg(theme::kAccent.name(), theme::kMuted.name(), theme::kHeaderRow.name()));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Seen without the right to number: said at the top (no lot can be
    // ticked, no serial typed).
    if (!m_canModify)
        column->addWidget(consultationBanner(m_content));
    m_help = plainLabel(m_content);
    m_help->setProperty("role", QStringLiteral("muet"));
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    m_allDone = new QFrame(m_content);
    m_allDone->setObjectName(QStringLiteral("inv_tout_numerote"));
    m_allDone->setStyleSheet(QStringLiteral("QFrame#inv_tout_numerote { background: #E8F6EC; border: 1px solid %1;"
                                            " border-radius: 12px; }")
                                 .arg(theme::kSuccess.name()));
    auto *doneRow = new QHBoxLayout(m_allDone);
    doneRow->setContentsMargins(20, 16, 20, 16);
    doneRow->addWidget(iconLabel(QStringLiteral("check_circle"), 28, theme::kSuccess, m_allDone));
    m_allDoneText = plainLabel(m_allDone);
    m_allDoneText->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::kSuccess.darker(130).name()));
    m_allDoneText->setWordWrap(true);
    doneRow->addWidget(m_allDoneText, 1);
    column->addWidget(m_allDone);

    m_lotsLayout = new QVBoxLayout;
    m_lotsLayout->setSpacing(12);
    column->addLayout(m_lotsLayout);

    m_completeTitle = plainLabel(m_content);
    m_completeTitle->setProperty("role", QStringLiteral("titre_section"));
    column->addWidget(m_completeTitle);
    m_completeLayout = new QVBoxLayout;
    m_completeLayout->setSpacing(8);
    column->addLayout(m_completeLayout);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page_fond"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_content);

    m_area = new LoadArea(scroll, this);
    connect(m_area, &LoadArea::retryRequested, this, &AttributionPage::reload);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    connect(&AppState::instance(), &AppState::languageChanged, this, &AttributionPage::retranslate);
    reload();
}

QWidget *AttributionPage::create(const QVariant &argument)
{
    const QVariantMap entries =
        argument.metaType().id() == QMetaType::QVariantMap ? argument.toMap() : QVariantMap();
    const std::optional<qint64> purchase = mapId(entries, QStringLiteral("achat"));
    auto *page = new AttributionPage(purchase, mapId(entries, QStringLiteral("produit")));
    // The menu marks the page the user came from.
    auto *frame = new PageFrame(QStringLiteral("inv_titre"),
                                purchase ? QStringLiteral("historique_achat") : QStringLiteral("produits_non_inventories"),
                                page);
    frame->setObjectName(QStringLiteral("page_inventorier"));
    frame->setStyleSheet(QStringLiteral("QWidget#page_inventorier { background: %1; }").arg(theme::kBackground.name()));
    page->m_frame = frame;
    // The constructor has already called updateActions() through reload(), but without a frame it
    // returned at once. This call places the first buttons.
    page->updateActions();
    return frame;
}

void AttributionPage::reload()
{
    m_loading = true;
    ++m_generation;
    // The ids are captured by value because the load function runs on the database worker and must
    // not reach into the page. Lots and counters are read in the same job, so the proposals start
    // from the counters that go with the lots shown.
    loadInto(
        m_area, this, kPageLoad,
        [purchase = m_purchaseId, product = m_productId](AppDatabase &db) {
            Loaded loaded;
            loaded.lots = loadLots(db, purchase, product);
            loaded.counters = readCounters(db, loaded.lots);
            return loaded;
        },
        [this](Loaded &loaded) { show(std::move(loaded)); },
        [this] {
            m_loading = false;
            updateActions();
        });
    // With m_loading set, this withdraws the button that gives numbers while the lots of the
    // previous load are still held.
    updateActions();
}

void AttributionPage::show(Loaded loaded)
{
    // Drop the widgets of the previous load.
    for (QLayout *layout : {static_cast<QLayout *>(m_lotsLayout), static_cast<QLayout *>(m_completeLayout)}) {
        // takeAt() hands over the layout item but leaves its widget alive, so both are deleted. A
        // card takes its labels, fields and checkbox with it, which leaves the pointers in m_views
        // and m_completeLines dangling until they are cleared just below.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_views.clear();
    m_completeLines.clear();
    m_lots.clear();
    m_complete.clear();
    m_counters = std::move(loaded.counters);
    for (InventoryLot &lot : loaded.lots) {
        // A lot with at least one unit left starts ticked. One with quantity 5 and 5 or more units
        // numbered goes to the complete list, so buildLot() has at least one row to make for each
        // lot it is given.
        if (lot.remaining() >= 1)
            m_lots.append(LotChoice{lot, true, {}});
        else
            m_complete.append(std::move(lot));
    }
    // Makes isComplete() false until the slices have caught up; with no lot to number it is true
    // at once.
    m_builtLots = 0;

    // Makes one line with empty labels per complete lot. retranslate() fills them, pairing
    // m_completeLines with m_complete by index, so both need the same length and order.
    for (qsizetype n = m_complete.size(); n > 0; --n) {
        auto *line = new QWidget(m_content);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(4, 0, 4, 0);
        row->addWidget(iconLabel(QStringLiteral("check_circle"), 20, theme::kSuccess, line), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *text = plainLabel(line);
        QLabel *count = plainLabel(line);
        count->setProperty("role", QStringLiteral("muet"));
        texts->addWidget(text);
        texts->addWidget(count);
        row->addLayout(texts, 1);
        m_completeLayout->addWidget(line);
        m_completeLines.append(std::make_pair(text, count));
    }
    m_help->setVisible(!m_lots.isEmpty());
    m_allDone->setVisible(m_lots.isEmpty());
    m_completeTitle->setVisible(!m_complete.isEmpty());
    buildSlice();
    retranslate();
    m_area->showContent();
    // Slices may still be waiting at this point. isComplete() then keeps the button disabled, and
    // the last slice calls updateActions() again.
    updateActions();
}

void AttributionPage::buildSlice()
{
    int units = 0;
    // The limit is tested between lots, so a lot is never split and a slice can exceed it. With
    // lots of 100, 100 and 20 units, the first turn builds two lots (200 units) and the next turn
    // the third.
    while (m_builtLots < m_lots.size() && units < kUnitsPerSlice) {
        buildLot(int(m_builtLots));
        units += int(m_lots[m_builtLots].lot.remaining());
        ++m_builtLots;
    }
    // Also gives the rows just built their first label and enabled state.
    refreshProposals();
    if (m_builtLots < m_lots.size()) {
        // A zero timer lets the event loop handle waiting events between slices. With the page as
        // its context, it does not fire once the page is destroyed.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            // A reload since the timer was set has raised m_generation. Without this test, an old
            // timer could go on building beside the chain of slices started by the new load.
            if (generation == m_generation)
                buildSlice();
        });
    } else {
        updateActions();
    }
}

void AttributionPage::buildLot(int index)
{
    const InventoryLot &lot = m_lots[index].lot;
    const QString key = lotKey(lot);
    auto *card = new QFrame(m_content);
    card->setProperty("role", QStringLiteral("carte"));
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(18, 14, 18, 14);
    cl->setSpacing(8);

    LotView view;
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    // Without the right, check stays null and the lot stays selected in m_lots: its numbers are
    // still proposed, but refreshProposals() keeps the serial fields disabled.
    if (m_canModify) {
        view.check = new QCheckBox(card);
        view.check->setObjectName(QStringLiteral("inv_lot_") + key);
        view.check->setChecked(true);
        view.check->setCursor(Qt::PointingHandCursor);
        // Connected after setChecked(true), so building a card does not trigger it. The captured
        // index stays valid because the list is refilled only in show(), which deletes the cards
        // first.
        connect(view.check, &QCheckBox::toggled, this, [this, index](bool checked) {
            m_lots[index].selected = checked;
            refreshProposals();
            updateActions();
        });
        head->addWidget(view.check, 0, Qt::AlignTop);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    view.name = plainLabel(card);
    view.name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    view.origin = plainLabel(card);
    view.origin->setProperty("role", QStringLiteral("muet"));
    titles->addWidget(view.name);
    titles->addWidget(view.origin);
    head->addLayout(titles, 1);
    view.count = plainLabel(card);
    head->addWidget(view.count, 0, Qt::AlignTop);
    cl->addLayout(head);

    for (qint64 unit = 0; unit < lot.remaining(); ++unit) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        UnitRow unitRow;
        unitRow.proposal = plainLabel(card);
        unitRow.proposal->setObjectName(QStringLiteral("inv_propose_%1_%2").arg(key).arg(unit));
        unitRow.proposal->setFixedWidth(kLabelWidth);
        unitRow.serial = new QLineEdit(card);
        unitRow.serial->setObjectName(QStringLiteral("inv_sn_%1_%2").arg(key).arg(unit));
        keepFreeOfInvisibleMarks(unitRow.serial);
        unitRow.serial->setMaximumWidth(420);
        row->addWidget(unitRow.proposal);
        row->addWidget(unitRow.serial, 1);
        row->addStretch(0);
        cl->addLayout(row);
        view.units.append(unitRow);
    }
    m_lotsLayout->addWidget(card);
    m_views.append(view);
    // translateLot() reads the view from m_views, so it can run only after the append.
    translateLot(m_views.size() - 1);
}

void AttributionPage::refreshProposals()
{
    // Computed over all of m_lots, built or not, and from counters that stay unchanged, so
    // unticking a lot and ticking it again brings back the same numbers. Unticking a lot with 3
    // units left lowers the proposals of later selected lots in its category by 3.
    const QList<std::optional<qint64>> firsts = proposeNumbers(m_lots, m_counters);
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        const LotChoice &choice = m_lots[i];
        const std::optional<qint64> first = firsts[i];
        for (qsizetype unit = 0; unit < m_views[i].units.size(); ++unit) {
            const UnitRow &row = m_views[i].units[unit];
            row.proposal->setText(first ? isolateLtr(inventoryLabel(*first + unit, choice.lot)) : QStringLiteral("-"));
            const QString kind = first ? QStringLiteral("oui") : QStringLiteral("non");
            // A style sheet rule that selects on a property is not applied again when the property
            // changes, hence the unpolish and polish. They run only when the kind differs, which
            // spares the other rows on each tick; a new label passes here once.
            if (row.proposal->property("proposition").toString() != kind) {
                row.proposal->setProperty("proposition", kind);
                row.proposal->style()->unpolish(row.proposal);
                row.proposal->style()->polish(row.proposal);
            }
            // Depends on m_busy, so this method has to run again whenever that flag changes for
            // rows that stay on the page.
            row.serial->setEnabled(m_canModify && choice.selected && !m_busy);
        }
    }
}

void AttributionPage::retranslate()
{
    m_help->setText(inv::tr(this, u"inv_aide"));
    m_allDoneText->setText(inv::tr(this, u"inv_tout_numerote"));
    m_completeTitle->setText(inv::tr(this, u"inv_lots_complets"));
    for (qsizetype i = 0; i < m_views.size(); ++i)
        translateLot(i);
    for (qsizetype i = 0; i < m_completeLines.size(); ++i) {
        const InventoryLot &lot = m_complete[i];
        m_completeLines[i].first->setText(inPageDirection(this, lot.productName + QStringLiteral(" - ") + originText(lot)));
        m_completeLines[i].second->setText(
            isolateLtr(QString::number(lot.numbered) + QStringLiteral(" / ") + QString::number(lot.quantity)));
    }
    // The two buttons are null until updateActions() has run with a frame, and m_attribute also
    // whenever numbering is not offered.
    if (m_back) {
        m_back->setText(inv::tr(this, u"inv_retour"));
        setBackArrow(m_back, this, theme::kAccent);
    }
    if (m_attribute)
        m_attribute->setText(inv::tr(this, u"inv_attribuer").toUpper());
    m_area->retranslate();
}

void AttributionPage::translateLot(qsizetype index)
{
    const InventoryLot &lot = m_lots[index].lot;
    const LotView &view = m_views[index];
    view.name->setText(inPageDirection(this, lot.productName + QStringLiteral("  (") + isolateLtr(lot.productCode) + u')'));
    view.origin->setText(originText(lot));
    view.count->setText(inv::tr(this, u"inv_deja") + QStringLiteral(" : ") +
                        isolateLtr(QString::number(lot.numbered) + QStringLiteral(" / ") + QString::number(lot.quantity)));
    for (const UnitRow &row : view.units)
        row.serial->setPlaceholderText(inv::tr(this, u"inv_sn"));
}

// Replaces the frame's buttons only when there are none yet or when the numbering button has to
// appear or go; otherwise only its enabled state changes. When a load starts, for example, offer
// turns false while m_attribute is still set, so the row is rebuilt with the back button alone.
void AttributionPage::updateActions()
{
    if (!m_frame)
        return;
    const bool offer = m_canModify && !m_loading && !m_lots.isEmpty();
    if (!m_back || offer != bool(m_attribute)) {
        QList<QWidget *> actions;
        m_back = new QPushButton;
        m_back->setObjectName(QStringLiteral("inv_retour"));
        m_back->setProperty("variant", QStringLiteral("text"));
        m_back->setCursor(Qt::PointingHandCursor);
        connect(m_back, &QPushButton::clicked, this, &AttributionPage::goBack);
        actions.append(m_back);
        m_attribute = nullptr;
        if (offer) {
            m_attribute = coloredButton(QStringLiteral("inv_attribuer"), QStringLiteral("qr_code_2"), theme::kSuccess);
            connect(m_attribute, &QPushButton::clicked, this, &AttributionPage::attribute);
            actions.append(m_attribute);
        }
        m_frame->setActions(actions);
        // The new buttons need their texts in the current language. retranslate() does not call
        // back into this method, so there is no loop.
        retranslate();
    }
    if (m_attribute) {
        const bool anySelected =
            std::any_of(m_lots.cbegin(), m_lots.cend(), [](const LotChoice &choice) { return choice.selected; });
        // isComplete() is part of the condition because attribute() reads the serial fields of
        // every lot, and the last ones may not be built yet.
        m_attribute->setEnabled(!m_busy && anySelected && isComplete());
    }
}

void AttributionPage::attribute()
{
    // Tested here as well as on the button, since this method is public. An incomplete page would
    // make m_views[i] below run past the end of the list.
    if (m_busy || m_loading || !isComplete())
        return;
    // Works on a copy, so the typed texts go to the worker without being stored in m_lots.
    // Unticked lots are copied too; attributeNumbers() drops them.
    QList<LotChoice> chosen = m_lots;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        chosen[i].serials.clear();
        for (const UnitRow &row : std::as_const(m_views[i].units))
            chosen[i].serials.append(row.serial->text());
    }
    // Set before the two refreshes, which read it to disable the serial fields and the button
    // until the answer arrives.
    m_busy = true;
    refreshProposals();
    updateActions();
    dbCall(
        this, [chosen](AppDatabase &db) { return attributeNumbers(db, chosen); },
        [this](const DbOutcome<ActionResult> &outcome) {
            m_busy = false;
            if (const ActionResult result = actionResultOf(outcome); result.ok) {
                showMessage(this, inv::tr(this, u"inv_ok_attribues") + QStringLiteral(" : ") +
                                      isolateLtr(QString::number(result.value.value_or(0))));
                // The new load reads the counters again, so the next proposals start after the
                // numbers just given, and lots now full move to the complete list.
                reload();
                return;
            } else {
                showMessage(this, resultMessage(result, this), false);
            }
            // After a failure the rows are kept, with the serials already typed. With m_busy
            // cleared, these calls enable the fields and the button again.
            refreshProposals();
            updateActions();
        });
}

// A page opened for a voucher returns to that voucher, even if a product was given as well.
// Otherwise the product list comes first, and the home page stands in when the session may not
// open that list.
void AttributionPage::goBack()
{
    if (m_purchaseId)
        navigateTo(this, QStringLiteral("/historique_achat_detail"), *m_purchaseId);
    else if (canAccessRoute(QStringLiteral("/produits_non_inventories")))
        navigateTo(this, QStringLiteral("/produits_non_inventories"));
    else
        navigateTo(this, QStringLiteral("/home"));
}

QString AttributionPage::originText(const InventoryLot &lot) const
{
    // Initial stock has no voucher to name, so the year used in its labels is shown instead.
    if (!lot.lineId)
        return inv::tr(this, u"mvt_stock_initial") + QStringLiteral(" (") + isolateLtr(lot.year) + u')';
    return inv::tr(this, u"mvt_achat") + u' ' + isolateLtr(lot.voucherNumber) + QStringLiteral(" - ") +
           isolateLtr(displayTimestamp(lot.date));
}

QString AttributionPage::lotKey(const InventoryLot &lot) const
{
    return lot.lineId ? QString::number(*lot.lineId) : QStringLiteral("initial_") + QString::number(lot.productId);
}

} // namespace inv
