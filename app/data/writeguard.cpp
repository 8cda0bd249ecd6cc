#include "data/writeguard.h"

#include "core/pagetable.h"
#include "data/errors.h"

#include <QRegularExpression>

namespace inv {

std::optional<QString> tableOfWrite(QStringView sql)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|"
                       "UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)\\s+[`\"]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    // A schema-qualified name (main.produits) targets the name after the dot.
    static const QRegularExpression qualified(QStringLiteral("^[`\"]?\\.[`\"]?(\\w+)"));
    const QRegularExpressionMatch rest = qualified.match(sql.mid(match.capturedEnd(1)));
    if (rest.hasMatch())
        return rest.captured(1);
    return match.captured(1);
}

void checkWriteAllowed(QStringView sql, const Session &session)
{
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
