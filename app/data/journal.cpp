/*
 * Records database writes as journal entries chained by SHA-256, the hash of an entry covering its
 * own fields and the hash before it. During a transaction the state is kept in memory per
 * connection: journalWrite leaves a note before the write, journalRecord completes it with the id
 * and label, and countJournaledWrites adds up the rows. finishJournal then takes that state out
 * and has writeJournalEntry store the entry while the transaction is still open; dropJournal
 * forgets it instead. verifyJournal recomputes the chain from the first entry to find where it
 * breaks.
 */
#include "data/journal.h"

#include "core/formatting.h"
#include "data/writeguard.h"

#include <QMutex>
#include <QMutexLocker>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>

#include <sqlite3.h>

namespace inv {

namespace {

// The voucher tables whose lines belong to the record: a change of the
// lines is a change of the voucher.
struct VoucherLines
{
    QStringView table;
    QStringView lines;
    // Column of `lines` that holds the voucher's id.
    QStringView key;
};

constexpr VoucherLines kVoucherLines[] = {
    {u"achats", u"achats_details", u"id_achat"},
    {u"decharges", u"decharges_details", u"id_decharge"},
    {u"retours", u"retours_details", u"id_retour"},
    {u"reformes", u"reformes_details", u"id_reforme"},
};

// Stands for a password hash: shows that it changed, reveals nothing.
QString passwordMark(const QString &hash)
{
    // keepChangedFields compares these marks in place of the hashes; eight hex digits are the
    // first four bytes of the digest.
    return QString::fromLatin1(QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

std::optional<QString> fieldsText(const JournalFields &fields)
{
    // No fields at all gives a NULL column rather than "{}". Inside the object a NULL value
    // becomes a JSON null, so it stays distinct from an empty string.
    if (fields.isEmpty())
        return std::nullopt;
    QJsonObject object;
    for (const auto &[name, value] : fields)
        object.insert(name, value ? QJsonValue(*value) : QJsonValue());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Keeps in `before` and `after` only the fields whose values differ.
void keepChangedFields(JournalFields &before, JournalFields &after)
{
    // Equal fields leave both lists: before {a:1, b:2} and after {a:1, b:3, c:4} become {b:2} and
    // {b:3, c:4}. A field present on one side only is kept there.
    JournalFields changedBefore;
    for (const auto &field : before) {
        const auto it = std::find_if(after.begin(), after.end(), [&](const auto &f) { return f.first == field.first; });
        if (it == after.end() || it->second != field.second)
            changedBefore.append(field);
        else
            after.erase(it);
    }
    before = std::move(changedBefore);
}

// The field a person knows a record by.
QString labelOf(const JournalFields &fields)
{
    static constexpr QStringView kNames[] = {u"num_achat", u"num_decharge", u"num_retour", u"num_reforme",
                                             u"username", u"nom", u"bureau", u"code", u"inventaire"};
    // The order of kNames decides, not that of the columns: a record with both a "code" and a
    // "nom" is labelled by its "nom", unless that is NULL or empty.
    for (QStringView name : kNames) {
        for (const auto &[column, value] : fields) {
            if (column == name && value && !value->isEmpty())
                return *value;
        }
    }
    return QString();
}

// The fields array of writeJournalEntry and the column indexes of verifyJournal follow this order.
// Moving or adding a column changes what is hashed, and entries already stored would no longer
// match.
const char *const kJournalColumns = "id, horodatage, id_utilisateur, utilisateur, page, action, table_cible, id_cible, "
                                    "libelle, avant, apres";

// The journal's state of the transaction open on each connection.
struct PendingJournal
{
    qint64 writes = 0;
    std::optional<JournalNote> note;
};

QMutex g_mutex;
std::map<const Connection *, PendingJournal> g_pending; // guarded by g_mutex
QString g_page;                                        // guarded by g_mutex
// Thread-local, so a scope opened on one thread does not mark the writes of another.
thread_local bool t_journalWrite = false;
thread_local bool t_measurementPause = false;

} // namespace

void setJournalPage(const QString &pageKey)
{
    QMutexLocker lock(&g_mutex);
    g_page = pageKey;
}

// Keeps the earlier value so that the end of a nested scope does not clear the mark of the scope
// around it.
JournalWriteScope::JournalWriteScope() : m_previous(t_journalWrite)
{
    t_journalWrite = true;
}

JournalWriteScope::~JournalWriteScope()
{
    t_journalWrite = m_previous;
}

bool journalWriteInProgress()
{
    return t_journalWrite;
}

void journalWrite(AppDatabase &db, JournalNote note)
{
    if (!db.inTransaction())
        throw DatabaseError(QStringLiteral("Journal hors transaction : ") + note.action);
    {
        // The first note of a transaction wins: an operation that leaves its note before calling
        // finer-grained writes is journaled once, under its own action. Later notes are dropped
        // without an error.
        QMutexLocker lock(&g_mutex);
        if (g_pending[&db.connection()].note)
            return;
    }
    // The old values can only be read before the write changes them, so journalWrite has to come
    // ahead of the statement. The query runs with g_mutex released, because the mutex is not
    // recursive and countJournaledWrites takes it too.
    if (!note.before && note.recordId && note.action != journal::kCreate)
        note.before = readJournalFields(db, note.table, *note.recordId);
    QMutexLocker lock(&g_mutex);
    g_pending[&db.connection()].note = std::move(note);
}

void journalRecord(AppDatabase &db, qint64 id, const QString &label)
{
    QMutexLocker lock(&g_mutex);
    std::optional<JournalNote> &note = g_pending[&db.connection()].note;
    if (!note)
        throw DatabaseError(QStringLiteral("Journal sans opération"));
    // Only fills gaps: an id or label given with the note, or by an earlier call, stays. The first
    // record created thus names the entry.
    if (!note->recordId)
        note->recordId = id;
    if (!label.isEmpty() && note->label.isEmpty())
        note->label = label;
}

void countJournaledWrites(Connection &connection, qint64 rows)
{
    QMutexLocker lock(&g_mutex);
    g_pending[&connection].writes += rows;
}

void dropJournal(Connection &connection)
{
    QMutexLocker lock(&g_mutex);
    // A note left behind would count as the first note of the connection's next transaction and
    // push out the right one.
    g_pending.erase(&connection);
}

void finishJournal(AppDatabase &db)
{
    PendingJournal pending;
    {
        // The state is moved out and the lock released before anything is written, since
        // writeJournalEntry locks g_mutex itself to read the page and would deadlock.
        QMutexLocker lock(&g_mutex);
        const auto it = g_pending.find(&db.connection());
        if (it == g_pending.end())
            return;
        pending = std::move(it->second);
        g_pending.erase(it);
    }
    // The pending state is already erased here, so a pause discards both the note and the row
    // count instead of leaving them to the next transaction.
    if (t_measurementPause)
        return;
    // With a session logged in, 3 counted rows and no note make this throw; without a login the
    // same rows pass with no entry.
    if (pending.note)
        writeJournalEntry(db, *pending.note);
    else if (pending.writes > 0 && db.session().loggedIn())
        throw DatabaseError(QStringLiteral("Écriture sans entrée de journal"));
}

JournalMeasurementPause::JournalMeasurementPause()
{
    t_measurementPause = true;
}

JournalMeasurementPause::~JournalMeasurementPause()
{
    t_measurementPause = false;
}

bool isJournalTable(QStringView table)
{
    return table.compare(u"journal", Qt::CaseInsensitive) == 0;
}

bool hasIdColumn(QStringView table)
{
    // The two tables keyed otherwise: the settings by name, the counters by
    // category.
    return table.compare(u"parametres", Qt::CaseInsensitive) != 0
           && table.compare(u"compteurs_inventaire", Qt::CaseInsensitive) != 0;
}

JournalNote statementNote(QStringView keyword, const QString &table, std::optional<qint64> id, const SqlParams &params)
{
    JournalNote note;
    // The comparison is case-sensitive, so the keyword must arrive in upper case; anything but
    // INSERT and DELETE counts as a change.
    note.action = (keyword == u"INSERT" ? journal::kCreate : keyword == u"DELETE" ? journal::kDelete : journal::kChange)
                      .toString();
    note.table = table;
    if (hasIdColumn(table)) {
        note.recordId = id;
        return note;
    }
    // A setting or a counter is given a new value.
    if (keyword != u"DELETE")
        note.action = journal::kChange.toString();
    // These tables have no id to read the row back by, so the entry is built from the statement's
    // parameters: cle = "x" and v = "5" give the label "x" and the after values {v: "5"}.
    JournalFields values;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        if (it.key() == u"cle")
            note.label = it.value().toString();
        else
            values.append({it.key(), it.value().isNull() ? std::nullopt : std::optional<QString>(it.value().toString())});
    }
    note.after = values;
    return note;
}

std::optional<JournalFields> readJournalFields(AppDatabase &db, QStringView table, qint64 id)
{
    if (!hasIdColumn(table))
        return std::nullopt;
    const std::optional<TextRow> row =
        db.queryOne(QStringLiteral("SELECT * FROM ") + table.toString() + QStringLiteral(" WHERE id = :id"),
                    {{QStringLiteral("id"), id}});
    if (!row)
        return std::nullopt;
    // The columns come from SELECT *, so a column added to a table is journaled without a change
    // here. A password is the exception, replaced by its mark; a NULL one gets the mark of an
    // empty text.
    JournalFields fields;
    const QStringList &columns = row->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const std::optional<QString> &value = row->values()[i];
        if (columns[i] == u"password")
            fields.append({columns[i], passwordMark(value.value_or(QString()))});
        else
            fields.append({columns[i], value});
    }
    for (const VoucherLines &v : kVoucherLines) {
        if (v.table != table)
            continue;
        // The lines are folded into one extra field, such as "12 x 3; 15 x 1" for product 12 three
        // times and product 15 once. Sorting by id keeps the text stable, so that unchanged lines
        // compare equal.
        fields.append({QStringLiteral("lignes"),
                       db.queryScalar(QStringLiteral("SELECT group_concat(ligne, '; ') FROM (SELECT id_produit || ' x ' "
                                                     "|| quantite AS ligne FROM ")
                                          + v.lines.toString() + QStringLiteral(" WHERE ") + v.key.toString()
                                          + QStringLiteral(" = :id ORDER BY id)"),
                                      {{QStringLiteral("id"), id}})});
    }
    return fields;
}

QByteArray journalHash(const QByteArray &previous, const std::optional<QByteArray> (&fields)[kJournalHashedFields])
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The previous hash goes in first, which ties each entry to the one before it. The separator
    // after each field keeps "ab","c" apart from "a","bc".
    hash.addData(previous);
    hash.addData(QByteArrayView("\n"));
    for (const std::optional<QByteArray> &field : fields) {
        // A NULL field differs from an empty one.
        hash.addData(field ? QByteArrayView(*field) : QByteArrayView("\x18"));
        hash.addData(QByteArrayView("\x1f"));
    }
    return hash.result().toHex();
}

void writeJournalEntry(AppDatabase &db, const JournalNote &note)
{
    if (!db.inTransaction())
        throw DatabaseError(QStringLiteral("Journal hors transaction"));
    JournalFields before = note.before.value_or(JournalFields{});
    JournalFields after;
    QString label = note.label;
    // Values supplied with the note are taken as they are; otherwise the record is read again, now
    // in its state after the write. A deletion has no such state and keeps only its before values.
    if (note.after) {
        after = *note.after;
    } else if (note.recordId && note.action != journal::kDelete) {
        const JournalFields now = readJournalFields(db, note.table, *note.recordId).value_or(JournalFields{});
        if (label.isEmpty())
            label = labelOf(now);
        // A creation is known by its record; the values of a change are kept.
        if (note.before)
            after = now;
    }
    if (label.isEmpty())
        label = labelOf(before);
    // A deletion keeps its whole former record, as nothing else will show it afterwards. A
    // creation without before values ends with both lists empty, stored as NULL.
    if (note.action != journal::kDelete)
        keepChangedFields(before, after);

    // The new id and the previous hash come from the same last row: after entry 41 comes 42,
    // chained to the hash of 41. An empty journal starts at 1 with an empty previous hash.
    const std::optional<TextRow> last = db.queryOne(u"SELECT id, empreinte FROM journal ORDER BY id DESC LIMIT 1");
    const qint64 id = last ? (*last)[u"id"].toLongLong() + 1 : 1;
    const QByteArray previous = last ? (*last)[u"empreinte"].toLatin1() : QByteArray();

    const Session &session = db.session();
    QString page;
    {
        QMutexLocker lock(&g_mutex);
        page = g_page;
    }
    // The note's actor serves only when nobody is logged in; a logged-in session overrides it.
    const QString who = session.loggedIn() ? session.username : note.actor.value_or(QString());
    const std::optional<qint64> whoId = session.loggedIn() ? session.userId : note.actorId;
    const QString at = formatTimestamp(appNow());
    const std::optional<QString> beforeText = fieldsText(before);
    const std::optional<QString> afterText = fieldsText(after);
    const auto text = [](const std::optional<QString> &value) {
        return value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt;
    };
    const auto number = [](std::optional<qint64> value) {
        return value ? std::optional<QByteArray>(QByteArray::number(*value)) : std::nullopt;
    };
    // Numbers are hashed as decimal text, the form in which sqlite3_column_text gives them back to
    // verifyJournal. The values hashed here and those inserted below must stay the same.
    const std::optional<QByteArray> fields[kJournalHashedFields] = {
        QByteArray::number(id), at.toUtf8(), number(whoId), who.toUtf8(), page.toUtf8(),
        note.action.toUtf8(), note.table.toUtf8(), number(note.recordId), label.toUtf8(), text(beforeText),
        text(afterText)};
    const auto nullable = [](const auto &value) { return value ? QVariant(*value) : QVariant(); };

    // Makes journalWriteInProgress() true on this thread until the insert is done.
    const JournalWriteScope own;
    db.execute(QStringLiteral("INSERT INTO journal (") + QLatin1String(kJournalColumns)
                   + QStringLiteral(", empreinte) VALUES (:id, :horodatage, :id_utilisateur, :utilisateur, :page, "
                                    ":action, :table_cible, :id_cible, :libelle, :avant, :apres, :empreinte)"),
               {{QStringLiteral("id"), id},
                {QStringLiteral("horodatage"), at},
                {QStringLiteral("id_utilisateur"), nullable(whoId)},
                {QStringLiteral("utilisateur"), who},
                {QStringLiteral("page"), page},
                {QStringLiteral("action"), note.action},
                {QStringLiteral("table_cible"), note.table},
                {QStringLiteral("id_cible"), nullable(note.recordId)},
                {QStringLiteral("libelle"), label},
                {QStringLiteral("avant"), nullable(beforeText)},
                {QStringLiteral("apres"), nullable(afterText)},
                {QStringLiteral("empreinte"), QString::fromLatin1(journalHash(previous, fields))}});
}

void journalEvent(AppDatabase &db, JournalNote note)
{
    // journalWrite throws outside a transaction, so one is opened just to carry the note.
    db.inTransaction([&](AppDatabase &t) { journalWrite(t, std::move(note)); });
}

JournalCheck verifyJournal(AppDatabase &db, const std::function<void(qint64, qint64)> &progress)
{
    JournalCheck check;
    const qint64 total = db.queryScalar(u"SELECT COUNT(*) FROM journal").value_or(QString()).toLongLong();
    QByteArray previous;
    db.forEachStatementRow(
        QStringLiteral("SELECT ") + QLatin1String(kJournalColumns) + QStringLiteral(", empreinte FROM journal ORDER BY id"),
        {}, [&](sqlite3_stmt *stmt) {
            // Once a break is found the remaining rows are stepped over unread, so the first
            // broken entry is the one reported.
            if (check.brokenAt)
                return;
            std::optional<QByteArray> fields[kJournalHashedFields];
            for (int i = 0; i < kJournalHashedFields; ++i) {
                // Leaves the field unset, which journalHash tells apart from an empty text.
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    continue;
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                // fromRawData does not copy: the bytes belong to SQLite and last until the
                // statement steps on, long enough for the hash below. The length is asked for
                // after the text, once any conversion to text has been made.
                fields[i] = QByteArray::fromRawData(text, sqlite3_column_bytes(stmt, i));
            }
            // This one is a real copy, because it becomes `previous` and must outlive the step to
            // the next row.
            const QByteArray stored(reinterpret_cast<const char *>(sqlite3_column_text(stmt, kJournalHashedFields)),
                                    sqlite3_column_bytes(stmt, kJournalHashedFields));
            ++check.entries;
            // A changed field fails at its own entry; a removed entry fails at the one that
            // followed it, whose hash was built on the missing one.
            if (journalHash(previous, fields) != stored) {
                check.brokenAt = sqlite3_column_int64(stmt, 0);
                check.brokenDate = fields[1] ? QString::fromUtf8(*fields[1]) : QString();
                return;
            }
            previous = stored;
            // Abandonment and progress are looked at once every 8192 entries, to keep the loop
            // cheap; throwIfAbandoned leaves the scan by an exception.
            if (check.entries % 8192 == 0) {
                throwIfAbandoned();
                if (progress)
                    progress(check.entries, total);
            }
        });
    // A last report covers the entries after the final multiple of 8192; on a break it stops at
    // the count reached, the broken entry included.
    if (progress)
        progress(check.brokenAt ? check.entries : total, total);
    return check;
}

} // namespace inv
