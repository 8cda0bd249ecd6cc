#pragma once

// The application module's public interface, shared with the host program.
// The host creates the window, loads the module from its "data" folder,
// resolves inventaireAppEntry and calls it once on the interface thread.

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

#if defined(_WIN32)
#define INVENTAIRE_APP_EXPORT __declspec(dllexport)
#else
#define INVENTAIRE_APP_EXPORT __attribute__((visibility("default")))
#endif

namespace inv {

enum class PrintStatus { Printed, Cancelled, Failed };

// The printing service: shows the PDF bytes in a print preview, then the
// system's print dialog with a job name and a proposed page format, and
// prints the pages of those same bytes (never laid out again). The host
// registers its implementation; interface thread only.
class PrintService
{
public:
    virtual ~PrintService() = default;
    virtual PrintStatus printPdf(const QByteArray &pdf, const QString &jobName,
                                 const QPageLayout &pageLayout) = 0;
};

// What the host hands to the module.
struct AppHost
{
    QWidget *window = nullptr;            // top-level window to mount into
    QStringList arguments;                // command line after the program name
    QString dataDirectory;                // the "data" folder (assets live below it)
    PrintService *printService = nullptr; // owned by the host, outlives the module
    // Initial administrator password supplied by the installation; when none
    // the module asks for it before creating a new database.
    std::optional<QString> initialAdminPassword;
};

} // namespace inv

extern "C" {
// Mounts the application root into host->window. Returns 0 on success.
INVENTAIRE_APP_EXPORT int inventaireAppEntry(const inv::AppHost *host);
}

// The symbol's name, for the host's loader.
inline constexpr char kInventaireAppEntrySymbol[] = "inventaireAppEntry";
using InventaireAppEntryFn = int (*)(const inv::AppHost *);
