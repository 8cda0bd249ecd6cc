// The host's start up to the login page's first frame: the program is
// started as a user starts it (offscreen, a throw-away data folder) and
// exits once that frame is painted. What only printing, the spreadsheet
// export and the documents need is not loaded before it.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(HostStart, TheLoginPageShowsWithoutThePrintingSpreadsheetAndDocumentLibraries)
{
#ifndef __linux__
    GTEST_SKIP() << "the dynamic loader's trace (LD_DEBUG) is glibc's";
#elif defined(__SANITIZE_ADDRESS__)
    // An instrumented module keeps every library it was linked with; what
    // the start loads is the question of the program as it ships.
    GTEST_SKIP() << "a sanitizer build loads what its module was linked with";
#else
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The loader names every library it opens on the standard error.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(INVENTAIRE_HOST_PATH),
               {QStringLiteral("--first-frame"), QStringLiteral("--data=") + data.path()});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << "the login page was painted";
    const QString trace = QString::fromLocal8Bit(host.readAllStandardError());
    ASSERT_TRUE(trace.contains(u"app.so")) << "the loader's trace is there";
    // Print support, Qt Pdf and CUPS come with the print plug-in; the
    // spreadsheet library with the first export; qpdf and its TLS library
    // with the first document written.
    for (const char *library : {"printservice.so", "libQt6PrintSupport.so", "libQt6Pdf.so", "libQt6PdfWidgets.so",
                                "libcups.so", "libxlsxwriter.so", "libminizip.so", "pdfmaps.so", "libqpdf.so",
                                "libgnutls.so"}) {
        EXPECT_FALSE(trace.contains(QString::fromLatin1(library))) << library;
    }
#endif
}

} // namespace
