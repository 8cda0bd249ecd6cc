/*
 * Takes finished PDF bytes from preview to paper, file or queue. printPdf() loads them once to
 * check them and to feed the preview, then either sends them straight to the queue named in the
 * environment or asks the user through two dialogs in turn. After the print dialog, the printer's
 * output format and page range decide the route: write the bytes, hand them to the queue, or draw
 * the pages as images. Every failure passes through printed(), which logs the reason and gives the
 * status.
 */
#include "qtprintservice.h"

#include "printpreview.h"
#ifndef _WIN32
#include "pdfhandover.h"
#endif

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace runner {

namespace {

// Highest resolution a page is rendered at when it cannot be handed over
// as it is (a 600 dpi A4 page is about 140 MB of pixels).
constexpr int kMaxRenderDpi = 600;

// Draws pages `first` to `last` (1-based) of the document on the printer,
// each scaled to the paper keeping its proportions (1:1 for A4 on A4).
bool renderPages(QPdfDocument &document, QPrinter &printer, int first, int last)
{
    // Puts the painter's origin at the paper's corner instead of the margins', which the centring
    // on paperRect() below relies on.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int dpi = std::min(printer.resolution(), kMaxRenderDpi);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first sheet, so a new one is asked for only from the
        // second page on.
        if (page > first && !printer.newPage())
            return false;
        const QSizeF points = document.pagePointSize(page - 1);
        // The sheet is already open at this point, so a page without a size comes out blank and
        // the following pages keep their places.
        if (points.isEmpty())
            continue;
        const QSizeF fitted = points.scaled(paper.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((paper.width() - fitted.width()) / 2, (paper.height() - fitted.height()) / 2),
                            fitted);
        // Points are 1/72 inch: a width of 595 points at 600 dpi gives 4958 pixels. On a printer
        // finer than the limit, drawImage() stretches the picture to the same target.
        const QSize pixels = (points * (dpi / 72.0)).toSize();
        painter.drawImage(target, document.render(page - 1, pixels));
    }
    return painter.end();
}

// `error` is used only on failure, so callers can pass it without checking `ok` first.
inv::PrintStatus printed(bool ok, const QString &error = {})
{
    if (!ok)
        qWarning("inventaire: impression impossible: %s", qUtf8Printable(error));
    return ok ? inv::PrintStatus::Printed : inv::PrintStatus::Failed;
}

} // namespace

inv::PrintStatus QtPrintService::printPdf(const QByteArray &pdf, const QString &jobName,
                                          const QPageLayout &pageLayout)
{
    // QBuffer needs an array it may modify, hence the copy. The array, the buffer and the document
    // are declared in this order so that the document is destroyed first, while its source still
    // exists.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return printed(false, QStringLiteral("document PDF illisible"));

    const QString queue = qEnvironmentVariable("INVENTAIRE_PRINT_TO");
    // Decided after the check above, so an unreadable PDF is refused on this path too.
    if (!queue.isEmpty())
        return printWithoutDialog(document, pdf, jobName, pageLayout, queue);

    PrintPreview preview(&document, pdf, jobName, QApplication::activeWindow());
    preview.exec();
    switch (preview.outcome()) {
    case PrintPreview::Outcome::Print:
        break;
    // The bytes have reached a file, so the caller gets the same answer as for a print.
    case PrintPreview::Outcome::Saved:
        return inv::PrintStatus::Printed;
    case PrintPreview::Outcome::SaveFailed:
        return printed(false, QStringLiteral("enregistrement du PDF"));
    case PrintPreview::Outcome::Cancelled:
        return inv::PrintStatus::Cancelled;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(pageLayout);
#ifndef _WIN32
    // The file proposed for printing to a file (without a printer, the
    // only choice): the job's name in Documents, as the preview saves it.
    // Naming it switches the printer to PDF output; the default printer, if
    // any, is chosen again, the name staying as the file's proposal.
    printer.setOutputFileName(proposedPdfPath(jobName));
    printer.setOutputFormat(QPrinter::NativeFormat);
#endif
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(1, document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return inv::PrintStatus::Cancelled;
    return printOnChosenPrinter(document, pdf, jobName, printer);
}

inv::PrintStatus QtPrintService::printOnChosenPrinter(QPdfDocument &document, const QByteArray &pdf,
                                                      const QString &jobName, QPrinter &printer)
{
    const int count = document.pageCount();
    int first = 1;
    int last = count;
    if (printer.printRange() == QPrinter::PageRange) {
        // Keeps the range inside the document and never reversed: with 5 pages, 4 to 9 becomes 4
        // to 5, and 4 to 2 becomes page 4 alone.
        first = std::clamp(printer.fromPage(), 1, count);
        last = std::clamp(printer.toPage(), first, count);
    }
    const bool everyPage = first == 1 && last == count;

    // Only a complete document can be written as it is. A partial range to a PDF file skips the
    // queue branch as well and is drawn page by page at the end.
    if (printer.outputFormat() == QPrinter::PdfFormat && everyPage) {
        QSaveFile file(printer.outputFileName());
        const bool ok = file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit();
        return printed(ok, file.errorString());
    }
#ifndef _WIN32
    // The bytes are handed over once and unmodified, so copies, collation, range and two-sided
    // printing travel as options. The page range stays at its defaults when every page is wanted.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QueueOptions options;
        options.copies = printer.copyCount();
        options.collate = printer.collateCopies();
        if (!everyPage) {
            options.firstPage = first;
            options.lastPage = last;
        }
        options.twoSided = printer.duplex() != QPrinter::DuplexNone;
        QString error;
        const bool ok = sendPdfToQueue(pdf, printer.printerName(), jobName, options, &error);
        return printed(ok, error);
    }
#endif
    return printed(renderPages(document, printer, first, last), printer.printerName());
}

inv::PrintStatus QtPrintService::printWithoutDialog(QPdfDocument &document, const QByteArray &pdf,
                                                    const QString &jobName, const QPageLayout &pageLayout,
                                                    const QString &queue)
{
#ifndef _WIN32
    // The document served only for the check in printPdf(); the bytes carry their own page format.
    Q_UNUSED(document);
    Q_UNUSED(pageLayout);
    QString error;
    const bool ok = sendPdfToQueue(pdf, queue, jobName, QueueOptions{}, &error);
    return printed(ok, error);
#else
    Q_UNUSED(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    // Checked before drawing, so a queue name the system does not know fails with that name in the
    // warning.
    if (!printer.isValid())
        return printed(false, queue);
    printer.setDocName(jobName);
    printer.setPageLayout(pageLayout);
    return printed(renderPages(document, printer, 1, document.pageCount()), queue);
#endif
}

} // namespace runner
