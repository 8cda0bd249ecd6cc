/*
 * Shows the establishment record as a table of properties and, with the modify right, lets the
 * user edit or clear it. The constructor ends by calling reload, whose result lands in m_record
 * and is drawn by showRecord. A successful save, or any answer to a confirmed clearing, leads back
 * to reload, so the table shows what the database holds and not what was typed. m_loaded tells
 * retranslate whether a record is drawn, while m_editing and m_clearing each lock their own
 * button.
 */
#include "reference/establishmentpage.h"

#include "common/consultation.h"
#include "common/busyindicator.h"
#include "common/datatablecard.h"
#include "common/entityformdialog.h"
#include "common/loadarea.h"
#include "frame/messagebar.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "frame/pageframe.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "reference/establishment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inv {

namespace {


const QString kPageKey = QStringLiteral("etablissement");

// The keys are also the column names of the record: openEditDialog fills the initial values under
// them, and saveEstablishment reads the submitted values by them. Renaming one here alone would
// break that match. Only nom is required, as in the rule applied on saving.
FormFields establishmentFields()
{
    FormFieldSpec nom;
    nom.key = QStringLiteral("nom");
    nom.labelKey = QStringLiteral("col_nom");
    nom.required = true;
    FormFieldSpec tutel;
    tutel.key = QStringLiteral("tutel");
    tutel.labelKey = QStringLiteral("etab_tutelle");
    FormFieldSpec adresse;
    adresse.key = QStringLiteral("adresse");
    adresse.labelKey = QStringLiteral("col_adresse");
    FormFieldSpec lieu;
    lieu.key = QStringLiteral("lieu");
    lieu.labelKey = QStringLiteral("etab_lieu");
    return {nom, tutel, adresse, lieu};
}

} // namespace

// The modify right is read once, when the page is built. Without it the two buttons are not
// created and their pointers stay null, which is why the other methods test them before use.
EstablishmentPage::EstablishmentPage(QWidget *parent) : QWidget(parent), m_canModify(canModify(kPageKey))
{
    setObjectName(QStringLiteral("fiche_etablissement"));
    auto *holder = new QWidget;
    auto *hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(holder);
    card->setProperty("role", QStringLiteral("carte"));
    card->setMaximumWidth(900);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(24, 20, 24, 20);
    cl->setSpacing(14);
    if (!m_canModify)
        cl->addWidget(consultationBanner(card));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(iconLabel(QStringLiteral("location_on"), 26, theme::kError, card));
    m_heading = new QLabel(card);
    m_heading->setProperty("role", QStringLiteral("titre_section"));
    heading->addWidget(m_heading, 1);
    cl->addLayout(heading);
    m_empty = new QLabel(card);
    m_empty->setObjectName(QStringLiteral("etab_vide"));
    m_empty->setProperty("role", QStringLiteral("erreur"));
    m_empty->setWordWrap(true);
    cl->addWidget(m_empty);
    // The height set below comes to 44 + 5 * 48 + 4 = 288 pixels. A property added in showRecord
    // needs 48 more, or the table no longer shows every row at once.
    m_table = new DataTableCard(card);
    // Five rows: the card shows them all without scrolling.
    m_table->setFixedHeight(44 + 5 * 48 + 4);
    cl->addWidget(m_table);
    if (m_canModify) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_edit = new QPushButton(materialIcon(QStringLiteral("edit"), Qt::white), QString(), card);
        m_edit->setObjectName(QStringLiteral("etab_modifier"));
        m_edit->setCursor(Qt::PointingHandCursor);
        m_edit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " font-weight: bold; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(theme::kEdit.name(), theme::kEdit.darker(115).name()));
        connect(m_edit, &QPushButton::clicked, this, &EstablishmentPage::openEditDialog);
        m_clear = new QPushButton(materialIcon(QStringLiteral("delete"), Qt::white), QString(), card);
        m_clear->setObjectName(QStringLiteral("etab_vider"));
        m_clear->setProperty("variant", QStringLiteral("danger"));
        m_clear->setCursor(Qt::PointingHandCursor);
        connect(m_clear, &QPushButton::clicked, this, &EstablishmentPage::startClear);
        buttons->addWidget(m_edit);
        buttons->addWidget(m_clear);
        buttons->addStretch(1);
        cl->addLayout(buttons);
    }
    hl->addWidget(card);
    hl->addStretch(1);

    m_area = new LoadArea(holder, this);
    connect(m_area, &LoadArea::retryRequested, this, &EstablishmentPage::reload);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    connect(&AppState::instance(), &AppState::languageChanged, this, &EstablishmentPage::retranslate);
    // The labels and buttons were created without text and get their first one here. m_loaded is
    // still false at this point, so no record is drawn before the first read.
    retranslate();
    reload();
}

QWidget *EstablishmentPage::create()
{
    return new PageFrame(QStringLiteral("etab_titre"), kPageKey, new EstablishmentPage);
}

