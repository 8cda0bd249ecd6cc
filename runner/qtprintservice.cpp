#include "qtprintservice.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace runner {

bool QtPrintService::printPdf(const QByteArray &pdf, const QString &jobName,
                              const QPageSize &pageSize)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return false;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(pageSize);
    printer.setFromTo(1, document.pageCount());
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    int first = printer.fromPage();
    int last = printer.toPage();
    if (first == 0 && last == 0) {
        first = 1;
        last = document.pageCount();
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect target = painter.viewport();
    for (int page = first; page <= last && page <= document.pageCount(); ++page) {
        if (page > first)
            printer.newPage();
        const QImage image = document.render(page - 1, target.size());
        painter.drawImage(target, image);
    }
    return painter.end();
}

} // namespace runner
