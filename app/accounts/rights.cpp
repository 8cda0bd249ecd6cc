/*
 * Keeps each voir/modifier pair consistent and writes an account's pairs to droits. The page table
 * is filtered down to the group pages, and that list drives the editor's groups, the presets and
 * the save alike. Edits go through switchRight on a map in memory; saveRights then turns the map
 * into rows and journals the text of the rows before and after. The read-only test is applied both
 * while editing and while saving.
 */
#include "accounts/rights.h"

#include "accounts/users.h"
#include "data/journal.h"

namespace inv {

std::optional<RightsAccount> loadRightsAccount(AppDatabase &db, qint64 userId)
{
    const std::optional<TextRow> row = db.queryOne(u"SELECT id, username, `rank` FROM utilisateurs WHERE id = :id",
                                                   {{QStringLiteral("id"), userId}});
    if (!row)
        return std::nullopt;
    return RightsAccount{(*row)[u"id"].toLongLong(), (*row)[u"username"], (*row)[u"rank"]};
}

QList<const PageDescriptor *> grantablePages()
{
    QList<const PageDescriptor *> pages;
    for (const PageDescriptor &page : pageTable()) {
        if (page.section == PageSection::Group)
            pages.append(&page);
    }
    return pages;
}

QList<RightsGroup> rightsGroups()
{
    const QList<const PageDescriptor *> pages = grantablePages();
    QList<RightsGroup> groups;
    for (const MenuGroup &group : menuGroups()) {
        RightsGroup entry{group.key, {}};
        for (const PageDescriptor *page : pages) {
            // A page whose group matches no menu group lands in no entry, although grantablePages
            // still lists it.
            if (page->group == group.key)
                entry.pages.append(page);
        }
        groups.append(std::move(entry));
    }
    return groups;
}

bool isReadOnlyPage(const PageDescriptor &page)
{
    // Empty names do not count as tables, so a list holding nothing else still makes the page
    // read-only.
    for (QStringView table : page.writtenTables) {
        if (!table.isEmpty())
            return false;
    }
    return true;
}

bool isReadOnlyPage(QStringView pageKey)
{
    const PageDescriptor *page = pageByKey(pageKey);
    return !page || isReadOnlyPage(*page);
}

PageRights switchRight(PageRights current, RightsSwitch which, bool value, bool readOnly)
{
    PageRights next = current;
    if (which == RightsSwitch::Voir)
        next.voir = value;
    else
        next.modifier = value;
    // This must come before the next test: from 0/0, modifier on gives 1/1, whereas clearing first
    // would end at 1/0. On a read-only page the same switch ends at 1/0, so voir still comes on.
    if (which == RightsSwitch::Modifier && value)
        next.voir = true;
    if (!next.voir || readOnly)
        next.modifier = false;
    return next;
}

void applyRightsSwitch(RightsMap &rights, QStringView pageKey, RightsSwitch which, bool value)
{
    const QString key = pageKey.toString();
    rights.insert(key, switchRight(rights.value(key), which, value, isReadOnlyPage(pageKey)));
}

RightsMap presetRights(RightsPreset preset)
{
    RightsMap rights;
    for (const PageDescriptor *page : grantablePages()) {
        PageRights entry;
        entry.voir = preset != RightsPreset::None;
        entry.modifier = preset == RightsPreset::All && !isReadOnlyPage(*page);
        rights.insert(page->key.toString(), entry);
    }
    return rights;
}

void saveRights(AppDatabase &db, qint64 userId, const RightsMap &rights)
{
    if (!mayAdministerAccounts(db.session()))
        throw AccessDenied(QStringLiteral("Accès refusé : modification de « droits » non autorisée."));
    db.inTransaction([&](AppDatabase &tx) {
        // The rights as one field, before and after.
        const auto stored = [&] {
            // Gives text such as "a:11 b:10": page, voir digit, modifier digit. The inner query
            // sorts by page so that equal rights give equal text.
            return JournalFields{{QStringLiteral("droits"),
                                  tx.queryScalar(u"SELECT group_concat(page || ':' || voir || modifier, ' ') FROM "
                                                 u"(SELECT page, voir, modifier FROM droits WHERE id_utilisateur = :id "
                                                 u"ORDER BY page)",
                                                 {{QStringLiteral("id"), userId}})}};
        };
        // Read ahead of the delete, or the journal would have no old rights to show.
        const JournalFields before = stored();
        tx.execute(u"DELETE FROM droits WHERE id_utilisateur = :id", {{QStringLiteral("id"), userId}});
        for (const PageDescriptor *page : grantablePages()) {
            const auto it = rights.constFind(page->key.toString());
            // A missing row stands for no right, so an entry with voir off needs no insert after
            // the delete.
            if (it == rights.constEnd() || !it->voir)
                continue;
            // The read-only test is repeated here because the map may come from a caller that did
            // not use switchRight.
            tx.execute(u"INSERT INTO droits (id_utilisateur, page, voir, modifier) VALUES (:id, :page, 1, :modifier)",
                       {{QStringLiteral("id"), userId},
                        {QStringLiteral("page"), page->key.toString()},
                        {QStringLiteral("modifier"), it->modifier && !isReadOnlyPage(*page)}});
        }
        const std::optional<QString> name =
            tx.queryScalar(u"SELECT username FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), userId}});
        journalWrite(tx, {journal::kRights.toString(), QStringLiteral("utilisateurs"), userId, name.value_or(QString()),
                    before, stored()});
    });
}

} // namespace inv