void EstablishmentPage::reload()
{
    // While m_loaded is false, a language change during the read updates the labels but does not
    // redraw the old record or reveal the content early. The rows are built in the new language
    // when the record arrives.
    m_loading = true;
    m_loaded = false;
    // The reading function captures nothing because it is meant for the database worker; the
    // page's members are touched only in the two callbacks.
    loadInto(
        m_area, this, kPageLoad, [](AppDatabase &db) { return loadEstablishment(db); },
        [this](std::optional<TextRow> &record) {
            m_record = std::move(record);
            showRecord();
        },
        [this] { m_loading = false; });
}

void EstablishmentPage::retranslate()
{
    m_heading->setText(inv::tr(u"etab_details"));
    m_empty->setText(inv::tr(u"etab_vide"));
    if (m_edit)
        m_edit->setText(inv::tr(u"modifier").toUpper());
    if (m_clear)
        m_clear->setText(inv::tr(u"etab_vider").toUpper());
    m_area->retranslate();
    // The headers and property names are stored in the table as translated text, so a new language
    // means building the rows again.
    if (m_loaded)
        showRecord();
}

void EstablishmentPage::showRecord()
{
    // With no record, an empty row stands in, so the five property names are still listed under
    // the notice.
    const TextRow record = m_record.value_or(TextRow());
    const CellStyle property{true, 0, QColor()};
    const std::pair<const char16_t *, const char16_t *> properties[] = {
        {u"col_id", u"id"},         {u"col_nom", u"nom"},   {u"etab_tutelle", u"tutel"},
        {u"col_adresse", u"adresse"}, {u"etab_lieu", u"lieu"}};
    QList<TableRow> rows;
    for (const auto &[labelKey, column] : properties)
        rows.append(TableRow{TableCell{inv::tr(labelKey), property}, TableCell{record[column], std::nullopt}});
    m_table->setHeaders({inv::tr(u"etab_propriete"), inv::tr(u"etab_valeur")});
    m_table->setRows(std::move(rows));
    // The notice and the clear button are opposites: with no record the notice shows and there is
    // nothing to clear. The edit button stays in both cases, since saving also creates the record.
    m_empty->setVisible(!m_record);
    if (m_clear)
        m_clear->setVisible(m_record.has_value());
    m_loaded = true;
    m_area->showContent();
}

void EstablishmentPage::openEditDialog()
{
    // One dialog at a time: the button waits for the dialog to close.
    if (m_editing)
        return;
    // Every column is copied, including id, which has no field in the form. With no record the map
    // stays empty, and saving then inserts the first row.
    FormValues initial;
    if (m_record) {
        for (const QString &column : m_record->columns())
            initial.insert(column, (*m_record)[column]);
    }
    // The dialog passes its values and a function to call with the result. The values are captured
    // by copy, because the write may run after this callback has returned and a reference would
    // then dangle.
    auto *dialog = new EntityFormDialog(
        inv::tr(u"etab_titre"), establishmentFields(), initial,
        [this](const FormValues &values, std::function<void(const ActionResult &)> done) {
            dbCall(this, [values](AppDatabase &db) { return saveEstablishment(db, values); },
                   [done](const DbOutcome<ActionResult> &outcome) { done(actionResultOf(outcome)); });
        },
        this);
    dialog->setContentWidth(460);
    // open() returns at once, so the dialog has to delete itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &EntityFormDialog::saved, this, [this](const QString &key) {
        showMessage(this, inv::tr(key));
        reload();
    });
    // finished is emitted whether the dialog is accepted or cancelled, so the button is released
    // either way.
    setEditing(true);
    connect(dialog, &QDialog::finished, this, [this] { setEditing(false); });
    dialog->open();
}

// The flag and the button change together. The flag is needed as well because openEditDialog is
// public and can be called without a click.
void EstablishmentPage::setEditing(bool editing)
{
    m_editing = editing;
    if (m_edit)
        m_edit->setEnabled(!editing);
}

void EstablishmentPage::setClearing(bool clearing)
{
    m_clearing = clearing;
    if (m_clear)
        m_clear->setEnabled(!clearing);
}

void EstablishmentPage::startClear()
{
    // The clear button stays disabled from its click to the answer.
    if (m_clearing)
        return;
    // Locked before the question is asked, so each outcome has to unlock: a "no" does it at once,
    // a "yes" when the database has answered.
    setClearing(true);
    confirmAction(this, inv::tr(u"etab_confirmer_vider").toHtmlEscaped(), inv::tr(u"etab_vider"),
                  [self = QPointer<EstablishmentPage>(this)](bool confirmed) {
                      // The page may be destroyed while the question is open; the QPointer is then
                      // null and nothing is cleared.
                      if (!self)
                          return;
                      if (!confirmed) {
                          self->setClearing(false);
                          return;
                      }
                      dbCall(self, [](AppDatabase &db) { return clearEstablishment(db); },
                             [self](const DbOutcome<ActionResult> &outcome) {
                                 const ActionResult result = actionResultOf(outcome);
                                 // Unlocks after a failure as well as a success. The reload that
                                 // follows hides the button if the record is gone.
                                 self->setClearing(false);
                                 showMessage(self, resultMessage(result), result.ok);
                                 self->reload();
                             });
                  });
}

} // namespace inv
