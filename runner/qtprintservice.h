#pragma once

// The host's print service: renders the module's PDF bytes with QtPdf and
// sends them to the printer chosen in the system's print dialog. Interface
// thread.

#include "inventaire/app.h"

namespace runner {

class QtPrintService final : public inv::PrintService
{
public:
    inv::PrintStatus printPdf(const QByteArray &pdf, const QString &jobName,
                              const QPageLayout &pageLayout) override;
};

} // namespace runner
