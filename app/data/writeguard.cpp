#include "data/writeguard.h"

#include "core/pagetable.h"
#include "data/errors.h"
#include "data/journal.h"

#include <algorithm>
#include <iterator>

namespace inv {

namespace {

// The statement's words as SQLite's tokenizer reads them: white space and
// comments between them skipped, quoted and bracketed names unquoted, every
// other character a token of its own.
class SqlTokens
{
public:
    explicit SqlTokens(QStringView sql) : m_sql(sql) {}

    struct Token
    {
        QString text;
        bool name = false;   // a word or a quoted name
        bool quoted = false; // "name", `name`, [name] or 'name'
    };

    // The next token; none at the end of the text.
    std::optional<Token> next()
    {
        skipSpaceAndComments();
        const qsizetype n = m_sql.size();
        if (m_at >= n)
            return std::nullopt;
        const QChar c = m_sql[m_at];
        if (c == u'"' || c == u'`' || c == u'\'' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            Token token{QString(), true, true};
            for (++m_at; m_at < n; ++m_at) {
                if (m_sql[m_at] != close) {
                    token.text.append(m_sql[m_at]);
                } else if (close != u']' && m_at + 1 < n && m_sql[m_at + 1] == close) {
                    token.text.append(close); // a doubled quote stands for itself
                    ++m_at;
                } else {
                    ++m_at;
                    break;
                }
            }
            return token;
        }
        if (isWordPart(c)) {
            const qsizetype first = m_at;
            while (m_at < n && isWordPart(m_sql[m_at]))
                ++m_at;
            return Token{m_sql.mid(first, m_at - first).toString(), true, false};
        }
        ++m_at;
        return Token{QString(c), false, false};
    }

private:
    // SQLite's identifier characters: letters, digits, "_", "$" and any
    // character outside ASCII.
    static bool isWordPart(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
               || c == u'$' || c.unicode() >= 0x80;
    }

    // The five characters that begin white space for SQLite. A run once
    // begun also takes in vertical tabs (SQLite reads on with isspace()),
    // while a vertical tab alone is not white space.
    static bool isSpace(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
    }

    void skipSpaceAndComments()
    {
        const qsizetype n = m_sql.size();
        while (m_at < n) {
            if (isSpace(m_sql[m_at])) {
                ++m_at;
                while (m_at < n && (isSpace(m_sql[m_at]) || m_sql[m_at] == u'\v'))
                    ++m_at;
            } else if (m_sql.mid(m_at).startsWith(u"--")) {
                const qsizetype end = m_sql.indexOf(u'\n', m_at);
                m_at = end < 0 ? n : end + 1;
            } else if (m_sql.mid(m_at).startsWith(u"/*")) {
                const qsizetype end = m_sql.indexOf(u"*/", m_at + 2);
                m_at = end < 0 ? n : end + 2;
            } else {
                return;
            }
        }
    }

    QStringView m_sql;
    qsizetype m_at = 0;
};

bool isKeyword(const std::optional<SqlTokens::Token> &token, QStringView word)
{
    return token && token->name && !token->quoted && token->text.compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

StatementHead readStatementHead(QStringView sql)
{
    SqlTokens tokens(sql);
    std::optional<SqlTokens::Token> token = tokens.next();
    // SQLite passes over empty statements before the first one it runs.
    while (token && !token->name && token->text == u";")
        token = tokens.next();
    if (!token || !token->name || token->quoted)
        return {};
    StatementHead head{token->text.toUpper(), std::nullopt};
    if (head.keyword == u"WITH") {
        // The common table expressions sit in parentheses; the first of the
        // main statement's keywords outside them starts that statement.
        static constexpr QStringView kMain[] = {u"SELECT", u"VALUES", u"INSERT", u"REPLACE", u"UPDATE", u"DELETE"};
        int depth = 0;
        while ((token = tokens.next())) {
            if (!token->name) {
                depth += token->text == u"(" ? 1 : token->text == u")" ? -1 : 0;
                continue;
            }
            if (depth != 0 || token->quoted)
                continue;
            const QString word = token->text.toUpper();
            if (std::find(std::begin(kMain), std::end(kMain), word) != std::end(kMain)) {
                head.keyword = word;
                break;
            }
        }
        if (!token)
            return head;
    }

    // INSERT [OR x] INTO t, REPLACE INTO t, UPDATE [OR x] t, DELETE FROM t.
    const QString &k = head.keyword;
    if (k != u"INSERT" && k != u"REPLACE" && k != u"UPDATE" && k != u"DELETE")
        return head;
    token = tokens.next();
    if ((k == u"INSERT" || k == u"UPDATE") && isKeyword(token, u"OR")) {
        tokens.next();
        token = tokens.next();
    }
    if ((k == u"INSERT" || k == u"REPLACE") && isKeyword(token, u"INTO"))
        token = tokens.next();
    else if (k == u"DELETE" && isKeyword(token, u"FROM"))
        token = tokens.next();
    if (!token || !token->name)
        return head;
    // A schema-qualified name (main.produits) targets the name after the dot.
    QString table = token->text;
    SqlTokens after = tokens;
    const std::optional<SqlTokens::Token> dot = after.next();
    if (dot && !dot->name && dot->text == u".") {
        const std::optional<SqlTokens::Token> name = after.next();
        if (name && name->name)
            table = name->text;
    }
    if (!table.isEmpty())
        head.table = table;
    return head;
}

std::optional<QString> tableOfWrite(QStringView sql)
{
    return readStatementHead(sql).table;
}

namespace {

// The table a DROP TABLE or ALTER TABLE statement names, if any.
std::optional<QString> tableOfSchemaChange(QStringView sql)
{
    SqlTokens tokens(sql);
    std::optional<SqlTokens::Token> token = tokens.next();
    while (token && !token->name && token->text == u";")
        token = tokens.next();
    if (!isKeyword(token, u"DROP") && !isKeyword(token, u"ALTER"))
        return std::nullopt;
    if (!isKeyword(tokens.next(), u"TABLE"))
        return std::nullopt;
    token = tokens.next();
    if (isKeyword(token, u"IF")) {
        tokens.next();
        token = tokens.next();
    }
    if (!token || !token->name)
        return std::nullopt;
    SqlTokens after = tokens;
    const std::optional<SqlTokens::Token> dot = after.next();
    if (dot && !dot->name && dot->text == u".") {
        const std::optional<SqlTokens::Token> name = after.next();
        if (name && name->name)
            return name->text;
    }
    return token->text;
}

bool touchesJournal(QStringView sql)
{
    const std::optional<QString> table = tableOfWrite(sql);
    const std::optional<QString> changed = table ? table : tableOfSchemaChange(sql);
    return changed && changed->compare(u"journal", Qt::CaseInsensitive) == 0;
}

} // namespace

void checkWriteAllowed(QStringView sql, const Session &session)
{
    // Whoever runs it, no statement writes, drops or alters the journal but
    // the journal's own insert.
    if (!journalWriteInProgress() && touchesJournal(sql))
        throw AccessDenied(QStringLiteral("Accès refusé : le journal ne se modifie pas."));
    if (!session.loggedIn() || session.isAdmin())
        return;
    const std::optional<QString> table = tableOfWrite(sql);
    if (!table)
        return;
    bool guarded = false;
    for (const PageDescriptor &page : pageTable()) {
        if (!page.writes(*table))
            continue;
        guarded = true;
        if (session.canModify(page.key))
            return;
    }
    if (!guarded)
        return;
    throw AccessDenied(QStringLiteral("Accès refusé : modification de « ") + *table
                       + QStringLiteral(" » non autorisée."));
}

} // namespace inv
