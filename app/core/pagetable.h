#pragma once

// The constant page table: every page with its key, route, icon, menu group,
// the tables it may write (read by the write guard) and whether the side
// menu lists it. Constant data, readable from any thread.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

namespace inv {

enum class PageSection { Always, Group, Admin };

struct PageDescriptor
{
    QStringView key;
    QStringView route;
    QStringView icon;    // Material icon name
    bool iconFilled;     // drawn filled rather than outlined
    QStringView group;   // empty: no group
    std::array<QStringView, 3> writtenTables; // empty entries unused
    bool inMenu;
    PageSection section;

    bool writes(QStringView table) const;
};

// A menu group with its icon.
struct MenuGroup
{
    QStringView key;
    QStringView icon;
    bool iconFilled;
};

// The page table in lookup order: always available, group, administration.
std::span<const PageDescriptor> pageTable();

// The menu groups in menu order.
std::span<const MenuGroup> menuGroups();

// The page of a key, or nullptr.
const PageDescriptor *pageByKey(QStringView key);

// The parent route of a detail route, or the route itself.
QStringView parentRoute(QStringView route);

// The page of a route (detail routes give their parent's page), or nullptr.
const PageDescriptor *pageForRoute(QStringView route);

} // namespace inv
