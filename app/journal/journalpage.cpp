/*
 * Shows the journal with its filters, a growing table, a chain check and a dialog for one entry.
 * Widget values are copied into a JournalFilter on the interface thread, handed to a database
 * read, and the outcome comes back to update the members and redraw. reload() starts again from
 * the newest entries while showMore() appends after the last row held; both end in showRows(). The
 * check keeps its state in m_check, and showCheck() draws it from there. Texts are made from that
 * state on each call, so retranslate() can redo them after a language change.
 */
#include "journal/journalpage.h"

#include "common/datatablecard.h"
#include "common/exportbutton.h"
#include "common/loadarea.h"
#include "common/periodselector.h"
#include "core/appstate.h"
#include "core/pagetable.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "data/journal.h"
#include "frame/pageframe.h"
#include "journal/journalentries.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace inv {

namespace {

// The order is shared by cellsOf(), the headers in retranslate() and the column kinds in create().
// A column added or moved here must change in all three.
enum Column { Id, Date, User, Page, Action, Record, Details };

// The record an entry names: the number or name a person knows it by,
// else its table and id.
QString recordText(const TextRow &row)
{
    // The label wins when there is one. Without it, table "clients" and id 12 give "clients #12",
    // a table alone gives its name, and no table gives an empty text.
    const QString label = row[u"libelle"];
    if (!label.isEmpty())
        return isolateData(label);
    const QString table = row[u"table_cible"];
    const QString id = row[u"id_cible"];
    if (table.isEmpty())
        return QString();
    return id.isEmpty() ? table : table + QStringLiteral(" #") + id;
}

// The cells follow the order of Column. The last one stays empty, since showRows() turns that
// column into the action column.
TableRow cellsOf(const TextRow &row)
{
    return TableRow{
        TableCell{row[u"id"], std::nullopt},
        TableCell{isolateLtr(displayTimestamp(row.get(u"horodatage"))), std::nullopt},
        TableCell{isolateData(row[u"utilisateur"]), std::nullopt},
        TableCell{journalPageText(row[u"page"]), std::nullopt},
        TableCell{journalActionText(row[u"action"]), std::nullopt},
        TableCell{recordText(row), std::nullopt},
        TableCell{},
    };
}

QComboBox *filterBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // The width has to follow the entries after the first show too: user names arrive late, and a
    // language change replaces the texts.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Refills a filter with its "all" entry and the choices, keeping the
// choice made when it is still offered.
void refill(QComboBox *box, const QString &allText, const QList<std::pair<QString, QString>> &choices)
{
    // Read before clear() loses it. The stored value is compared, not the text shown, so the
    // choice survives a change of language.
    const QString current = box->currentData().toString();
    // Clearing and refilling would otherwise emit currentIndexChanged, and each emission would run
    // reload().
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(allText, QString());
    for (const auto &[value, text] : choices)
        box->addItem(text, value);
    const int index = box->findData(current);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// Keeps two cases apart in the dialog: a side without the field gives an empty cell, a field
// recorded as null gives a dash.
QString valueText(const std::optional<QString> &value, bool present)
{
    if (!present)
        return QString();
    return value ? isolateData(*value) : QStringLiteral("—");
}

} // namespace

// A text equal to its key means there is no translation, so a kind the translations don't know is
// shown as recorded.
QString journalActionText(const QString &action)
{
    const QString key = QStringLiteral("journal_action_") + action;
    const QString text = inv::tr(key);
    return text == key ? action : text;
}

QString journalPageText(const QString &pageKey)
{
    if (pageKey.isEmpty())
        return QStringLiteral("—");
    // Entries may name a page the page table doesn't hold; its key is then shown as it is, without
    // asking for a menu text.
    if (!pageByKey(pageKey))
        return pageKey;
    return inv::tr(QStringLiteral("menu_") + pageKey);
}

// The two counters are shared with the worker's progress callback, which holds its own references.
// They stay valid there even if the page is destroyed during a check.
JournalPage::JournalPage(QWidget *parent)
    : QWidget(parent), m_checked(std::make_shared<std::atomic<qint64>>(0)),
      m_total(std::make_shared<std::atomic<qint64>>(0))
{
    setObjectName(QStringLiteral("journal"));
    m_periods = new PeriodSelector(m_period, [this](const Period &period) {
        // The period is stored first because reload() reads m_period.
        m_period = period;
        reload();
    }, this);

    auto *filters = new QWidget(this);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(8);
    m_user = filterBox(QStringLiteral("journal_filtre_utilisateur"), filters);
    m_page = filterBox(QStringLiteral("journal_filtre_page"), filters);
    m_action = filterBox(QStringLiteral("journal_filtre_action"), filters);
    m_search = createSearchBox(filters);
    m_search->setObjectName(QStringLiteral("journal_recherche"));
    filterRow->addWidget(m_user);
    filterRow->addWidget(m_page);
    filterRow->addWidget(m_action);
    filterRow->addWidget(m_search, 1);
    // Only a choice made by the user gets here as a reload: refill() blocks these signals while it
    // changes the entries.
    for (QComboBox *box : {m_user, m_page, m_action})
        connect(box, &QComboBox::currentIndexChanged, this, &JournalPage::reload);
    // A search runs once typing pauses; a newer one drops the older.
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    // Each keystroke restarts the delay. Keys at 0, 100 and 200 ms give a single reload at about
    // 450 ms.
    m_searchDelay->setInterval(250);
    connect(m_searchDelay, &QTimer::timeout, this, &JournalPage::reload);
    // start() is overloaded; this picks the one without arguments, which keeps the interval set
    // above and ignores the typed text.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));

    auto *checkRow = new QHBoxLayout;
    checkRow->setSpacing(12);
    m_verify = new QPushButton(this);
    m_verify->setObjectName(QStringLiteral("journal_verifier"));
    m_verify->setProperty("variant", QStringLiteral("filled"));
    connect(m_verify, &QPushButton::clicked, this, &JournalPage::verify);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("journal_verification_progression"));
    m_progress->setTextVisible(true);
    m_progress->setMaximumWidth(240);
    m_progress->hide();
    m_checkText = new QLabel(this);
    m_checkText->setObjectName(QStringLiteral("journal_verification_resultat"));
    m_checkText->setTextFormat(Qt::PlainText);
    m_checkText->setWordWrap(true);
    checkRow->addWidget(m_verify);
    checkRow->addWidget(m_progress);
    checkRow->addWidget(m_checkText, 1);
    // The worker can't touch widgets, so this timer reads the shared counters ten times a second
    // while a check runs.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &JournalPage::showCheck);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    m_summary = new QLabel(content);
    m_summary->setObjectName(QStringLiteral("journal_resume"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_table = new DataTableCard(content);
    m_more = new QPushButton(content);
    m_more->setObjectName(QStringLiteral("journal_plus"));
    m_more->setProperty("variant", QStringLiteral("text"));
    m_more->hide();
    connect(m_more, &QPushButton::clicked, this, &JournalPage::showMore);
    contentLayout->addWidget(m_summary);
    contentLayout->addWidget(m_table, 1);
    contentLayout->addWidget(m_more, 0, Qt::AlignHCenter);
    m_area = new LoadArea(content, this);
    // Retry reads again from the first screen, even when the read that failed was showMore().
    connect(m_area, &LoadArea::retryRequested, this, &JournalPage::reload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_periods);
    layout->addWidget(filters);
    layout->addLayout(checkRow);
    layout->addWidget(m_area, 1);

    connect(&AppState::instance(), &AppState::languageChanged, this, &JournalPage::retranslate);
    // Texts and filter entries are set before the first reload() reads the filters. The user names
    // come from a separate read: until it ends, or if it fails, the user filter offers only its
    // "all" entry and the list works without it.
    retranslate();
    reload();
    dbRead(this, QStringLiteral("utilisateurs"), [](AppDatabase &db) { return journalUsers(db); },
           [this](const DbOutcome<QStringList> &outcome) {
               if (!outcome.ok())
                   return;
               m_users = outcome.value();
               // Refills the three filters but keeps their choices, and starts no reload.
               fillChoices();
           });
}

QWidget *JournalPage::create()
{
    auto *page = new JournalPage;
    auto *exporter = new ExportButton(page->table(), QStringLiteral("journal_titre"), page);
    // One kind for each value of Column, in the same order.
    exporter->setColumnKinds({ExportKind::Quantity, ExportKind::DateTime, ExportKind::Text, ExportKind::Text,
                              ExportKind::Text, ExportKind::Text, ExportKind::Text});
    return new PageFrame(QStringLiteral("journal_titre"), QStringLiteral("journal"), page, {exporter});
}

namespace {

// Takes plain copies of the widget values on the interface thread, as the reads that use them run
// on the worker thread.
JournalFilter filterOf(const Period &period, QComboBox *user, QComboBox *page, QComboBox *action, QLineEdit *search)
{
    return JournalFilter{period, user->currentData().toString(), page->currentData().toString(),
                         action->currentData().toString(), search->text().trimmed()};
}

} // namespace

void JournalPage::reload()
{
    // A search still waiting for its delay is covered by this read; left running, the timer would
    // repeat it.
    m_searchDelay->stop();
    // Holds back showMore(), whose cursor would come from rows about to be replaced.
    m_loading = true;
    // The old total belongs to the old filter. Until the new one arrives, summary() shows an
    // ellipsis in its place.
    m_count.reset();
    const JournalFilter filter = filterOf(m_period, m_user, m_page, m_action, m_search);
    loadInto(
        m_area, this, QStringLiteral("lignes"),
        [filter](AppDatabase &db) { return listJournal(db, filter, std::nullopt); },
        [this](TextRows &rows) {
            m_rows = std::move(rows);
            // A full screen is taken as a sign that more may follow. With exactly 200 matches the
            // button appears, and the next read returns nothing and hides it.
            m_full = m_rows.size() >= kJournalScreen;
            showRows();
        },
        [this] { m_loading = false; });
    // The count may take longer on a long journal: it follows the rows.
    dbRead(this, QStringLiteral("compte"), [filter](AppDatabase &db) { return countJournal(db, filter); },
           [this](const DbOutcome<qint64> &outcome) {
               // A failed count leaves the ellipsis and doesn't disturb the rows.
               if (!outcome.ok())
                   return;
               m_count = outcome.value();
               // Rows and count may arrive in either order. Each side rebuilds the summary from
               // what is known, so the later one completes it.
               m_summary->setText(summary());
           });
}

void JournalPage::showMore()
{
    // Ignores a click during another load, and makes sure there is a last row to build the cursor
    // from.
    if (m_loading || m_rows.isEmpty())
        return;
    m_loading = true;
    m_more->setEnabled(false);
    const JournalFilter filter = filterOf(m_period, m_user, m_page, m_action, m_search);
    // The cursor takes the date as recorded, not as displayed, because SQL compares it with the
    // column.
    const JournalCursor cursor{m_rows.last()[u"horodatage"], m_rows.last()[u"id"].toLongLong()};
    dbRead(this, QStringLiteral("lignes"), [filter, cursor](AppDatabase &db) { return listJournal(db, filter, cursor); },
           [this](const DbOutcome<TextRows> &outcome) {
               // Released before the outcome is looked at, so that a failed read doesn't leave the
               // button disabled.
               m_loading = false;
               m_more->setEnabled(true);
               if (!outcome.ok()) {
                   m_area->showError(outcome.errorText());
                   return;
               }
               m_rows.append(outcome.value());
               // Only the new screen counts here. After 200 rows, 37 more make 237 in the table,
               // but 37 is under 200, so the button goes.
               m_full = outcome.value().size() >= kJournalScreen;
               showRows();
           });
}

void JournalPage::showRows()
{
    // The row builder holds its own copy of the rows, so a later change of m_rows can't shift the
    // indexes it is asked for.
    m_table->setRows(int(m_rows.size()), [rows = m_rows](int index) { return cellsOf(rows[index]); });
    m_table->setActionColumn(Details, [this](int row) { return actionsFor(row); });
    m_more->setVisible(m_full);
    m_summary->setText(summary());
    // Also brings the table back after a loading or error display.
    m_area->showContent();
}

QString JournalPage::summary() const
{
    QString text = inv::tr(u"journal_nb_entrees") + QStringLiteral(" : ")
                   + isolateLtr(m_count ? QString::number(*m_count) : QStringLiteral("…"));
    // The number shown is added only when it is less than the total: 950 entries with 200 loaded
    // give both figures, 120 entries all loaded give just the total.
    if (m_count && *m_count > m_rows.size())
        text += QStringLiteral("    ") + inv::tr(u"journal_affichees") + QStringLiteral(" : ")
                + isolateLtr(QString::number(m_rows.size()));
    return text;
}

QList<RowAction> JournalPage::actionsFor(int index) const
{
    // The index comes from the table while m_rows may have changed since, so it is checked against
    // the current rows.
    if (index < 0 || index >= m_rows.size())
        return {};
    // The action keeps the id rather than the index: a click then opens the right entry even after
    // the rows were replaced.
    const qint64 id = m_rows[index][u"id"].toLongLong();
    // The method is const, but the action needs a modifiable page as context for its read and as
    // parent of the dialog.
    auto *page = const_cast<JournalPage *>(this);
    return {RowAction{QStringLiteral("details_") + QString::number(id), QStringLiteral("visibility"), theme::kEdit,
                      inv::tr(u"journal_voir"), [page, id] {
                          // The entry is read at the click because the listed rows don't carry the
                          // values before and after.
                          dbRead(page, QStringLiteral("entree"), [id](AppDatabase &db) { return loadJournalEntry(db, id); },
                                 [page](const DbOutcome<std::optional<TextRow>> &outcome) {
                                     // If the read fails or the entry is not found, no dialog
                                     // opens.
                                     if (!outcome.ok() || !outcome.value())
                                         return;
                                     auto *dialog = new JournalEntryDialog(*outcome.value(), page);
                                     // open() returns at once, so the dialog must live on the heap
                                     // and free itself when closed.
                                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                                     dialog->open();
                                 });
                      }}};
}

void JournalPage::verify()
{
    if (m_check == Check::Running)
        return;
    m_check = Check::Running;
    // Reset before showCheck() draws the bar, or it would start from the figures of the previous
    // check.
    m_checked->store(0);
    m_total->store(0);
    m_verify->setEnabled(false);
    m_progressTimer->start();
    showCheck();
    dbRead(
        this, QStringLiteral("verification"),
        [checked = m_checked, total = m_total](AppDatabase &db) {
            // Called on the worker thread, it writes only to the atomics and doesn't capture the
            // page.
            return checkJournalChain(db, [checked, total](qint64 done, qint64 all) {
                total->store(all);
                checked->store(done);
            });
        },
        [this](const DbOutcome<JournalCheck> &outcome) {
            // The timer stops and m_check takes its final state before the last showCheck(), which
            // hides the bar and shows the result.
            m_progressTimer->stop();
            m_verify->setEnabled(true);
            if (!outcome.ok()) {
                m_check = Check::Failed;
                m_checkError = outcome.errorText();
            } else {
                const JournalCheck &check = outcome.value();
                m_check = check.intact() ? Check::Intact : Check::Broken;
                m_checkEntries = check.entries;
                // The zero is a filler for an intact chain; verification() uses this number only
                // in the broken state.
                m_brokenAt = check.brokenAt.value_or(0);
                m_brokenDate = check.brokenDate;
            }
            showCheck();
        });
}

// Builds the text from the stored result, so a language change needs no second check. Before the
// first check it is empty.
QString JournalPage::verification() const
{
    switch (m_check) {
    case Check::None:
        return QString();
    case Check::Running:
        return inv::tr(u"journal_verification");
    case Check::Intact:
        return inv::tr(u"journal_chaine_intacte") + isolateLtr(QString::number(m_checkEntries));
    case Check::Broken:
        return inv::tr(u"journal_chaine_rompue") + isolateLtr(QString::number(m_brokenAt)) + QStringLiteral(" (")
               + isolateLtr(displayTimestamp(m_brokenDate)) + QStringLiteral("). ")
               + inv::tr(u"journal_chaine_rompue_suite");
    case Check::Failed:
        return inv::tr(u"erreur_db") + m_checkError;
    }
    return QString();
}

void JournalPage::showCheck()
{
    const bool running = m_check == Check::Running;
    m_progress->setVisible(running);
    if (running) {
        const qint64 total = m_total->load();
        // A range of 0 to 0 makes Qt show a busy bar, used until the worker has given a total.
        // After that the bar has 1000 steps, so qint64 counts fit its int range: 250 entries of
        // 2000 give 125.
        m_progress->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0)
            m_progress->setValue(int(1000 * m_checked->load() / total));
    }
    m_checkText->setText(verification());
    // The label's style sheet is replaced whole each time, so the normal colour has to be written
    // again after a green or red result.
    QColor color = palette().color(QPalette::WindowText);
    if (m_check == Check::Intact)
        color = theme::kSuccess;
    else if (m_check == Check::Broken || m_check == Check::Failed)
        color = theme::kError;
    m_checkText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
}

// Each choice pairs the recorded value, which the SQL filter compares, with the text shown. The
// user list comes from m_users, which is empty until its read ends.
void JournalPage::fillChoices()
{
    QList<std::pair<QString, QString>> users;
    for (const QString &name : m_users)
        users.append({name, isolateData(name)});
    refill(m_user, inv::tr(u"journal_tous_utilisateurs"), users);
    QList<std::pair<QString, QString>> pages;
    for (const PageDescriptor &page : pageTable())
        pages.append({page.key.toString(), journalPageText(page.key.toString())});
    refill(m_page, inv::tr(u"journal_toutes_pages"), pages);
    QList<std::pair<QString, QString>> kinds;
    for (QStringView kind : journalKinds())
        kinds.append({kind.toString(), journalActionText(kind.toString())});
    refill(m_action, inv::tr(u"journal_toutes_actions"), kinds);
}

void JournalPage::retranslate()
{
    fillChoices();
    m_search->setPlaceholderText(inv::tr(u"journal_recherche"));
    m_verify->setText(inv::tr(u"journal_verifier"));
    m_more->setText(inv::tr(u"journal_plus"));
    m_area->retranslate();
    m_table->setHeaders({QStringLiteral("#"), inv::tr(u"col_date"), inv::tr(u"journal_col_utilisateur"),
                         inv::tr(u"journal_col_page"), inv::tr(u"journal_col_action"), inv::tr(u"journal_col_objet"),
                         inv::tr(u"journal_col_details")});
    m_table->setEmptyText(inv::tr(u"journal_aucune"));
    // Cell texts are translated when they are built, so the rows are built again. During a load
    // this is left out: showContent() would hide the loading display, and the rows are drawn when
    // they arrive.
    if (!m_area->isLoading())
        showRows();
    // Puts the check's text into the new language, whether it is running or done.
    showCheck();
}

JournalEntryDialog::JournalEntryDialog(const TextRow &entry, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("journal_detail"));
    setLayoutDirection(textDirectionOf(languageOf(parent)));
    setWindowTitle(inv::tr(u"journal_detail_titre") + QStringLiteral(" #") + entry[u"id"]);
    setMinimumWidth(640);
    auto *layout = new QVBoxLayout(this);

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(16);
    // Title and value pairs, one grid row each. recordText() and the other text functions are the
    // ones the table uses, so an entry reads the same in both places.
    const std::pair<QString, QString> lines[] = {
        {inv::tr(u"col_date"), isolateLtr(displayTimestamp(entry.get(u"horodatage")))},
        {inv::tr(u"journal_col_utilisateur"), isolateData(entry[u"utilisateur"])},
        {inv::tr(u"journal_col_page"), journalPageText(entry[u"page"])},
        {inv::tr(u"journal_col_action"), journalActionText(entry[u"action"])},
        {inv::tr(u"journal_col_objet"), recordText(entry)},
        {inv::tr(u"journal_empreinte"), isolateLtr(entry[u"empreinte"])},
    };
    int line = 0;
    for (const auto &[title, value] : lines) {
        auto *name = new QLabel(title, this);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto *text = new QLabel(value, this);
        // Recorded text is shown literally; a value holding <b> would otherwise be taken as rich
        // text.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        facts->addWidget(name, line, 0);
        facts->addWidget(text, line, 1);
        ++line;
    }
    facts->setColumnStretch(1, 1);
    layout->addLayout(facts);

