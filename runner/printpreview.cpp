#include "printpreview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace runner {

PrintPreview::PrintPreview(QPdfDocument *document, const QByteArray &pdf, const QString &jobName, QWidget *parent)
    : QDialog(parent), m_pdf(pdf), m_jobName(jobName)
{
    setObjectName(QStringLiteral("apercu_impression"));
    setWindowTitle(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview") + QStringLiteral(" — ")
                   + jobName);
    auto *layout = new QVBoxLayout(this);

    auto *view = new QPdfView(this);
    view->setObjectName(QStringLiteral("apercu_pages"));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setDocument(document);
    layout->addWidget(view, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(QCoreApplication::translate("QPrintPreviewDialog", "Print"),
                                            QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("apercu_imprimer"));
    print->setDefault(true);
    QPushButton *saveButton = buttons->addButton(QDialogButtonBox::Save);
    saveButton->setObjectName(QStringLiteral("apercu_enregistrer"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("apercu_annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PrintPreview::save);
    layout->addWidget(buttons);

    // A page's width at a readable size, most of the screen's height.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1280, 800);
    resize(std::min(900, available.width() * 9 / 10), available.height() * 9 / 10);
}

void PrintPreview::save()
{
    const QString proposed = QDir::home().filePath(m_jobName + QStringLiteral(".pdf"));
    const QString path = QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit()) {
        m_saveFailed = true;
        reject();
    }
}

} // namespace runner
