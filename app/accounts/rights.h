#pragma once

// The rights editor's logic: which pages can be granted and how they are
// grouped, the switch rules (modifier implies voir; a page that writes no
// table is "consultation seule"), the three presets, and the save that
// replaces an account's rows of droits in one transaction. The account's
// stored rights are read with loadRights (accounts/login.h).
//
// The pure functions may be called from any thread; the data functions
// (taking AppDatabase&) run on the database worker thread or synchronously
// in tests.

#include "core/pagetable.h"
#include "core/session.h"
#include "data/appdatabase.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

// The account whose rights are edited.
struct RightsAccount
{
    qint64 id = 0;
    QString username;
    QString rank;

    bool isAdmin() const { return rank == u"admin"; }
};

// The account of `userId`, or none when it does not exist.
std::optional<RightsAccount> loadRightsAccount(AppDatabase &db, qint64 userId);

// The pages that can be granted (the group pages), in page table order.
QList<const PageDescriptor *> grantablePages();

// One menu group of the editor with its pages, in page table order.
struct RightsGroup
{
    QStringView key;
    QList<const PageDescriptor *> pages;
};

// The groups in menu order, each with its grantable pages.
QList<RightsGroup> rightsGroups();

// A page that writes no table can only be seen: it has no modifier switch
// ("consultation seule") and its modifier right is always false. Unknown
// keys count as read-only.
bool isReadOnlyPage(const PageDescriptor &page);
bool isReadOnlyPage(QStringView pageKey);

enum class RightsSwitch { Voir, Modifier };

// The pair after one switch of a page changed to `value`: switching
// modifier on switches voir on; voir off, or a read-only page, switches
// modifier off.
PageRights switchRight(PageRights current, RightsSwitch which, bool value, bool readOnly);

// The same on the editor's map (an absent page has neither right).
void applyRightsSwitch(RightsMap &rights, QStringView pageKey, RightsSwitch which, bool value);

enum class RightsPreset {
    All,          // "droits_tous": voir everywhere, modifier where the page writes a table
    Consultation, // "droits_consultation": voir everywhere, modifier nowhere
    None,         // "droits_aucun": nothing
};

// A map with an entry for every grantable page.
RightsMap presetRights(RightsPreset preset);

// Replaces every row of droits of the account, in one transaction, by one
// row per grantable page whose voir is set (modifier kept only where the
// page writes a table); entries of other keys are ignored. Raises
// DatabaseError (the transaction is rolled back and the stored rights are
// unchanged), or AccessDenied when the session may not administer accounts.
// Must not be called inside a transaction.
void saveRights(AppDatabase &db, qint64 userId, const RightsMap &rights);

} // namespace inv
