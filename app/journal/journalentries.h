#pragma once

// The journal as its page reads it: the entries of a period, newest first,
// filtered by user, page, kind and searched text, a screen at a time; one
// entry whole, with its fields before and after side by side. Only an
// administrator may read the journal. Database worker thread.

#include "core/formatting.h"
#include "data/appdatabase.h"
#include "data/journal.h"
#include "data/sqlrows.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace inv {

// The entries read at a time (the first screen, then each "show more").
inline constexpr int kJournalScreen = 200;

struct JournalFilter
{
    Period period;
    QString user;   // user name as recorded ("" for all)
    QString page;   // page key ("" for all)
    QString action; // kind of entry ("" for all)
    QString search; // words found in the label, user, table or values
};

// Where a screen of entries starts: after the last entry of the screen
// before (the entries are ordered by date, then id, newest first).
struct JournalCursor
{
    QString date;
    qint64 id = 0;
};

// At most `limit` entries of `filter` after `cursor` (from the newest when
// none), with the columns id, horodatage, utilisateur, page, action,
// table_cible, id_cible and libelle. Throws AccessDenied for anyone but an
// administrator, DatabaseError.
TextRows listJournal(AppDatabase &db, const JournalFilter &filter, const std::optional<JournalCursor> &cursor,
                     int limit = kJournalScreen);
// The number of entries of `filter`. Throws as listJournal.
qint64 countJournal(AppDatabase &db, const JournalFilter &filter);

// The account names to choose from: those of the accounts, then the other
// names the journal recorded lately (deleted accounts, names typed at a
// failed login). Throws as listJournal.
QStringList journalUsers(AppDatabase &db);

// The kinds of entry, in the order the kind filter offers them.
std::span<const QStringView> journalKinds();

// One field of an entry, before and after (absent when the entry has no
// such side or the field did not change).
struct JournalFieldChange
{
    QString field;
    std::optional<QString> before;
    std::optional<QString> after;
    bool inBefore = false;
    bool inAfter = false;
};

// The fields of a journal entry's "avant" and "apres" (JSON objects),
// side by side: the fields of "avant" in their order, then those only
// "apres" has. Pure.
QList<JournalFieldChange> journalChanges(const std::optional<QString> &before, const std::optional<QString> &after);

// Walks the whole chain (verifyJournal) for an administrator, with its
// progress. Throws as listJournal.
JournalCheck checkJournalChain(AppDatabase &db, const std::function<void(qint64, qint64)> &progress);

// One entry whole (all its columns), or none. Throws as listJournal.
std::optional<TextRow> loadJournalEntry(AppDatabase &db, qint64 id);

} // namespace inv
