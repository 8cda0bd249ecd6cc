/*
 * Turns a journal filter into SQL over the journal table, and pairs the recorded values of one
 * entry field by field. listJournal() and countJournal() both take their WHERE clause from
 * conditions(), so the rows and the total follow the same rules. Each function given the database
 * calls checkAdministrator() before its first query. What the user typed or chose reaches a
 * statement only as a bound value. journalKinds() and journalChanges() need no database and no
 * session.
 */
#include "journal/journalentries.h"

#include "data/accesschecks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace inv {

namespace {

// The columns searched for each word typed.
constexpr QStringView kSearchedColumns[] = {u"libelle", u"utilisateur", u"table_cible", u"avant", u"apres"};

// Builds a "contains" pattern in which the typed characters stand for themselves: 50%_a becomes
// %50\%\_a%.
QString likePattern(const QString &word)
{
    QString escaped = word;
    // The backslash must be doubled first; done last, it would also double the ones just put
    // before % and _. It is the character named by the ESCAPE clause in conditions().
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// The WHERE clause of `filter` (fixed text, the values bound), "" for none.
QString conditions(const JournalFilter &filter, SqlParams &params)
{
    // A part and its parameter are added together, so the clause names no value left unbound. A
    // criterion left empty adds neither.
    QStringList parts;
    const PeriodBounds bounds = periodBounds(filter.period);
    if (bounds.debut) {
        parts << QStringLiteral("horodatage >= :debut");
        params.insert(QStringLiteral("debut"), *bounds.debut);
    }
    if (bounds.fin) {
        // The end is exclusive: an entry stamped exactly at fin falls outside the period.
        parts << QStringLiteral("horodatage < :fin");
        params.insert(QStringLiteral("fin"), *bounds.fin);
    }
    if (!filter.user.isEmpty()) {
        parts << QStringLiteral("utilisateur = :utilisateur COLLATE NOCASE");
        params.insert(QStringLiteral("utilisateur"), filter.user);
    }
    if (!filter.page.isEmpty()) {
        parts << QStringLiteral("page = :page");
        params.insert(QStringLiteral("page"), filter.page);
    }
    if (!filter.action.isEmpty()) {
        parts << QStringLiteral("action = :action");
        params.insert(QStringLiteral("action"), filter.action);
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Each word must be found in at least one searched column, and two words may match in
    // different columns. "bob stock" gives two bracketed groups joined by AND, with mot0 bound to
    // %bob% and mot1 to %stock%. A blank search leaves no words, hence no condition.
    const QStringList words = filter.search.split(spaces, Qt::SkipEmptyParts);
    for (int w = 0; w < words.size(); ++w) {
        const QString name = QStringLiteral("mot") + QString::number(w);
        QStringList any;
        for (QStringView column : kSearchedColumns)
            any << column.toString() + QStringLiteral(" LIKE :") + name + QStringLiteral(" ESCAPE '\\'");
        parts << u'(' + any.join(QStringLiteral(" OR ")) + u')';
        params.insert(name, likePattern(words[w]));
    }
    return parts.join(QStringLiteral(" AND "));
}

// The page's kind filter is filled from this array alone. A kind left out would still show in the
// rows but could not be chosen.
constexpr QStringView kKinds[] = {
    journal::kCreate,      journal::kChange, journal::kDelete,         journal::kAttachItems,
    journal::kReleaseItems, journal::kNumberItems, journal::kLogin,     journal::kLoginFailed,
    journal::kPasswordChange, journal::kRights, journal::kBackup,     journal::kRestore,
};

} // namespace

// The span views an array of static storage, so callers may keep it.
std::span<const QStringView> journalKinds()
{
    return kKinds;
}

TextRows listJournal(AppDatabase &db, const JournalFilter &filter, const std::optional<JournalCursor> &cursor,
                     int limit)
{
    checkAdministrator(db.session());
    SqlParams params;
    QString where = conditions(filter, params);
    if (cursor) {
        // Row values walk the date index from where the last screen ended.
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND "))
                 + QStringLiteral("(horodatage, id) < (:curseur_date, :curseur_id)");
        // The pair must mirror the ORDER BY below. After a last row of date D and id 57, the next
        // screen starts with the ids under 57 of that same date, then goes to earlier dates. Newer
        // entries written in the meantime don't shift it, as they would with an offset.
        params.insert(QStringLiteral("curseur_date"), cursor->date);
        params.insert(QStringLiteral("curseur_id"), cursor->id);
    }
    // Zero or a negative limit reads one row; SQLite would take a negative LIMIT as no limit at
    // all.
    params.insert(QStringLiteral("limite"), qMax(1, limit));
    return db.queryAll(QStringLiteral("SELECT id, horodatage, utilisateur, page, action, table_cible, id_cible, libelle "
                                      "FROM journal ")
                       + (where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where)
                       + QStringLiteral(" ORDER BY horodatage DESC, id DESC LIMIT :limite"),
                       params);
}

// Takes no cursor: the total covers the whole filter, whatever number of screens has been read.
qint64 countJournal(AppDatabase &db, const JournalFilter &filter)
{
    checkAdministrator(db.session());
    SqlParams params;
    const QString where = conditions(filter, params);
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM journal")
                              + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                          params)
        .value_or(QString())
        .toLongLong();
}

QStringList journalUsers(AppDatabase &db)
{
    checkAdministrator(db.session());
    QStringList names;
    for (const TextRow &row : db.queryAll(u"SELECT username FROM utilisateurs ORDER BY username COLLATE NOCASE"))
        names << row[u"username"];
    // Names no account bears any more, from the recent entries only: the
    // whole journal may hold millions.
    for (const TextRow &row :
         db.queryAll(u"SELECT DISTINCT utilisateur FROM (SELECT utilisateur FROM journal ORDER BY id DESC LIMIT 20000) "
                     u"WHERE utilisateur <> '' ORDER BY utilisateur COLLATE NOCASE")) {
        const QString name = row[u"utilisateur"];
        // DISTINCT keeps "Bob" and "bob" apart, so case is ignored here to offer one of them.
        // These names follow the sorted accounts as a second sorted run.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QList<JournalFieldChange> journalChanges(const std::optional<QString> &before, const std::optional<QString> &after)
{
    // An absent side, or text that isn't a JSON object, gives an empty list. A JSON null keeps its
    // field with no value, which the inBefore and inAfter flags later tell apart from a missing
    // field.
    auto fieldsOf = [](const std::optional<QString> &text) {
        QList<std::pair<QString, std::optional<QString>>> fields;
        if (!text)
            return fields;
        // The journal writes its fields as a JSON object, in the order of its
        // keys.
        const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
        const QStringList order = object.keys();
        for (const QString &name : order) {
            const QJsonValue value = object.value(name);
            fields.append({name, value.isNull() || value.isUndefined()
                                     ? std::nullopt
                                     : std::optional<QString>(value.isString() ? value.toString()
                                                                               : value.toVariant().toString())});
        }
        return fields;
    };
    const auto beforeFields = fieldsOf(before);
    const auto afterFields = fieldsOf(after);
    QList<JournalFieldChange> changes;
    // With {"a":1,"b":2} before and {"b":3,"c":4} after, this loop gives a (before only) and b (2,
    // then 3); the next one adds c (after only).
    for (const auto &[name, value] : beforeFields) {
        JournalFieldChange change{name, value, std::nullopt, true, false};
        for (const auto &[afterName, afterValue] : afterFields) {
            if (afterName == name) {
                change.after = afterValue;
                change.inAfter = true;
            }
        }
        changes.append(change);
    }
    for (const auto &[name, value] : afterFields) {
        const bool known = std::any_of(changes.cbegin(), changes.cend(),
                                       [&name = name](const JournalFieldChange &c) { return c.field == name; });
        if (!known)
            changes.append(JournalFieldChange{name, std::nullopt, value, false, true});
    }
    return changes;
}

JournalCheck checkJournalChain(AppDatabase &db, const std::function<void(qint64, qint64)> &progress)
{
    checkAdministrator(db.session());
    return verifyJournal(db, progress);
}

// Adds to the listed columns the user id, both value sides and the fingerprint, which are read for
// one entry at a time to keep the list light.
std::optional<TextRow> loadJournalEntry(AppDatabase &db, qint64 id)
{
    checkAdministrator(db.session());
    return db.queryOne(u"SELECT id, horodatage, id_utilisateur, utilisateur, page, action, table_cible, id_cible, "
                       u"libelle, avant, apres, empreinte FROM journal WHERE id = :id",
                       {{QStringLiteral("id"), id}});
}

} // namespace inv
