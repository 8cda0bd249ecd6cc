// The host's print preview: it shows the pages of the bytes it is given,
// cancelling it ends the print before the print dialog, with nothing
// handed to a printer, and saving writes the bytes without printing. The
// print dialog proposes the job's file in Documents for printing to a file.
// Pictures in French and Arabic when INVENTAIRE_SCREENSHOTS names a folder.

#include "support/pdfreading.h"
#include "support/scopedclock.h"

#include "core/appcontext.h"
#include "core/theme.h"
#include "core/translations.h"
#include "documents/documentbuilder.h"
#include "documents/layouts.h"
#include "printplugin.h"
#include "printpreview.h"
#include "qtprintservice.h"

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QScrollBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QComboBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>

using namespace inv;

namespace {

QByteArray officeInventoryPdf(const QString &language, int rows)
{
    QString error;
    const auto context = DocumentBuilder::prepareDocument(
        language, Establishment{QStringLiteral("Direction des Moyens"), QStringLiteral("Ministère du Plan"), {}},
        &error);
    if (!context)
        return {};
    OfficeInventory inventory{QStringLiteral("Bureau 12"), QStringLiteral("Finances"), {}};
    for (int i = 0; i < rows; ++i)
        inventory.holdings.append({QStringLiteral("PRD-%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("Article numéro %1").arg(i), QStringLiteral("Pièce"),
                                   QStringLiteral("2.0"), {}});
    return DocumentBuilder::buildDocument(
        *context, [&](const DocumentContext &document) { return officeInventoryContent(document, inventory); });
}

// Dark pixels of a picture: text and rules, never the view's background
// or a blank page.
int darkPixels(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            dark += line[x] < 110 ? 1 : 0;
    }
    return dark;
}

// The interface language as the application sets it for Qt's own dialogs
// (their texts, the direction, the theme), back to French at the end.
class InterfaceLanguage
{
public:
    explicit InterfaceLanguage(const QString &language)
    {
        if (m_translator.load(QStringLiteral("qtbase_") + language, assetsDirectory() + QStringLiteral("/traductions")))
            QCoreApplication::installTranslator(&m_translator);
        QGuiApplication::setLayoutDirection(textDirectionOf(language));
        theme::apply(*qApp, language);
    }
    ~InterfaceLanguage()
    {
        QCoreApplication::removeTranslator(&m_translator);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        theme::apply(*qApp, QStringLiteral("fr"));
    }
    InterfaceLanguage(const InterfaceLanguage &) = delete;
    InterfaceLanguage &operator=(const InterfaceLanguage &) = delete;

private:
    QTranslator m_translator;
};

class PrintPreviewTest : public testing::Test
{
protected:
    // The preview of `pdf`, shown, its first page painted.
    std::unique_ptr<runner::PrintPreview> show(const QByteArray &pdf)
    {
        m_bytes = pdf;
        m_buffer.setBuffer(&m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        auto preview = std::make_unique<runner::PrintPreview>(&m_document, m_bytes, QStringLiteral("Bureau 12"),
                                                              nullptr);
        preview->resize(760, 900);
        preview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        auto *view = preview->findChild<QPdfView *>(QStringLiteral("apercu_pages"));
        EXPECT_NE(view, nullptr);
        if (view) {
            for (int i = 0; i < 100 && darkPixels(view->viewport()->grab().toImage()) < 500; ++i)
                QTest::qWait(20);
        }
        return preview;
    }

    invtest::ScopedClock clock{QDate(2026, 3, 15), QTime(10, 30)};
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

TEST_F(PrintPreviewTest, ShowsThePagesOfTheBytes)
{
    const QByteArray pdf = officeInventoryPdf(QStringLiteral("fr"), 80);
    const int pages = invtest::PdfReading(pdf).pageCount();
    ASSERT_GE(pages, 3);
    const auto preview = show(pdf);
    auto *view = preview->findChild<QPdfView *>(QStringLiteral("apercu_pages"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->document(), nullptr);
    EXPECT_EQ(view->document()->pageCount(), pages);
    EXPECT_EQ(view->pageMode(), QPdfView::PageMode::MultiPage);
    // The first page is painted with its text, not left blank.
    EXPECT_GT(darkPixels(view->viewport()->grab().toImage()), 500);
    // The page in view over the page count, following the scrolling.
    auto *page = preview->findChild<QLabel *>(QStringLiteral("apercu_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("1 / %1").arg(pages));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const QString last = QStringLiteral("%1 / %1").arg(pages);
    for (int i = 0; i < 100 && page->text() != last; ++i)
        QTest::qWait(20);
    EXPECT_EQ(page->text(), last);
    // The three buttons, with their keys, the job in the caption.
    for (const char *key : {"apercu_imprimer", "apercu_enregistrer", "apercu_annuler"})
        EXPECT_NE(preview->findChild<QPushButton *>(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_TRUE(preview->windowTitle().contains(QStringLiteral("Bureau 12")));
}

TEST_F(PrintPreviewTest, CancelEndsThePrintBeforeThePrintDialog)
{
    const QByteArray queue = qgetenv("INVENTAIRE_PRINT_TO");
    qunsetenv("INVENTAIRE_PRINT_TO");
    bool previewShown = false;
    bool printDialogShown = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == u"apercu_impression") {
            previewShown = true;
            if (auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("apercu_annuler")))
                cancel->click();
        } else if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            printDialogShown = true;
            dialog->reject();
        }
    });
    watcher.start();
    runner::QtPrintService service;
    const PrintStatus status = service.printPdf(officeInventoryPdf(QStringLiteral("fr"), 5), QStringLiteral("Bureau 12"),
                                                DocumentBuilder::proposedPageLayout());
    watcher.stop();
    if (!queue.isEmpty())
        qputenv("INVENTAIRE_PRINT_TO", queue);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(status, PrintStatus::Cancelled);
    EXPECT_FALSE(printDialogShown);
}

// Clicks `button` once the current event is handled: a button that opens a
// dialog would otherwise hold the watching timer inside its click.
void clickLater(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// `service` run with the environment's unattended queue put aside,
// `onModal` answering each modal window as it comes up.
PrintStatus printWatched(PrintService &service, const QByteArray &pdf, const QString &jobName,
                         const std::function<void(QWidget *)> &onModal)
{
    const QByteArray queue = qgetenv("INVENTAIRE_PRINT_TO");
    qunsetenv("INVENTAIRE_PRINT_TO");
    QWidget *answered = nullptr;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // One answer per window shown (a window shown again is answered again).
        if (!modal || modal == answered)
            return;
        answered = modal;
        QObject::connect(modal, &QObject::destroyed, &watcher, [&answered, modal] {
            if (answered == modal)
                answered = nullptr;
        });
        onModal(modal);
    });
    watcher.start();
    const PrintStatus status = service.printPdf(pdf, jobName, DocumentBuilder::proposedPageLayout());
    watcher.stop();
    if (!queue.isEmpty())
        qputenv("INVENTAIRE_PRINT_TO", queue);
    return status;
}

// The host's print service, run as above.
PrintStatus printWatched(const QByteArray &pdf, const QString &jobName, const std::function<void(QWidget *)> &onModal)
{
    runner::QtPrintService service;
    return printWatched(service, pdf, jobName, onModal);
}

// The host hands documents to the print plug-in of its data folder, loaded
// with the first document (not at the program's start); without the
// plug-in a document fails, and nothing else happens.
TEST_F(PrintPreviewTest, TheHostLoadsThePrintPluginWithTheFirstDocument)
{
    const QByteArray pdf = officeInventoryPdf(QStringLiteral("fr"), 5);
    runner::PluginPrintService missing(QStringLiteral(INVENTAIRE_TEST_DATA_DIR "/absent"));
    EXPECT_EQ(missing.printPdf(pdf, QStringLiteral("Bureau 12"), DocumentBuilder::proposedPageLayout()),
              PrintStatus::Failed);
    EXPECT_FALSE(missing.loaded());

    runner::PluginPrintService service(QStringLiteral(INVENTAIRE_TEST_DATA_DIR "/printservice"));
    EXPECT_FALSE(service.loaded());
    bool previewShown = false;
    const PrintStatus status = printWatched(service, pdf, QStringLiteral("Bureau 12"), [&](QWidget *modal) {
        if (modal->objectName() == u"apercu_impression") {
            previewShown = true;
            if (auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("apercu_annuler")))
                clickLater(cancel);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        }
    });
    EXPECT_TRUE(service.loaded());
    EXPECT_TRUE(previewShown) << "the plug-in's service shows its preview";
    EXPECT_EQ(status, PrintStatus::Cancelled);
}

TEST_F(PrintPreviewTest, SaveWritesTheBytesWithoutPrinting)
{
    // The save dialog cancelled leaves the preview open; the bytes saved
    // (under the name proposed, the job's in Documents) end the print.
    // Neither opens the print dialog.
    struct Case
    {
        bool saveAccepted;
        PrintStatus status;
    };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString path = QDir(documents).filePath(QStringLiteral("Bureau 12.pdf"));
    for (const Case &c : {Case{false, PrintStatus::Cancelled}, Case{true, PrintStatus::Printed}}) {
        SCOPED_TRACE(c.saveAccepted ? "save accepted" : "save cancelled");
        QFile::remove(path);
        const QByteArray pdf = officeInventoryPdf(QStringLiteral("fr"), 5);
        int previewShown = 0;
        bool saveDialogShown = false;
        bool printDialogShown = false;
        const PrintStatus status = printWatched(pdf, QStringLiteral("Bureau 12"), [&](QWidget *modal) {
            if (modal->objectName() == u"apercu_impression") {
                // Save first; back in the preview after a cancelled save, cancel.
                const char *key = previewShown++ == 0 ? "apercu_enregistrer" : "apercu_annuler";
                if (auto *button = modal->findChild<QPushButton *>(QString::fromLatin1(key)))
                    clickLater(button);
            } else if (auto *save = qobject_cast<QFileDialog *>(modal)) {
                saveDialogShown = true;
                if (c.saveAccepted)
                    static_cast<QDialog *>(save)->accept(); // QFileDialog's own, as its button does
                else
                    save->reject();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                printDialogShown = printDialogShown || qobject_cast<QPrintDialog *>(modal) != nullptr;
                dialog->reject();
            }
        });
        EXPECT_TRUE(saveDialogShown);
        EXPECT_FALSE(printDialogShown);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(previewShown, c.saveAccepted ? 1 : 2) << "a cancelled save goes back to the preview";
        QFile saved(path);
        EXPECT_EQ(saved.exists(), c.saveAccepted);
        if (c.saveAccepted && saved.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(saved.readAll(), pdf);
        }
    }
    QFile::remove(path);
}

TEST_F(PrintPreviewTest, PrintToFileProposesTheJobNameInDocuments)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString expected = QDir(documents).filePath(QStringLiteral("Bureau 12.pdf"));
    QFile::remove(expected);
    const QByteArray pdf = officeInventoryPdf(QStringLiteral("fr"), 5);
    QString proposed;
    QStringList warnings;
    bool printAccepted = false;
    const PrintStatus status = printWatched(pdf, QStringLiteral("Bureau 12"), [&](QWidget *modal) {
        if (modal->objectName() == u"apercu_impression") {
            if (auto *print = modal->findChild<QPushButton *>(QStringLiteral("apercu_imprimer")))
                clickLater(print);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warnings.append(box->text());
            box->reject();
        } else if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            if (printAccepted) { // back after a refusal: give up
                dialog->reject();
                return;
            }
            printAccepted = true;
            // Printing to a file, as without any printer.
            if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
                printers->setCurrentIndex(printers->count() - 1);
            if (auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                proposed = file->text();
            if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                clickLater(buttons->button(QDialogButtonBox::Ok));
        }
    });
    EXPECT_EQ(proposed, expected);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(status, PrintStatus::Printed);
    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), pdf) << "the same bytes, not laid out again";
    written.close();
    QFile::remove(expected);
}

TEST_F(PrintPreviewTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("INVENTAIRE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set INVENTAIRE_SCREENSHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    for (const char *lang : {"fr", "ar"}) {
        const QString language = QString::fromLatin1(lang);
        const InterfaceLanguage interface(language);
        const auto preview = show(officeInventoryPdf(language, 80));
        preview->grab().save(QStringLiteral("%1/apercu_impression_%2.png").arg(folder, language));
        preview->close();
        m_buffer.close();
    }
}

} // namespace
