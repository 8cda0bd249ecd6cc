/*
 * Prints inventory labels in three steps: read the data, let the user choose a grid, then build
 * and print the PDF. printInventoryLabels has the worker fill one LabelData, chooseGrid offers the
 * grids in a dialog, and buildAndPrint saves the choice and sends the sheet to print. The caller
 * supplies the label reader, so the same path serves any selection of items. The read and the
 * dialog both end after these functions have returned, so a guarded pointer tells whether the page
 * still exists.
 */
#include "stock/inventory/labelprinting.h"

#include "common/dialogbuttons.h"
#include "core/translations.h"
#include "data/databaseworker.h"
#include "documents/documentbuilder.h"
#include "documents/documentheader.h"
#include "documents/labelsheet.h"
#include "frame/messagebar.h"
#include "stock/inventory/itemlabels.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {

QString millimetres(double value)
{
    return QString::number(value, 'g', 4).replace(u'.', u',');
}

// All that the dialog and the printing need, gathered in one read so that nothing more has to be
// fetched after the choice. The field order matters, as printInventoryLabels fills it by position.
struct LabelData
{
    QString gridKey; // last chosen
    std::optional<Establishment> establishment;
    QList<InventoryLabel> labels;
};

void buildAndPrint(QWidget *context, const QString &gridKey, const LabelData &data)
{
    dbCall(
        context, [gridKey](AppDatabase &db) { return saveLabelGridKey(db, gridKey); },
        [](const DbOutcome<ActionResult> &) {}); // remembered for next time; printing goes on regardless
    QString error;
    const std::optional<DocumentContext> prepared =
        DocumentBuilder::prepareDocument(languageOf(context), data.establishment, &error);
    if (!prepared) {
        showMessage(context, inv::tr(context, u"erreur_db") + error, false);
        return;
    }
    const QByteArray pdf = buildLabelSheet(*prepared, labelGridNamed(gridKey), data.labels);
    // This is a translation key, unlike the error above, which is ready text placed after a
    // translated prefix.
    QString failureKey;
    if (!DocumentBuilder::printDocument(pdf, QStringLiteral("Etiquettes"), &failureKey))
        showMessage(context, inv::tr(context, failureKey), false);
}

void chooseGrid(QWidget *context, const LabelData &data)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("dialogue_etiquettes"));
    // The dialog is opened without waiting and frees itself when closed, so no one keeps or
    // deletes its pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(inv::tr(context, u"etiquettes_titre"));
    dialog->setLayoutDirection(context->layoutDirection());
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(12);
    auto *summary = new QLabel(inv::tr(context, u"etiquettes_nombre") + QString::number(data.labels.size()), dialog);
    summary->setObjectName(QStringLiteral("etiquettes_nombre"));
    summary->setTextFormat(Qt::PlainText);
    layout->addWidget(summary);
    auto *caption = new QLabel(inv::tr(context, u"etiquettes_grille"), dialog);
    layout->addWidget(caption);
    auto *grids = new QComboBox(dialog);
    grids->setObjectName(QStringLiteral("etiquettes_grille"));
    for (const LabelGrid &grid : labelGrids())
        grids->addItem(labelGridText(grid), grid.key.toString());
    // findData returns -1 when no grid was saved or the saved key is no longer offered; max turns
    // that into 0, the first grid.
    grids->setCurrentIndex(std::max(0, grids->findData(data.gridKey)));
    layout->addWidget(grids);
    const DialogButtons buttons = dialogButtons(dialog, QStringLiteral("etiquettes_annuler"),
                                                QStringLiteral("etiquettes_imprimer"), inv::tr(context, u"imprimer"));
    layout->addLayout(buttons.row);
    // The dialog belongs to the window and not to the page, so the page may be gone by the time
    // the user confirms.
    QPointer<QWidget> guard(context);
    // The data is captured by copy, because chooseGrid has returned long before the click. The key
    // is read before accept, which closes the dialog that owns the combo box.
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, [dialog, grids, guard, data] {
        const QString key = grids->currentData().toString();
        dialog->accept();
        if (guard)
            buildAndPrint(guard, key, data);
    });
    dialog->open();
}

} // namespace

QString labelGridText(const LabelGrid &grid)
{
    // Columns by rows, then the size of a label: 3 columns and 7 rows of 63.5 by 38.1 give "3 × 7
    // — 63,5 × 38,1 mm".
    return QStringLiteral("%1 × %2 — %3 × %4 mm")
        .arg(grid.columns)
        .arg(grid.rows)
        .arg(millimetres(grid.width), millimetres(grid.height));
}

void printInventoryLabels(QWidget *context, LabelReader read)
{
    QPointer<QWidget> guard(context);
    dbCall(
        context,
        [read = std::move(read)](AppDatabase &db) {
            // Braces evaluate from left to right: saved grid, document header, then the caller's
            // labels, all with the same database.
            return LabelData{readLabelGridKey(db), readDocumentHeader(db), read(db)};
        },
        [guard](const DbOutcome<LabelData> &outcome) {
            // The answer comes later, and without the page there is nowhere to show a message or a
            // dialog.
            if (!guard)
                return;
            if (!outcome.ok())
                showMessage(guard, inv::tr(guard, u"erreur_db") + outcome.errorText(), false);
            else if (outcome.value().labels.isEmpty())
                showMessage(guard, inv::tr(guard, u"etiquettes_aucune"), false);
            else
                chooseGrid(guard, outcome.value());
        });
}

} // namespace inv
