#include "qtprintservice.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace runner {

inv::PrintStatus QtPrintService::printPdf(const QByteArray &pdf, const QString &jobName,
                                          const QPageLayout &pageLayout)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return inv::PrintStatus::Failed;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(pageLayout);
    printer.setFromTo(1, document.pageCount());
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
        return inv::PrintStatus::Cancelled;

    int first = printer.fromPage();
    int last = printer.toPage();
    if (first == 0 && last == 0) {
        first = 1;
        last = document.pageCount();
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return inv::PrintStatus::Failed;
    const QRect target = painter.viewport();
    for (int page = first; page <= last && page <= document.pageCount(); ++page) {
        if (page > first)
            printer.newPage();
        const QImage image = document.render(page - 1, target.size());
        painter.drawImage(target, image);
    }
    return painter.end() ? inv::PrintStatus::Printed : inv::PrintStatus::Failed;
}

} // namespace runner
