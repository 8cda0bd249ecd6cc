#pragma once

// The committed file of the first schema version, made by the program
// before any later step existed (the small generated data set, seed 3), and
// what a test compares of it: every row of every table of that version.

#include "data/appdatabase.h"
#include "data/connection.h"
#include "data/schema.h"
#include "core/session.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <map>

namespace invtest {

inline QString versionOneFixture()
{
    return QStringLiteral(INVENTAIRE_TEST_SOURCE_DIR "/data/fixtures/database-v1.db");
}

// Copies the fixture to `folder` as its database.db (writable).
inline QString copyVersionOneFile(const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("database.db"));
    QFile::remove(target);
    if (!QFile::copy(versionOneFixture(), target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Table name -> its rows as text, in rowid order, for every table of the
// first version and only the columns it had (later steps may add some).
inline std::map<QString, QStringList> versionOneRows(const QString &file)
{
    const auto fixture = inv::Connection::openReadOnly(versionOneFixture());
    inv::AppDatabase original(*fixture, inv::Session{});
    const auto connection = inv::Connection::openReadOnly(file);
    inv::AppDatabase db(*connection, inv::Session{});
    std::map<QString, QStringList> tables;
    for (const QString &table : inv::tablesOfVersion(1)) {
        QStringList columns;
        for (const inv::TextRow &column : original.queryAll(QStringLiteral("SELECT name FROM pragma_table_info('") + table
                                                            + QStringLiteral("') ORDER BY cid")))
            columns.append(u'`' + column[u"name"] + u'`');
        QStringList &rows = tables[table];
        for (const inv::TextRow &row : db.queryAll(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ")
                                                   + table + QStringLiteral(" ORDER BY rowid"))) {
            QStringList fields;
            for (const std::optional<QString> &value : row.values())
                fields.append(value.value_or(QStringLiteral("<NULL>")));
            rows.append(fields.join(QChar(0x1F)));
        }
    }
    return tables;
}

} // namespace invtest
