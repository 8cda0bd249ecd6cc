/*
 * Builds the menu as a scrolling column of buttons: home, the groups of pages the session may see,
 * then the fixed entries and logout. rebuild() discards the whole content and creates it again, so
 * it can follow a change of language or session. A click on a page goes through choose(), while a
 * click on a group header folds or unfolds its pages and records the choice in m_expanded, which
 * the next rebuild() reads.
 */
#include "frame/sidemenu.h"

#include "frame/messagebar.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "core/pagetable.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

namespace {

QPushButton *menuButton(const QString &objectName, const QString &icon, const QString &text,
                        bool current, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(materialIcon(icon, current ? theme::kAccent : color), text, parent);
    button->setObjectName(objectName);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    const QString textColor = current ? theme::kAccent.name() : color.name();
    const QString background = current ? QStringLiteral("rgba(102, 126, 234, 0.12)") : QStringLiteral("transparent");
    // "left" is the starting side: Qt mirrors it in right-to-left layouts.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: none;"
                                         " border-radius: 8px; color: %1; background: %2; font-weight: %3; }"
                                         "QPushButton:hover { background: rgba(102, 126, 234, 0.08); }")
                              .arg(textColor, background,
                                   current ? QStringLiteral("bold") : QStringLiteral("normal")));
    return button;
}

// Removes an item that may be the sender of the signal being handled: it
// disappears now and is deleted once control returns to the event loop.
void retire(QWidget *w)
{
    // The widget lives until the event loop runs, so it gives up its name to the item that
    // replaces it.
    w->setObjectName(QString());
    w->hide();
    w->deleteLater();
}

} // namespace

SideMenu::SideMenu(const QString &currentPageKey, QWidget *parent)
    : QWidget(parent), m_pageKey(currentPageKey)
{
    setObjectName(QStringLiteral("side_menu"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#side_menu { background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("side_menu_items"));
    m_content->setStyleSheet(QStringLiteral("QWidget#side_menu_items { background: white; }"));
    scroll->setWidget(m_content);
    // Becomes the layout of m_content; rebuild() casts it back to QVBoxLayout, so the type must
    // match.
    new QVBoxLayout(m_content);
    rebuild();
}

void SideMenu::rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(m_content->layout());
    // The column holds widgets (group headers, their sections, the logout button), rows made by
    // addPage(), and the final stretch. A section is retired whole, with the buttons inside it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        else if (QLayout *row = item->layout())
            while (QLayoutItem *inner = row->takeAt(0)) {
                // Deleting a row's layout alone would leave its button behind, as a widget belongs
                // to its parent widget and not to the layout.
                if (QWidget *child = inner->widget())
                    retire(child);
                delete inner;
            }
        delete item;
    }
    layout->setContentsMargins(10, 12, 10, 12);
    layout->setSpacing(2);

    const Session &session = currentSession();
    const QColor normal = theme::kText;
    auto addPage = [&](const PageDescriptor &page, QVBoxLayout *into, int indent) {
        QPushButton *b = menuButton(QStringLiteral("menu_") + page.key.toString(), page.icon.toString(),
                                    inv::tr(QStringLiteral("menu_") + page.key.toString()),
                                    page.key == m_pageKey, normal, m_content);
        const QString route = page.route.toString();
        connect(b, &QPushButton::clicked, this, [this, route] { choose(route); });
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // The indent is an item of the row, so it moves to the right in a right-to-left layout.
        row->addSpacing(indent);
        row->addWidget(b);
        into->addLayout(row);
    };

    // The result is dereferenced at once: the keys named in this method must exist in the page
    // table.
    addPage(*pageByKey(u"home"), layout, 0);

    for (const MenuGroup &group : menuGroups()) {
        std::vector<const PageDescriptor *> visible;
        bool holdsCurrent = false;
        for (const PageDescriptor &page : pageTable()) {
            if (page.group == group.key && page.inMenu && session.canSee(page.key)) {
                visible.push_back(&page);
                holdsCurrent = holdsCurrent || page.key == m_pageKey;
            }
        }
        // A group with no page the session may see gets no header either.
        if (visible.empty())
            continue;
        const QString groupKey = QStringLiteral("groupe_") + group.key.toString();
        // The user's last choice wins; without one, a group is open if it holds the current page.
        // Closing that group therefore survives a rebuild.
        const bool expanded = m_expanded.value(groupKey, holdsCurrent);
        QPushButton *header = menuButton(groupKey, group.icon.toString(), inv::tr(groupKey), false, normal, m_content);
        header->setCheckable(true);
        // Set before toggled is connected, so the default state is not recorded as a choice of the
        // user.
        header->setChecked(expanded);
        auto *section = new QWidget(m_content);
        section->setObjectName(groupKey + QStringLiteral("_pages"));
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(2);
        for (const PageDescriptor *page : visible)
            addPage(*page, sectionLayout, kGroupIndent);
        section->setVisible(expanded);
        connect(header, &QPushButton::toggled, section, [this, section, groupKey](bool open) {
            m_expanded.insert(groupKey, open);
            section->setVisible(open);
        });
        layout->addWidget(header);
        layout->addWidget(section);
    }

    // The fixed entries are not filtered by canSee(); the two for administrators depend on
    // isAdmin() alone.
    addPage(*pageByKey(u"documentation"), layout, 0);
    addPage(*pageByKey(u"profil"), layout, 0);
    if (session.isAdmin()) {
        addPage(*pageByKey(u"users"), layout, 0);
        addPage(*pageByKey(u"sauvegarde"), layout, 0);
    }
    QPushButton *out = menuButton(QStringLiteral("menu_logout"), QStringLiteral("logout"), inv::tr(u"menu_logout"),
                                  false, theme::kError, m_content);
    connect(out, &QPushButton::clicked, this, [this] { logout(this); });
    layout->addWidget(out);
    layout->addStretch(1);
}

void SideMenu::choose(const QString &route)
{
    clearMessage();
    // Runs before the test below, so the drawer also closes when the current page is chosen.
    if (m_onChoose)
        m_onChoose();
    if (currentRoute() == route)
        return;
    // Comes last, because replacing the page may delete this menu with it.
    navigateTo(this, route);
}

} // namespace inv
