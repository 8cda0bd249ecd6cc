#pragma once

// Reading a PDF back with poppler's pdftotext, as a search tool, a copy or
// a screen reader gets its text.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace invtest {

// The text of a PDF as pdftotext reads it, pages in order; none when
// pdftotext (poppler-utils) is not installed.
inline std::optional<QString> pdfToText(const QByteArray &bytes)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return std::nullopt;
    file.close();
    QProcess process;
    process.start(pdftotext, {file.fileName(), QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// `text` without the direction marks pdftotext puts around right-to-left
// runs, its spaces and line ends each one space.
inline QString plainWords(const QString &text)
{
    QString plain;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F)
            continue;
        plain.append(c.isSpace() ? QChar(u' ') : c);
    }
    return plain.simplified();
}

} // namespace invtest
