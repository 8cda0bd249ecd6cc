// Prints one office inventory through the host's real print service, for
// scripts/test-print-path.sh: the document is built by the module, written
// to the file given as argument (the bytes sent) and handed to the queue
// named by INVENTAIRE_PRINT_TO, without preview or dialog.
// Exit code 0 when the print service answered "printed".

#include "core/appcontext.h"
#include "documents/documentbuilder.h"
#include "documents/layouts.h"
#include "qtprintservice.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2 || qEnvironmentVariable("INVENTAIRE_PRINT_TO").isEmpty()) {
        std::fprintf(stderr, "usage: INVENTAIRE_PRINT_TO=<queue> %s <sent.pdf>\n", argv[0]);
        return 2;
    }
    inv::appContext().dataDirectory = QStringLiteral(INVENTAIRE_PRINT_DATA_DIR);
    runner::QtPrintService service;
    inv::appContext().printService = &service;

    QString error;
    const std::optional<inv::DocumentContext> context = inv::DocumentBuilder::prepareDocument(
        QStringLiteral("fr"),
        inv::Establishment{QStringLiteral("Direction des moyens généraux"), QStringLiteral("Ministère des Finances"),
                           QStringLiteral("12 boulevard de la Soummam, Oran")},
        &error);
    if (!context) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }
    inv::OfficeInventory inventory{QStringLiteral("Bureau 104"), QStringLiteral("Comptabilité"), {}};
    for (int i = 1; i <= 80; ++i) {
        inventory.holdings.append({QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("Ramette de papier A4 n°%1").arg(i), QStringLiteral("Paquet"),
                                   QString::number(i % 7 + 1), i % 5 == 0 ? QStringLiteral("INV-2025-%1").arg(i) : QString()});
    }
    const QByteArray pdf = inv::DocumentBuilder::buildDocument(
        *context, [&](const inv::DocumentContext &document) { return inv::officeInventoryContent(document, inventory); });
    QFile sent(QString::fromLocal8Bit(argv[1]));
    if (!sent.open(QIODevice::WriteOnly) || sent.write(pdf) != pdf.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    sent.close();
    if (!inv::DocumentBuilder::printDocument(pdf, QStringLiteral("Bureau 104"), &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
