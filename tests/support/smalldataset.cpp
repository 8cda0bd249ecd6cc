/*
 * Generates the small data set on first request, then hands out its folder or separate copies of
 * its database.
 */
#include "support/smalldataset.h"

#include "support/testsupport.h"

#include "generator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace invtest {

QString smallDataSetFolder()
{
    // Left in place until the program ends; QTemporaryDir removes it then.
    static QTemporaryDir *dir = nullptr;
    // Generation runs only while the pointer is null; later calls return the same folder.
    if (!dir) {
        dir = new QTemporaryDir;
        invgen::GeneratorOptions options;
        options.size = invgen::DataSetSize::Small;
        options.folder = dir->filePath(QStringLiteral("petit"));
        options.adminPassword = kAdminPassword;
        invgen::generateDataSet(options);
    }
    return dir->filePath(QStringLiteral("petit"));
}

QString copySmallDataSet(const QString &parent)
{
    const QString source = QDir(smallDataSetFolder()).filePath(QStringLiteral("database.db"));
    // The counter lasts for the whole program, giving petit-1, petit-2 and so on, because
    // QFile::copy does not overwrite an existing file.
    static int copies = 0;
    const QString name = QStringLiteral("petit-%1").arg(++copies);
    QDir(parent).mkpath(name);
    const QString folder = QDir(parent).filePath(name);
    QFile::copy(source, QDir(folder).filePath(QStringLiteral("database.db")));
    return folder;
}

} // namespace invtest
