/*
 * Shows and edits one account's rights from a copy held in memory. The constructor builds a stack
 * of three views and starts a read on the database worker; its outcome fills m_account, m_rights
 * or m_error, and showState picks the view from them. Clicks and presets change m_rights first,
 * then refreshSwitches copies it back to the switches, so the map is the single source of what is
 * displayed and saved. The action buttons live in the surrounding frame, so they can be made once
 * create has set m_frame. The flags m_loading and m_saving must be changed before updateActions
 * runs, since it reads them.
 */
#include "accounts/rightseditorpage.h"

#include "accounts/login.h"
#include "common/busyindicator.h"
#include "frame/messagebar.h"
#include "common/toggleswitch.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "frame/pageframe.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/databaseworker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inv {

namespace {

// The values are used as indexes into m_area, so their order is tied to the order in which the
// constructor adds the three views.
enum AreaPage { Loading, Message, Editor };

// Header, group and page rows are separate layouts; giving their cells these same fixed widths is
// what lines the columns up.
constexpr int kSwitchColumn = 130;
constexpr int kModifyColumn = 180;
constexpr int kPageIndent = 24;

// Carries both results of one worker read back to the interface thread. Without an account, rights
// stays empty.
struct LoadedRights
{
    std::optional<RightsAccount> account;
    RightsMap rights;
};

// One line of the rights table: a styled row with the page column and the
// two switch columns.
QWidget *tableLine(QWidget *parent, const QString &background, bool bold = false)
{
    auto *line = new QWidget(parent);
    // Lets the style sheet paint its background and border on a plain QWidget.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setObjectName(QStringLiteral("ligne_droits"));
    // The id selector keeps the background and border on the row itself instead of spreading to
    // its children. Labels are made transparent so that the row colour shows behind them.
    line->setStyleSheet(QStringLiteral("QWidget#ligne_droits { background: %1; border-bottom: 1px solid #EEF0F2; }"
                                       "QLabel { background: transparent;%2 }")
                            .arg(background, bold ? QStringLiteral(" font-weight: bold;") : QString()));
    line->setMinimumHeight(46);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(8);
    return line;
}

// A box of fixed width with its content at the leading edge. With null content it is an empty box
// that still takes up its column, as the group rows need.
QWidget *cell(QWidget *line, int width, QWidget *content)
{
    auto *box = new QWidget(line);
    box->setFixedWidth(width);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(box);
        l->addWidget(content, 0, Qt::AlignLeading | Qt::AlignVCenter);
    }
    l->addStretch(1);
    return box;
}

// The button is made without text or parent: retranslate supplies the text, and updateActions
// hands the button to the frame.
QPushButton *actionButton(const QString &objectName, const QString &icon, const QString &variant,
                          const QColor &iconColor)
{
    auto *button = new QPushButton(materialIcon(icon, iconColor), QString());
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    // The outline look is written out here; other variants are passed on as a property for a style
    // sheet to match.
    if (variant == u"outline") {
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                             " font-weight: bold; padding: 7px 15px; }"
                                             "QPushButton:hover { background: rgba(102, 126, 234, 0.08); }")
                                  .arg(theme::kAccent.name()));
    } else {
        button->setProperty("variant", variant);
    }
    return button;
}

} // namespace

