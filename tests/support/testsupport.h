#pragma once

// Shared test fixtures: a fresh database in a temporary folder, opened on
// the test's own thread, and sessions of various rights.

#include "core/session.h"
#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/database.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace invtest {

// The initial administrator password used by the fixtures.
// The bytes of the file at `path` ("" when it cannot be read).
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QString kAdminPassword = QStringLiteral("premier-mot");

// A database created with the full schema in its own temporary folder.
class TempDatabase
{
public:
    TempDatabase();
    QString folder() const { return m_dir.path(); }
    QString path() const;
    inv::Connection &connection() { return *m_connection; }
    // A runner on the connection with `session` (nobody logged in by default).
    inv::AppDatabase db(const inv::Session &session);
    inv::AppDatabase db() { return db(m_nobody); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<inv::Connection> m_connection;
    inv::Session m_nobody;
};

inv::Session adminSession();
// A user with the given rights (page key -> voir, modifier).
inv::Session userSession(std::initializer_list<std::tuple<QString, bool, bool>> rights);

} // namespace invtest
