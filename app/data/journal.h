#pragma once

// The journal: one entry per write of the program and per security event,
// written in the write's own transaction (AppDatabase::journal), each
// chained to the one before it by a SHA-256 hash so that an entry changed
// or removed outside the program shows. The program never changes or
// deletes an entry: the write guard refuses every statement on the table
// except the insert made here. Data functions: database worker thread (or
// synchronously in tests and tools).

#include "data/appdatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <QList>

#include <functional>
#include <optional>

namespace inv {

class Connection;

// The fields of a journaled row, by column name, in column order.
using JournalFields = QList<std::pair<QString, std::optional<QString>>>;

// What a write does, as the journal records it: the kind of operation
// ("creation", "modification", "suppression", "connexion"...), the record
// (its table, id and the number or name a person recognises), and, when
// the writer gives them, the fields before and after (otherwise a change
// or deletion of a row with an id is read from the table itself).
struct JournalNote
{
    QString action;
    QString table;
    std::optional<qint64> recordId = {};
    QString label = {};
    std::optional<JournalFields> before = {};
    std::optional<JournalFields> after = {};
    // Who acted when nobody is logged in: the user name typed at the login
    // (and the account's id when the name is known).
    std::optional<QString> actor = {};
    std::optional<qint64> actorId = {};
};

// Describes the write of `db`'s current transaction; its entry is written
// just before COMMIT, in the same transaction. The first note of a
// transaction stands for it: the writers an operation calls add nothing of
// their own. A change or deletion of a row with an id reads the row now,
// before the write. Throws DatabaseError outside a transaction.
//
// While someone is logged in, a transaction that wrote without a note
// refuses to commit, and a write outside a transaction becomes a journaled
// transaction of its own, described by the statement (its table, and the
// row of its :id parameter): no write of the program escapes the journal.
void journalWrite(AppDatabase &db, JournalNote note);
// Completes the note of the current transaction once the created row has
// its id (and the label when it is known only then).
void journalRecord(AppDatabase &db, qint64 id, const QString &label = {});

// The statement runner's side of the journal: rows written by the
// transaction open on `connection`; the note forgotten (a transaction
// begun or rolled back, a write that changed nothing); the entry written
// before COMMIT, or the commit refused.
void countJournaledWrites(Connection &connection, qint64 rows);
void dropJournal(Connection &connection);
void finishJournal(AppDatabase &db);

// Held by the journal while it appends an entry: the one statement on the
// journal that the write guard lets through. Thread of the statement runner.
class JournalWriteScope
{
public:
    JournalWriteScope();
    ~JournalWriteScope();
    JournalWriteScope(const JournalWriteScope &) = delete;
    JournalWriteScope &operator=(const JournalWriteScope &) = delete;

private:
    bool m_previous;
};
bool journalWriteInProgress();

// For the benchmarks only, which measure a save beside the same save
// without its entry: while it lives, the transactions committed on this
// thread write no journal entry. Nothing in the program uses it (the
// rights-table test sees every writer leave its entry).
class JournalMeasurementPause
{
public:
    JournalMeasurementPause();
    ~JournalMeasurementPause();
    JournalMeasurementPause(const JournalMeasurementPause &) = delete;
    JournalMeasurementPause &operator=(const JournalMeasurementPause &) = delete;
};

// The page shown, recorded with the entries written from now on. Any
// thread (the navigation sets it, the database worker reads it).
void setJournalPage(const QString &pageKey);

// The kinds of entry, as journal.action stores them.
namespace journal {
inline constexpr QStringView kCreate = u"creation";
inline constexpr QStringView kChange = u"modification";
inline constexpr QStringView kDelete = u"suppression";
inline constexpr QStringView kAttachItems = u"affectation";
inline constexpr QStringView kReleaseItems = u"liberation";
inline constexpr QStringView kNumberItems = u"numerotation";
inline constexpr QStringView kLogin = u"connexion";
inline constexpr QStringView kLoginFailed = u"connexion_echec";
inline constexpr QStringView kPasswordChange = u"mot_de_passe";
inline constexpr QStringView kRights = u"droits";
inline constexpr QStringView kBackup = u"sauvegarde";
inline constexpr QStringView kRestore = u"restauration";
} // namespace journal

bool isJournalTable(QStringView table);
// Whether the rows of `table` are known by an "id" column.
bool hasIdColumn(QStringView table);

// The note of a write that describes itself: its keyword gives the kind
// (INSERT a creation, UPDATE and REPLACE a change, DELETE a deletion); a
// table without ids (settings, counters) records the statement's values as
// the fields after, and a write of them is a change.
JournalNote statementNote(QStringView keyword, const QString &table, std::optional<qint64> id, const SqlParams &params);

// The fields of row `id` of `table` (none when there is no such row); the
// lines of a voucher are summed up in one field "lignes", a password hash
// is never read.
std::optional<JournalFields> readJournalFields(AppDatabase &db, QStringView table, qint64 id);

// Appends the entry of `note` (the application clock, the session's user,
// the page shown) to the journal, chained to the last entry. Inside a
// transaction only.
void writeJournalEntry(AppDatabase &db, const JournalNote &note);

// Records `note` in a transaction of its own (security events that write
// nothing else: a login, a failed login, a backup). Must not be called
// inside a transaction.
void journalEvent(AppDatabase &db, JournalNote note);

// The stored fields of one entry in the order they are hashed.
inline constexpr int kJournalHashedFields = 11;

// The hash of an entry: SHA-256, as lower-case hex, of the previous entry's
// hash ("" for the first) and of the entry's fields as SQLite gives them as
// text (none for NULL).
QByteArray journalHash(const QByteArray &previous, const std::optional<QByteArray> (&fields)[kJournalHashedFields]);

// The outcome of walking the whole chain.
struct JournalCheck
{
    qint64 entries = 0;
    // The first entry whose hash does not match its content and the entry
    // before it (changed, or an entry before it removed): its id and date.
    std::optional<qint64> brokenAt;
    QString brokenDate;

    bool intact() const { return !brokenAt; }
};

// Recomputes the chain from the first entry; `progress(done, total)` is
// called now and then. A read: it may be abandoned.
JournalCheck verifyJournal(AppDatabase &db, const std::function<void(qint64, qint64)> &progress = {});

} // namespace inv
