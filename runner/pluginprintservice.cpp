#include "printplugin.h"

#include <QtGlobal>

namespace runner {

PluginPrintService::PluginPrintService(QString path) : m_library(std::move(path)) {}

// The service is made by the plug-in: it goes before the plug-in's code is
// unloaded (which the library leaves to the end of the process).
PluginPrintService::~PluginPrintService() = default;

inv::PrintStatus PluginPrintService::printPdf(const QByteArray &pdf, const QString &jobName,
                                              const QPageLayout &pageLayout)
{
    if (!m_tried) {
        m_tried = true;
        const auto create = m_library.load()
                                ? reinterpret_cast<CreatePrintServiceFn>(m_library.resolve(kCreatePrintServiceSymbol))
                                : nullptr;
        if (create)
            m_service.reset(create());
        else
            qWarning("inventaire: the print plug-in cannot be loaded: %s", qUtf8Printable(m_library.errorString()));
    }
    if (!m_service)
        return inv::PrintStatus::Failed;
    return m_service->printPdf(pdf, jobName, pageLayout);
}

} // namespace runner
