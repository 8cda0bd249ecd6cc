#pragma once

// The host's print service. The module's PDF bytes are shown in a print
// preview, then the system's print dialog proposes the module's page format
// and the job name, and the same bytes are printed, never laid out again:
// with CUPS they go to the chosen queue as they are (text and vector
// drawing kept); elsewhere their pages are rendered with QtPdf at the
// printer's resolution. "Print to file" in the dialog writes the bytes.
//
// When the environment variable INVENTAIRE_PRINT_TO names a print queue,
// the preview and the dialog are skipped and every document goes to that
// queue (unattended printing, used by the print path test).
// Interface thread.

#include "inventaire/app.h"

class QPdfDocument;
class QPrinter;

namespace runner {

class QtPrintService final : public inv::PrintService
{
public:
    inv::PrintStatus printPdf(const QByteArray &pdf, const QString &jobName,
                              const QPageLayout &pageLayout) override;

private:
    static inv::PrintStatus printWithoutDialog(QPdfDocument &document, const QByteArray &pdf,
                                               const QString &jobName, const QPageLayout &pageLayout,
                                               const QString &queue);
    static inv::PrintStatus printOnChosenPrinter(QPdfDocument &document, const QByteArray &pdf,
                                                 const QString &jobName, QPrinter &printer);
};

} // namespace runner
