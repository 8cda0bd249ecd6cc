// A file of the first schema version brought to the program's: its rows
// kept, a whole copy kept first, and a failed upgrade or a newer file
// leaving the file as it was with a message naming the versions.

#include "support/scopedclock.h"
#include "support/testsupport.h"
#include "support/versiononefile.h"

#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inv;

namespace {

// The settings in force for one test: the copy folder given, no password
// (an existing file asks for none).
class UpgradeSettings
{
public:
    explicit UpgradeSettings(std::function<QString()> copyFolder)
    {
        configureDatabase({QString(), {}, std::move(copyFolder)});
    }
    ~UpgradeSettings() { configureDatabase({}); }
};

int userVersion(const QString &file)
{
    const auto connection = Connection::openReadOnly(file);
    return AppDatabase(*connection, Session{}).queryScalar(u"PRAGMA user_version").value_or(QString()).toInt();
}

// The first table the steps after the first create.
QString firstNewTable()
{
    const QStringList before = tablesOfVersion(1);
    for (const QString &table : tablesOfVersion(schemaVersion()))
        if (!before.contains(table))
            return table;
    return QString();
}

class SchemaUpgrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (schemaVersion() < 2)
            GTEST_SKIP() << "the schema has a single step";
        ASSERT_TRUE(m_data.isValid() && m_copies.isValid());
        m_file = invtest::copyVersionOneFile(m_data.path());
        ASSERT_FALSE(m_file.isEmpty());
    }
    QStringList copies() const { return QDir(m_copies.path()).entryList(QDir::Files); }

    QTemporaryDir m_data;
    QTemporaryDir m_copies;
    QString m_file;
    invtest::ScopedClock m_clock{QDate(2026, 3, 2), QTime(7, 15, 30)};
};

TEST_F(SchemaUpgrade, AVersionOneFileKeepsEveryRowAndIsCopiedFirst)
{
    const auto rowsBefore = invtest::versionOneRows(m_file);
    ASSERT_GT(rowsBefore.at(QStringLiteral("achats_details")).size(), 100);
    const UpgradeSettings settings([this] { return m_copies.path(); });

    openDatabaseFile(m_data.path(), {});

    EXPECT_EQ(userVersion(m_file), schemaVersion());
    EXPECT_EQ(invtest::versionOneRows(m_file), rowsBefore);
    // 07:15:30 UTC is 08:15:30 on the application clock.
    const QString copy = QStringLiteral("avant_mise_a_jour_v1_2026-03-02_081530.db");
    ASSERT_EQ(copies(), QStringList{copy});
    const QString copyPath = QDir(m_copies.path()).filePath(copy);
    EXPECT_EQ(userVersion(copyPath), 1);
    EXPECT_EQ(invtest::versionOneRows(copyPath), rowsBefore);
    EXPECT_EQ(QFile::permissions(copyPath) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // Opened again: nothing more to do, no second copy.
    openDatabaseFile(m_data.path(), {});
    EXPECT_EQ(copies(), QStringList{copy});
}

TEST_F(SchemaUpgrade, AFailedUpgradeLeavesTheFileAsItWasAndSaysWhy)
{
    struct Case
    {
        const char *name;
        bool clashingTable;     // a later step's table already in the file
        bool copyFolderIsAFile; // the copy cannot be written
        const char *key;
    };
    const Case cases[] = {
        {"failing step", true, false, "base_err_mise_a_jour"},
        {"no copy", false, true, "base_err_copie_mise_a_jour"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_file = invtest::copyVersionOneFile(m_data.path());
        if (c.clashingTable) {
            const QString table = firstNewTable();
            ASSERT_FALSE(table.isEmpty());
            const auto connection = Connection::open(m_file);
            AppDatabase(*connection, Session{}).execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (x)"));
        }
        const QString notAFolder = m_copies.filePath(QStringLiteral("fichier"));
        QFile(notAFolder).open(QIODevice::WriteOnly);
        const UpgradeSettings settings([&] { return c.copyFolderIsAFile ? notAFolder : m_copies.path(); });
        const QByteArray before = invtest::fileBytes(m_file);

        try {
            openDatabaseFile(m_data.path(), {});
            ADD_FAILURE() << "the upgrade went through";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.messageKey(), QString::fromUtf8(c.key));
            if (c.clashingTable) {
                EXPECT_TRUE(e.messageDetail().startsWith(QStringLiteral("1 → ") + QString::number(schemaVersion())
                                                         + QStringLiteral(" : ")))
                    << e.messageDetail().toStdString();
                EXPECT_TRUE(e.messageDetail().contains(QStringLiteral("already exists"))) << e.what();
            }
        }
        EXPECT_EQ(invtest::fileBytes(m_file), before);
        EXPECT_EQ(userVersion(m_file), 1);
        for (const QString &name : copies())
            QFile::remove(m_copies.filePath(name));
    }
}

} // namespace
