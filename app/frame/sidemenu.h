#pragma once

// The side menu, built for the current page key from the page table and the
// session: home, the groups holding a visible page, documentation, profile,
// the administration items and logout. Rebuilt with every page, so it
// reflects the rights in force. Interface thread.

#include <QHash>
#include <QWidget>

#include <functional>

namespace inv {

class SideMenu : public QWidget
{
    Q_OBJECT
public:
    SideMenu(const QString &currentPageKey, QWidget *parent = nullptr);

    // Called when an item is chosen, before navigating (closes the drawer).
    void setOnChoose(std::function<void()> onChoose) { m_onChoose = std::move(onChoose); }

    // Rebuilds the items (language change, a renamed record); the groups
    // keep the expanded or collapsed state the user gave them.
    void rebuild();

    static constexpr int kGroupIndent = 18;

private:
    void choose(const QString &route);

    QString m_pageKey;
    // Expanded state of each group section, by group key, for as long as
    // the page lasts; a group not yet in it starts expanded when it holds
    // the current page.
    QHash<QString, bool> m_expanded;
    std::function<void()> m_onChoose;
    QWidget *m_content = nullptr;
};

} // namespace inv
