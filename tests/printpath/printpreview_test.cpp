// The host's print preview: it shows the pages of the bytes it is given,
// and cancelling it ends the print before the print dialog, with nothing
// handed to a printer. Pictures in French and Arabic when
// INVENTAIRE_SCREENSHOTS names a folder.

#include "support/pdfreading.h"
#include "support/scopedclock.h"

#include "core/appcontext.h"
#include "core/theme.h"
#include "core/translations.h"
#include "documents/documentbuilder.h"
#include "documents/layouts.h"
#include "printpreview.h"
#include "qtprintservice.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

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