    const QList<JournalFieldChange> changes = journalChanges(entry.get(u"avant"), entry.get(u"apres"));
    // Reached when neither side gives a field, because both are absent, empty or not JSON objects.
    if (changes.isEmpty()) {
        auto *none = new QLabel(inv::tr(u"journal_aucun_champ"), this);
        none->setObjectName(QStringLiteral("journal_detail_vide"));
        layout->addWidget(none);
    } else {
        auto *table = new QTableWidget(int(changes.size()), 3, this);
        table->setObjectName(QStringLiteral("journal_detail_valeurs"));
        table->setHorizontalHeaderLabels(
            {inv::tr(u"journal_champ"), inv::tr(u"journal_avant"), inv::tr(u"journal_apres")});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setWordWrap(true);
        for (int r = 0; r < changes.size(); ++r) {
            const JournalFieldChange &change = changes[r];
            // Only a field present on both sides with different values counts as changed: 5 then 7
            // is marked, a field found only after is not. Null and an empty text count as
            // different.
            const bool changed = change.inBefore && change.inAfter && change.before != change.after;
            const QString cells[] = {change.field, valueText(change.before, change.inBefore),
                                     valueText(change.after, change.inAfter)};
            for (int c = 0; c < 3; ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                // Bold goes on the two values and leaves the field name in column 0 plain.
                if (changed && c > 0) {
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                // The table takes ownership of the item.
                table->setItem(r, c, item);
            }
        }
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        // Comes after the column modes, since the text wraps and row heights depend on the column
        // widths.
        table->resizeRowsToContents();
        layout->addWidget(table, 1);
    }

    auto *close = new QPushButton(inv::tr(u"journal_fermer"), this);
    close->setObjectName(QStringLiteral("journal_detail_fermer"));
    // Accepting closes the dialog, which also deletes it when the opener has set WA_DeleteOnClose,
    // as actionsFor() does.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

} // namespace inv
