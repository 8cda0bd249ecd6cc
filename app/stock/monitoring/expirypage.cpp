/*
 * Lists the dated lots with their state and lets the user filter, search and write off expired
 * ones. reload fetches lots and delay on the worker, showLots derives one state per lot and hands
 * the table functions that build cells and buttons on demand, and applyFilter then chooses which
 * rows are visible. A lot is known everywhere by its index in m_data.lots, and m_states and
 * m_searchTexts follow the same order, so they are renewed whenever the lots change. For an
 * administrator, saving a new delay reloads the page, since every state may change with it.
 */
#include "stock/monitoring/expirypage.h"

#include "common/exportbutton.h"
#include "common/datatablecard.h"
#include "common/loadarea.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "frame/flowlayout.h"
#include "frame/messagebar.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace inv {

namespace {

const QColor kSoon(0xFD, 0x7E, 0x14);

// Everything that is neither expired nor soon falls to the success colour, an empty state
// included; its cell has no text, so the colour does not show.
QColor stateColor(QStringView state)
{
    if (state == kExpiryExpired)
        return theme::kError;
    if (state == kExpirySoon)
        return kSoon;
    return theme::kSuccess;
}

} // namespace

// --- Delay dialog --------------------------------------------------------------

AlertDelayDialog::AlertDelayDialog(int current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogue_delai"));
    setWindowTitle(inv::tr(this, u"per_delai"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *title = new QLabel(inv::tr(this, u"per_delai"), this);
    title->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(title);
    auto *row = new QHBoxLayout;
    m_field = new QLineEdit(QString::number(current), this);
    m_field->setObjectName(QStringLiteral("per_delai_champ"));
    // Digits, and a leading minus so that "-3" is seen and refused rather
    // than silently read as 3.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), m_field));
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_field->setMinimumWidth(160);
    row->addWidget(m_field, 1);
    row->addWidget(new QLabel(inv::tr(this, u"per_jours"), this));
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(inv::tr(this, u"annuler"), this);
    cancel->setObjectName(QStringLiteral("per_delai_annuler"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *save = new QPushButton(inv::tr(this, u"enregistrer"), this);
    save->setObjectName(QStringLiteral("per_delai_enregistrer"));
    save->setProperty("variant", QStringLiteral("filled"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // The value is stored before accept, because the page reads it in its handler for the
        // accepted signal. The dialog closes even when the text is refused; the page then shows
        // the message.
        m_value = parseAlertDelay(m_field->text());
        accept();
    });
}

// --- Page ------------------------------------------------------------------------

ExpiryPage::ExpiryPage(QWidget *parent)
    : QWidget(parent), m_filter(expiryFilters().front().toString()),
      // The write-off editor is open to whoever may modify it (modifying
      // implies seeing).
      m_canWriteOff(canModify(u"bon_reforme"))
{
    setObjectName(QStringLiteral("page_peremptions"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_chips = new QWidget(content);
    auto *chips = new FlowLayout(m_chips, 8, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (QStringView filter : expiryFilters()) {
        auto *chip = new QPushButton(m_chips);
        // This name has two uses: the part after the prefix tells applyFilter which chip to check,
        // and the whole name is the translation key of the chip's text.
        chip->setObjectName(QStringLiteral("per_filtre_") + filter.toString());
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border: 1px solid #CED4DA; border-radius: 15px; padding: 6px 14px;"
            " min-height: 18px; }"
            "QPushButton:checked { background: #E8EBFC; border-color: %1; color: %1; }")
                                .arg(theme::kAccent.name()));
        // An owned copy for the handler, which runs long after this loop has ended.
        const QString value = filter.toString();
        connect(chip, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        chips->addWidget(chip);
    }
    layout->addWidget(m_chips);
    m_search = createSearchBox(content);
    connect(m_search, &QLineEdit::textChanged, this, &ExpiryPage::applyFilter);
    layout->addWidget(m_search);
    m_table = new DataTableCard(content);
    layout->addWidget(m_table, 1);

    m_area = new LoadArea(content, this);
    connect(m_area, &LoadArea::retryRequested, this, &ExpiryPage::reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);

    // For other users m_delayButton is never created here, which is why each later use tests it
    // first.
    if (isAdmin()) {
        m_delayButton = new QPushButton(materialIcon(QStringLiteral("settings"), theme::kAccent), QString(), this);
        m_delayButton->setObjectName(QStringLiteral("per_regler"));
        m_delayButton->setProperty("variant", QStringLiteral("text"));
        m_delayButton->setCursor(Qt::PointingHandCursor);
        m_delayButton->hide(); // once the load has succeeded
        connect(m_delayButton, &QPushButton::clicked, this, &ExpiryPage::openDelayDialog);
    }
    connect(&AppState::instance(), &AppState::languageChanged, this, &ExpiryPage::retranslate);
    // Run before the load so that the chips and the search box have their texts while the lots are
    // being read.
    retranslate();
    reload();
}

QWidget *ExpiryPage::create()
{
    auto *page = new ExpiryPage;
    auto *exporter = new ExportButton(page->table(), QStringLiteral("menu_peremptions"), page);
    // One kind per column, in the order of the headers set by showLots: product, origin, expiry,
    // days left, remaining quantity, state. A column added there needs its kind here, at the same
    // place.
    QList<ExportKind> kinds{ExportKind::Text, ExportKind::Text, ExportKind::Date, ExportKind::Quantity,
                            ExportKind::Quantity, ExportKind::Text};
    // Uses the same test as the headers and the cells; otherwise every kind would be one column
    // off.
    if (page->m_canWriteOff)
        kinds.prepend(ExportKind::Text); // the actions column, left out
    exporter->setColumnKinds(kinds);
    QList<QWidget *> actions{exporter};
    if (page->delayButton())
        actions.append(page->delayButton());
    return new PageFrame(QStringLiteral("menu_peremptions"), QStringLiteral("peremptions"), page, actions);
}

void ExpiryPage::reload()
{
    m_loading = true;
    // While this is false applyFilter leaves the rows alone and the delay dialog does not open, so
    // neither works on lots about to be replaced.
    m_loaded = false;
    if (m_delayButton)
        m_delayButton->hide();
    loadInto(
        m_area, this, kPageLoad, [](AppDatabase &db) { return loadExpiryPage(db); },
        [this](ExpiryPageData &data) {
            m_data = std::move(data);
            m_loaded = true;
            showLots();
        },
        [this] { m_loading = false; });
}

void ExpiryPage::showLots()
{
    // One reading of the clock serves both the states and the days left, so a load that spans
    // midnight cannot show a lot whose two columns disagree.
    const QDateTime now = appNow();
    m_states.clear();
    m_states.reserve(m_data.lots.size());
    // Appended in the order of the lots, so that m_states[i] belongs to m_data.lots[i].
    for (const StockLot &lot : std::as_const(m_data.lots))
        m_states.append(expiryState(lot, now, m_data.delay));
    // The old texts belong to the previous lots. They are rebuilt by applyFilter at the first
    // search, which spares the work when nobody searches.
    m_searchTexts.clear();

    // The actions first, as on the products list: "Réformer" stays in view
    // however wide the other columns are.
    QStringList headers{inv::tr(u"achats_produit"), inv::tr(u"inv_origine"), inv::tr(u"achats_peremption"),
                        inv::tr(u"per_jours_restants"), inv::tr(u"pni_restant"), inv::tr(u"col_etat")};
    if (m_canWriteOff)
        headers.prepend(inv::tr(u"col_actions"));
    m_table->setHeaders(headers);
    // The actions take column 0, or -1 for no such column when the user may not write off. The
    // function is called with a lot's index and gives a button to expired lots only; the bounds
    // are tested before either list is read.
    m_table->setActionColumn(m_canWriteOff ? 0 : -1, [this](int index) {
        QList<RowAction> actions;
        if (index >= 0 && index < m_data.lots.size() && m_states[index] == kExpiryExpired) {
            actions.append(RowAction{writeOffButtonKey(m_data.lots[index]), QStringLiteral("delete_sweep"),
                                     theme::kError, inv::tr(u"per_reformer"), [this, index] { writeOff(index); }});
        }
        return actions;
    });
    // Cells made when a row is first shown: a long list shows its first
    // rows at once.
    m_table->setRows(int(m_data.lots.size()), [this, now](int index) {
        const StockLot &lot = m_data.lots[index];
        const QString &state = m_states[index];
        const std::optional<qint64> days = daysLeft(lot, now);
        TableRow cells;
        // An empty cell holds the place of the buttons, so that the six cells below stay under
        // their own headers: the product is column 1 with actions and column 0 without.
        if (m_canWriteOff)
            cells.append(TableCell{});
        cells += TableRow{
            TableCell{lot.name + QStringLiteral("  (") + isolateLtr(lot.code) + u')', std::nullopt},
            TableCell{lot.lineId ? isolateLtr(lot.voucherNumber) : inv::tr(u"mvt_stock_initial"), std::nullopt},
            TableCell{isolateLtr(displayDate(lot.expiry)), std::nullopt},
            // A left-to-right mark ahead keeps the minus sign before the digits.
            TableCell{days ? isolateLtr(QChar(0x200E) + QString::number(*days)) : QString(), std::nullopt},
            TableCell{formatQuantity(lot.remaining) + u' ' + lot.unit, std::nullopt},
            TableCell{state.isEmpty() ? QString() : inv::tr(QStringLiteral("per_") + state),
                      CellStyle{true, 0, stateColor(state)}},
        };
        return cells;
    });
    if (m_delayButton)
        m_delayButton->show();
    // Puts the delay just loaded on the settings button, which still showed the former one.
    retranslate();
    m_area->showContent();
    // Comes after the states and the rows are set, because it reads the first and narrows the
    // second. It also brings back the filter and search in force before a reload.
    applyFilter();
}

void ExpiryPage::setFilter(const QString &filter)
{
    m_filter = filter;
    // A checkable button flips itself when clicked, so pressing the active chip would leave none
    // checked. Setting every chip from m_filter keeps exactly one checked.
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName() == QStringLiteral("per_filtre_") + m_filter);
    applyFilter();
}

void ExpiryPage::applyFilter()
{
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName() == QStringLiteral("per_filtre_") + m_filter);
    // The chips follow the filter even before the lots arrive, but there are no states to test
    // yet; showLots calls again once they are ready.
    if (!m_loaded)
        return;
    // Lower case to match lotSearchText; a text made only of spaces becomes empty and counts as no
    // search.
    const QString needle = m_search->text().trimmed().toLower();
    if (!needle.isEmpty() && m_searchTexts.isEmpty()) {
        m_searchTexts.reserve(m_data.lots.size());
        for (const StockLot &lot : std::as_const(m_data.lots))
            m_searchTexts.append(lotSearchText(lot));
    }
    // Holds indexes into m_data.lots, in their loaded order. With states perime, valide, bientot,
    // the filter "alertes" and no search keep 0 and 2; a search found only in the third lot leaves
    // 2.
    QList<int> shown;
    for (int i = 0; i < int(m_data.lots.size()); ++i) {
        if (passesExpiryFilter(m_filter, m_states[i]) && (needle.isEmpty() || m_searchTexts[i].contains(needle)))
            shown.append(i);
    }
    m_table->setVisibleRows(std::move(shown));
}

void ExpiryPage::retranslate()
{
    m_area->retranslate();
    m_search->setPlaceholderText(inv::tr(u"produits_recherche"));
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>())
        chip->setText(inv::tr(chip->objectName()));
    m_table->setEmptyText(inv::tr(u"per_vide"));
    if (m_delayButton) {
        // Before the first load this holds the default delay, but the button is hidden until the
        // real one has been read.
        m_delayButton->setText(inv::tr(u"per_delai") + QStringLiteral(" : ") + isolateLtr(QString::number(m_data.delay))
                               + u' ' + inv::tr(u"per_jours"));
    }
}

void ExpiryPage::openDelayDialog()
{
    if (!m_delayButton || !m_loaded)
        return;
    auto *dialog = new AlertDelayDialog(m_data.delay, this);
    // The dialog lives on the heap and frees itself on closing, since open returns at once and
    // this function ends while it is still on screen.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::optional<int> days = dialog->value();
        // An empty text, a lone minus, "-3" or a number too large for int reaches this point as no
        // value, because parseAlertDelay takes digits only. Zero is accepted.
        if (!days || *days < 0) {
            // Nothing changes, and the user is told why.
            showMessage(this, inv::tr(u"per_err_delai"), false);
            return;
        }
        // A plain copy goes to the worker, so the save does not depend on the dialog, which is
        // closing.
        const int value = *days;
        // Disabled during the save so that a second change cannot be started before the first has
        // answered; it is enabled again whether the save succeeds or fails.
        m_delayButton->setEnabled(false);
        dbCall(this, [value](AppDatabase &db) { return saveAlertDelay(db, value); },
               [this](const DbOutcome<ActionResult> &outcome) {
                   m_delayButton->setEnabled(true);
                   const ActionResult result = actionResultOf(outcome);
                   // The lots are read again and their states worked out with the new delay. After
                   // a refusal the page keeps what it shows and only gives the message.
                   if (result.ok)
                       reload();
                   else
                       showMessage(this, resultMessage(result), false);
               });
    });
    dialog->open();
}

void ExpiryPage::writeOff(int index)
{
    if (index < 0 || index >= m_data.lots.size())
        return;
    // Nothing is written here: the lot only supplies the starting values of the write-off editor
    // that opens.
    navigateTo(this, QStringLiteral("/bon_reforme"), writeOffArguments(m_data.lots[index]));
}

} // namespace inv
