#pragma once

// The document service: loads the document fonts from the assets, lays a
// layout's blocks out on A4 pages with the establishment header and the
// page-number footer (mirrored in Arabic), writes the PDF in memory, and
// hands the bytes to the host's print service. Interface thread.

#include "documents/documentdata.h"

#include <QByteArray>
#include <QPageLayout>

#include <functional>
#include <optional>

namespace inv {

// A document's bytes, or the error text to show after "erreur_db".
struct DocumentOutcome
{
    QByteArray pdf;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

using DocumentContent = std::function<DocumentBlocks(const DocumentContext &)>;

class DocumentBuilder
{
public:
    // Loads both Amiri faces from assetsDirectory() + "/polices"; none, with
    // the error text in `error`, when a font file cannot be read.
    static std::optional<DocumentContext> prepareDocument(const QString &language,
                                                          std::optional<Establishment> establishment,
                                                          QString *error);
    // The PDF bytes: A4 portrait, 32 pt margins, header and footer on every page.
    static QByteArray buildDocument(const DocumentContext &context, const DocumentContent &content);
    // Sends the bytes to the host's print service (preview, then the print
    // dialog). Returns false with the translation key of the failure
    // ("impr_echec", "impr_service_absent") when printing failed; a
    // cancelled print is not a failure.
    static bool printDocument(const QByteArray &pdf, const QString &jobName, QString *failureKey);

    // The page format proposed to the print dialog: A4 with 2 cm margins.
    static QPageLayout proposedPageLayout();
};

} // namespace inv
