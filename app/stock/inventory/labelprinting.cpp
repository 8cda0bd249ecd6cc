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

struct LabelData
{
    std::optional<Establishment> establishment;
    QList<InventoryLabel> labels;
};

void buildAndPrint(QWidget *context, const QString &gridKey, LabelReader read)
{
    const QString language = languageOf(context);
    QPointer<QWidget> guard(context);
    dbCall(
        context,
        [gridKey, read = std::move(read)](AppDatabase &db) {
            saveLabelGridKey(db, gridKey);
            return LabelData{readDocumentHeader(db), read(db)};
        },
        [guard, gridKey, language](const DbOutcome<LabelData> &outcome) {
            QString error = outcome.ok() ? QString() : outcome.errorText();
            if (outcome.ok()) {
                const std::optional<DocumentContext> prepared =
                    DocumentBuilder::prepareDocument(language, outcome.value().establishment, &error);
                if (prepared) {
                    const QByteArray pdf = buildLabelSheet(*prepared, labelGridNamed(gridKey), outcome.value().labels);
                    DocumentBuilder::printDocument(pdf, QStringLiteral("Etiquettes"), &error);
                }
            }
            if (!error.isEmpty() && guard)
                showMessage(guard, inv::tr(guard, u"erreur_db") + error, false);
        });
}

void chooseGrid(QWidget *context, qsizetype count, const QString &lastKey, LabelReader read)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("dialogue_etiquettes"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(inv::tr(context, u"etiquettes_titre"));
    dialog->setLayoutDirection(context->layoutDirection());
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(12);
    auto *summary = new QLabel(inv::tr(context, u"etiquettes_nombre") + QString::number(count), dialog);
    summary->setTextFormat(Qt::PlainText);
    layout->addWidget(summary);
    auto *caption = new QLabel(inv::tr(context, u"etiquettes_grille"), dialog);
    layout->addWidget(caption);
    auto *grids = new QComboBox(dialog);
    grids->setObjectName(QStringLiteral("etiquettes_grille"));
    for (const LabelGrid &grid : labelGrids())
        grids->addItem(labelGridText(grid), grid.key.toString());
    grids->setCurrentIndex(std::max(0, grids->findData(lastKey)));
    layout->addWidget(grids);
    const DialogButtons buttons = dialogButtons(dialog, QStringLiteral("etiquettes_annuler"),
                                                QStringLiteral("etiquettes_imprimer"), inv::tr(context, u"imprimer"));
    layout->addLayout(buttons.row);
    QPointer<QWidget> guard(context);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, [dialog, grids, guard, read] {
        const QString key = grids->currentData().toString();
        dialog->accept();
        if (guard)
            buildAndPrint(guard, key, read);
    });
    dialog->open();
}

} // namespace

QString labelGridText(const LabelGrid &grid)
{
    return QStringLiteral("%1 × %2 — %3 × %4 mm")
        .arg(grid.columns)
        .arg(grid.rows)
        .arg(millimetres(grid.width), millimetres(grid.height));
}

void printInventoryLabels(QWidget *context, qsizetype count, LabelReader read)
{
    if (count <= 0) {
        showMessage(context, inv::tr(context, u"etiquettes_aucune"), false);
        return;
    }
    QPointer<QWidget> guard(context);
    dbCall(
        context, [](AppDatabase &db) { return readLabelGridKey(db); },
        [guard, count, read = std::move(read)](const DbOutcome<QString> &outcome) {
            if (guard)
                chooseGrid(guard, count, outcome.ok() ? outcome.value() : QString(), read);
        });
}

} // namespace inv
