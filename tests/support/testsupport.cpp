/*
 * Opens a database in the fixture's temporary folder and builds the sessions that tests run under.
 */
#include "support/testsupport.h"

#include <QDir>

namespace invtest {

TempDatabase::TempDatabase()
{
    m_connection = inv::openDatabaseFile(m_dir.path(),
                                         [] { return std::optional<QString>(kAdminPassword); });
}

QString TempDatabase::path() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("database.db"));
}

inv::AppDatabase TempDatabase::db(const inv::Session &session)
{
    // Each call uses the same connection, so runners with different sessions work on one database.
    return inv::AppDatabase(*m_connection, session);
}

inv::Session adminSession()
{
    inv::Session s;
    s.userId = 1;
    s.username = QStringLiteral("admin");
    s.rank = QStringLiteral("admin");
    return s;
}

inv::Session userSession(std::initializer_list<std::tuple<QString, bool, bool>> rights)
{
    inv::Session s;
    s.userId = 2;
    s.username = QStringLiteral("agent");
    s.rank = QStringLiteral("user");
    // A page missing from the list gets no entry at all, rather than one with both flags false.
    for (const auto &[page, voir, modifier] : rights)
        s.rights.insert(page, inv::PageRights{voir, modifier});
    return s;
}

} // namespace invtest