RightsEditorPage::RightsEditorPage(qint64 userId, QWidget *parent) : QWidget(parent), m_userId(userId)
{
    setObjectName(QStringLiteral("editeur_droits"));
    m_area = new QStackedWidget(this);

    auto *loading = new QWidget(m_area);
    auto *ll = new QVBoxLayout(loading);
    // Stretches of 1 above and 2 below leave a third of the free height over the indicator, so it
    // sits above the middle.
    ll->addStretch(1);
    ll->addWidget(new BusyIndicator(36, theme::kAccent, loading), 0, Qt::AlignHCenter);
    ll->addStretch(2);

    auto *message = new QWidget(m_area);
    auto *ml = new QVBoxLayout(message);
    m_message = new QLabel(message);
    m_message->setObjectName(QStringLiteral("droits_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    ml->addStretch(1);
    ml->addWidget(m_message);
    ml->addStretch(2);

    auto *scroll = new QScrollArea(m_area);
    scroll->setObjectName(QStringLiteral("page_fond"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Needs no parent here, because setWidget below gives the scroll area ownership of it.
    auto *editor = new QWidget;
    auto *el = new QVBoxLayout(editor);
    el->setContentsMargins(0, 0, 4, 8);
    el->setSpacing(6);
    m_help = new QLabel(editor);
    m_help->setProperty("role", QStringLiteral("muet"));
    m_help->setWordWrap(true);
    m_always = new QLabel(editor);
    m_always->setProperty("role", QStringLiteral("muet"));
    m_always->setWordWrap(true);
    auto *card = new QFrame(editor);
    card->setObjectName(QStringLiteral("tableau_droits"));
    card->setProperty("role", QStringLiteral("carte"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    m_table = new QWidget(card);
    m_tableLayout = new QVBoxLayout(m_table);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    cardLayout->addWidget(m_table);
    el->addWidget(m_help);
    el->addWidget(m_always);
    el->addSpacing(8);
    el->addWidget(card);
    el->addStretch(1);
    scroll->setWidget(editor);

    // Keep this order in step with AreaPage: loading is 0, message 1, editor 2.
    m_area->addWidget(loading);
    m_area->addWidget(message);
    m_area->addWidget(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    // Row texts are fixed when the table is built, so a new language means building it again;
    // unsaved switches survive because their state is in m_rights. During a load this is skipped,
    // as the outcome calls showState anyway.
    connect(&AppState::instance(), &AppState::languageChanged, this, [this] {
        retranslate();
        if (!m_loading)
            showState();
    });
    // Comes last because reload already uses m_area.
    reload();
}

// The constructor ran without a frame, so updateActions is called again once m_frame is set. The
// account is normally still loading at that point, which gives the back button alone; the others
// follow when showState runs.
QWidget *RightsEditorPage::create(qint64 userId)
{
    auto *page = new RightsEditorPage(userId);
    // The frame marks "users" in the menu; the page keeps its own key.
    auto *frame = new PageFrame(QStringLiteral("droits_titre"), QStringLiteral("users"), page);
    frame->setObjectName(QStringLiteral("page_droits"));
    frame->setStyleSheet(QStringLiteral("QWidget#page_droits { background: %1; }").arg(theme::kBackground.name()));
    page->m_frame = frame;
    page->updateActions();
    return frame;
}

void RightsEditorPage::reload()
{
    m_loading = true;
    m_error.clear();
    m_area->setCurrentIndex(Loading);
    // Copied so that the worker's function captures a plain number and never touches the page from
    // another thread.
    const qint64 id = m_userId;
    dbRead(
        this,
        [id](AppDatabase &db) {
            LoadedRights loaded;
            loaded.account = loadRightsAccount(db, id);
            if (loaded.account)
                loaded.rights = loadRights(db, id);
            return loaded;
        },
        [this](const DbOutcome<LoadedRights> &outcome) {
            // Must be cleared before showState, which would otherwise stay on the loading view.
            m_loading = false;
            if (!outcome.ok()) {
                m_error = outcome.errorText();
            } else {
                m_account = outcome.value().account;
                m_rights = outcome.value().rights;
            }
            showState();
        });
}

// Picks one view in order of priority: loading, database error, account not found, administrator,
// then the editor. An error therefore wins even if an account is present from before.
void RightsEditorPage::showState()
{
    if (m_frame)
        m_frame->setTitleSuffix(m_account ? QStringLiteral(" : ") + m_account->username : QString());
    updateActions();
    if (m_loading) {
        m_area->setCurrentIndex(Loading);
        return;
    }
    if (!m_error.isEmpty() || !m_account || m_account->isAdmin()) {
        if (!m_error.isEmpty())
            m_message->setText(inv::tr(u"erreur_db") + m_error);
        else if (!m_account)
            m_message->setText(inv::tr(u"users_err_introuvable"));
        else
            m_message->setText(inv::tr(u"droits_admin"));
        m_message->setProperty("role", m_error.isEmpty() ? QString() : QStringLiteral("erreur"));
        // Qt does not re-evaluate style rules when a dynamic property changes; the unpolish and
        // polish pair makes the new role take effect.
        m_message->style()->unpolish(m_message);
        m_message->style()->polish(m_message);
        m_area->setCurrentIndex(Message);
        return;
    }
    // The inv:: prefix is needed inside this class, where a bare tr would find QObject's own
    // function.
    m_help->setText(inv::tr(u"droits_aide"));
    m_always->setText(inv::tr(u"droits_toujours"));
    buildTable();
    m_area->setCurrentIndex(Editor);
}

// Throws away all rows and builds them again from the page table, then sets the switches from
// m_rights. Nothing the user has chosen is kept in the widgets, so this can run at any moment
// after loading.
void RightsEditorPage::buildTable()
{
    // takeAt hands over the layout item, which is deleted here, but not its widget. The widget is
    // hidden at once because deleteLater frees it only when control is back in the event loop, and
    // old rows would show until then.
    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The maps hold plain pointers to the switches just discarded; left in place, refreshSwitches
    // could write to freed widgets.
    m_voir.clear();
    m_modifier.clear();
    QWidget *header = tableLine(m_table, theme::kHeaderRow.name(), true);
    header->setMinimumHeight(44);
    // The cast is valid because tableLine gives each row a QHBoxLayout.
    auto *headerLayout = static_cast<QHBoxLayout *>(header->layout());
    auto headerLabel = [header](QStringView key) {
        auto *label = new QLabel(inv::tr(key).toUpper(), header);
        label->setStyleSheet(QStringLiteral("color: #495057;"));
        return label;
    };
    headerLayout->addWidget(headerLabel(u"droits_page"), 1);
    headerLayout->addWidget(cell(header, kSwitchColumn, headerLabel(u"droits_voir")));
    headerLayout->addWidget(cell(header, kModifyColumn, headerLabel(u"droits_modifier")));
    m_tableLayout->addWidget(header);

    for (const RightsGroup &group : rightsGroups()) {
        // rightsGroups also returns groups with no grantable page; a heading without rows is left
        // out.
        if (group.pages.isEmpty())
            continue;
        QWidget *groupLine = tableLine(m_table, QStringLiteral("#F8F9FA"), true);
        groupLine->setObjectName(QStringLiteral("ligne_droits"));
        auto *groupLabel = new QLabel(inv::tr(QStringLiteral("groupe_") + group.key.toString()), groupLine);
        groupLabel->setObjectName(QStringLiteral("droits_groupe_") + group.key.toString());
        auto *gl = static_cast<QHBoxLayout *>(groupLine->layout());
        gl->addWidget(groupLabel, 1);
        // Two empty cells keep the group name from stretching over the switch columns.
        gl->addWidget(cell(groupLine, kSwitchColumn, nullptr));
        gl->addWidget(cell(groupLine, kModifyColumn, nullptr));
        m_tableLayout->addWidget(groupLine);

        for (const PageDescriptor *page : group.pages) {
            const QString key = page->key.toString();
            QWidget *line = tableLine(m_table, QStringLiteral("white"));
            auto *l = static_cast<QHBoxLayout *>(line->layout());
            l->addSpacing(kPageIndent);
            l->addWidget(iconLabel(page->icon.toString(), 18, theme::kMuted, line));
            l->addSpacing(4);
            auto *label = new QLabel(inv::tr(QStringLiteral("menu_") + key), line);
            label->setWordWrap(true);
            l->addWidget(label, 1);

            auto *voir = new ToggleSwitch;
            voir->setObjectName(QStringLiteral("voir_") + key);
            // The key is captured by value, since the local variable is gone by the time a click
            // arrives.
            connect(voir, &ToggleSwitch::clicked, this,
                    [this, key](bool on) { setSwitch(key, RightsSwitch::Voir, on); });
            m_voir.insert(key, voir);
            l->addWidget(cell(line, kSwitchColumn, voir));

            // A read-only page gets a label in place of the second switch and no entry in
            // m_modifier, so refreshSwitches has nothing to set for it.
            if (isReadOnlyPage(*page)) {
                auto *readOnly = new QLabel(inv::tr(u"droits_lecture"));
                readOnly->setObjectName(QStringLiteral("lecture_") + key);
                readOnly->setProperty("role", QStringLiteral("muet"));
                l->addWidget(cell(line, kModifyColumn, readOnly));
            } else {
                auto *modifier = new ToggleSwitch;
                modifier->setObjectName(QStringLiteral("modifier_") + key);
                connect(modifier, &ToggleSwitch::clicked, this,
                        [this, key](bool on) { setSwitch(key, RightsSwitch::Modifier, on); });
                m_modifier.insert(key, modifier);
                l->addWidget(cell(line, kModifyColumn, modifier));
            }
            m_tableLayout->addWidget(line);
        }
    }
    // The new switches do not show the rights until this call.
    refreshSwitches();
}

// A page missing from m_rights reads as a default pair through value(), without an entry being
// added.
void RightsEditorPage::refreshSwitches()
{
    for (auto it = m_voir.cbegin(); it != m_voir.cend(); ++it)
        it.value()->setChecked(m_rights.value(it.key()).voir);
    for (auto it = m_modifier.cbegin(); it != m_modifier.cend(); ++it)
        it.value()->setChecked(m_rights.value(it.key()).modifier);
}

// All switches are refreshed because one click can move two: with both off, turning modifier on
// also turns voir on, and turning voir off again clears both.
void RightsEditorPage::setSwitch(const QString &pageKey, RightsSwitch which, bool value)
{
    applyRightsSwitch(m_rights, pageKey, which, value);
    refreshSwitches();
}

// Replaces the whole map, so single switches changed earlier and not saved are lost. Like
// setSwitch, it writes nothing to the database.
void RightsEditorPage::applyPreset(RightsPreset preset)
{
    m_rights = presetRights(preset);
    refreshSwitches();
}

void RightsEditorPage::save()
{
    // Stops a second save while one is running, and covers direct calls to this public method
    // before an account is loaded or for an administrator.
    if (m_saving || !m_account || m_account->isAdmin())
        return;
    // Set before updateActions, which disables the save button according to this flag.
    m_saving = true;
    updateActions();
    const qint64 id = m_account->id;
    // The worker gets its own copy. Switches stay usable during the save; a change made meanwhile
    // remains in m_rights and is stored by the next save.
    const RightsMap rights = m_rights;
    dbCall(this, [id, rights](AppDatabase &db) { saveRights(db, id, rights); },
           [this](const DbOutcome<std::monostate> &outcome) {
               // Cleared on success and failure alike, so the save button comes back in both
               // cases.
               m_saving = false;
               updateActions();
               // On failure the transaction was undone; the switches stay as
               // they are so that the save can be tried again.
               if (outcome.ok())
                   showMessage(this, inv::tr(u"droits_ok"));
               else
                   showMessage(this, inv::tr(u"erreur_db") + outcome.errorText(), false);
           });
}

// Rebuilds the frame's buttons when the set has to change and otherwise just enables or disables
// the save button. It does nothing without a frame, including after the frame is destroyed, when
// the QPointer is null.
void RightsEditorPage::updateActions()
{
    if (!m_frame)
        return;
    const bool editable = !m_loading && m_error.isEmpty() && m_account && !m_account->isAdmin();
    // The presence of m_save records which set is shown. While loading, editable is false and
    // m_save null, so nothing is rebuilt; once an ordinary account arrives, true against null
    // leads to the full set. During a save both are true and the buttons stay.
    if (m_back && editable == bool(m_save)) {
        // Same set of actions: only the save button's state changes.
        if (m_save)
            m_save->setEnabled(!m_saving);
        return;
    }
    QList<QWidget *> actions;
    m_back = actionButton(QStringLiteral("droits_retour"), QStringLiteral("arrow_back"), QStringLiteral("text"),
                          theme::kAccent);
    connect(m_back, &QPushButton::clicked, this, [this] { goBackTo(this, QStringLiteral("/users")); });
    actions.append(m_back);
    if (editable) {
        m_save = actionButton(QStringLiteral("droits_enregistrer"), QStringLiteral("save"), QStringLiteral("success"),
                              Qt::white);
        connect(m_save, &QPushButton::clicked, this, &RightsEditorPage::save);
        m_save->setEnabled(!m_saving);
        m_all = actionButton(QStringLiteral("droits_tous"), QStringLiteral("done_all"), QStringLiteral("outline"),
                             theme::kAccent);
        connect(m_all, &QPushButton::clicked, this, [this] { applyPreset(RightsPreset::All); });
        m_consultation = actionButton(QStringLiteral("droits_consultation"), QStringLiteral("visibility"),
                                      QStringLiteral("outline"), theme::kAccent);
        connect(m_consultation, &QPushButton::clicked, this, [this] { applyPreset(RightsPreset::Consultation); });
        m_none = actionButton(QStringLiteral("droits_aucun"), QStringLiteral("block"), QStringLiteral("outline"),
                              theme::kAccent);
        connect(m_none, &QPushButton::clicked, this, [this] { applyPreset(RightsPreset::None); });
        actions << m_save << m_all << m_consultation << m_none;
    }
    // The order matters to the user: back first, then save and the presets. retranslate must
    // follow, as the new buttons have no text yet.
    m_frame->setActions(actions);
    retranslate();
}

// Each button is tested because the back button may be there alone, and all are absent until a
// frame is set.
void RightsEditorPage::retranslate()
{
    if (m_back) {
        m_back->setText(inv::tr(u"droits_retour"));
        // "Back" points to the starting side: right in Arabic.
        const bool rtl = layoutDirection() == Qt::RightToLeft || languageOf(this) == u"ar";
        m_back->setIcon(materialIcon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"),
                                     theme::kAccent));
    }
    if (m_save)
        m_save->setText(inv::tr(u"enregistrer").toUpper());
    if (m_all)
        m_all->setText(inv::tr(u"droits_tous"));
    if (m_consultation)
        m_consultation->setText(inv::tr(u"droits_consultation"));
    if (m_none)
        m_none->setText(inv::tr(u"droits_aucun"));
}

} // namespace inv
