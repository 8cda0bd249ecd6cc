#pragma once

// The print plug-in's interface, shared by the plug-in and the host: the
// host loads the plug-in from its "data" folder when the module prints for
// the first time, and forwards every document to the service it creates.
// Interface thread.

#include "inventaire/app.h"

#include <QLibrary>

#include <memory>

#if defined(_WIN32)
#define INVENTAIRE_PRINT_EXPORT __declspec(dllexport)
#else
#define INVENTAIRE_PRINT_EXPORT __attribute__((visibility("default")))
#endif

namespace runner {

// The plug-in's factory: a new print service, owned by the caller.
inline constexpr char kCreatePrintServiceSymbol[] = "inventaireCreatePrintService";
using CreatePrintServiceFn = inv::PrintService *(*)();

// The print service the host registers: loads the plug-in `path` (without
// its suffix) at the first document; a plug-in that cannot be loaded makes
// that document, and the next ones, fail with a warning.
class PluginPrintService final : public inv::PrintService
{
public:
    explicit PluginPrintService(QString path);
    ~PluginPrintService() override;

    inv::PrintStatus printPdf(const QByteArray &pdf, const QString &jobName,
                              const QPageLayout &pageLayout) override;

    // Whether the plug-in has been loaded.
    bool loaded() const { return m_service != nullptr; }

private:
    QLibrary m_library;
    std::unique_ptr<inv::PrintService> m_service;
    bool m_tried = false;
};

} // namespace runner
